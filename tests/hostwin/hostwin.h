// Control panel of the host stand-in for Windows: tests script the platform's answers and read
// back what the product did through this API. Product code never includes this header.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace hostwin {

// Puts the whole stand-in back to its initial state: no drives mapped, single-byte code page,
// no queued answers, empty transcripts, version 4.0, no environment, no registry value, local
// time offset 0, no failure injection, all handles closed, current folder "C:\".
void Reset();

// --- Drives and files --------------------------------------------------------------------
// Paths the product passes ("C:\out\a.txt", "c:/out", relative paths, "\\srv\share\x") are
// mapped to host paths: a drive letter to a host folder, a UNC server+share to a host folder.
// Relative paths are taken against the current folder (SetCurrentDirectoryA). Names compare
// case-insensitively on lookup when the exact case does not exist, and a name that is no 8.3
// name also answers to its short alias ("Some Folder" to "SOMEFO~1", "Setup Program.exe" to
// "SETUPP~1.EXE"; the number counts the names sharing the rest in the order of their names).
// Paths follow Windows' rules: they are split at separators by characters of the code page;
// "." and ".." resolve; a name before a separator loses one period at its end, and only the
// last name loses all its trailing periods and blanks; a lookup (FindFirstFileA) of a path that
// ends in a separator finds nothing; a last name of a device (CON, PRN, AUX, NUL, CONIN$,
// CONOUT$, COM1-9, LPT1-9, any case, any extension) on a drive path is the device: it is found,
// opens as a sink that takes every write, and is no folder. Host entries without their owner's
// write permission refuse writes as they would for an ordinary user (the tests run as root): such a
// file is not replaced or opened for writing, and nothing is created in such a folder.
void MapDrive(char letter, const std::string& hostFolder);
void MapUnc(const std::string& serverShare /* "srv\\share" */, const std::string& hostFolder);
// GetDriveTypeA result for a mapped drive (DRIVE_FIXED by default; DRIVE_REMOVABLE for disks).
void SetDriveType(char letter, UINT type);
// Volume label of a drive; an empty optional (hasLabel=false) makes GetVolumeInformationA fail.
void SetVolumeLabel(char letter, const std::string& label, bool hasLabel = true);
// Host path that a Windows path maps to ("" when it maps nowhere).
std::string HostPath(const std::string& windowsPath);

// File times set through SetFileTime, as FILETIME values (UTC), keyed by host path.
struct FileTimes {
    bool set = false;
    FILETIME creation{}, access{}, write{};
};
FileTimes GetFileTimes(const std::string& hostPath);

// Number of _lclose calls on each handle value ever returned; lets tests check "closed once".
int CloseCount(HFILE handle);
// Handles currently open.
int OpenHandleCount();

// --- Failure injection -------------------------------------------------------------------
// The Nth call (1-based, counted from now) of that kind fails: allocation (LocalAlloc,
// GlobalAlloc), _lread (returns HFILE_ERROR), _lwrite (returns fewer bytes: 0), or _lwrite
// short by one byte. 0 disables.
void FailAllocation(int nth);
void FailRead(int nth);
void FailWrite(int nth);
void ShortWrite(int nth);
// Gathers _lwrite calls into 64 KB host writes and serves _lread from 64 KB host reads (off by
// default). The benchmark turns it on so that the cost of this machine's system calls does not
// stand in for that of a cached Windows read or write.
void SetWriteCoalescing(bool on);

// --- Message boxes -----------------------------------------------------------------------
struct MessageBoxRecord {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
    int answer;
};
// Answers given to the next boxes in order. With the queue empty a box answers with its first
// button: IDOK (MB_OK, MB_OKCANCEL), IDABORT (MB_ABORTRETRYIGNORE), IDYES (MB_YESNO,
// MB_YESNOCANCEL). A queued 0 is a box that could not be shown (MessageBoxA returns 0).
void QueueMessageBoxAnswer(int answer);
// Called when a box shows, before its answer is taken (a test can swap disks here). It may
// return a nonzero answer to override the queue.
void OnMessageBox(std::function<int(const MessageBoxRecord&)> hook);
const std::vector<MessageBoxRecord>& MessageBoxes();

// --- System ------------------------------------------------------------------------------
void SetVersion(DWORD version);                  // GetVersion
void SetCommandLine(const std::string& line);    // GetCommandLineA
void SetModuleFileName(const std::string& path); // GetModuleFileNameA (a Windows path)
void SetEnvironment(const std::string& name, const std::string& value);
void ClearEnvironment(const std::string& name);
void SetWindowsDirectory(const std::string& path); // GetWindowsDirectoryA (default "C:\WINDOWS")
// ANSI code page: 0 single-byte (default); 932 a double-byte code page whose lead bytes are
// 0x81-0x9F and 0xE0-0xFC and whose trail bytes 0x40-0xFC include 0x5C.
void SetCodePage(int codePage);
// Default value of HKEY_CLASSES_ROOT\<key>; hasValue=false makes RegQueryValueA fail.
void SetRegistryValue(const std::string& key, const std::string& value, bool hasValue = true);
// Local time = UTC + offsetMinutes (LocalFileTimeToFileTime subtracts it).
void SetLocalTimeOffsetMinutes(int offsetMinutes);
void SetKeyDown(int virtualKey, bool down); // GetKeyState
// Libraries and entry points that LoadLibraryA/GetProcAddress find ("shell32.dll" with its three
// folder-browser entries and "kernel32.dll" with SetDefaultDllDirectories and SetDllDirectoryA
// exist by default).
void SetLibraryAvailable(const std::string& name, bool available);
void SetProcAvailable(const std::string& library, const std::string& proc, bool available);
// Command lines handed to WinExec, and the result it returns (default 33).
const std::vector<std::string>& LaunchedCommands();
void SetWinExecResult(UINT result);
// Exit code given to ExitProcess; ExitProcess throws hostwin::ProcessExit.
struct ProcessExit {
    UINT code;
};
// SetDefaultDllDirectories calls and their flags; SetDllDirectoryA calls and their folders
// (nullopt for NULL).
const std::vector<DWORD>& DllDirectoryCalls();
const std::vector<std::optional<std::string>>& SetDllDirectoryCalls();

// --- Windows and messages ----------------------------------------------------------------
// A minimal window system: windows with a class, text, id, parent, owner, visibility,
// enabled state, window words and a message handler. Dialog items created by tests.
HWND CreateTestWindow(const std::string& className, HWND parent, int id,
                      const std::string& text = "");
void DestroyTestWindow(HWND window);
std::string WindowText(HWND window);
bool IsVisible(HWND window);
bool IsEnabled(HWND window);
// Messages sent to a window (SendMessageA, SendDlgItemMessageA, PostMessageA), recorded.
struct SentMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool posted;
};
const std::vector<SentMessage>& SentMessages();
void ClearSentMessages();
// A handler that answers SendMessageA for one window (e.g. a meter or a check box).
void SetWindowHandler(HWND window, std::function<LRESULT(UINT, WPARAM, LPARAM)> handler);
// The queue that PeekMessageA reads; dispatched messages are recorded.
void QueueInputMessage(const MSG& message);
const std::vector<MSG>& DispatchedMessages();
// InvalidateRect / UpdateWindow calls, recorded by window.
struct PaintRequest {
    HWND window;
    bool erase;
    bool update; // true for UpdateWindow, false for InvalidateRect
};
const std::vector<PaintRequest>& PaintRequests();
// Cursors set with SetCursor, in order.
const std::vector<HCURSOR>& CursorHistory();
// Dialogs run with DialogBoxIndirectParamA: the hook receives the template bytes and returns the
// dialog's result (default -1, as when the dialog cannot be created).
void OnDialogBox(
    std::function<INT_PTR(const void* dialogTemplate, HWND owner, DLGPROC proc, LPARAM init)> hook);
// Timers set and killed: SetTimer returns the id (or 0 when SetTimerFails(true)).
void SetTimerFails(bool fails);

} // namespace hostwin

// --- Further controls ----------------------------------------------------------------------
namespace hostwin {

// Live blocks from LocalAlloc/GlobalAlloc, and frees of blocks that were not live (double or
// stray frees); both let tests check that the product frees what it takes, exactly once.
int LiveAllocations();
int InvalidFreeCount();
// Called with a block's memory and size just before LocalFree or GlobalFree gives it back, so
// that a test can see what the block still held.
void OnFree(std::function<void(const void* memory, size_t size)> hook);
// Error mode last set with SetErrorMode.
UINT ErrorMode();
// Libraries loaded with LoadLibraryA and not yet freed.
int LoadedLibraryCount();
// Calls of InitCommonControls.
int InitCommonControlsCalls();

// GetLastActivePopup(window) answers popup from now on (nullptr: the window itself again).
// While a message box or a dialog owned by a window is up, it answers that box on its own.
void SetLastActivePopup(HWND window, HWND popup);
// Window rectangle in screen coordinates (GetWindowRect; GetClientRect gives its size).
void SetWindowRect(HWND window, const RECT& rect);
HWND ForegroundWindow();
HWND ActiveWindow();
// Messages that went through TranslateMessage.
const std::vector<MSG>& TranslatedMessages();
// Window classes registered with RegisterClassA. A test window of such a class answers
// SendMessageA through the class's procedure unless SetWindowHandler gives it a handler.
bool ClassRegistered(const std::string& className);
// EndDialog calls.
struct EndDialogRecord {
    HWND dialog;
    INT_PTR result;
};
const std::vector<EndDialogRecord>& EndedDialogs();
// Timers currently set (SetTimer and not yet KillTimer).
bool TimerActive(HWND window, UINT_PTR id);
struct TimerCall {
    HWND window;
    UINT_PTR id;
    UINT elapse; // 0 for KillTimer
    bool kill;
};
const std::vector<TimerCall>& TimerCalls();

// --- Graphics ----------------------------------------------------------------------------
// GetDeviceCaps(LOGPIXELSY) (default 96). Text extents are 8 pixels a byte, 16 high.
void SetLogPixelsY(int dpi);
const std::vector<LOGFONTA>& CreatedFonts();
struct TextOutRecord {
    HDC dc;
    int x, y;
    UINT options;
    bool hasRect;
    RECT rect;
    std::string text;
    COLORREF textColor, bkColor;
    UINT align;
};
const std::vector<TextOutRecord>& TextOuts();
// Device contexts and GDI objects created and not yet deleted.
int LiveDeviceContexts();
int LiveGdiObjects();

// --- Shell folder browser ----------------------------------------------------------------
// SHBrowseForFolderA calls the hook; returning true with a path chooses that folder, false
// cancels (the default).
struct BrowseRecord {
    HWND owner;
    std::string title;
    UINT flags;
};
void OnBrowseForFolder(std::function<bool(const BrowseRecord&, std::string& path)> hook);
const std::vector<BrowseRecord>& BrowseCalls();
// Item lists handed out by SHBrowseForFolderA and not yet given back to the shell allocator,
// and references to the allocator taken by SHGetMalloc and not yet released.
int LiveItemLists();
int ShellAllocatorReferences();

} // namespace hostwin
