// The stub's own texts (the packed message table) and the package's text header.
#include "package.h"
#include "configview.h"
#include "../engine/engine.h"
#include "../inflate/inflate.h"

enum { GUARD_BYTE_FIRST = MESSAGE_TABLE_SIZE - 2, GUARD_BYTE_LAST = MESSAGE_TABLE_SIZE - 1 };

[[noreturn]] static void FailUnpacking(u8* block) {
    LocalFree(block);
    FatalHeaderCorrupt();
}

void UnpackMessageTable() {
    u8* block = static_cast<u8*>(LocalAlloc(LPTR, MESSAGE_TABLE_SIZE));
    if (!block)
        FatalHeaderCorrupt();
    // Output that runs into these bytes means the table did not fit its buffer.
    block[GUARD_BYTE_FIRST] = 0xDE;
    block[GUARD_BYTE_LAST] = 0xAD;

    sfx.inputCursor = const_cast<u8*>(PACKED_MESSAGE_TABLE);
    sfx.inputCount = static_cast<i32>(PACKED_MESSAGE_TABLE_SIZE);
    sfx.outputCursor = block;
    sfx.outputCount = 0;
    sfx.memoryOutputEnd = block + MESSAGE_TABLE_SIZE;
    sfx.memoryOutput = 1;
    InflateStream();
    sfx.memoryOutput = 0;
    if (block[GUARD_BYTE_FIRST] != 0xDE || block[GUARD_BYTE_LAST] != 0xAD)
        FailUnpacking(block);
    sfx.inputCursor = nullptr;

    // Only the texts are converted; the dialog template after them is binary.
    u32 textLength = MESSAGE_OFFSETS[MSG_MAIN_DIALOG_TEMPLATE];
    if (textLength > GUARD_BYTE_FIRST)
        FailUnpacking(block);
    OemToCharBuffA(reinterpret_cast<LPCSTR>(block), reinterpret_cast<LPSTR>(block), textLength);

    HGLOBAL handle = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, MESSAGE_TABLE_SIZE);
    char* table = handle ? static_cast<char*>(GlobalLock(handle)) : nullptr;
    if (!table) {
        if (handle)
            GlobalFree(handle);
        FailUnpacking(block);
    }
    CopyBytes(table, block, MESSAGE_TABLE_SIZE);
    LocalFree(block);
    sfx.messageTable = table;
}

// The next string of the header. A string without its terminator ends with the header, and the
// strings that the header is too short to hold are empty: nothing is read past its bytes.
static const char* NextHeaderString(const char* p, const char* end) {
    while (p < end && *p)
        ++p;
    return p < end ? p + 1 : end;
}

// Copies one header string into a buffer of the given size. A string that does not fit is not
// one our builder writes: the header is refused rather than cut into something else (a cut
// folder would name another folder).
static void TakeHeaderString(char* destination, const char* text, int bufferSize) {
    int length = lstrlenA(text);
    if (length >= bufferSize)
        FatalHeaderCorrupt();
    CopyBytes(destination, text, length + 1);
}

void ReadTextHeader() {
    const volatile SfxConfig& config = Config();
    u32 offset = config.textHeaderOffset;
    if (offset == 0)
        return;
    u32 archiveStart = config.archiveStart;
    if (offset >= archiveStart || archiveStart - offset > TEXT_HEADER_MAX)
        FatalHeaderCorrupt();
    u32 length = archiveStart - offset;
    if (static_cast<u32>(_llseek(sfx.archiveFile, static_cast<LONG>(offset), 0)) != offset)
        FatalHeaderCorrupt();
    // One more byte than the largest header, always zero, ends the last string.
    char header[TEXT_HEADER_MAX + 1];
    FillBytes(header, 0, sizeof header);
    if (_lread(sfx.archiveFile, header, length) != length)
        FatalHeaderCorrupt();

    const char* end = header + length;
    const char* folderText = header;
    const char* secondText = NextHeaderString(folderText, end);
    const char* promptText = NextHeaderString(secondText, end);
    const char* captionText = NextHeaderString(promptText, end);
    const char* buildInfoText = NextHeaderString(captionText, end);

    TakeHeaderString(sfx.unzipFolder, folderText, OWN_PATH_SIZE);
    sfx.startupPrompt = nullptr;
    if (*promptText) {
        if (lstrlenA(promptText) >= PROMPT_BLOCK_SIZE)
            FatalHeaderCorrupt();
        sfx.startupPrompt = static_cast<char*>(LocalAlloc(LPTR, PROMPT_BLOCK_SIZE));
        if (!sfx.startupPrompt)
            FatalHeaderCorrupt();
        TakeHeaderString(sfx.startupPrompt, promptText, PROMPT_BLOCK_SIZE);
    }
    if (config.flags & SFXF_CUSTOM_CAPTION)
        TakeHeaderString(sfx.customCaption, captionText, CUSTOM_CAPTION_SIZE);
    TakeHeaderString(sfx.buildInfo, buildInfoText, BUILD_INFO_SIZE);
}
