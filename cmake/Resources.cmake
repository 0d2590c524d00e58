# Packed resources: tools/respack turns the message texts and the two dialog templates of res/
# into generated/resources.cpp. The packer runs at build time on this machine, so it is built
# with the host's own compiler also when the stub itself is cross-compiled.
find_program(SFX_HOST_CXX NAMES c++ g++ clang++ REQUIRED)

set(SFX_RESPACK ${CMAKE_BINARY_DIR}/respack)
set(SFX_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(SFX_RESOURCE_INPUTS
    ${CMAKE_SOURCE_DIR}/res/messages.txt
    ${CMAKE_SOURCE_DIR}/res/main_dialog.txt
    ${CMAKE_SOURCE_DIR}/res/password_dialog.txt)

add_custom_command(OUTPUT ${SFX_RESPACK}
    COMMAND ${SFX_HOST_CXX} -O2 -std=c++17 -Wall -Wextra
        ${CMAKE_SOURCE_DIR}/tools/respack.cpp -lz -o ${SFX_RESPACK}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/respack.cpp
    COMMENT "Building the resource packer"
    VERBATIM)

add_custom_command(
    OUTPUT ${SFX_GENERATED_DIR}/resources.cpp ${SFX_GENERATED_DIR}/message_table.bin
        ${SFX_GENERATED_DIR}/password_dialog.bin
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SFX_GENERATED_DIR}
    COMMAND ${SFX_RESPACK} ${CMAKE_SOURCE_DIR}/res ${SFX_GENERATED_DIR}
    DEPENDS ${SFX_RESPACK} ${SFX_RESOURCE_INPUTS}
    COMMENT "Packing the message table and dialog templates"
    VERBATIM)

add_custom_target(sfx_resources DEPENDS ${SFX_GENERATED_DIR}/resources.cpp)

set(SFX_RESOURCE_SOURCES ${SFX_GENERATED_DIR}/resources.cpp)
set(SFX_RESOURCE_DEPENDS sfx_resources)
