# The stub: a GUI executable with no C or C++ runtime, entered at ProgramEntry.
enable_language(RC)

add_executable(sfxstub WIN32 ${SFX_PRODUCT_SOURCES} ${CMAKE_SOURCE_DIR}/src/startup/nocrt.cpp
    ${SFX_RESOURCE_SOURCES} ${CMAKE_SOURCE_DIR}/res/stub.rc)
if(SFX_RESOURCE_DEPENDS)
    add_dependencies(sfxstub ${SFX_RESOURCE_DEPENDS})
endif()
target_include_directories(sfxstub PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_compile_options(sfxstub PRIVATE ${SFX_WARNINGS}
    -Os -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-unwind-tables
    -fno-stack-protector -fno-threadsafe-statics -fno-ident
    -ffunction-sections)
if(SFX_TARGET STREQUAL "win32")
    set(SFX_ENTRY _ProgramEntry)
else()
    set(SFX_ENTRY ProgramEntry)
endif()
target_link_options(sfxstub PRIVATE
    -nostdlib -nostartfiles -Wl,-e,${SFX_ENTRY} -Wl,--subsystem,windows
    -Wl,--gc-sections -s -Wl,--no-insert-timestamp)
target_link_libraries(sfxstub PRIVATE kernel32 user32 gdi32 advapi32 comctl32 gcc)
set_target_properties(sfxstub PROPERTIES OUTPUT_NAME sfxstub SUFFIX .exe)

# Print the stub's size after every build.
add_custom_command(TARGET sfxstub POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DFILE=$<TARGET_FILE:sfxstub> -P ${CMAKE_SOURCE_DIR}/cmake/PrintSize.cmake
    VERBATIM)
