// Start-up and packaging: the configuration record, package validation, the text header and
// message table, the command line and the main routine.
#pragma once

#include <windows.h>
#include "../engine/types.h"

#pragma pack(push, 1)
// The record that the archive builder patches in the stub's data.
struct SfxConfig {
    u8 signature[8]; // "VQJ", 0x01, "sfx", 0x02
    u32 packageCrc;
    u32 archiveStart;
    u32 textHeaderOffset;
    u32 endRecordOffset;
    u32 totalSize;
    u32 flags;
    u8 reserved[10];
    i16 completeMarker;
};
#pragma pack(pop)
static_assert(sizeof(SfxConfig) == 44, "configuration record layout");

// SfxFlags bits.
enum : u32 {
    SFXF_OVERWRITE_DEFAULT = 0x2,
    SFXF_CUSTOM_CAPTION = 0x10,
    SFXF_ASK_PASSWORD = 0x100,
    SFXF_UNATTENDED_DEFAULT = 0x200,
    SFXF_CRC_FROM_SECTION_TABLE = 0x800,
    SFXF_SPANNED = 0x1000,
    SFXF_SPANNED_EXE_NAMES = 0x8000,
    SFXF_TITLE_FROM_CAPTION = 0x40000,
    SFXF_PROMPT_CHOICE = 0x80000,
    SFXF_PROMPT_OKCANCEL = 0x100000,
};

enum {
    MESSAGE_TABLE_SIZE = 5751,
    TEXT_HEADER_MAX = 1256,
    PROMPT_BLOCK_SIZE = 514,
    MAIN_TEMPLATE_SIZE = 1024,
    PASSWORD_TEMPLATE_BLOCK = 600,
};

// The record itself, in the stub's initialised data.
extern "C" SfxConfig sfxConfig;

// Build-time packed resources (generated).
extern const u8 PACKED_MESSAGE_TABLE[];
extern const u32 PACKED_MESSAGE_TABLE_SIZE;
extern const u32 MESSAGE_OFFSETS[54];
extern const u8 PACKED_PASSWORD_DIALOG[];
extern const u32 PACKED_PASSWORD_DIALOG_SIZE;

// Entry and main routine.
extern "C" void ProgramEntry();
char* CutProgramName(char* commandLine);
int StubMain(HINSTANCE instance, HINSTANCE previous, char* arguments, int show);
void RestrictLibrarySearch();
int IsExecutableHeaderUnaltered();

// Package validation.
void AssembleRecordSignatures();
void OpenPackage();
void VerifyPackageCrc(u32 byteCount, u32 expected, const u8* signature);
u32 GetSectionTableOffset(const u8* image);

// Text header and message table.
void UnpackMessageTable();
void ReadTextHeader();

// Command line.
void ApplyCommandLineSwitch(char* arguments);
void UseLongFileName(char* path);
int HasInfoSwitch(const char* arguments);
