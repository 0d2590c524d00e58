# Host build: the product's logic over the stand-in for Windows, with unit tests, fuzzers,
# the test packager and benchmarks.
enable_testing()

set(SFX_SANITIZER_FLAGS)
if(SFX_SANITIZE)
    set(SFX_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
        -fno-omit-frame-pointer)
endif()

file(GLOB SFX_HOSTWIN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/hostwin/*.cpp)

add_library(sfxcore STATIC ${SFX_PRODUCT_SOURCES} ${SFX_RESOURCE_SOURCES} ${SFX_HOSTWIN_SOURCES})
if(SFX_RESOURCE_DEPENDS)
    add_dependencies(sfxcore ${SFX_RESOURCE_DEPENDS})
endif()
# The stand-in's windows.h comes before anything else.
target_include_directories(sfxcore BEFORE PUBLIC ${CMAKE_SOURCE_DIR}/tests/hostwin/include)
target_include_directories(sfxcore PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
target_compile_options(sfxcore PUBLIC ${SFX_WARNINGS} ${SFX_SANITIZER_FLAGS})
target_link_options(sfxcore PUBLIC ${SFX_SANITIZER_FLAGS})

add_subdirectory(tests)
