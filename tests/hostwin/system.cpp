// System services of the stand-in: Reset, message boxes, version, command line, module path,
// environment, registry, keys, libraries, launching and the process end.

#include "internal.h"

#include <commctrl.h>
#include <shlobj.h>

#include <deque>
#include <map>
#include <optional>
#include <set>

using namespace hostwin::detail;

namespace {

// A DLL known by its key. `available` gates LoadLibraryA, `procs` holds what GetProcAddress can
// return, and `loads` is LoadLibraryA calls minus FreeLibrary calls.
struct Library {
    std::string name; // lower case, with its extension
    bool available = true;
    std::map<std::string, FARPROC> procs; // by exact name
    // Names listed here are hidden from GetProcAddress while their entry in procs stays.
    std::set<std::string> missing;
    HMODULE handle;
    int loads = 0;
};

// Entry point given to procs made available by name only; calling it returns 0.
INT_PTR GenericEntry() {
    return 0;
}

struct SystemState {
    std::vector<hostwin::MessageBoxRecord> boxes;
    // Answers used in order when no hook is set or the hook returns 0.
    std::deque<int> answers;
    std::function<int(const hostwin::MessageBoxRecord&)> boxHook;
    DWORD version = 0x05650004; // 4.0, build 1381
    // Kept NUL-terminated so GetCommandLineA can hand out a pointer straight into it.
    std::vector<char> commandLine;
    std::string moduleFileName = "C:\\sfx.exe";
    std::map<std::string, std::string> environment; // by upper-case name
    std::string windowsDirectory = "C:\\WINDOWS";
    std::map<std::string, std::string> registry; // by lower-case key
    int localOffsetMinutes = 0;
    std::set<int> keysDown;
    std::map<std::string, Library> libraries;
    // Each new library takes the next slot: the first gets 0x10000000, the second 0x10010000.
    uintptr_t nextLibrary = 0x10000000;
    std::vector<std::string> launched;
    // WinExec results above 31 mean success, so by default every launch succeeds.
    UINT winExecResult = 33;
    std::vector<DWORD> dllDirectoryCalls;
    std::vector<std::optional<std::string>> setDllDirectoryCalls;
    UINT errorMode = 0;
    DWORD lastError = 0;
    int initCommonControls = 0;
    bool ready = false; // defaults set up (Reset or first use)
};

SystemState ss;

// Answered for GetModuleHandleA(NULL).
const HMODULE kExeModule = (HMODULE)(uintptr_t)0x00400000;

// Lower-cases the name, drops any folder, and adds ".dll" only when there is no dot.
// "C:\Sys\SHELL32" gives "shell32.dll", and "foo.drv" stays "foo.drv".
std::string LibraryKey(const std::string& name) {
    std::string key = LowerAscii(name);
    size_t slash = key.find_last_of("\\/");
    if (slash != std::string::npos)
        key = key.substr(slash + 1);
    if (key.find('.') == std::string::npos)
        key += ".dll";
    return key;
}

// Finds or creates the entry. A new one is available, has no procs or loads, and takes the next
// handle, so naming an unknown library in a setter makes it loadable.
Library& EnsureLibrary(const std::string& name) {
    std::string key = LibraryKey(name);
    auto it = ss.libraries.find(key);
    if (it != ss.libraries.end())
        return it->second;
    Library& lib = ss.libraries[key];
    lib.name = key;
    lib.handle = (HMODULE)ss.nextLibrary;
    ss.nextLibrary += 0x10000;
    return lib;
}

// The command line starts as the module file name. Both the plain and the A spelling map to the
// same function, so GetProcAddress finds either.
void SetupDefaults() {
    ss.commandLine.assign(ss.moduleFileName.begin(), ss.moduleFileName.end());
    ss.commandLine.push_back(0);
    Library& shell = EnsureLibrary("shell32.dll");
    shell.procs["SHBrowseForFolder"] = (FARPROC)&SHBrowseForFolderA;
    shell.procs["SHBrowseForFolderA"] = (FARPROC)&SHBrowseForFolderA;
    shell.procs["SHGetMalloc"] = (FARPROC)&SHGetMalloc;
    shell.procs["SHGetPathFromIDList"] = (FARPROC)&SHGetPathFromIDListA;
    shell.procs["SHGetPathFromIDListA"] = (FARPROC)&SHGetPathFromIDListA;
    Library& kernel = EnsureLibrary("kernel32.dll");
    kernel.procs["SetDefaultDllDirectories"] = (FARPROC)&SetDefaultDllDirectories;
    kernel.procs["SetDllDirectoryA"] = (FARPROC)&SetDllDirectoryA;
}

// The defaults hold before the first Reset too, so code that runs before any test's Reset
// sees a command line and the default libraries.
void Ensure() {
    if (!ss.ready) {
        ss.ready = true;
        SetupDefaults();
    }
}

// The first button of the box type, e.g. IDABORT for abort/retry/ignore.
int DefaultAnswer(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return IDYES;
    case MB_RETRYCANCEL:
        return IDRETRY;
    default:
        return IDOK;
    }
}

// Copies text into a caller's buffer the way GetEnvironmentVariableA, GetWindowsDirectoryA
// and GetCurrentDirectoryA do: the length when it fits, else the size needed with the
// terminator and nothing written.
DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size) {
    // For "C:\WINDOWS" (10 chars), size 10 returns 11 and writes nothing, while size 11 writes the
    // text and returns 10. A null buffer returns the size needed.
    if (!buffer || size <= text.size())
        return (DWORD)text.size() + 1;
    text.copy(buffer, text.size());
    buffer[text.size()] = 0;
    return (DWORD)text.size();
}

} // namespace

namespace hostwin {

namespace detail {

// A fresh state has ready false, so Ensure installs the defaults again at once.
void ResetSystem() {
    ss = SystemState();
    Ensure();
}

int LocalOffsetMinutes() {
    return ss.localOffsetMinutes;
}

void SetError(DWORD error) {
    ss.lastError = error;
}

} // namespace detail

void Reset() {
    ResetFiles();
    ResetMemory();
    ResetText();
    ResetSystem();
    ResetWindows();
    ResetGdi();
    ResetShell();
}

void QueueMessageBoxAnswer(int answer) {
    ss.answers.push_back(answer);
}

void OnMessageBox(std::function<int(const MessageBoxRecord&)> hook) {
    ss.boxHook = hook;
}

const std::vector<MessageBoxRecord>& MessageBoxes() {
    return ss.boxes;
}

void SetVersion(DWORD version) {
    ss.version = version;
}

// Ensure runs first so its later default, built from the module file name, cannot overwrite this
// line.
void SetCommandLine(const std::string& line) {
    Ensure();
    ss.commandLine.assign(line.begin(), line.end());
    ss.commandLine.push_back(0);
}

// The command line keeps whatever it had; changing the module file name does not rebuild it.
void SetModuleFileName(const std::string& path) {
    Ensure();
    ss.moduleFileName = path;
}

// ASCII letters are upper-cased so lookups and ClearEnvironment see one entry per name.
void SetEnvironment(const std::string& name, const std::string& value) {
    std::string key = name;
    for (char& c : key)
        if (c >= 'a' && c <= 'z')
            c -= 32;
    ss.environment[key] = value;
}

// Keys are stored upper-case, so at most one entry matches and the loop stops there.
void ClearEnvironment(const std::string& name) {
    for (auto it = ss.environment.begin(); it != ss.environment.end(); ++it) {
        if (EqualNoCase(it->first, name)) {
            ss.environment.erase(it);
            return;
        }
    }
}

void SetWindowsDirectory(const std::string& path) {
    ss.windowsDirectory = path;
}

// Without a value the key is erased, and RegQueryValueA then reports ERROR_FILE_NOT_FOUND.
void SetRegistryValue(const std::string& key, const std::string& value, bool hasValue) {
    if (hasValue)
        ss.registry[LowerAscii(key)] = value;
    else
        ss.registry.erase(LowerAscii(key));
}

void SetLocalTimeOffsetMinutes(int offsetMinutes) {
    ss.localOffsetMinutes = offsetMinutes;
}

void SetKeyDown(int virtualKey, bool down) {
    if (down)
        ss.keysDown.insert(virtualKey);
    else
        ss.keysDown.erase(virtualKey);
}

void SetLibraryAvailable(const std::string& name, bool available) {
    Ensure();
    EnsureLibrary(name).available = available;
}

// Making a name available lifts any hide and adds GenericEntry only when there is no entry, so
// real ones such as SHGetMalloc keep their address.
void SetProcAvailable(const std::string& library, const std::string& proc, bool available) {
    Ensure();
    Library& lib = EnsureLibrary(library);
    if (available) {
        lib.missing.erase(proc);
        if (!lib.procs.count(proc))
            lib.procs[proc] = (FARPROC)&GenericEntry;
    } else {
        lib.missing.insert(proc);
    }
}

const std::vector<std::string>& LaunchedCommands() {
    return ss.launched;
}

void SetWinExecResult(UINT result) {
    ss.winExecResult = result;
}

const std::vector<DWORD>& DllDirectoryCalls() {
    return ss.dllDirectoryCalls;
}

const std::vector<std::optional<std::string>>& SetDllDirectoryCalls() {
    return ss.setDllDirectoryCalls;
}

UINT ErrorMode() {
    return ss.errorMode;
}

// Sum of outstanding loads across all libraries; it returns to zero when every LoadLibraryA has
// its FreeLibrary.
int LoadedLibraryCount() {
    int count = 0;
    for (const auto& entry : ss.libraries)
        count += entry.second.loads;
    return count;
}

int InitCommonControlsCalls() {
    return ss.initCommonControls;
}

} // namespace hostwin

extern "C" {

// A null caption is recorded as "Error". The hook runs inside a PopupScope; a 0 from it falls
// through to the queue, then to DefaultAnswer.
int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    hostwin::MessageBoxRecord record{hWnd, lpText ? lpText : "", lpCaption ? lpCaption : "Error",
                                     uType, 0};
    int answer = 0;
    if (ss.boxHook) {
        PopupScope popup(hWnd);
        answer = ss.boxHook(record);
    }
    // A queued 0 is a box that could not be shown: MessageBoxA then returns 0.
    if (!answer && !ss.answers.empty()) {
        answer = ss.answers.front();
        ss.answers.pop_front();
    } else if (!answer) {
        answer = DefaultAnswer(uType);
    }
    record.answer = answer;
    ss.boxes.push_back(record);
    return answer;
}

DWORD WINAPI GetVersion(void) {
    return ss.version;
}

LPSTR WINAPI GetCommandLineA(void) {
    Ensure();
    return ss.commandLine.data();
}

// The module handle is ignored. With "C:\sfx.exe" (10 chars), nSize 11 writes it all and returns
// 10, while nSize 10 writes "C:\sfx.ex" and returns 10 with ERROR_INSUFFICIENT_BUFFER.
DWORD WINAPI GetModuleFileNameA(HMODULE, LPSTR lpFilename, DWORD nSize) {
    const std::string& path = ss.moduleFileName;
    if (nSize == 0) {
        SetError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (nSize > path.size()) {
        path.copy(lpFilename, path.size());
        lpFilename[path.size()] = 0;
        return (DWORD)path.size();
    }
    // Too short: the path is cut to fit with its terminator and the buffer size comes back.
    path.copy(lpFilename, nSize - 1);
    lpFilename[nSize - 1] = 0;
    SetError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
}

// kernel32 and user32 always answer, created on demand. Any other library needs a load count above
// zero.
HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
    Ensure();
    if (!lpModuleName)
        return kExeModule;
    std::string key = LibraryKey(lpModuleName);
    if (key == "kernel32.dll" || key == "user32.dll")
        return EnsureLibrary(key).handle;
    auto it = ss.libraries.find(key);
    if (it == ss.libraries.end() || it->second.loads == 0) {
        SetError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return it->second.handle;
}

UINT WINAPI SetErrorMode(UINT uMode) {
    UINT previous = ss.errorMode;
    ss.errorMode = uMode;
    return previous;
}

// Throwing lets a test catch ProcessExit and read the exit code; the stack unwinds instead of the
// process ending.
VOID WINAPI ExitProcess(UINT uExitCode) {
    throw hostwin::ProcessExit{uExitCode};
}

DWORD WINAPI GetLastError(void) {
    return ss.lastError;
}

VOID WINAPI SetLastError(DWORD dwErrCode) {
    ss.lastError = dwErrCode;
}

// Every call counts a load but returns the same handle, so each needs its own FreeLibrary.
HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
    Ensure();
    if (!lpLibFileName) {
        SetError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto it = ss.libraries.find(LibraryKey(lpLibFileName));
    if (it == ss.libraries.end() || !it->second.available) {
        SetError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    it->second.loads++;
    return it->second.handle;
}

// Ordinals and null names fail. The library is found by handle, and a name hidden with
// SetProcAvailable fails even though its entry remains.
FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
    Ensure();
    if (!lpProcName || IS_INTRESOURCE(lpProcName)) {
        SetError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    for (auto& entry : ss.libraries) {
        Library& lib = entry.second;
        if (lib.handle != hModule)
            continue;
        auto proc = lib.procs.find(lpProcName);
        if (proc == lib.procs.end() || lib.missing.count(lpProcName))
            break;
        return proc->second;
    }
    SetError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

// Drops one load. A handle with no loads left, or none known, fails with ERROR_INVALID_HANDLE.
BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
    for (auto& entry : ss.libraries) {
        if (entry.second.handle == hLibModule && entry.second.loads > 0) {
            entry.second.loads--;
            return TRUE;
        }
    }
    SetError(ERROR_INVALID_HANDLE);
    return FALSE;
}

BOOL WINAPI SetDefaultDllDirectories(DWORD DirectoryFlags) {
    ss.dllDirectoryCalls.push_back(DirectoryFlags);
    return TRUE;
}

BOOL WINAPI SetDllDirectoryA(LPCSTR lpPathName) {
    // NULL and "" differ: NULL puts the default search back, "" takes the current folder out.
    ss.setDllDirectoryCalls.push_back(lpPathName ? std::optional<std::string>(lpPathName)
                                                 : std::nullopt);
    return TRUE;
}

// Records the command and returns the set result without running anything.
UINT WINAPI WinExec(LPCSTR lpCmdLine, UINT) {
    ss.launched.push_back(lpCmdLine ? lpCmdLine : "");
    return ss.winExecResult;
}

// A null name matches nothing and ends in ERROR_ENVVAR_NOT_FOUND.
DWORD WINAPI GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize) {
    for (const auto& entry : ss.environment)
        if (lpName && EqualNoCase(entry.first, lpName))
            return CopyOut(entry.second, lpBuffer, nSize);
    SetError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
}

UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) {
    return CopyOut(ss.windowsDirectory, lpBuffer, uSize);
}

// Only HKEY_CLASSES_ROOT has values, and a null subkey is looked up as "". For the value "x",
// needed is 2: a null lpData just reports 2, and room 1 gives ERROR_MORE_DATA with 2 written back.
LONG WINAPI RegQueryValueA(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, PLONG lpcbData) {
    if (hKey != HKEY_CLASSES_ROOT)
        return ERROR_FILE_NOT_FOUND;
    auto it = ss.registry.find(LowerAscii(lpSubKey ? lpSubKey : ""));
    if (it == ss.registry.end())
        return ERROR_FILE_NOT_FOUND;
    LONG needed = (LONG)it->second.size() + 1;
    if (lpData && !lpcbData)
        return ERROR_INVALID_PARAMETER;
    if (!lpData) {
        if (lpcbData)
            *lpcbData = needed;
        return ERROR_SUCCESS;
    }
    LONG room = *lpcbData;
    *lpcbData = needed;
    if (room < needed)
        return ERROR_MORE_DATA;
    it->second.copy(lpData, it->second.size());
    lpData[it->second.size()] = 0;
    return ERROR_SUCCESS;
}

// 0xFF80 has the high bit set, which callers test for a key that is down.
SHORT WINAPI GetKeyState(int nVirtKey) {
    return ss.keysDown.count(nVirtKey) ? (SHORT)0xFF80 : 0;
}

void WINAPI InitCommonControls(void) {
    ss.initCommonControls++;
}

} // extern "C"
