// Opens arbitrary bytes as the self-extractor's own file, with the configuration record taken
// from the input's head: no crash, no hang, no read or write outside a buffer, nothing leaked.
//
// Input: flags (4 bytes), archiveStart (4), textHeaderOffset (4), endRecordOffset (4), one
// byte that chooses the checksum, then the executable's bytes.
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/engine.h"
#include "hostwin/hostwin.h"
#include "startup/package.h"

namespace {

enum { PREFIX_SIZE = 17 };

u32 Read32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (u32(p[3]) << 24);
}

const std::string& Folder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/sfxfuzz-package-XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
    return folder;
}

// The checksum as the archive builder computes it, so that inputs get past the check.
u32 BuilderCrc(std::string bytes, u32 archiveStart, bool fromSectionTable) {
    size_t record = bytes.find(std::string((const char*)sfxConfig.signature, 8));
    if (record == std::string::npos || archiveStart > bytes.size())
        return 1;
    for (size_t i = record + 8; i < record + 12 && i < bytes.size(); ++i)
        bytes[i] = 0;
    u32 start = 0;
    if (fromSectionTable) {
        if (bytes.size() < 64)
            return 1;
        start = Read32((const uint8_t*)&bytes[60]) + 248;
        if (start >= archiveStart)
            return 1;
    }
    u32 crc = (u32)crc32(0, (const Bytef*)bytes.data() + start, archiveStart - start);
    return crc ? crc : 1;
}

void FreeGlobal(void* block) {
    if (block) {
        HGLOBAL handle = GlobalHandle(block);
        GlobalUnlock(handle);
        GlobalFree(handle);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < PREFIX_SIZE)
        return 0;
    std::string file((const char*)data + PREFIX_SIZE, size - PREFIX_SIZE);
    {
        std::ofstream out(Folder() + "/setup.exe", std::ios::binary | std::ios::trunc);
        out.write(file.data(), (std::streamsize)file.size());
    }

    hostwin::Reset();
    hostwin::MapDrive('C', Folder());
    ResetSfxState();
    lstrcpyA(sfx.ownPath, "C:\\setup.exe");
    sfx.customCaption = (char*)GlobalLock(GlobalAlloc(GPTR, CUSTOM_CAPTION_SIZE));
    sfx.buildInfo = (char*)GlobalLock(GlobalAlloc(GPTR, BUILD_INFO_SIZE));
    sfx.scratchMessage = (char*)GlobalLock(GlobalAlloc(GPTR, SCRATCH_MESSAGE_SIZE));

    // Offsets anywhere in or a little past the file; a spanned set would wait for disks.
    u32 room = (u32)file.size() + 64;
    sfxConfig.flags = Read32(data) & ~u32(SFXF_SPANNED);
    sfxConfig.archiveStart = Read32(data + 4) % room;
    sfxConfig.textHeaderOffset = Read32(data + 8) % room;
    sfxConfig.endRecordOffset = Read32(data + 12);
    if (sfxConfig.endRecordOffset < 0x80000000u)
        sfxConfig.endRecordOffset %= room;
    // Bit 0 asks for the builder's checksum; otherwise a small wrong one, or 0 for none.
    sfxConfig.packageCrc = (data[16] & 1)
                               ? BuilderCrc(file, sfxConfig.archiveStart,
                                            sfxConfig.flags & SFXF_CRC_FROM_SECTION_TABLE)
                               : u32(data[16] >> 1);
    sfxConfig.completeMarker = 1;

    sfx.startupGuardArmed = 1;
    if (ARM_GUARD() == 0)
        OpenPackage();

    FreeEngineResources();
    FreeGlobal(sfx.customCaption);
    FreeGlobal(sfx.buildInfo);
    FreeGlobal(sfx.scratchMessage);
    FreeGlobal(sfx.messageTable);
    if (sfx.startupPrompt)
        LocalFree(sfx.startupPrompt);
    ResetSfxState();
    // Every block and handle that opening took is given back by the clean-up above.
    if (hostwin::LiveAllocations() != 0 || hostwin::OpenHandleCount() != 0)
        abort();
    return 0;
}
