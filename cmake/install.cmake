# Install rules and the Debian package (make deb). The three programs go to
# bin/, the help texts to share/captiondesk/help (the programs find them there,
# relative to their own folder), and the desktop integration beside them.
include(GNUInstallDirs)
# `make deb` builds only what it installs, not the tests.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(_linux ${PROJECT_SOURCE_DIR}/packaging/linux)
set(_gen ${PROJECT_BINARY_DIR}/packaging)

install(TARGETS captiondesk captionctl captionsim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET captionctl-draw)
  # captionctl hands the commands that draw over to it.
  install(TARGETS captionctl-draw RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/captiondesk)
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/help/ DESTINATION ${CMAKE_INSTALL_DATADIR}/captiondesk/help)

if(UNIX AND NOT APPLE)
  install(FILES ${_linux}/org.captiondesk.CaptionDesk.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  configure_file(${_linux}/org.captiondesk.CaptionDesk.metainfo.xml ${_gen}/org.captiondesk.CaptionDesk.metainfo.xml
                 @ONLY)
  install(FILES ${_gen}/org.captiondesk.CaptionDesk.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${_linux}/icons/captiondesk.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(_size 16 24 32 48 64 128 256)
    install(FILES ${_linux}/icons/captiondesk-${_size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps RENAME captiondesk.png)
  endforeach()
  # captionctl(1) and the bash completion are made from the declarations of
  # captionctl's commands, by captionctl itself.
  foreach(_made man:captionctl.1 bash-completion:captionctl.bash-completion)
    string(REPLACE ":" ";" _made ${_made})
    list(GET _made 0 _kind)
    list(GET _made 1 _name)
    add_custom_command(OUTPUT ${_gen}/${_name} COMMAND captionctl declarations ${_kind} > ${_gen}/${_name}
                       DEPENDS captionctl VERBATIM)
  endforeach()
  install(FILES ${_gen}/captionctl.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
          RENAME captionctl)

  # Manual pages and the package's documents, compressed as Debian wants them
  # (gzip -9 -n: no name or time stamp, so the package is reproducible).
  find_program(GZIP_PROGRAM gzip)
  set(_gzipped)
  foreach(_page captiondesk.1 captionsim.1)
    configure_file(${_linux}/man/${_page} ${_gen}/${_page} @ONLY)
    list(APPEND _gzipped ${_gen}/${_page})
  endforeach()
  list(APPEND _gzipped ${_gen}/captionctl.1)
  configure_file(${_linux}/changelog ${_gen}/changelog COPYONLY)
  list(APPEND _gzipped ${_gen}/changelog)
  set(_gz_outputs)
  foreach(_file IN LISTS _gzipped)
    add_custom_command(OUTPUT ${_file}.gz COMMAND ${GZIP_PROGRAM} -9 -n -c ${_file} > ${_file}.gz DEPENDS ${_file}
                       VERBATIM)
    list(APPEND _gz_outputs ${_file}.gz)
  endforeach()
  add_custom_target(captiondesk_docs ALL DEPENDS ${_gz_outputs} ${_gen}/captionctl.bash-completion)
  install(FILES ${_gen}/captiondesk.1.gz ${_gen}/captionctl.1.gz ${_gen}/captionsim.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${_gen}/changelog.gz ${_linux}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/captiondesk)
  # The plan service ships disabled: an operator enables it per plan
  # (systemctl enable --now captiondesk-plan@NAME). Debian keeps units in
  # /usr/lib/systemd/system whatever the prefix of the programs.
  install(FILES ${_linux}/captiondesk-plan@.service DESTINATION lib/systemd/system)
endif()

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME captiondesk)
set(CPACK_PACKAGE_VENDOR "CaptionDesk developers")
set(CPACK_PACKAGE_CONTACT "CaptionDesk developers <maintainers@captiondesk.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "publish captions to video caption machines")
set(CPACK_PACKAGE_DESCRIPTION
    "CaptionDesk is the operator's desk for video caption machines: small boxes\nthat overlay text and pictures on a video signal. Up to 255 machines are\nreached over one serial line (RS-232, RS-485, radio modems or serial device\nservers). It comes with captionctl, every device operation from the\ncommand line, and captionsim, a simulated caption machine.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ser2net")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://captiondesk.org/")
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/dist)
include(CPack)
