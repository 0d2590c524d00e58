// Package validation: the record signatures, the checksum of stub and text header, the
// engine's buffers, and the check that the archive's end record lies where the record says.
#include "package.h"
#include "configview.h"
#include "../engine/engine.h"

// The last three bytes of each record signature, each behind a zero byte so that no complete
// signature can ever show up in the stub's data (a scanner looking for archives inside the
// executable would otherwise find false ones in front of the real archive).
static const char RECORD_SIGNATURE_TAILS[6][4] = {
    {0, 'K', 0x03, 0x04}, {0, 'K', 0x01, 0x02}, {0, 'K', 0x05, 0x06},
    {0, 'K', 0x05, 0x05}, {0, 'K', 0x07, 0x08}, {0, 'K', 0x30, 0x30},
};

static void AssembleSignature(char* signature, int tail) {
    signature[0] = 'P';
    CopyBytes(signature + 1, RECORD_SIGNATURE_TAILS[tail] + 1, 3);
    signature[4] = 0;
}

void AssembleRecordSignatures() {
    AssembleSignature(sfx.sigLocalHeader, 0);
    AssembleSignature(sfx.sigCentralHeader, 1);
    AssembleSignature(sfx.sigEndRecord, 2);
    AssembleSignature(sfx.sigDigitalSignature, 3);
    AssembleSignature(sfx.sigDataDescriptor, 4);
    AssembleSignature(sfx.sigSpanMarker, 5);
}

// 4-byte PE signature, 20-byte file header and the 224-byte optional header of a 32-bit image.
enum { PE_HEADER_OFFSET_FIELD = 60, SECTION_TABLE_AFTER_PE_OFFSET = 248 };

u32 GetSectionTableOffset(const u8* image) {
    const u8* field = image + PE_HEADER_OFFSET_FIELD;
    u32 peOffset = field[0] | (field[1] << 8) | (field[2] << 16) | (u32(field[3]) << 24);
    return peOffset + SECTION_TABLE_AFTER_PE_OFFSET;
}

// Frees the checksum block before reporting, so that a failed check leaves nothing behind.
[[noreturn]] static void FailPackageCrc(HGLOBAL handle) {
    if (handle) {
        GlobalUnlock(handle);
        GlobalFree(handle);
    }
    FatalHeaderCorrupt();
}

void VerifyPackageCrc(u32 byteCount, u32 expected, const u8* signature) {
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, byteCount);
    u8* block = handle ? static_cast<u8*>(GlobalLock(handle)) : nullptr;
    if (!block)
        FailPackageCrc(handle);
    if (_llseek(sfx.archiveFile, 0, 0) != 0 || byteCount == 0)
        FailPackageCrc(handle);
    // _lread takes a 32-bit count; a count that does not come back whole is a short file.
    if (_lread(sfx.archiveFile, block, byteCount) != byteCount)
        FailPackageCrc(handle);

    u32 found = byteCount;
    for (u32 at = 0; byteCount >= 8 && at <= byteCount - 8; ++at) {
        if (CompareBytes(block + at, signature, 8) == 0) {
            found = at;
            break;
        }
    }
    if (found == byteCount)
        FailPackageCrc(handle);
    // The stored checksum cannot cover itself: it counts as four zero bytes.
    for (u32 at = found + 8; at < found + 12 && at < byteCount; ++at)
        block[at] = 0;

    u32 start = 0;
    if (Config().flags & SFXF_CRC_FROM_SECTION_TABLE) {
        if (byteCount < PE_HEADER_OFFSET_FIELD + 4)
            FailPackageCrc(handle);
        start = GetSectionTableOffset(block);
        // A section table can never lie in front of the headers that precede it; a smaller
        // value means the header offset wrapped around.
        if (start < SECTION_TABLE_AFTER_PE_OFFSET || start >= byteCount)
            FailPackageCrc(handle);
    }

    sfx.runningCrc = 0xFFFFFFFF;
    UpdateCrc(block + start, byteCount - start);
    if (~sfx.runningCrc != expected)
        FailPackageCrc(handle);
    GlobalUnlock(handle);
    GlobalFree(handle);
}

// The archive's last record must be where the builder put it; anything else means the file was
// cut short or changed after it was built.
static void CheckEndRecord(u32 offset) {
    char bytes[4];
    // A failed seek answers HFILE_ERROR, which as a position reads 0xFFFFFFFF: that offset
    // must not pass for reached, or the read would take whatever lies at the old position.
    LONG reached = _llseek(sfx.archiveFile, static_cast<LONG>(offset), 0);
    if (reached == HFILE_ERROR || static_cast<u32>(reached) != offset ||
        _lread(sfx.archiveFile, bytes, 4) != 4 ||
        (CompareBytes(bytes, sfx.sigEndRecord, 4) != 0 &&
         CompareBytes(bytes, sfx.sigDigitalSignature, 4) != 0))
        FatalError(GetMessageText(MSG_ARCHIVE_DAMAGED));
}

void OpenPackage() {
    AssembleRecordSignatures();
    BuildCrcTable();
    OpenPackageFile();

    const volatile SfxConfig& config = Config();
    if (config.packageCrc != 0) {
        u8 signature[8];
        for (int i = 0; i < 8; ++i)
            signature[i] = config.signature[i];
        VerifyPackageCrc(config.archiveStart, config.packageCrc, signature);
    }

    u32 flags = config.flags;
    if (flags & SFXF_SPANNED)
        sfx.spanned = 1;
    if (flags & SFXF_SPANNED_EXE_NAMES)
        sfx.spannedExeNames = 1;

    sfx.slidingWindow = static_cast<u8*>(LocalAlloc(LPTR, SLIDING_WINDOW_ALLOC));
    AllocateIoBuffers();
    if (!sfx.slidingWindow || !sfx.inputBuffer || !sfx.outputBlock)
        FatalHeaderCorrupt();

    UnpackMessageTable();
    // Disk prompts need the message table; the text header is then read from disk 1.
    if (sfx.spanned)
        RequestDisk(1, 1);
    ReadTextHeader();
    if (sfx.spanned)
        return;

    u32 endRecordOffset = config.endRecordOffset;
    if (endRecordOffset != 0)
        CheckEndRecord(endRecordOffset);
}
