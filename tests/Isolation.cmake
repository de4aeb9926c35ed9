# Every test hosts what this build made and nothing else. Each runs in a home of the build's own
# (build/tests/test-home), where decoys stand in the user's plug-in folders: a Halvorine.lv2 of the
# same URI and a newer version (lilv keeps the newest of two copies), whose library cannot load,
# and a Halvorine.vst3 and a Halvorine.clap that cannot load either. A host that looked in the
# usual places besides the build's bundle would take a decoy and fail; one that names a decoy in
# its output (lilv says which copy it replaced, or "Duplicate plugin") fails the test all the same. The LV2 hosts look on LV2_PATH, the build's
# bundle alone; the CLAP hosts likewise on CLAP_PATH; the VST3 is always loaded by its path. The
# caches of the project's scripts (the validator's build, the Windows libraries) stay where the
# configuring user keeps them.
#
# Included at the top of tests/CMakeLists.txt; its properties are set once every test is added.

set (HALVORINE_TEST_HOME "${CMAKE_CURRENT_BINARY_DIR}/test-home")
set (HALVORINE_ARTEFACTS "${PROJECT_BINARY_DIR}/Halvorine_artefacts/${CMAKE_BUILD_TYPE}")
if (DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set (HALVORINE_CACHE "$ENV{XDG_CACHE_HOME}/halvorine")
else()
    set (HALVORINE_CACHE "$ENV{HOME}/.cache/halvorine")
endif()
if (DEFINED ENV{HALVORINE_CACHE} AND NOT "$ENV{HALVORINE_CACHE}" STREQUAL "")
    set (HALVORINE_CACHE "$ENV{HALVORINE_CACHE}")
endif()

# The decoys, written afresh at each configuring.
function (_halvorine_write_decoys home)
    file (REMOVE_RECURSE "${home}")
    set (lv2 "${home}/.lv2/Halvorine.lv2")
    file (WRITE "${lv2}/manifest.ttl" "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .

<${HALVORINE_LV2_URI}>
    a lv2:Plugin ;
    lv2:binary <libHalvorine.so> ;
    lv2:minorVersion 999 ;
    lv2:microVersion 0 ;
    rdfs:seeAlso <dsp.ttl> .
")
    file (WRITE "${lv2}/dsp.ttl" "@prefix doap: <http://usefulinc.com/ns/doap#> .
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .

<${HALVORINE_LV2_URI}>
    a lv2:Plugin ;
    doap:name \"Halvorine (a decoy in the test home)\" .
")
    set (not_a_library "A decoy in the tests' home, not a library: a test that loads this looked past the build's own bundle.\n")
    file (WRITE "${lv2}/libHalvorine.so" "${not_a_library}")
    if (WIN32)
        set (vst3_arch x86_64-win)
        set (vst3_binary Halvorine.vst3)
    else()
        set (vst3_arch "${CMAKE_SYSTEM_PROCESSOR}-linux")
        set (vst3_binary Halvorine.so)
    endif()
    file (WRITE "${home}/.vst3/Halvorine.vst3/Contents/${vst3_arch}/${vst3_binary}" "${not_a_library}")
    file (WRITE "${home}/.clap/Halvorine.clap" "${not_a_library}")
    file (MAKE_DIRECTORY "${home}/.config" "${home}/.local/share" "${home}/.cache")
endfunction()

# The gtest lists discovered at test time (gtest_discover_tests' TEST_LIST), named as they are added.
set (HALVORINE_DISCOVERED_LISTS)

function (_halvorine_isolate_tests)
    _halvorine_write_decoys ("${HALVORINE_TEST_HOME}")
    set (environment
        "HOME=${HALVORINE_TEST_HOME}"
        "XDG_CONFIG_HOME=${HALVORINE_TEST_HOME}/.config"
        "XDG_DATA_HOME=${HALVORINE_TEST_HOME}/.local/share"
        "XDG_CACHE_HOME=${HALVORINE_TEST_HOME}/.cache"
        "HALVORINE_CACHE=${HALVORINE_CACHE}"
        "LV2_PATH=${HALVORINE_ARTEFACTS}/LV2"
        "CLAP_PATH=${HALVORINE_ARTEFACTS}/CLAP")
    set (decoy_seen "test-home/[.](lv2|vst3|clap)|Duplicate plugin")

    get_property (tests DIRECTORY PROPERTY TESTS)
    if (tests)
        set_property (TEST ${tests} APPEND PROPERTY ENVIRONMENT ${environment})
        set_property (TEST ${tests} PROPERTY FAIL_REGULAR_EXPRESSION "${decoy_seen}")
    endif()

    # The discovered tests exist only once CTest has listed them: a file CTest includes after
    # those lists gives them the same.
    set (text "")
    foreach (list ${HALVORINE_DISCOVERED_LISTS})
        string (APPEND text "if (${list})\n"
                            "    set_tests_properties (\${${list}} PROPERTIES ENVIRONMENT \"${environment}\"\n"
                            "                          FAIL_REGULAR_EXPRESSION \"${decoy_seen}\")\n"
                            "endif()\n")
    endforeach()
    file (WRITE "${CMAKE_CURRENT_BINARY_DIR}/isolate-discovered-tests.cmake" "${text}")
    set_property (DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${CMAKE_CURRENT_BINARY_DIR}/isolate-discovered-tests.cmake")
endfunction()

cmake_language (DEFER CALL _halvorine_isolate_tests)
