// Feeds arbitrary bytes to the deflate decoder, as a memory-mode blob with a bounded output
// buffer and as member data read from a file and written block by block. The first input
// byte picks the mode and the buffer's size; the rest is the stream.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "engine/engine.h"
#include "hostwin/hostwin.h"
#include "inflate/inflate.h"

namespace {

std::string folder;

void PrepareState() {
    static u8* window;
    static u8* input;
    static u8* output;
    if (!window) {
        char pattern[] = "/tmp/fuzzinflate-XXXXXX";
        folder = mkdtemp(pattern);
        // Not from the stand-in's allocator: its reset between inputs releases what it gave.
        window = (u8*)calloc(1, SLIDING_WINDOW_ALLOC);
        input = (u8*)calloc(1, IO_BUFFER_ALLOC);
        output = (u8*)calloc(1, IO_BUFFER_ALLOC);
    }
    // The window keeps what earlier inputs left in it, as it does between streams in the stub.
    hostwin::Reset();
    ResetSfxState();
    hostwin::MapDrive('C', folder);
    BuildCrcTable();
    sfx.slidingWindow = window;
    sfx.inputBuffer = input;
    sfx.outputBlock = output;
}

void MemoryMode(const u8* stream, size_t size, size_t room) {
    u8* blob = (u8*)malloc(size ? size : 1); // exact size: a read past it is caught
    memcpy(blob, stream, size);
    const size_t guard = 32;
    u8* buffer = (u8*)malloc(room + guard);
    memset(buffer, 0xA5, room + guard);
    sfx.inputCursor = blob;
    sfx.inputCount = (i32)size;
    sfx.outputCursor = buffer;
    sfx.memoryOutputEnd = buffer + room;
    sfx.memoryOutput = 1;
    int result = InflateStream();
    sfx.memoryOutput = 0;
    if (result < INFLATE_OK || result > INFLATE_BAD_FORMAT || sfx.outputCursor > buffer + room ||
        sfx.inputCursor > blob + size)
        abort();
    for (size_t i = room; i < room + guard; i++)
        if (buffer[i] != 0xA5)
            abort();
    sfx.inputCursor = nullptr;
    free(buffer);
    free(blob);
}

void FileMode(const u8* stream, size_t size) {
    std::ofstream(folder + "/member.bin", std::ios::binary).write((const char*)stream, size);
    sfx.archiveFile = _lopen("C:\\member.bin", OF_READ);
    sfx.outputFile = _lcreat("C:\\out.bin", 0);
    if (sfx.archiveFile == HFILE_ERROR || sfx.outputFile == HFILE_ERROR)
        abort();
    sfx.localHeader.compressedSize = (u32)size;
    sfx.runningCrc = 0xFFFFFFFF;
    sfx.outputCursor = sfx.outputBlock;
    sfx.startupGuardArmed = 1;
    sfx.extractionRunning = 1;
    // A write error or an abort would unwind here; neither is expected.
    if (ARM_GUARD() == 0) {
        int result = InflateStream();
        if (result < INFLATE_OK || result > INFLATE_BAD_FORMAT || sfx.outputCount >= IO_BLOCK_SIZE)
            abort();
    } else {
        abort();
    }
    _lclose(sfx.outputFile);
    _lclose(sfx.archiveFile);
    sfx.outputFile = 0;
    sfx.archiveFile = 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    PrepareState();
    u8 selector = data[0];
    if (selector & 1)
        FileMode(data + 1, size - 1);
    else
        MemoryMode(data + 1, size - 1, (size_t)(selector >> 1) * 613);
    return 0;
}
