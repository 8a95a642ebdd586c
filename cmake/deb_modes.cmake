# A CPack post-build script: each .deb CPack made is written again by dpkg-deb, with every
# directory and program 0755, every other file 0644 and root as owner. CPack takes the modes
# of its folders and of the archive's own members from the disk, so a builder's umask 077
# would reach the package (directories nobody else can read) and change its bytes.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  message(FATAL_ERROR "deb_modes.cmake: SOURCE_DATE_EPOCH is not set")
endif()
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(tree ${deb}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb --raw-extract ${deb} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND find ${tree} -type d -exec chmod 0755 {} +
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND find ${tree} -type f -perm -u+x -exec chmod 0755 {} +
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND find ${tree} -type f ! -perm -u+x -exec chmod 0644 {} +
                  COMMAND_ERROR_IS_FATAL ANY)
  # gzip, as CPack's own: its bytes depend on the input alone, not on the machine's cores.
  execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip -z9 --build ${tree} ${deb}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
