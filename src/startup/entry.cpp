// The process entry and the main routine: prepare the process-wide state, validate the
// package, honour "-info", the version gate, the completeness marker and the start-up prompt,
// then run the main dialog and free what start-up allocated.
#include "package.h"
#include <commctrl.h>
#include "configview.h"
#include "../engine/engine.h"
#include "../ui/ui.h"

// Cuts the program name off a command line, byte by byte: a quoted name ends at its closing
// quote, an unquoted one at the first blank. Only that one terminator is skipped, so a further
// blank stays at the head of the arguments.
char* CutProgramName(char* commandLine) {
    char* p = commandLine;
    if (*p == 0)
        return p;
    char terminator = *p == '"' ? '"' : ' ';
    ++p;
    while (*p && *p != terminator)
        ++p;
    if (*p == terminator)
        ++p;
    return p;
}

// The system calls the entry with whatever stack alignment it likes; realign it for our code.
extern "C" __attribute__((force_align_arg_pointer)) void ProgramEntry() {
    char* arguments = CutProgramName(GetCommandLineA());
    ExitProcess(static_cast<UINT>(StubMain(GetModuleHandleA(nullptr), nullptr, arguments, 0)));
}

// Libraries are looked for only in the system folder, never in the folder the self-extractor
// was started from (usually a downloads folder that anyone may have dropped a library into).
// Systems that lack the call at least take the current folder out of the search; older ones
// keep their default search.
void RestrictLibrarySearch() {
    typedef BOOL(WINAPI * SetDefaultDllDirectoriesProc)(DWORD);
    typedef BOOL(WINAPI * SetDllDirectoryProc)(LPCSTR);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    if (!kernel)
        return;
    SetDefaultDllDirectoriesProc setDirectories = reinterpret_cast<SetDefaultDllDirectoriesProc>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
    if (setDirectories) {
        setDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
        return;
    }
    SetDllDirectoryProc setDirectory = reinterpret_cast<SetDllDirectoryProc>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetDllDirectoryA")));
    if (setDirectory)
        setDirectory("");
}

// Header layout offsets of the PE format.
enum {
    PE_OFFSET_FIELD = 60,
    FILE_HEADER_SIZE = 24, // "PE\0\0" and the file header
    SECTION_COUNT_AT = 6,  // from the PE signature
    OPTIONAL_SIZE_AT = 20,
    OPTIONAL_MAGIC_PE32 = 0x10B,
    OPTIONAL_MAGIC_PE32_PLUS = 0x20B,
    SIZE_OF_HEADERS_FIELD = 60, // inside the optional header, same place in both forms
    SECTION_HEADER_SIZE = 40,
    HEADER_CHECK_LIMIT = 4096, // the headers' page, always mapped
};

static u32 ReadU16(const u8* p) {
    return p[0] | (p[1] << 8);
}
static u32 ReadU32(const u8* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (u32(p[3]) << 24);
}

// The executable header is unaltered when the headers in our own file are the ones of the image
// that is running: the DOS and PE signatures, the file header, the optional header and the
// section table match byte for byte, apart from the image base, which the loader rewrites when
// it relocates the image. The package checks read the file, the code that runs comes from the
// image; a file replaced or patched after the launch (an infected or swapped executable) no
// longer describes the running code, and start-up then stops. The packaging step appends its
// section before the launch, so its changes to the headers are in both copies.
int IsExecutableHeaderUnaltered() {
    const u8* image = reinterpret_cast<const u8*>(sfx.instance);
    if (!image || image[0] != 'M' || image[1] != 'Z')
        return 0;
    u32 peOffset = ReadU32(image + PE_OFFSET_FIELD);
    if (peOffset < PE_OFFSET_FIELD + 4 || peOffset > HEADER_CHECK_LIMIT - FILE_HEADER_SIZE)
        return 0;
    const u8* pe = image + peOffset;
    if (pe[0] != 'P' || pe[1] != 'E' || pe[2] != 0 || pe[3] != 0)
        return 0;
    u32 optionalSize = ReadU16(pe + OPTIONAL_SIZE_AT);
    u32 optionalStart = peOffset + FILE_HEADER_SIZE;
    if (optionalSize < SIZE_OF_HEADERS_FIELD + 4 ||
        optionalStart + optionalSize > HEADER_CHECK_LIMIT)
        return 0;
    const u8* optional = image + optionalStart;
    u32 magic = ReadU16(optional);
    u32 imageBaseAt, imageBaseSize;
    if (magic == OPTIONAL_MAGIC_PE32) {
        imageBaseAt = 28;
        imageBaseSize = 4;
    } else if (magic == OPTIONAL_MAGIC_PE32_PLUS) {
        imageBaseAt = 24;
        imageBaseSize = 8;
    } else {
        return 0;
    }
    u32 headersEnd =
        optionalStart + optionalSize + ReadU16(pe + SECTION_COUNT_AT) * SECTION_HEADER_SIZE;
    // Never read past what the loader mapped for the headers.
    if (headersEnd > HEADER_CHECK_LIMIT || headersEnd > ReadU32(optional + SIZE_OF_HEADERS_FIELD))
        return 0;

    HFILE file = _lopen(sfx.ownPath, OF_READ | OF_SHARE_DENY_WRITE);
    if (file == HFILE_ERROR)
        return 0;
    u8* copy = static_cast<u8*>(LocalAlloc(LPTR, headersEnd));
    int unaltered = 0;
    if (copy && _lread(file, copy, headersEnd) == headersEnd) {
        CopyBytes(copy + optionalStart + imageBaseAt, optional + imageBaseAt,
                  static_cast<int>(imageBaseSize));
        unaltered = CompareBytes(copy, image, static_cast<int>(headersEnd)) == 0;
    }
    if (copy)
        LocalFree(copy);
    _lclose(file);
    return unaltered;
}

// "-info" anywhere in the arguments, byte by byte and case-sensitive, also inside a word.
int HasInfoSwitch(const char* arguments) {
    for (const char* p = arguments; *p; ++p) {
        if (CompareBytes(p, "-info", 5) == 0)
            return 1;
    }
    return 0;
}

static char* AllocateTextBlock(int size) {
    HGLOBAL handle = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, size);
    return handle ? static_cast<char*>(GlobalLock(handle)) : nullptr;
}

// Makes the executable's folder the current folder. A path too long for the buffer is left
// alone rather than cut to some other folder; a drive root keeps its separator, since "C:" on
// its own names the drive's current folder, not its root.
static void EnterExecutableFolder(HINSTANCE instance) {
    char path[512];
    DWORD length = GetModuleFileNameA(instance, path, sizeof path);
    if (length == 0 || length >= sizeof path)
        return;
    char* separator = FindLastSeparator(path);
    if (separator) {
        if (separator == path + 2 && path[1] == ':')
            ++separator;
        *separator = 0;
    }
    SetCurrentDirectoryA(path);
}

static void LoadShellEntries() {
    sfx.shellLibrary = LoadLibraryA("Shell32.dll");
    if (!sfx.shellLibrary)
        return;
    sfx.shellBrowseForFolder = GetProcAddress(sfx.shellLibrary, "SHBrowseForFolder");
    sfx.shellGetMalloc = GetProcAddress(sfx.shellLibrary, "SHGetMalloc");
    sfx.shellGetPathFromIdList = GetProcAddress(sfx.shellLibrary, "SHGetPathFromIDList");
}

// The start-up prompt; returns 0 when the user declined to go on.
static int ShowStartupPrompt(u32 flags) {
    UINT buttons = MB_OK;
    if (flags & SFXF_PROMPT_CHOICE)
        buttons = (flags & SFXF_PROMPT_OKCANCEL) ? MB_OKCANCEL : MB_YESNO;
    const char* caption = PRODUCT_TITLE;
    if ((flags & SFXF_CUSTOM_CAPTION) && sfx.customCaption[0])
        caption = sfx.customCaption;
    int answer = MessageBoxA(nullptr, sfx.startupPrompt, caption, MB_TASKMODAL | buttons);
    if (answer == IDNO || answer == IDCANCEL)
        return 0;
    LocalFree(sfx.startupPrompt);
    sfx.startupPrompt = nullptr;
    return 1;
}

static void RunMainDialog() {
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, MAIN_TEMPLATE_SIZE);
    if (!handle)
        return;
    void* dialogTemplate = GlobalLock(handle);
    if (dialogTemplate) {
        CopyBytes(dialogTemplate, GetMessageText(MSG_MAIN_DIALOG_TEMPLATE), MAIN_TEMPLATE_SIZE);
        DialogBoxIndirectParamA(sfx.instance, static_cast<LPCDLGTEMPLATEA>(dialogTemplate), nullptr,
                                MainDialogProc, 0);
        GlobalUnlock(handle);
    }
    GlobalFree(handle);
}

static void FreeTextBlock(char*& block) {
    if (!block)
        return;
    HGLOBAL handle = GlobalHandle(block);
    GlobalUnlock(handle);
    GlobalFree(handle);
    block = nullptr;
}

static void CleanUp() {
    FreeEngineResources();
    FreeTextBlock(sfx.customCaption);
    FreeTextBlock(sfx.buildInfo);
    FreeTextBlock(sfx.scratchMessage);
    FreeTextBlock(sfx.messageTable);
    if (sfx.shellLibrary) {
        FreeLibrary(sfx.shellLibrary);
        sfx.shellLibrary = nullptr;
    }
}

int StubMain(HINSTANCE instance, HINSTANCE, char* arguments, int) {
    // Before anything loads a library: the common controls, the shell and the message boxes
    // all load further libraries on their own.
    RestrictLibrarySearch();
    InitCommonControls();
    sfx.waitCursor = LoadCursorA(nullptr, IDC_WAIT);
    sfx.arrowCursor = LoadCursorA(nullptr, IDC_ARROW);
    EnterExecutableFolder(instance);
    sfx.instance = instance;
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    DWORD version = GetVersion();
    LoadShellEntries();

    sfx.customCaption = AllocateTextBlock(CUSTOM_CAPTION_SIZE);
    sfx.buildInfo = AllocateTextBlock(BUILD_INFO_SIZE);
    sfx.scratchMessage = AllocateTextBlock(SCRATCH_MESSAGE_SIZE);
    if (!sfx.customCaption || !sfx.buildInfo || !sfx.scratchMessage) {
        // No guard yet and nothing to write the texts into: say so and stop.
        MessageBoxA(nullptr, NOT_ENOUGH_MEMORY_TEXT, PRODUCT_TITLE, MB_OK | MB_ICONHAND);
        return 0;
    }

    // The module's own path, at most 260 characters and always terminated.
    GetModuleFileNameA(instance, sfx.ownPath, OWN_PATH_SIZE);
    sfx.ownPath[OWN_PATH_SIZE - 1] = 0;
    UseLongFileName(sfx.ownPath);

    if (ARM_GUARD() != 0)
        return 0;
    // From here on the slot holds the start-up guard; a fatal error while the main dialog
    // waits ends the process after its box instead of unwinding through the dialog service.
    sfx.startupGuardArmed = 1;

    OpenPackage();
    if (!IsExecutableHeaderUnaltered())
        return 0;
    if (HasInfoSwitch(arguments)) {
        MessageBoxA(nullptr, sfx.buildInfo, PRODUCT_TITLE, MB_OK);
        return 0;
    }
    if ((version & 0xFF) < 4) {
        MessageBoxA(nullptr, GetMessageText(MSG_WINDOWS_VERSION), PRODUCT_TITLE, MB_OK);
        return 0;
    }
    const volatile SfxConfig& config = Config();
    if (config.completeMarker == 0) {
        MessageBoxA(nullptr, GetMessageText(MSG_INCOMPLETE_SFX), PRODUCT_TITLE, MB_ICONERROR);
        return 0;
    }

    u32 flags = config.flags;
    sfx.overwriteWithoutPrompt = (flags & SFXF_OVERWRITE_DEFAULT) ? 1 : 0;
    sfx.passwordNeeded = (flags & SFXF_ASK_PASSWORD) ? 1 : 0;
    RegisterMeterClass(sfx.instance);
    if (sfx.startupPrompt && !ShowStartupPrompt(flags))
        return 0;
    if (flags & SFXF_UNATTENDED_DEFAULT)
        sfx.unattended = 1;
    ApplyCommandLineSwitch(arguments);

    RunMainDialog();
    CleanUp();
    return 0;
}
