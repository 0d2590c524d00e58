// Messages, fatal errors and the guard: the one channel through which every part of the stub
// looks up its texts and fails.
#include "engine.h"
#include "startup/package.h"

#if defined(__SANITIZE_ADDRESS__)
#define SFX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SFX_ASAN 1
#endif
#endif
#ifdef SFX_ASAN
extern "C" void __asan_handle_no_return(void);
#endif

const char PRODUCT_TITLE[] = "Mirvak Self-Extractor";
const char HEADER_CORRUPT_TEXT[] =
    "Mirvak Self-Extractor header corrupt.  Possible cause:  bad disk or file transfer error";
const char NOT_ENOUGH_MEMORY_TEXT[] = "not enough memory";
const char NO_MEMORY_FOR_RESOURCES_TEXT[] = "no memory for resources";

char* GetMessageText(int index) {
    return sfx.messageTable + MESSAGE_OFFSETS[index];
}

void UnwindToGuard(int code) {
    // Outside an extraction run, with the main dialog up, the guard would have to jump out of
    // the system's dialog code; end the process instead, with the exit code the stub always
    // gives. An unwinding with no guard armed at all ends the process the same way.
    if (!sfx.extractionRunning && (!sfx.startupGuardArmed || sfx.mainDialog)) {
        ExitProcess(0);
    }
    sfx.guardCode = code;
#ifdef SFX_ASAN
    __asan_handle_no_return();
#endif
    __builtin_longjmp(sfx.guard.context, 1);
}

void FatalError(const char* text) {
    MessageBoxA(sfx.mainDialog, text, PRODUCT_TITLE, MB_OK | MB_ICONHAND);
    UnwindToGuard(GUARD_ABORT);
}

void FatalHeaderCorrupt() {
    FatalError(HEADER_CORRUPT_TEXT);
}

void FatalReadError(int code) {
    char suffix[32];
    wsprintfA(suffix, " <%d>", code);
    wsprintfA(sfx.scratchMessage, GetMessageText(MSG_READ_ERROR), sfx.ownPath);
    lstrcatA(sfx.scratchMessage, suffix);
    FatalError(sfx.scratchMessage);
}

int AskOkCancel(const char* text) {
    return MessageBoxA(sfx.mainDialog, text, PRODUCT_TITLE, MB_OKCANCEL) == IDOK;
}

void UnwindAbort() {
    UnwindToGuard(GUARD_ABORT);
}
