# End-to-end cases: each tests/e2e/cases/*.sh runs through run-case.sh with the driver of the
# win64 build under 64-bit Wine. Cases named win32-* run the shipped 32-bit stub (emulated, slow)
# and carry the label "win32"; the others carry "e2e". They share one Wine prefix and one
# screen area at a time, so they run one after another; the prefix is made first, once.
set(SFX_WIN64_DIR "${CMAKE_SOURCE_DIR}/build/win64" CACHE PATH "Build folder of the win64 preset")
set(SFX_WIN32_DIR "${CMAKE_SOURCE_DIR}/build/win32" CACHE PATH "Build folder of the win32 preset")

set(_e2e_dir ${CMAKE_CURRENT_LIST_DIR})
get_filename_component(_e2e_root ${_e2e_dir}/../.. ABSOLUTE)
add_test(NAME e2e.prefix
    COMMAND bash -c "set -e; source \"$1/scripts/wine-env.sh\" \"$2\"; ensure_prefix"
        prefix ${_e2e_root} ${SFX_WIN64_DIR})
# One display and one running Wine server for all cases, started after the prefix is made.
add_test(NAME e2e.session-start
    COMMAND bash -c "set -e; source \"$1/scripts/wine-env.sh\" \"$2\"; session_start"
        session ${_e2e_root} ${SFX_WIN64_DIR})
add_test(NAME e2e.session-stop
    COMMAND bash -c "set -e; source \"$1/scripts/wine-env.sh\" \"$2\"; session_stop"
        session ${_e2e_root} ${SFX_WIN64_DIR})
set_tests_properties(e2e.prefix PROPERTIES FIXTURES_SETUP wineprefix TIMEOUT 1500
    LABELS "e2e;win32")
set_tests_properties(e2e.session-start PROPERTIES FIXTURES_SETUP winesession
    FIXTURES_REQUIRED wineprefix TIMEOUT 120 LABELS "e2e;win32")
set_tests_properties(e2e.session-stop PROPERTIES FIXTURES_CLEANUP winesession TIMEOUT 60
    LABELS "e2e;win32")

file(GLOB _e2e_cases CONFIGURE_DEPENDS ${_e2e_dir}/cases/*.sh)
foreach(case_file ${_e2e_cases})
    get_filename_component(case ${case_file} NAME_WE)
    add_test(NAME e2e.${case}
        COMMAND bash ${_e2e_dir}/run-case.sh ${case_file} ${SFX_WIN64_DIR} ${SFX_WIN32_DIR})
    if(case MATCHES "^win32-")
        set(_labels win32)
        set(_timeout 900)
    else()
        set(_labels e2e)
        set(_timeout 180)
    endif()
    set_tests_properties(e2e.${case} PROPERTIES LABELS "${_labels}" TIMEOUT ${_timeout}
        FIXTURES_REQUIRED "wineprefix;winesession" RESOURCE_LOCK wineprefix)
endforeach()
