# Writes OUT, a C++ table of every named resource in the resource script RC
# (icons, the manifest and the version block are Windows-only and stay out).
file(STRINGS ${RC} lines REGEX "^[A-Za-z0-9_]+[ \t]+[A-Za-z0-9_]+[ \t]+\"")
set(arrays "")
set(entries "")
set(i 0)
foreach(line IN LISTS lines)
  string(REGEX MATCH "^([A-Za-z0-9_]+)[ \t]+([A-Za-z0-9_]+)[ \t]+\"([^\"]+)\"" _ "${line}")
  set(name ${CMAKE_MATCH_1})
  set(type ${CMAKE_MATCH_2})
  set(file ${CMAKE_MATCH_3})
  if(type STREQUAL "ICON" OR type STREQUAL "24")
    continue()
  endif()
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" hexlen)
  math(EXPR size "${hexlen} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "const std::uint8_t r${i}[] = {${bytes}};\n")
  string(APPEND entries "    {\"${name}\", \"${type}\", {r${i}, ${size}}},\n")
  math(EXPR i "${i} + 1")
endforeach()
file(WRITE ${OUT}.tmp "// Generated from the resource script; do not edit.
#include \"platform/resource_table.h\"

namespace {
${arrays}}  // namespace

std::span<const EmbeddedResource> EmbeddedResources() {
  static const EmbeddedResource table[] = {
${entries}  };
  return table;
}
")
file(RENAME ${OUT}.tmp ${OUT})
