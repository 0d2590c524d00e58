# libFuzzer targets: every tests/fuzz/fuzz_<name>.cpp becomes the program fuzz_<name>, linked
# against a copy of the core built with coverage instrumentation. CTest runs each one for a
# short, bounded time over its checked-in corpus tests/fuzz/corpus/<name>/; new inputs that it
# finds go to a scratch folder in the build tree, never into the source tree.
set(SFX_FUZZ_SECONDS 20 CACHE STRING "How long CTest runs each fuzzer")

add_library(sfxcore_fuzz STATIC ${SFX_PRODUCT_SOURCES} ${SFX_RESOURCE_SOURCES}
    ${SFX_HOSTWIN_SOURCES})
if(SFX_RESOURCE_DEPENDS)
    add_dependencies(sfxcore_fuzz ${SFX_RESOURCE_DEPENDS})
endif()
target_include_directories(sfxcore_fuzz BEFORE PUBLIC ${CMAKE_SOURCE_DIR}/tests/hostwin/include)
target_include_directories(sfxcore_fuzz PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
target_compile_options(sfxcore_fuzz PUBLIC ${SFX_WARNINGS} -fsanitize=fuzzer-no-link,address,undefined
    -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
target_link_options(sfxcore_fuzz PUBLIC -fsanitize=address,undefined)

function(sfx_add_fuzzer source)
    get_filename_component(target ${source} NAME_WE)
    string(REGEX REPLACE "^fuzz_" "" name ${target})
    add_executable(${target} ${source})
    target_link_libraries(${target} PRIVATE sfxcore_fuzz ${ARGN})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${name})
    set(scratch ${CMAKE_CURRENT_BINARY_DIR}/fuzz-scratch/${name})
    add_test(NAME fuzz_${name}
        COMMAND sh -c "mkdir -p '${scratch}' && exec '$<TARGET_FILE:${target}>' \
-max_total_time=${SFX_FUZZ_SECONDS} -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
'${scratch}' '${corpus}'")
    set_tests_properties(fuzz_${name} PROPERTIES LABELS fuzz
        TIMEOUT 300)
endfunction()

file(GLOB SFX_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz_*.cpp)
foreach(source ${SFX_FUZZ_SOURCES})
    sfx_add_fuzzer(${source})
endforeach()
