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
}

void UpdateCrc(const u8* data, u32 length) {
    u32 c = sfx.runningCrc;
    const u32* table = sfx.crcTable;
    for (u32 i = 0; i < length; i++) {
        c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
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
