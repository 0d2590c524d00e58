// CRC-32 (reflected polynomial 0xEDB88320) and the engine's long-lived buffers.
#include "engine.h"

u32 MakeCrcTableEntry(int n) {
    u32 c = 0;
    u32 v = (u32)n;
    for (int k = 0; k < 8; k++) {
        c = ((c ^ v) & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        v >>= 1;
    }
    return c;
}

void BuildCrcTable() {
    for (int i = 0; i < 256; i++) {
        sfx.crcTable[i] = MakeCrcTableEntry(i);
    }
    // Fifteen more tables let UpdateCrc take sixteen bytes per step with independent lookups;
    // every member's data and the package check run through it, and a chain of one lookup per
    // byte would make it the slowest part of an extraction. The result is the same CRC-32.
    const u32* previous = sfx.crcTable;
    for (int k = 0; k < 15; k++) {
        for (int i = 0; i < 256; i++) {
            sfx.crcSlices[k][i] = (previous[i] >> 8) ^ sfx.crcTable[previous[i] & 0xFF];
        }
        previous = sfx.crcSlices[k];
    }
}

static inline u32 Load32(const u8* p) {
    return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24;
}

void UpdateCrc(const u8* data, u32 length) {
    u32 c = sfx.runningCrc;
    const u32* table = sfx.crcTable;
    const u32(*slices)[256] = sfx.crcSlices;
    while (length >= 16) {
        u32 a = c ^ Load32(data);
        u32 b = Load32(data + 4);
        u32 d = Load32(data + 8);
        u32 e = Load32(data + 12);
        c = slices[14][a & 0xFF] ^ slices[13][(a >> 8) & 0xFF] ^ slices[12][(a >> 16) & 0xFF] ^
            slices[11][a >> 24] ^ slices[10][b & 0xFF] ^ slices[9][(b >> 8) & 0xFF] ^
            slices[8][(b >> 16) & 0xFF] ^ slices[7][b >> 24] ^ slices[6][d & 0xFF] ^
            slices[5][(d >> 8) & 0xFF] ^ slices[4][(d >> 16) & 0xFF] ^ slices[3][d >> 24] ^
            slices[2][e & 0xFF] ^ slices[1][(e >> 8) & 0xFF] ^ slices[0][(e >> 16) & 0xFF] ^
            table[e >> 24];
        data += 16;
        length -= 16;
    }
    while (length--) {
        c = table[(c ^ *data++) & 0xFF] ^ (c >> 8);
    }
    sfx.runningCrc = c;
}

void AllocateIoBuffers() {
    sfx.inputBuffer = (u8*)LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, IO_BUFFER_ALLOC);
    sfx.outputBlock = (u8*)LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, IO_BUFFER_ALLOC);
}

static void CloseIfOpen(HFILE* file) {
    if (*file != 0 && *file != HFILE_ERROR) {
        _lclose(*file);
    }
    *file = 0;
}

void FreeEngineResources() {
    u8** buffers[3] = {&sfx.slidingWindow, &sfx.inputBuffer, &sfx.outputBlock};
    for (int i = 0; i < 3; i++) {
        if (*buffers[i]) {
            LocalFree(*buffers[i]);
            *buffers[i] = 0;
        }
    }
    CloseIfOpen(&sfx.archiveFile);
    CloseIfOpen(&sfx.outputFile);
}
