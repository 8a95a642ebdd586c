# Writes SHA256SUMS beside the downloads, in the format of sha256sum -c.
#   cmake -DFILES="a;b" -P sha256sums.cmake    or as a CPack post-build script, for the
#   packages CPack just made.
if(DEFINED CPACK_PACKAGE_FILES)
  set(FILES ${CPACK_PACKAGE_FILES})
endif()
if(NOT FILES)
  message(FATAL_ERROR "sha256sums.cmake: no files")
endif()
list(SORT FILES)
set(sums "")
foreach(file IN LISTS FILES)
  file(SHA256 ${file} hash)
  get_filename_component(name ${file} NAME)
  string(APPEND sums "${hash}  ${name}\n")
  get_filename_component(dir ${file} DIRECTORY)
endforeach()
file(WRITE ${dir}/SHA256SUMS "${sums}")
