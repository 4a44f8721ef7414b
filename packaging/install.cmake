# install.cmake: what `cmake --install` puts under the prefix, and the Debian
# package CPack makes of it (`cmake --build BUILD --target package`).
set(ZINDREL_APP_ID org.zindrel.zindrel)
# the project has no public home yet: a reserved name (RFC 2606) that can never
# point at anyone else, for the screenshots the metadata must give as URLs
set(ZINDREL_HOMEPAGE https://zindrel.invalid)

install(TARGETS zindrel RUNTIME DESTINATION ${ZINDREL_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION ${ZINDREL_INSTALL_DATADIR})

# the menu starts the program by its full path: games/ is not on every PATH
set(ZINDREL_EXEC "${CMAKE_INSTALL_PREFIX}/${ZINDREL_INSTALL_BINDIR}/zindrel")
configure_file(${CMAKE_CURRENT_LIST_DIR}/zindrel.desktop.in
               ${CMAKE_BINARY_DIR}/${ZINDREL_APP_ID}.desktop @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${ZINDREL_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/icon-256.png
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/256x256/apps
        RENAME ${ZINDREL_APP_ID}.png)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/icon.svg
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps
        RENAME ${ZINDREL_APP_ID}.svg)
configure_file(${CMAKE_CURRENT_LIST_DIR}/zindrel.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/${ZINDREL_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${ZINDREL_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/zindrel)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zindrel)
set(CPACK_PACKAGE_VENDOR "The Zindrel developers")
set(CPACK_PACKAGE_CONTACT "The Zindrel developers <developers@zindrel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "wood-turning game in 3-D")
set(CPACK_PACKAGE_DESCRIPTION
    "Turn wooden shapes on a lathe before the clock runs out. Hold a chisel
against the spinning blank to match the target shape; chisels heat up and
fly off when pushed too hard, and the points you earn buy better chisels.
Six levels lead to an online list of the five best turners.")
# the package installs where the program looks for its data
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# EGL through libglvnd finds a GL ES driver at run time; none is linked
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libegl-mesa0, libgl1-mesa-dri")
include(CPack)
