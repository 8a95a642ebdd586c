# Fails when a file outside the backend folders includes an OS, toolkit or POSIX header.
# An allow-list: only platform/win32, platform/x11, platform/xdg and platform/headless may,
# and the tests and tools that are built for one platform.
file(GLOB_RECURSE sources ${ROOT}/app/* ${ROOT}/components/* ${ROOT}/util/* ${ROOT}/about/*)
file(GLOB portable ${ROOT}/platform/*.h ${ROOT}/platform/*.cpp)
list(APPEND sources ${portable})
# The C++ and C standard headers the portable code may use; anything else is the OS's.
set(standard "algorithm|any|array|atomic|bit|bitset|cassert|cctype|cerrno|cfloat|charconv|chrono|cinttypes|climits|cmath|compare|concepts|cstddef|cstdint|cstdio|cstdlib|cstring|ctime|deque|exception|functional|initializer_list|iomanip|ios|iosfwd|iostream|istream|iterator|limits|list|map|memory|mutex|new|numbers|numeric|optional|ostream|random|ranges|set|span|sstream|stdexcept|string|string_view|system_error|tuple|type_traits|typeinfo|unordered_map|unordered_set|utility|variant|vector")
set(bad "")
foreach(f IN LISTS sources)
  file(STRINGS ${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]*<")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*<([^>]*)>.*" "\\1" header "${line}")
    if(NOT header MATCHES "^(${standard})$")
      list(APPEND bad "${f}: <${header}>")
    endif()
  endforeach()
  # Our own headers, but none of a backend's.
  file(STRINGS ${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
    if(NOT header MATCHES "^(app|components|util|about|platform)/"
       OR header MATCHES "^platform/(win32|x11|xdg|headless)/")
      list(APPEND bad "${f}: \"${header}\"")
    endif()
  endforeach()
endforeach()
if(bad)
  list(JOIN bad "\n" bad)
  message(FATAL_ERROR "Headers outside the standard library, outside the backend folders:\n${bad}")
endif()
