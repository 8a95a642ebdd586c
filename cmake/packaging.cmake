# What users download: the per-user installer and the portable zip on Windows, the .deb on
# Linux. Every version number in them comes from project().
set(FLONKIE_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(FLONKIE_PACKAGING_OUT ${PROJECT_BINARY_DIR}/packaging)
# The release that the Linux changelog and the AppStream data describe.
set(FLONKIE_RELEASE_DATE 2026-12-18)

if(FLONKIE_BACKEND STREQUAL "win32")
  # The version block of the installer wants exactly four numbers.
  set(FLONKIE_VERSION_QUAD "")
  foreach(part MAJOR MINOR PATCH TWEAK)
    set(n ${PROJECT_VERSION_${part}})
    if(n STREQUAL "")
      set(n 0)
    endif()
    list(APPEND FLONKIE_VERSION_QUAD ${n})
  endforeach()
  list(JOIN FLONKIE_VERSION_QUAD "." FLONKIE_VERSION_QUAD)

  set(FLONKIE_INSTALLER ${PROJECT_BINARY_DIR}/Flonkie-${PROJECT_VERSION}-win64.exe)
  set(FLONKIE_PORTABLE_ZIP ${PROJECT_BINARY_DIR}/Flonkie-${PROJECT_VERSION}-win64.zip)
  set(nsi ${FLONKIE_PACKAGING_OUT}/flonkie.nsi)
  configure_file(${FLONKIE_PACKAGING_DIR}/windows/flonkie.nsi.in ${nsi} @ONLY)

  # The notices of what flonkie.exe links, found in the link map the program's link writes.
  set(notices_deps ${FLONKIE_PACKAGING_DIR}/third-party/notices.py
                   ${FLONKIE_PACKAGING_DIR}/third-party/components.txt)
  file(GLOB licence_texts CONFIGURE_DEPENDS ${FLONKIE_PACKAGING_DIR}/third-party/licenses/*.txt)
  list(APPEND notices_deps ${licence_texts})
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(FLONKIE_NOTICES ${FLONKIE_PACKAGING_OUT}/THIRD-PARTY-NOTICES.txt)
  add_custom_command(
    OUTPUT ${FLONKIE_NOTICES}
    COMMAND ${Python3_EXECUTABLE} ${FLONKIE_PACKAGING_DIR}/third-party/notices.py text
            ${PROJECT_BINARY_DIR}/flonkie.map $<TARGET_FILE:flonkie> ${CMAKE_OBJDUMP}
            ${FLONKIE_NOTICES}
    DEPENDS flonkie ${notices_deps}
    COMMENT "Writing the third-party notices"
    VERBATIM)

  set(outputs)
  find_program(FLONKIE_MAKENSIS makensis)
  if(FLONKIE_MAKENSIS)
    # -WX: a warning (say an unused define or a missing file) fails the build.
    add_custom_command(
      OUTPUT ${FLONKIE_INSTALLER}
      COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${FLONKIE_SOURCE_DATE_EPOCH}
              ${FLONKIE_MAKENSIS} -V2 -WX -NOCD "-DFLONKIE_EXE=$<TARGET_FILE:flonkie>"
              "-DFLONKIE_NOTICES=${FLONKIE_NOTICES}" "-DFLONKIE_OUTFILE=${FLONKIE_INSTALLER}"
              ${nsi}
      DEPENDS flonkie ${nsi} ${FLONKIE_NOTICES} ${PROJECT_SOURCE_DIR}/resources/flonkie.ico
      COMMENT "Making the installer ${FLONKIE_INSTALLER}"
      VERBATIM)
    list(APPEND outputs ${FLONKIE_INSTALLER})
  else()
    # The installer tests report it missing; the rest of the build goes on.
    message(WARNING "makensis not found: no installer (scripts/deps-package.txt lists it)")
  endif()

  set(portable ${FLONKIE_PACKAGING_OUT}/portable)
  configure_file(${FLONKIE_PACKAGING_DIR}/windows/README.txt.in ${portable}/README.txt @ONLY
                 NEWLINE_STYLE CRLF)
  add_custom_command(
    OUTPUT ${FLONKIE_PORTABLE_ZIP}
    COMMAND ${Python3_EXECUTABLE} ${FLONKIE_PACKAGING_DIR}/windows/make-zip.py
            ${FLONKIE_PORTABLE_ZIP} ${FLONKIE_SOURCE_DATE_EPOCH} flonkie.exe=$<TARGET_FILE:flonkie>
            README.txt=${portable}/README.txt THIRD-PARTY-NOTICES.txt=${FLONKIE_NOTICES}
    DEPENDS flonkie ${portable}/README.txt ${FLONKIE_NOTICES}
            ${FLONKIE_PACKAGING_DIR}/windows/make-zip.py
    COMMENT "Making the portable zip ${FLONKIE_PORTABLE_ZIP}"
    VERBATIM)
  list(APPEND outputs ${FLONKIE_PORTABLE_ZIP})

  set(sums ${PROJECT_BINARY_DIR}/SHA256SUMS)
  add_custom_command(
    OUTPUT ${sums}
    COMMAND ${CMAKE_COMMAND} "-DFILES=${outputs}" -P ${PROJECT_SOURCE_DIR}/cmake/sha256sums.cmake
    DEPENDS ${outputs} ${PROJECT_SOURCE_DIR}/cmake/sha256sums.cmake
    COMMENT "Writing SHA256SUMS"
    VERBATIM)
  list(APPEND outputs ${sums})
  add_custom_target(package_windows ALL DEPENDS ${outputs})

elseif(FLONKIE_BACKEND STREQUAL "x11")
  include(GNUInstallDirs)
  # The AppStream id; the desktop entry it launches keeps the name flonkie.desktop.
  set(FLONKIE_APPSTREAM_ID org.flonkie.Flonkie)
  set(FLONKIE_ICON_SIZES 16 32 48 64 128 256)
  set(docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/flonkie)
  set(FLONKIE_PACKAGER "Flonkie developers <flonkie@example.org>")
  execute_process(COMMAND date -u -R -d "${FLONKIE_RELEASE_DATE} 12:00:00"
                  OUTPUT_VARIABLE FLONKIE_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)

  # hicolor icons in every size, scaled from the 256-pixel picture when it changes.
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(icon_source ${PROJECT_SOURCE_DIR}/resources/flonkie-256.png)
  set(icons)
  foreach(size IN LISTS FLONKIE_ICON_SIZES)
    set(icon ${FLONKIE_PACKAGING_OUT}/icons/${size}x${size}/flonkie.png)
    list(APPEND icons ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_command(
    OUTPUT ${icons}
    COMMAND ${Python3_EXECUTABLE} ${FLONKIE_PACKAGING_DIR}/linux/scale-icons.py ${icon_source}
            ${FLONKIE_PACKAGING_OUT}/icons ${FLONKIE_ICON_SIZES}
    DEPENDS ${icon_source} ${FLONKIE_PACKAGING_DIR}/linux/scale-icons.py
    COMMENT "Scaling the icons"
    VERBATIM)

  # Manual page and changelog, gzipped without a name or time stamp as Debian wants them.
  configure_file(${FLONKIE_PACKAGING_DIR}/linux/flonkie.6.in ${FLONKIE_PACKAGING_OUT}/flonkie.6 @ONLY)
  configure_file(${FLONKIE_PACKAGING_DIR}/linux/changelog.in ${FLONKIE_PACKAGING_OUT}/changelog
                 @ONLY)
  set(gzipped)
  foreach(name flonkie.6 changelog)
    set(plain ${FLONKIE_PACKAGING_OUT}/${name})
    add_custom_command(
      OUTPUT ${plain}.gz
      COMMAND gzip -9 -n -k -f ${plain}
      DEPENDS ${plain}
      VERBATIM)
    list(APPEND gzipped ${plain}.gz)
  endforeach()
  install(FILES ${FLONKIE_PACKAGING_OUT}/flonkie.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  install(FILES ${FLONKIE_PACKAGING_OUT}/changelog.gz DESTINATION ${docdir})
  # What to start, and what stays behind after removal, for whoever finds the package installed.
  configure_file(${FLONKIE_PACKAGING_DIR}/linux/README.in ${FLONKIE_PACKAGING_OUT}/README @ONLY)
  install(FILES ${FLONKIE_PACKAGING_OUT}/README DESTINATION ${docdir})

  # Flonkie's own terms, then those of everything the link map says the program holds.
  configure_file(${FLONKIE_PACKAGING_DIR}/linux/copyright.in
                 ${FLONKIE_PACKAGING_OUT}/copyright-flonkie @ONLY)
  file(GLOB licence_texts CONFIGURE_DEPENDS ${FLONKIE_PACKAGING_DIR}/third-party/licenses/*.txt)
  set(copyright ${FLONKIE_PACKAGING_OUT}/copyright)
  add_custom_command(
    OUTPUT ${copyright}
    COMMAND ${Python3_EXECUTABLE} ${FLONKIE_PACKAGING_DIR}/third-party/notices.py dep5
            ${PROJECT_BINARY_DIR}/flonkie.map $<TARGET_FILE:flonkie> ${CMAKE_OBJDUMP} ${copyright}
            ${FLONKIE_PACKAGING_OUT}/copyright-flonkie
    DEPENDS flonkie ${FLONKIE_PACKAGING_OUT}/copyright-flonkie
            ${FLONKIE_PACKAGING_DIR}/third-party/notices.py
            ${FLONKIE_PACKAGING_DIR}/third-party/components.txt ${licence_texts}
    COMMENT "Writing the copyright file"
    VERBATIM)
  install(FILES ${copyright} DESTINATION ${docdir})

  set(metainfo ${FLONKIE_PACKAGING_OUT}/${FLONKIE_APPSTREAM_ID}.metainfo.xml)
  configure_file(${FLONKIE_PACKAGING_DIR}/linux/metainfo.xml.in ${metainfo} @ONLY)
  install(FILES ${metainfo} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)

  add_custom_target(package_files ALL DEPENDS ${icons} ${gzipped} ${copyright})

  # The .deb is made from the install rules above and the program's own.
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME flonkie)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_VENDOR "The Flonkie developers")
  set(CPACK_PACKAGE_CONTACT "${FLONKIE_PACKAGER}")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "mascot that drifts across the desktop")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  # Not games: Debian wants a game's binary in /usr/games, and this one goes to bin/.
  set(CPACK_DEBIAN_PACKAGE_SECTION x11)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ProgramURL}")
  # Depends from the libraries the program links (dpkg-shlibdeps). Without xdg-open, "Go to
  # Web Page" and the About box's link do nothing.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
  # Same bytes from every build: the commit's time on every file, and modes that ignore the
  # umask, set when dpkg-deb writes the archive again.
  set(CPACK_PROJECT_CONFIG_FILE ${FLONKIE_PACKAGING_OUT}/cpack-config.cmake)
  file(WRITE ${CPACK_PROJECT_CONFIG_FILE}
       "set(ENV{SOURCE_DATE_EPOCH} ${FLONKIE_SOURCE_DATE_EPOCH})\n")
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb_modes.cmake
                               ${PROJECT_SOURCE_DIR}/cmake/sha256sums.cmake)
  # CPack puts the summary on the Description line itself; this is the text below it.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Flonkie is a small cartoon character that floats over all other windows,
up and to the right, and comes back in at the opposite edge of the screen.
Its menu, on the right mouse button, has the About box, the program's web
page and Exit.")
  include(CPack)
endif()
