# Installation and the Debian package. Included from the top CMakeLists.txt;
# `cmake --install <build>` puts everything where a Linux desktop looks for
# it, `cpack` (in the build folder) makes the package.
include(GNUInstallDirs)

set(_dist ${CMAKE_CURRENT_LIST_DIR})
set(_app_id org.hollin.vandrel)

# The help program goes beside vandrel: the "Help" item looks for it in the
# folder of the running executable, which in an installation is the bin folder.
install(TARGETS vandrel Vandrel_Help vandrel-cli vandrel-sibtool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The simulated modem needs a pseudo-terminal, which Windows does not have.
if(NOT WIN32)
  install(TARGETS vandrel-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

if(NOT WIN32)
  # The release in the metainfo must be this version: a package would
  # otherwise announce an older release than it holds.
  file(READ ${_dist}/${_app_id}.metainfo.xml _metainfo)
  if(NOT _metainfo MATCHES "<release version=\"${PROJECT_VERSION}\"")
    message(FATAL_ERROR "dist/${_app_id}.metainfo.xml has no <release> for version ${PROJECT_VERSION}: add one")
  endif()

  install(FILES ${_dist}/${_app_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CMAKE_SOURCE_DIR}/docs/vandrel-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${_dist}/${_app_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${_dist}/icons/${_app_id}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(_size 16 24 32 48 64 128 256)
    install(FILES ${_dist}/icons/hicolor/${_size}x${_size}/apps/${_app_id}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
  endforeach()
  install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/user-guide.md
                ${CMAKE_SOURCE_DIR}/src/ui/resources/materialdesignicons-LICENSE
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vandrel)
endif()

# ---- the Debian package ----------------------------------------------------
set(VANDREL_PACKAGE_MAINTAINER "Vandrel maintainers <vandrel@hollin.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME vandrel)
set(CPACK_PACKAGE_VENDOR Hollin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VANDREL_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "set up the XBee-PRO radio modem of a Kelvara scoring system")
set(CPACK_PACKAGE_DESCRIPTION
    "Vandrel finds an XBee-PRO (IEEE 802.15.4) radio modem on a serial port, reads its baud rate, radio channel and transmit power, and stores changed values in the modem, with the installation's network key on every encrypted channel. It also writes the Kelvara preset or the modem's factory settings, and shows a trace of the dialogue.\n.\nThe package holds vandrel, its help program Vandrel_Help with the user guide, vandrel-cli (the same dialogue on the command line, and the set-up of a whole installation modem after modem, verified and logged), vandrel-sim (a simulated modem on a pseudo-terminal, for trying Vandrel without hardware) and vandrel-sibtool (writes the built-in texts as a translation file).")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from the built binaries (dpkg-shlibdeps). Qt loads its
# platform plugins at run time, which no library dependency shows: without
# them the window cannot open.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The Chinese texts need a font with CJK characters, which a desktop without
# Chinese does not have: they would draw as boxes. WenQuanYi Micro Hei is
# small (5 MB); a machine that has Noto CJK (91 MB) needs nothing more.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, fonts-wqy-microhei | fonts-noto-cjk")
include(CPack)
