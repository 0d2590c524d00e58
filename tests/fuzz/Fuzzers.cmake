# Fuzz targets: every tests/fuzz/fuzz_<name>.cpp is one libFuzzer program over the product and
# the stand-in, built with coverage, ASan and UBSan. CTest runs each one briefly, starting from
# its checked-in corpus tests/fuzz/corpus/<name>; new inputs go to a folder in the build tree,
# so the checked-in corpus never changes.
set(SFX_FUZZ_SECONDS 20 CACHE STRING "Seconds each fuzzer runs under CTest")

set(SFX_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)

# The product once more, with coverage instrumentation for the fuzzers.
add_library(sfxcore_fuzz STATIC EXCLUDE_FROM_ALL ${SFX_PRODUCT_SOURCES} ${SFX_RESOURCE_SOURCES}
    ${SFX_HOSTWIN_SOURCES})
if(SFX_RESOURCE_DEPENDS)
    add_dependencies(sfxcore_fuzz ${SFX_RESOURCE_DEPENDS})
endif()
target_include_directories(sfxcore_fuzz BEFORE PUBLIC ${CMAKE_SOURCE_DIR}/tests/hostwin/include)
target_include_directories(sfxcore_fuzz PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
target_compile_options(sfxcore_fuzz PUBLIC ${SFX_WARNINGS} ${SFX_FUZZ_FLAGS})

file(GLOB SFX_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/fuzz_*.cpp)
foreach(source ${SFX_FUZZ_SOURCES})
    get_filename_component(target ${source} NAME_WE)
    string(REGEX REPLACE "^fuzz_" "" name ${target})
    add_executable(${target} ${source})
    target_link_libraries(${target} PRIVATE sfxcore_fuzz ZLIB::ZLIB)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
    set(work ${CMAKE_CURRENT_BINARY_DIR}/fuzz-corpus/${name})
    file(MAKE_DIRECTORY ${work})
    add_test(NAME ${target}
        COMMAND $<TARGET_FILE:${target}> -max_total_time=${SFX_FUZZ_SECONDS} -timeout=10
            -rss_limit_mb=2048 -print_final_stats=1 ${work} ${CMAKE_CURRENT_LIST_DIR}/corpus/${name})
    set_tests_properties(${target} PROPERTIES LABELS fuzz TIMEOUT 300)
endforeach()
