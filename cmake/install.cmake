# Installing the game under any prefix, and its Debian package.
#
#   <prefix>/games/tavimo                    the program (TAVIMO_INSTALL_BINDIR, games/ as Debian does)
#   <prefix>/share/tavimo/{resources,fonts,scenarios}   what the program looks up beside itself
#   <prefix>/share/{applications,metainfo,icons,man}    the desktop's entry, icons and manual
#
# The program finds share/tavimo one folder up from its own, so any prefix works as long as the
# two stay side by side.
set(TAVIMO_INSTALL_BINDIR games CACHE STRING "Folder of the installed program, under the prefix (bin or games)")
# The package links the system's DejaVu faces rather than carrying copies of them (for a prefix
# whose share/fonts holds them, as /usr does).
option(TAVIMO_LINK_SYSTEM_FONTS "Install the fonts as links to PREFIX/share/fonts/truetype/dejavu" OFF)

set(TAVIMO_VERSION ${PROJECT_VERSION})
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS tavimo RUNTIME DESTINATION ${TAVIMO_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/ DESTINATION share/tavimo/resources)
install(FILES ${CMAKE_SOURCE_DIR}/scenarios/demo.scn DESTINATION share/tavimo/scenarios)
install(FILES ${TAVIMO_MO_FILES} DESTINATION share/tavimo/locale)
set(TAVIMO_FONTS DejaVuSans.ttf DejaVuSans-Bold.ttf)
if(TAVIMO_LINK_SYSTEM_FONTS)
  set(links ${CMAKE_BINARY_DIR}/packaging/font-links)
  file(MAKE_DIRECTORY ${links})
  foreach(f ${TAVIMO_FONTS})
    # Relative, as Debian wants a link inside /usr: share/tavimo/fonts -> share/fonts.
    file(CREATE_LINK ../../fonts/truetype/dejavu/${f} ${links}/${f} SYMBOLIC)
  endforeach()
  install(DIRECTORY ${links}/ DESTINATION share/tavimo/fonts)
else()
  foreach(f ${TAVIMO_FONTS})
    install(FILES ${TAVIMO_FONT_DIR}/${f} DESTINATION share/tavimo/fonts OPTIONAL)
  endforeach()
endif()

# The desktop's side: entry, AppStream metainfo, icons, manual page.
set(pkg ${CMAKE_SOURCE_DIR}/packaging)
install(FILES ${TAVIMO_DESKTOP_FILE} DESTINATION share/applications)
install(FILES ${TAVIMO_METAINFO_FILE} DESTINATION share/metainfo)
install(DIRECTORY ${pkg}/icons/ DESTINATION share/icons)
# Manual and changelog compressed the way Debian ships them (no name or time in the gzip header).
set(TAVIMO_GZ_DIR ${CMAKE_BINARY_DIR}/packaging)
add_custom_command(OUTPUT ${TAVIMO_GZ_DIR}/tavimo.6.gz ${TAVIMO_GZ_DIR}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TAVIMO_GZ_DIR}
  COMMAND sh -c "gzip -9n < '${pkg}/tavimo.6' > '${TAVIMO_GZ_DIR}/tavimo.6.gz'"
  COMMAND sh -c "gzip -9n < '${pkg}/changelog' > '${TAVIMO_GZ_DIR}/changelog.gz'"
  DEPENDS ${pkg}/tavimo.6 ${pkg}/changelog VERBATIM)
add_custom_target(tavimo_packaging_files ALL DEPENDS ${TAVIMO_GZ_DIR}/tavimo.6.gz ${TAVIMO_GZ_DIR}/changelog.gz)
add_dependencies(tavimo_packaging_files tavimo_catalogues tavimo_desktop_files)
install(FILES ${TAVIMO_GZ_DIR}/tavimo.6.gz DESTINATION share/man/man6)
install(FILES ${TAVIMO_GZ_DIR}/changelog.gz ${pkg}/copyright DESTINATION share/doc/tavimo)

# The Debian package (scripts/package.sh builds it with the distribution's hardening flags).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavimo)
set(CPACK_PACKAGE_VERSION ${TAVIMO_VERSION})
set(CPACK_PACKAGE_CONTACT "Mirovak <games@mirovak.com>")
set(CPACK_PACKAGE_VENDOR Mirovak)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "popcorn cooking game for children")
set(CPACK_PACKAGE_DESCRIPTION
"Knock the kernels off a corn cob, pop them in a covered pot, serve them on a
plate, decorate the dish and eat it bite by bite. A game for young children,
played with the mouse or a touch screen; a kiosk mode keeps it fullscreen.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://games.mirovak.com/tavimo)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Besides the libraries found by dpkg-shlibdeps: the faces the fonts link to.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-user-dirs")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
