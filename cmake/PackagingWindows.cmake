# What a Windows user downloads (`cmake --build build-windows --target windows_package`, which
# scripts/cross-windows runs): the zip and the NSIS installer, made by scripts/package-windows into
# the build folder.
set (HALVORINE_WINDOWS_PACKAGE "halvorine-${PROJECT_VERSION}-windows-x86_64")
set (artefacts "${PROJECT_BINARY_DIR}/Halvorine_artefacts/$<CONFIG>")
add_custom_target (windows_package
    COMMAND "${PROJECT_SOURCE_DIR}/scripts/package-windows" "${PROJECT_BINARY_DIR}" "${PROJECT_VERSION}"
            "${artefacts}/VST3/Halvorine.vst3" $<TARGET_FILE:Halvorine_CLAP> $<TARGET_FILE:Halvorine_Standalone>
            $<TARGET_FILE:halvorine-render> "${HALVORINE_WINDOWS_PREFIX}" "${HALVORINE_COMPANY}" "${HALVORINE_COPYRIGHT}"
    DEPENDS Halvorine_VST3 Halvorine_CLAP Halvorine_Standalone halvorine-render
    COMMENT "Packaging for Windows: the zip and the installer"
    VERBATIM)
