# Installation where hosts look (`cmake --install build --prefix /usr`, or the Debian package):
# the LV2 bundle in lib/lv2, the VST3 bundle in lib/vst3 and the CLAP in lib/clap (where hosts
# look, whatever the platform's library folder), the renderer and its manual page, and the
# Standalone app with its launcher, icon and metainfo.
include (GNUInstallDirs)
set (HALVORINE_ARTEFACTS "${CMAKE_CURRENT_BINARY_DIR}/Halvorine_artefacts/$<CONFIG>")
install (DIRECTORY "${HALVORINE_ARTEFACTS}/LV2/Halvorine.lv2" DESTINATION lib/lv2
         USE_SOURCE_PERMISSIONS)
install (DIRECTORY "${HALVORINE_ARTEFACTS}/VST3/Halvorine.vst3" DESTINATION lib/vst3
         USE_SOURCE_PERMISSIONS)
install (TARGETS Halvorine_CLAP LIBRARY DESTINATION lib/clap)
install (TARGETS halvorine-render RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
# The Standalone app as a desktop starts it: bin/halvorine, its launcher, its icon in the hicolor
# theme (the SVG and PNGs drawn from it by scripts/icons) and its AppStream metainfo.
set (HALVORINE_APP_ID com.halvorine.halvorine)
set (linux "${PROJECT_SOURCE_DIR}/resources/linux")
install (PROGRAMS $<TARGET_FILE:Halvorine_Standalone> DESTINATION "${CMAKE_INSTALL_BINDIR}" RENAME halvorine)
install (FILES "${linux}/${HALVORINE_APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install (FILES "${linux}/${HALVORINE_APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install (FILES "${linux}/${HALVORINE_APP_ID}.svg" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
foreach (size 16 24 32 48 64 128 256)
    install (FILES "${linux}/icons/${size}x${size}.png" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
             RENAME "${HALVORINE_APP_ID}.png")
endforeach()
install (FILES "${HALVORINE_RENDER_MANUAL}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

# A Debian package of the same (`cpack -G DEB` in build/); its dependencies come from the
# shared libraries the binaries use.
set (CPACK_GENERATOR DEB)
set (CPACK_PACKAGE_NAME halvorine)
set (CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set (CPACK_PACKAGE_DESCRIPTION_SUMMARY "voice-to-texture audio effect (LV2, VST3, CLAP, standalone app) and its offline renderer")
set (CPACK_PACKAGE_CONTACT "Halvorine developers <dev@halvorine.example>")
set (CPACK_PACKAGING_INSTALL_PREFIX /usr)
set (CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set (CPACK_DEBIAN_PACKAGE_SECTION sound)
set (CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A cross build's package is for its target (CPack would name the build machine's).
if (CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
    set (CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
endif()
include (CPack)
