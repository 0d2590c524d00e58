// Feeds arbitrary bytes to the deflate decoder, as a memory-mode blob with a bounded output
// buffer and as member data read from a file and written block by block. The first input
// byte picks the mode and the buffer's size; the rest is the stream. Whenever zlib decodes the
// stream to its end (within the buffer, in memory mode), the decoder must succeed with the same
// bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "hostwin/hostwin.h"
#include "inflate/inflate.h"
#include "unit/zlib_reference.h"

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
    if (sfx.outputCursor > buffer + room || sfx.inputCursor > blob + size)
        abort();
    for (size_t i = room; i < room + guard; i++)
        if (buffer[i] != 0xA5)
            abort();
    std::vector<u8> reference;
    if (sfxtest::ZlibInflatesWhole(stream, size, room, &reference) &&
        (result != INFLATE_OK || (size_t)(sfx.outputCursor - buffer) != reference.size() ||
         memcmp(buffer, reference.data(), reference.size()) != 0))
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
    int result = INFLATE_BAD_DATA;
    if (ARM_GUARD() == 0) {
        result = InflateStream();
        if (sfx.outputCount >= IO_BLOCK_SIZE)
            abort();
    } else {
        abort();
    }
    _lclose(sfx.outputFile);
    _lclose(sfx.archiveFile);
    sfx.outputFile = 0;
    sfx.archiveFile = 0;

    // What was written, then the last partial block that the member's end would write. A
    // deflate stream makes at most 1032 bytes of output a byte of input.
    std::vector<u8> reference;
    if (!sfxtest::ZlibInflatesWhole(stream, size, size * 1032 + 1024, &reference))
        return;
    std::ifstream in(folder + "/out.bin", std::ios::binary);
    std::vector<u8> output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    output.insert(output.end(), sfx.outputBlock, sfx.outputBlock + sfx.outputCount);
    if (result != INFLATE_OK || output != reference)
        abort();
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
