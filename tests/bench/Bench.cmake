# Benchmarks (host only; meaningful in the host-release preset, which has no sanitizers). They
# print ratios against a peer measured in the same run and never pass or fail.
find_package(benchmark QUIET)
if(benchmark_FOUND)
    add_executable(bench_inflate ${CMAKE_CURRENT_SOURCE_DIR}/bench/bench_inflate.cpp)
    target_link_libraries(bench_inflate PRIVATE sfxcore benchmark::benchmark ZLIB::ZLIB)
endif()

# The extraction road as a command-line program, for tests/bench/extract_bench.sh.
add_executable(host_extract ${CMAKE_CURRENT_SOURCE_DIR}/bench/host_extract.cpp)
target_link_libraries(host_extract PRIVATE sfxcore)
