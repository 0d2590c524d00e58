// Shared set-up for start-up tests: a fake executable with PE headers, the configuration record
// and a checksum computed the way the archive builder computes it, written as C:\setup.exe.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/engine.h"
#include "hostwin/hostwin.h"
#include "startup/package.h"

namespace startuptest {

// Layout of the fake executable.
enum : u32 {
    PE_OFFSET = 0x80,
    OPTIONAL_AT = PE_OFFSET + 24,
    SECTION_TABLE_AT = PE_OFFSET + 248,
    HEADERS_SIZE = 0x400,
    RECORD_AT = 0x500,
    STUB_SIZE = 0x800,
};

inline void Put16(std::string& b, u32 at, u32 v) {
    b[at] = char(v);
    b[at + 1] = char(v >> 8);
}
inline void Put32(std::string& b, u32 at, u32 v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (8 * i));
}

// A 32-bit PE image's headers with two sections, then code-like filler, with one copy of the
// configuration record's signature at RECORD_AT.
inline std::string MakeStub() {
    std::string b(STUB_SIZE, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    Put32(b, 60, PE_OFFSET);
    memcpy(&b[PE_OFFSET], "PE\0\0", 4);
    Put16(b, PE_OFFSET + 4, 0x14C);
    Put16(b, PE_OFFSET + 6, 2);
    Put16(b, PE_OFFSET + 20, 224);
    Put16(b, PE_OFFSET + 22, 0x102);
    Put16(b, OPTIONAL_AT, 0x10B);
    Put32(b, OPTIONAL_AT + 16, 0x1000);   // entry point
    Put32(b, OPTIONAL_AT + 28, 0x400000); // image base
    Put32(b, OPTIONAL_AT + 56, 0x3000);   // image size
    Put32(b, OPTIONAL_AT + 60, HEADERS_SIZE);
    Put32(b, OPTIONAL_AT + 64, 0x1234); // checksum
    memcpy(&b[SECTION_TABLE_AT], ".text", 5);
    memcpy(&b[SECTION_TABLE_AT + 40], ".data", 5);
    for (u32 i = HEADERS_SIZE; i < STUB_SIZE; ++i)
        b[i] = char(i * 7 + 3);
    memcpy(&b[RECORD_AT], sfxConfig.signature, 8);
    memset(&b[RECORD_AT + 8], 0, sizeof(SfxConfig) - 8);
    return b;
}

// An archive that holds only its end record.
inline std::string EmptyArchive() {
    std::string end(22, '\0');
    end[0] = 'P';
    end[1] = 'K';
    end[2] = 5;
    end[3] = 6;
    return end;
}

// The builder's checksum: the first occurrence of the record's signature has its following four
// bytes taken as zeros; the range runs from 0 or the section table up to the archive start.
inline u32 BuilderCrc(std::string bytes, u32 archiveStart, bool fromSectionTable,
                      size_t recordAt = std::string::npos) {
    if (recordAt == std::string::npos)
        recordAt = bytes.find(std::string((const char*)sfxConfig.signature, 8));
    memset(&bytes[recordAt + 8], 0, 4);
    u32 start = 0;
    if (fromSectionTable) {
        u32 pe;
        memcpy(&pe, &bytes[60], 4);
        start = pe + 248;
    }
    return (u32)crc32(0, (const Bytef*)bytes.data() + start, archiveStart - start);
}

struct Package {
    std::string bytes;
    u32 textHeaderOffset = 0;
    u32 archiveStart = 0;
    u32 endRecordOffset = 0;
};

// Stub, optional text header and archive, in the builder's order.
inline Package MakePackage(const std::string& textHeader, const std::string& archive) {
    Package p;
    p.bytes = MakeStub();
    if (!textHeader.empty()) {
        p.textHeaderOffset = (u32)p.bytes.size();
        p.bytes += textHeader;
    }
    p.archiveStart = (u32)p.bytes.size();
    p.bytes += archive;
    p.endRecordOffset = (u32)p.bytes.size() - 22;
    return p;
}

// Points the in-memory record at a package, as the builder patches it.
inline void SetConfig(const Package& p, u32 flags, bool withCrc, i16 completeMarker = 1) {
    sfxConfig.archiveStart = p.archiveStart;
    sfxConfig.textHeaderOffset = p.textHeaderOffset;
    sfxConfig.endRecordOffset = p.endRecordOffset;
    sfxConfig.flags = flags;
    sfxConfig.completeMarker = completeMarker;
    sfxConfig.packageCrc =
        withCrc ? BuilderCrc(p.bytes, p.archiveStart, flags & SFXF_CRC_FROM_SECTION_TABLE) : 0;
}

// The message table as the build packs it, inflated by zlib for comparison.
inline std::string ReferenceTable() {
    std::string table(MESSAGE_TABLE_SIZE, '\0');
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = (Bytef*)PACKED_MESSAGE_TABLE;
    z.avail_in = PACKED_MESSAGE_TABLE_SIZE;
    z.next_out = (Bytef*)&table[0];
    z.avail_out = MESSAGE_TABLE_SIZE - 2;
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    inflateEnd(&z);
    return table;
}

inline void WriteHostFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), (std::streamsize)bytes.size());
}

inline void FreeGlobalBlock(void* block) {
    if (block) {
        HGLOBAL handle = GlobalHandle(block);
        GlobalUnlock(handle);
        GlobalFree(handle);
    }
}

// A fresh stand-in and state, drive C: on a temporary folder, the executable C:\setup.exe.
class StartupTest : public ::testing::Test {
  protected:
    std::string root;

    void SetUp() override {
        hostwin::Reset();
        ResetSfxState();
        memset((u8*)&sfxConfig + 8, 0, sizeof(SfxConfig) - 8);
        char pattern[] = "/tmp/sfxstartup-XXXXXX";
        root = mkdtemp(pattern);
        hostwin::MapDrive('C', root);
        hostwin::SetModuleFileName("C:\\setup.exe");
        lstrcpyA(sfx.ownPath, "C:\\setup.exe");
    }

    // Start-up's early exits leave their blocks to the process's end; free them here.
    void TearDown() override {
        FreeEngineResources();
        FreeGlobalBlock(sfx.customCaption);
        FreeGlobalBlock(sfx.buildInfo);
        FreeGlobalBlock(sfx.scratchMessage);
        FreeGlobalBlock(sfx.messageTable);
        if (sfx.startupPrompt)
            LocalFree(sfx.startupPrompt);
        if (sfx.shellLibrary)
            FreeLibrary(sfx.shellLibrary);
        ResetSfxState();
        memset((u8*)&sfxConfig + 8, 0, sizeof(SfxConfig) - 8);
        std::filesystem::remove_all(root);
    }

    void WriteExe(const std::string& bytes) { WriteHostFile(root + "/setup.exe", bytes); }

    // The text blocks that the main routine allocates before it opens the package.
    void AllocateTextBlocks() {
        sfx.customCaption = (char*)GlobalLock(GlobalAlloc(GPTR, CUSTOM_CAPTION_SIZE));
        sfx.buildInfo = (char*)GlobalLock(GlobalAlloc(GPTR, BUILD_INFO_SIZE));
        sfx.scratchMessage = (char*)GlobalLock(GlobalAlloc(GPTR, SCRATCH_MESSAGE_SIZE));
    }

    // Runs OpenPackage under an armed start-up guard; returns the guard code (0: passed).
    int RunOpenPackage() {
        sfx.startupGuardArmed = 1;
        int code = ARM_GUARD();
        if (code == 0)
            OpenPackage();
        return code;
    }

    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const auto& box : hostwin::MessageBoxes())
            texts.push_back(box.text);
        return texts;
    }
};

} // namespace startuptest
