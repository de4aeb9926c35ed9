# The tests of the Windows build (scripts/cross-windows), run under wine through CTest: the suites'
# own tests in-process on each x86 path, and the built VST3 in JUCE's VST3 host. GoogleTest is
# compiled here for Windows from Debian's source of it. What the tests are given as paths is in
# Windows' form: wine shows this machine's / as the drive Z:.
add_subdirectory (/usr/src/googletest/googletest googletest EXCLUDE_FROM_ALL)
target_compile_options (gtest PRIVATE -w)

# halvorine_wine_path (VAR PATH): PATH as a Windows program under wine names it.
function (halvorine_wine_path var path)
    string (REPLACE "/" "\\\\" windows "${path}")
    set (${var} "Z:${windows}" PARENT_SCOPE)
endfunction()

set (artefacts "${PROJECT_BINARY_DIR}/Halvorine_artefacts/${CMAKE_BUILD_TYPE}")
halvorine_wine_path (vst3 "${artefacts}/VST3/Halvorine.vst3/Contents/x86_64-win/Halvorine.vst3")
halvorine_wine_path (render "${PROJECT_BINARY_DIR}/halvorine-render.exe")
halvorine_wine_path (snapshot_tool "${PROJECT_BINARY_DIR}/halvorine-snapshot.exe")
halvorine_wine_path (state "${PROJECT_BINARY_DIR}/halvorine-state.exe")
halvorine_wine_path (compare "${PROJECT_BINARY_DIR}/halvorine-compare.exe")

# With the renderer's command line and the path chosen from the environment, run as child
# processes (CreateProcess), and what Windows has of its own there (RenderCommandWindowsTest.cpp).
add_executable (halvorine_tests ${HALVORINE_SUITES}
    dsp/IsaTest.cpp
    render/RenderCommandTest.cpp
    render/RenderCommandWindowsTest.cpp)
target_link_libraries (halvorine_tests PRIVATE halvorine_tools halvorine halvorine_juce_hosting gtest halvorine_warnings)
target_include_directories (halvorine_tests PRIVATE .)
target_compile_definitions (halvorine_tests PRIVATE
    HALVORINE_RENDER_PATH="${render}"
    HALVORINE_SNAPSHOT_PATH="${snapshot_tool}"
    HALVORINE_STATE_PATH="${state}"
    HALVORINE_COMPARE_PATH="${compare}"
    HALVORINE_VST3_PATH="${vst3}")
add_dependencies (halvorine_tests halvorine-render halvorine-snapshot halvorine-state halvorine-compare Halvorine_VST3)

# The suites on the widest path the processor has, those whose arithmetic the path changes again on
# each other path (a path the processor lacks is skipped), and the VST3 in JUCE's host.
set (HALVORINE_COMMAND_LINE_TESTS "Isa.*:RenderCommand*:ToolCommandLines.*")
add_test (NAME unit_tests COMMAND halvorine_tests --gtest_brief=1 --gtest_filter=-HostedVst3*:${HALVORINE_COMMAND_LINE_TESTS})
set_tests_properties (unit_tests PROPERTIES LABELS unit TIMEOUT 600 COST 60)
foreach (path scalar sse2 avx2 avx512)
    add_test (NAME unit_tests_on_${path} COMMAND halvorine_tests --gtest_brief=1 --gtest_filter=${HALVORINE_PATH_FILTER})
    set_tests_properties (unit_tests_on_${path} PROPERTIES ENVIRONMENT "HALVORINE_ISA=${path};HALVORINE_ISA_BESIDE_WIDEST=1"
                          SKIP_RETURN_CODE 77 LABELS unit TIMEOUT 600 COST 50)
endforeach()
# The tools as a user runs them, each run a child process (a second or so under wine): beside the
# rest.
add_test (NAME command_lines COMMAND halvorine_tests --gtest_brief=1 --gtest_filter=${HALVORINE_COMMAND_LINE_TESTS})
set_tests_properties (command_lines PROPERTIES LABELS unit TIMEOUT 600 COST 55)
add_test (NAME hosted_vst3 COMMAND halvorine_tests --gtest_brief=1 --gtest_filter=HostedVst3*)
set_tests_properties (hosted_vst3 PROPERTIES LABELS host TIMEOUT 300)

# The Windows CLAP in the project's own CLAP host (LoadLibrary, clap_entry, the factories,
# instances on a main and a processing thread); one CTest test (each start under wine costs
# seconds).
add_executable (halvorine_clap_tests clap/ClapHost.cpp clap/ClapPluginTest.cpp)
target_link_libraries (halvorine_clap_tests PRIVATE clap-core PkgConfig::SNDFILE gtest gtest_main halvorine_warnings)
target_include_directories (halvorine_clap_tests PRIVATE . ${PROJECT_SOURCE_DIR}/tools ${PROJECT_SOURCE_DIR}/source)
halvorine_wine_path (clap "${artefacts}/CLAP/Halvorine.clap")
target_compile_definitions (halvorine_clap_tests PRIVATE
    HALVORINE_CLAP_PATH="${clap}"
    HALVORINE_CLAP_ID="${HALVORINE_CLAP_ID}"
    HALVORINE_VERSION="${PROJECT_VERSION}"
    HALVORINE_RENDER_PATH="${render}"
    HALVORINE_STATE_PATH="${state}")
add_dependencies (halvorine_clap_tests Halvorine_CLAP halvorine-render halvorine-state)
add_test (NAME clap_host COMMAND halvorine_clap_tests --gtest_brief=1 --gtest_filter=-*Editor*)
set_tests_properties (clap_host PROPERTIES LABELS host TIMEOUT 600)
# Its editor in a window on a virtual display (wine makes no window without one), with a wine
# server started for that display (the last one has ended first): alone, while no other test runs.
add_test (NAME clap_editor
    COMMAND bash -c "wineserver -w && \"$1\" 2400x900x24 wine \"$0\" --gtest_brief=1 --gtest_filter=*Editor*"
            $<TARGET_FILE:halvorine_clap_tests> ${PROJECT_SOURCE_DIR}/tests/system/with-display)
set_tests_properties (clap_editor PROPERTIES LABELS host TIMEOUT 300 RUN_SERIAL ON)

# The public validator, pluginval, cross-built for Windows with this JUCE and its mends (scripts/pluginval
# --windows --build-only, as the test command does; cached), on the Windows VST3 at strictness 10
# with its editor tests on virtual displays: the default order and the ten seeds of the Linux runs,
# side by side.
add_test (NAME pluginval_windows_vst3 COMMAND ${PROJECT_SOURCE_DIR}/scripts/pluginval --windows ${PROJECT_BINARY_DIR})
set_tests_properties (pluginval_windows_vst3 PROPERTIES LABELS host TIMEOUT 1800 COST 90)

# The renderer with the file names a Windows user types, and what it refuses (its FLAC, Ogg and
# Opus inputs made by the Windows build of halvorine_transcode).
add_test (NAME windows_paths
    COMMAND ${PROJECT_SOURCE_DIR}/tests/system/check-windows-paths $<TARGET_FILE:halvorine-render>
            ${PROJECT_SOURCE_DIR}/resources/demo/Singer1.wav $<TARGET_FILE:halvorine_transcode>)
set_tests_properties (windows_paths PROPERTIES LABELS host)

# The Windows renderer against the Linux one (given by scripts/cross-windows when the Linux build
# is there, as in the test command) on the whole render set and on FLAC, Ogg Vorbis and Opus.
set (HALVORINE_LINUX_BUILD "" CACHE PATH "A Linux build of this source with its tests (its renderer, halvorine-compare and halvorine_transcode), for the render comparison")
if (HALVORINE_LINUX_BUILD)
    add_test (NAME windows_renders
        COMMAND ${PROJECT_SOURCE_DIR}/tests/system/check-windows-renders "${HALVORINE_LINUX_BUILD}/halvorine-render"
                $<TARGET_FILE:halvorine-render> "${HALVORINE_LINUX_BUILD}/halvorine-compare"
                "${HALVORINE_LINUX_BUILD}/tests/halvorine_transcode")
    set_tests_properties (windows_renders PROPERTIES LABELS host TIMEOUT 900)
endif()

# The binaries need Windows' own DLLs alone; the plug-ins export their entry points alone.
add_test (NAME windows_binaries
    COMMAND ${PROJECT_SOURCE_DIR}/tests/system/check-windows-binaries $<TARGET_FILE:Halvorine_VST3> $<TARGET_FILE:Halvorine_CLAP>
            $<TARGET_FILE:Halvorine_Standalone> $<TARGET_FILE:halvorine-render>)
set_tests_properties (windows_binaries PROPERTIES LABELS host)

# Every file that ships or that the build makes for a user (the plug-ins, the app, the tools, the
# installer) carries the project's version information, read back through Windows' version.dll
# (one process: each start under wine costs seconds). The installer is the build's target
# windows_package's, as for windows_installer.
halvorine_wine_path (app "${artefacts}/Standalone/Halvorine.exe")
halvorine_wine_path (snapshot_tool "${PROJECT_BINARY_DIR}/halvorine-snapshot.exe")
halvorine_wine_path (compare "${PROJECT_BINARY_DIR}/halvorine-compare.exe")
halvorine_wine_path (setup "${PROJECT_BINARY_DIR}/${HALVORINE_WINDOWS_PACKAGE}-setup.exe")
add_executable (halvorine_version_tests windows/VersionInfoTest.cpp)
target_link_libraries (halvorine_version_tests PRIVATE gtest gtest_main version halvorine_warnings)
target_compile_definitions (halvorine_version_tests PRIVATE
    HALVORINE_VERSION="${PROJECT_VERSION}"
    HALVORINE_COMPANY="${HALVORINE_COMPANY}"
    HALVORINE_COPYRIGHT="${HALVORINE_COPYRIGHT}"
    HALVORINE_VST3_PATH="${vst3}"
    HALVORINE_CLAP_PATH="${clap}"
    HALVORINE_APP_PATH="${app}"
    HALVORINE_RENDER_PATH="${render}"
    HALVORINE_SNAPSHOT_PATH="${snapshot_tool}"
    HALVORINE_STATE_PATH="${state}"
    HALVORINE_COMPARE_PATH="${compare}"
    HALVORINE_SETUP_PATH="${setup}")
add_dependencies (halvorine_version_tests Halvorine_VST3 Halvorine_CLAP Halvorine_Standalone
                  halvorine-render halvorine-snapshot halvorine-state halvorine-compare)
add_test (NAME windows_version_info COMMAND halvorine_version_tests --gtest_brief=1)
set_tests_properties (windows_version_info PROPERTIES LABELS host)

# The editor under wine: drawn into a PNG by the snapshot tool, at its size (docs/editor-windows.png
# is one).
halvorine_wine_path (snapshot "${PROJECT_BINARY_DIR}/editor-snapshot.png")
add_test (NAME windows_editor_snapshot
    COMMAND bash -c "rm -f \"$2\" && wine \"$0\" \"$1\" && [ \"$(identify -format '%w x %h' \"$2\")\" = '1060 x 330' ]"
            $<TARGET_FILE:halvorine-snapshot> "${snapshot}" "${PROJECT_BINARY_DIR}/editor-snapshot.png")
set_tests_properties (windows_editor_snapshot PROPERTIES LABELS host TIMEOUT 300)

# What a Windows user downloads: the installer run silently in a Windows of its own, its files
# where hosts look and the same as the zip's, the installed renderer run, then uninstalled
# (scripts/cross-windows makes the package first: the build's target windows_package).
add_test (NAME windows_installer
    COMMAND ${PROJECT_SOURCE_DIR}/tests/system/check-windows-installer
            "${PROJECT_BINARY_DIR}/${HALVORINE_WINDOWS_PACKAGE}-setup.exe" "${PROJECT_BINARY_DIR}/${HALVORINE_WINDOWS_PACKAGE}.zip"
            $<TARGET_FILE:halvorine-render> ${PROJECT_SOURCE_DIR}/resources/demo/Singer1.wav)
set_tests_properties (windows_installer PROPERTIES LABELS host TIMEOUT 300)

# The Standalone app as a Windows user starts it: installed by the installer in a Windows of its
# own, started from its Start-menu entry on a virtual display, a preset chosen from its menu; its
# settings in the user's application data keep the preset and the audio settings across runs, and
# a damaged settings file is replaced by a fresh one.
add_test (NAME windows_app
    COMMAND ${PROJECT_SOURCE_DIR}/tests/system/check-windows-app
            "${PROJECT_BINARY_DIR}/${HALVORINE_WINDOWS_PACKAGE}-setup.exe" $<TARGET_FILE:halvorine-state>)
set_tests_properties (windows_app PROPERTIES LABELS host TIMEOUT 300)
