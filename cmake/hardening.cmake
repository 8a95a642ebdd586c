# The Linux program is built with the hardening Debian builds its packages with (what
# dpkg-buildflags gives, with bindnow): a strong stack protector, the checked string and memory
# functions, a position-independent executable, and relocations made read-only at start.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)
# The checked functions need the optimiser; a Debug build would only warn that it is off.
add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security
                    $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
add_link_options(-Wl,-z,relro -Wl,-z,now)
