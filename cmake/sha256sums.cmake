# Writes SHA256SUMS beside the downloads, in the format of sha256sum -c.
#   cmake -DFILES="a;b" -P sha256sums.cmake    or as a CPack post-build script, for the
#   packages CPack just made.
if(DEFINED CPACK_PACKAGE_FILES)
  # Run before CPack copies them from its own folder to where users find them.
  set(FILES ${CPACK_PACKAGE_FILES})
  set(OUT_DIR ${CPACK_PACKAGE_DIRECTORY})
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
  if(NOT OUT_DIR)
    get_filename_component(OUT_DIR ${file} DIRECTORY)
  endif()
endforeach()
file(WRITE ${OUT_DIR}/SHA256SUMS "${sums}")
