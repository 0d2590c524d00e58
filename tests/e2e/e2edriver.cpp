// e2edriver: starts a Windows program and drives its windows from a small script, printing a
// plain transcript on stdout, one line per observation, for shell tests to compare.
//
// Usage:  e2edriver.exe COMMAND...        each argument is one command line of the script
//         e2edriver.exe -f SCRIPTFILE     one command per line; blank lines and lines
//                                         starting with '#' are ignored
//
// Words are separated by blanks. A double-quoted stretch may hold blanks; inside it "" stands
// for one double quote. Backslashes are always literal, so Windows paths need no escaping.
// Numbers are decimal or 0x-hex. Control ids and button names refer to the current window.
//
//   timeout MS               time limit of later wait and exit commands (default 20000)
//   start CMDLINE [DIR]      CreateProcess with this exact command line, in folder DIR (default:
//                            the driver's current folder)
//   wait                     wait for the next window: a visible, enabled top-level window of the
//                            program other than the current one, once the program is idle; it
//                            becomes the current window and is reported (see below)
//   waitbox                  wait as wait does, but for a message box only
//   waitcaption TEXT         wait as wait does, but for a window whose caption is TEXT
//   report                   report the current window again
//   controls                 one line per child control of the current window:
//                              control id=N class="..." text="..." [checked=0|1] [hidden]
//                              [disabled]
//   press ID|NAME            press a push button: WM_COMMAND with BN_CLICKED to its parent; NAME
//                            is the button text without its '&' mnemonic marks
//   click ID|NAME            a real click on a button (BM_CLICK); toggles check boxes
//   check ID / uncheck ID    click a check box until its state is the one asked for
//   type ID TEXT             set the text of a control (WM_SETTEXT)
//   text ID                  print:  text id=N "..."
//   command ID [CODE]        post WM_COMMAND (CODE in the high word) to the current window
//   post MSG WPARAM LPARAM [ID]
//                            post a message to the current window or to its control ID
//   close                    post WM_CLOSE to the current window
//   shot FILE                save a screenshot of the current window as a 24-bit BMP
//   sleep MS                 pause
//   setenv NAME [VALUE]      set NAME in the environment of programs started later, or remove
//                            it when no VALUE is given
//   exit                     wait for the program to end and print:  exit N
//   focus                    print the focus: focus id=N (a control), focus none, focus window ...
//   key KEY[+KEY...]         type keys at once: Alt Ctrl Shift Enter Escape Tab Space F4, a number
//   waitcontrol ID STATE     wait until control ID is shown, hidden, enabled, disabled or focused
//   drive LETTER [FOLDER]    make LETTER a removable drive on the host folder FOLDER through
//                            Wine's mount manager, which reads its label anew (a disk change),
//                            and print:  drive X: label="..."; without FOLDER, remove the drive
//
// Window reports. A dialog that carries the message-box text control (id 0xFFFF) is a box:
//   box caption="..." text="..." icon=stop|question|exclamation|information|none buttons=OK(1),...
// Any other window:
//   window class="..." caption="..."
// Texts are quoted with \" \\ \n \r \t and \xHH for other control bytes; button names lose
// their '&' marks. The icon is recognised by comparing the pixels of the box's icon control with
// the system's standard icons drawn by the driver, since icon handles cannot be compared
// across processes.
//
// Errors print one line starting with "error" (a timeout: "error timeout wait ..."), end the
// program if it still runs, and make the driver exit with 1. A program still running when
// the script ends is an error too. Otherwise the driver exits with 0.

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

PROCESS_INFORMATION target = {};
bool started = false;
HWND current = nullptr;
DWORD timeLimit = 20000;

void Line(const std::string& s) {
    std::fputs(s.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                out += hex;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

[[noreturn]] void Fail(const std::string& what) {
    Line("error " + what);
    if (started) {
        DWORD code = 0;
        if (GetExitCodeProcess(target.hProcess, &code) && code == STILL_ACTIVE)
            TerminateProcess(target.hProcess, 255);
    }
    std::exit(1);
}

Words Split(const std::string& line) {
    Words words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        if (i >= line.size())
            break;
        std::string w;
        bool quoted = false;
        for (; i < line.size(); ++i) {
            char c = line[i];
            if (c == '"') {
                if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                    w += '"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
            } else if (!quoted && (c == ' ' || c == '\t' || c == '\r')) {
                break;
            } else {
                w += c;
            }
        }
        if (quoted)
            Fail("unterminated quote in: " + line);
        words.push_back(w);
    }
    return words;
}

long Number(const std::string& s) {
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 0);
    if (s.empty() || *end)
        Fail("not a number: " + s);
    return v;
}

bool IsNumber(const std::string& s) {
    char* end = nullptr;
    std::strtol(s.c_str(), &end, 0);
    return !s.empty() && !*end;
}

// Texts of other processes' windows: WM_GETTEXT is copied across processes by the system.
std::string WindowText(HWND w) {
    DWORD_PTR len = 0;
    if (!SendMessageTimeoutA(w, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &len))
        return "";
    std::string buf(len + 1, '\0');
    DWORD_PTR got = 0;
    SendMessageTimeoutA(w, WM_GETTEXT, len + 1, reinterpret_cast<LPARAM>(&buf[0]), SMTO_ABORTIFHUNG,
                        5000, &got);
    buf.resize(got < len ? got : len);
    return buf;
}

std::string ClassOf(HWND w) {
    char name[256] = {};
    GetClassNameA(w, name, sizeof name);
    return name;
}

std::string WithoutMnemonics(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size())
            ++i;
        out += s[i];
    }
    return out;
}

bool ProgramRunning() {
    return started && WaitForSingleObject(target.hProcess, 0) == WAIT_TIMEOUT;
}

std::vector<HWND> Children(HWND parent) {
    std::vector<HWND> out;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        out.push_back(c);
    return out;
}

HWND NeedCurrent() {
    if (!current || !IsWindow(current))
        Fail("no current window");
    return current;
}

HWND Control(const std::string& idText) {
    HWND w = GetDlgItem(NeedCurrent(), static_cast<int>(Number(idText)));
    if (!w)
        Fail("no control " + idText);
    return w;
}

// A button given by id or by its text without mnemonic marks.
HWND Button(const std::string& key) {
    HWND parent = NeedCurrent();
    if (IsNumber(key))
        return Control(key);
    for (HWND c : Children(parent))
        if (ClassOf(c) == "Button" && WithoutMnemonics(WindowText(c)) == key)
            return c;
    Fail("no button " + key);
}

// ---- screen capture --------------------------------------------------------------------

struct Pixels {
    int width = 0, height = 0;
    std::vector<DWORD> data; // top-down 0x00RRGGBB
};

Pixels CaptureScreen(const RECT& r) {
    Pixels p;
    p.width = r.right - r.left;
    p.height = r.bottom - r.top;
    if (p.width <= 0 || p.height <= 0)
        return p;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = p.width;
    bi.bmiHeader.biHeight = -p.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, p.width, p.height, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    const DWORD* src = static_cast<const DWORD*>(bits);
    p.data.assign(src, src + p.width * p.height);
    for (DWORD& px : p.data)
        px &= 0xFFFFFF;
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return p;
}

// The standard icon drawn on the given background, as the box would paint it.
Pixels DrawStandardIcon(LPCSTR which, int width, int height, DWORD background) {
    Pixels p;
    p.width = width;
    p.height = height;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    DWORD* px = static_cast<DWORD*>(bits);
    for (int i = 0; i < width * height; ++i)
        px[i] = background;
    DrawIconEx(mem, 0, 0, LoadIconA(nullptr, which), 0, 0, 0, nullptr, DI_NORMAL);
    GdiFlush();
    p.data.assign(px, px + width * height);
    for (DWORD& v : p.data)
        v &= 0xFFFFFF;
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return p;
}

// Which standard icon the icon control shows: the one whose rendering matches nearly every
// pixel of the control; "none" when the box has no visible icon control.
std::string MatchIcon(HWND box) {
    HWND icon = nullptr;
    for (HWND c : Children(box))
        if (ClassOf(c) == "Static" && (GetWindowLongA(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
            IsWindowVisible(c))
            icon = c;
    // The icon control stays in place without an icon: only its icon handle tells.
    if (!icon || !SendMessageA(icon, STM_GETICON, 0, 0))
        return "none";
    RECT r;
    GetWindowRect(icon, &r);
    Pixels shown = CaptureScreen(r);
    if (shown.data.empty())
        return "none";
    DWORD background = shown.data[0];
    static const struct {
        LPCSTR id;
        const char* name;
    } kinds[] = {{IDI_HAND, "stop"},
                 {IDI_QUESTION, "question"},
                 {IDI_EXCLAMATION, "exclamation"},
                 {IDI_ASTERISK, "information"}};
    std::string best = "unknown";
    size_t bestDiff = shown.data.size() / 10 + 1; // tolerate a few differing pixels
    for (const auto& k : kinds) {
        Pixels ref = DrawStandardIcon(k.id, shown.width, shown.height, background);
        size_t diff = 0;
        for (size_t i = 0; i < ref.data.size(); ++i)
            diff += ref.data[i] != shown.data[i];
        if (diff < bestDiff) {
            bestDiff = diff;
            best = k.name;
        }
    }
    return best;
}

// A box that has just come up may not be painted yet: look again for a moment.
std::string IconOf(HWND box) {
    std::string icon = MatchIcon(box);
    for (int tries = 0; icon == "unknown" && tries < 20; ++tries) {
        Sleep(100);
        icon = MatchIcon(box);
    }
    return icon;
}

void SaveBmp(const Pixels& p, const std::string& file) {
    const int stride = (p.width * 3 + 3) & ~3;
    BITMAPFILEHEADER fh = {};
    BITMAPINFOHEADER ih = {};
    ih.biSize = sizeof ih;
    ih.biWidth = p.width;
    ih.biHeight = p.height; // bottom-up
    ih.biPlanes = 1;
    ih.biBitCount = 24;
    ih.biSizeImage = stride * p.height;
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof ih;
    fh.bfSize = fh.bfOffBits + ih.biSizeImage;
    std::ofstream out(file, std::ios::binary);
    if (!out)
        Fail("cannot write " + file);
    out.write(reinterpret_cast<const char*>(&fh), sizeof fh);
    out.write(reinterpret_cast<const char*>(&ih), sizeof ih);
    std::vector<unsigned char> row(stride, 0);
    for (int y = p.height - 1; y >= 0; --y) {
        for (int x = 0; x < p.width; ++x) {
            DWORD v = p.data[y * p.width + x];
            row[x * 3] = v & 0xFF;
            row[x * 3 + 1] = (v >> 8) & 0xFF;
            row[x * 3 + 2] = (v >> 16) & 0xFF;
        }
        out.write(reinterpret_cast<const char*>(row.data()), stride);
    }
}

// ---- windows of the program ------------------------------------------------------------

bool IsMessageBox(HWND w) {
    return ClassOf(w) == "#32770" && GetDlgItem(w, 0xFFFF) != nullptr;
}

// The kinds of window the waits take.
enum WindowKind { ANY_WINDOW, MESSAGE_BOX, CAPTIONED_WINDOW };

struct Search {
    DWORD pid;
    HWND skip;
    WindowKind kind;
    const char* caption; // with CAPTIONED_WINDOW
    HWND found;
};

// A visible, enabled top-level window of the program, other than the current one, of the kind
// searched for.
BOOL CALLBACK FindNext(HWND w, LPARAM lp) {
    Search* s = reinterpret_cast<Search*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid != s->pid || w == s->skip || !IsWindowVisible(w) || !IsWindowEnabled(w))
        return TRUE;
    if ((s->kind == MESSAGE_BOX && !IsMessageBox(w)) ||
        (s->kind == CAPTIONED_WINDOW && WindowText(w) != s->caption))
        return TRUE;
    s->found = w;
    return FALSE;
}

void Report(HWND w) {
    if (!IsMessageBox(w)) {
        Line("window class=" + Quote(ClassOf(w)) + " caption=" + Quote(WindowText(w)));
        return;
    }
    std::string buttons;
    for (HWND c : Children(w)) {
        LONG style = GetWindowLongA(c, GWL_STYLE);
        if (ClassOf(c) != "Button" || !(style & WS_VISIBLE))
            continue;
        if (!buttons.empty())
            buttons += ',';
        buttons += WithoutMnemonics(WindowText(c)) + "(" + std::to_string(GetDlgCtrlID(c)) + ")";
    }
    Line("box caption=" + Quote(WindowText(w)) + " text=" +
         Quote(WindowText(GetDlgItem(w, 0xFFFF))) + " icon=" + IconOf(w) + " buttons=" + buttons);
}

void Controls(HWND w) {
    for (HWND c : Children(w)) {
        std::string cls = ClassOf(c);
        LONG style = GetWindowLongA(c, GWL_STYLE);
        std::string line = "control id=" + std::to_string(GetDlgCtrlID(c)) +
                           " class=" + Quote(cls) + " text=" + Quote(WindowText(c));
        LONG kind = style & BS_TYPEMASK;
        if (cls == "Button" &&
            (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE ||
             kind == BS_AUTO3STATE || kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON))
            line += " checked=" + std::to_string(SendMessageA(c, BM_GETCHECK, 0, 0));
        if (!(style & WS_VISIBLE))
            line += " hidden";
        if (style & WS_DISABLED)
            line += " disabled";
        Line(line);
    }
}

// Waits for the next window of a kind and makes it the current one. For any window, a pause
// lets the program finish creating and painting it before it is read; the narrower kinds need
// none, and windows of other kinds (the main dialog, enabled again for a moment between two
// boxes) are never taken for the one that comes next.
void WaitFor(WindowKind kind, const std::string& caption, const std::string& command) {
    if (!started)
        Fail(command + " before start");
    DWORD begin = GetTickCount();
    for (;;) {
        Search s = {target.dwProcessId, current && IsWindow(current) ? current : nullptr, kind,
                    caption.c_str(), nullptr};
        EnumWindows(FindNext, reinterpret_cast<LPARAM>(&s));
        if (s.found) {
            WaitForInputIdle(target.hProcess, 5000);
            if (kind == ANY_WINDOW)
                Sleep(150);
            if (IsWindow(s.found) && IsWindowVisible(s.found) && IsWindowEnabled(s.found)) {
                current = s.found;
                Report(current);
                return;
            }
        }
        if (!ProgramRunning()) {
            DWORD code = 0;
            GetExitCodeProcess(target.hProcess, &code);
            Fail(command + ": program ended with exit " + std::to_string(code) + " and no window");
        }
        if (GetTickCount() - begin > timeLimit)
            Fail("timeout " + command);
        Sleep(50);
    }
}

void WaitExit() {
    if (!started)
        Fail("exit before start");
    if (WaitForSingleObject(target.hProcess, timeLimit) != WAIT_OBJECT_0)
        Fail("timeout exit");
    DWORD code = 0;
    GetExitCodeProcess(target.hProcess, &code);
    Line("exit " + std::to_string(code));
    CloseHandle(target.hProcess);
    CloseHandle(target.hThread);
    started = false;
    current = nullptr;
}

void Start(const Words& w) {
    if (w.size() < 2 || w.size() > 3)
        Fail("usage: start CMDLINE [DIR]");
    if (started)
        Fail("start: a program is already running");
    std::string cmd = w[1];
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr,
                        w.size() == 3 ? w[2].c_str() : nullptr, &si, &target))
        Fail("start failed, error " + std::to_string(GetLastError()));
    started = true;
    current = nullptr;
}

void Need(const Words& w, size_t n, const char* usage) {
    if (w.size() != n)
        Fail(std::string("usage: ") + usage);
}

void SetCheck(const std::string& id, int want) {
    HWND b = Control(id);
    for (int tries = 0; tries < 3; ++tries) {
        if (SendMessageA(b, BM_GETCHECK, 0, 0) == want)
            return;
        SendMessageA(b, BM_CLICK, 0, 0);
    }
    Fail("check box " + id + " does not take state " + std::to_string(want));
}

// ---- keyboard ------------------------------------------------------------------------------

// The keyboard focus of the program's input thread, seen from outside.
HWND FocusOf() {
    if (!started)
        Fail("no program to look at");
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(target.dwThreadId, &info))
        Fail("no input state of the program, error " + std::to_string(GetLastError()));
    return info.hwndFocus;
}

//   focus id=N                                a control of the current window
//   focus none                                no window
//   focus window class="..." caption="..."    any other window
void ReportFocus(const Words& w) {
    Need(w, 1, "focus");
    HWND focus = FocusOf();
    if (!focus)
        Line("focus none");
    else if (current && GetParent(focus) == current)
        Line("focus id=" + std::to_string(GetDlgCtrlID(focus)));
    else
        Line("focus window class=" + Quote(ClassOf(focus)) +
             " caption=" + Quote(WindowText(focus)));
}

WORD KeyCode(const std::string& name) {
    static const struct {
        const char* name;
        WORD key;
    } names[] = {{"Alt", VK_MENU},     {"Ctrl", VK_CONTROL},  {"Shift", VK_SHIFT},
                 {"Enter", VK_RETURN}, {"Escape", VK_ESCAPE}, {"Tab", VK_TAB},
                 {"Space", VK_SPACE},  {"F4", VK_F4}};
    for (const auto& n : names)
        if (name == n.name)
            return n.key;
    return static_cast<WORD>(Number(name));
}

// Keys go where the system sends typed keys: to the focus of the window in front, which must
// be the program's. They are pressed in the order given and released in reverse order.
void TypeKeys(const Words& w) {
    Need(w, 2, "key KEY[+KEY...]");
    if (!started)
        Fail("key before start");
    // A window that has just closed may still be handing the front back to the program.
    for (DWORD begin = GetTickCount();;) {
        DWORD frontProcess = 0;
        GetWindowThreadProcessId(GetForegroundWindow(), &frontProcess);
        if (frontProcess == target.dwProcessId)
            break;
        if (GetTickCount() - begin > timeLimit)
            Fail("key: the program is not in front");
        Sleep(20);
    }
    std::vector<WORD> keys;
    for (size_t from = 0;;) {
        size_t plus = w[1].find('+', from);
        keys.push_back(KeyCode(w[1].substr(from, plus - from)));
        if (plus == std::string::npos)
            break;
        from = plus + 1;
    }
    std::vector<INPUT> inputs;
    for (size_t i = 0; i < keys.size() * 2; ++i) {
        bool release = i >= keys.size();
        INPUT in = {};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = keys[release ? keys.size() * 2 - 1 - i : i];
        in.ki.wScan = static_cast<WORD>(MapVirtualKeyA(in.ki.wVk, MAPVK_VK_TO_VSC));
        in.ki.dwFlags = release ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(in);
    }
    if (SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) != inputs.size())
        Fail("key: input refused, error " + std::to_string(GetLastError()));
}

void WaitControl(const Words& w) {
    Need(w, 3, "waitcontrol ID shown|hidden|enabled|disabled|focused");
    const std::string& state = w[2];
    if (state != "shown" && state != "hidden" && state != "enabled" && state != "disabled" &&
        state != "focused")
        Fail("waitcontrol: unknown state " + state);
    HWND c = Control(w[1]);
    DWORD begin = GetTickCount();
    for (;;) {
        if (!IsWindow(c))
            Fail("waitcontrol: control " + w[1] + " is gone");
        LONG style = GetWindowLongA(c, GWL_STYLE);
        bool reached = state == "focused" ? FocusOf() == c
                       : state == "shown" || state == "hidden"
                           ? ((style & WS_VISIBLE) != 0) == (state == "shown")
                           : ((style & WS_DISABLED) != 0) == (state == "disabled");
        if (reached)
            return;
        if (GetTickCount() - begin > timeLimit)
            Fail("timeout waitcontrol " + w[1] + " " + state);
        Sleep(20);
    }
}

// ---- waits for one kind of window, and drives --------------------------------------------

void WaitBox(const Words& w) {
    Need(w, 1, "waitbox");
    WaitFor(MESSAGE_BOX, "", "waitbox");
}

void WaitCaption(const Words& w) {
    Need(w, 2, "waitcaption TEXT");
    WaitFor(CAPTIONED_WINDOW, w[1], "waitcaption");
}

// Wine's own request to its mount manager (the one its configuration program sends when a
// drive's folder changes): the manager keeps a drive's label from the moment it learns of the
// drive, so only defining the drive anew makes it read the drive's .windows-label file again.
struct WineUnixDrive {
    ULONG size;
    ULONG type;
    ULONG fsType;
    DWORD serial;
    ULONGLONG unixDevice;
    WCHAR letter;
    USHORT mountPointOffset;
    USHORT deviceOffset;
    USHORT labelOffset;
};
const DWORD WINE_DEFINE_UNIX_DRIVE = ('m' << 16) | (3 << 14) | (32 << 2); // buffered, read+write

void DefineDrive(const Words& w) {
    if (w.size() != 2 && w.size() != 3)
        Fail("usage: drive LETTER [FOLDER]");
    char letter = static_cast<char>(w[1][0] & ~0x20);
    if (w[1].size() != 1 || letter < 'A' || letter > 'Z')
        Fail("drive: not a drive letter: " + w[1]);
    std::vector<char> request(sizeof(WineUnixDrive) + (w.size() == 3 ? w[2].size() + 1 : 0));
    WineUnixDrive* drive = reinterpret_cast<WineUnixDrive*>(request.data());
    drive->size = sizeof(WineUnixDrive);
    drive->letter = static_cast<WCHAR>(letter);
    drive->type = DRIVE_NO_ROOT_DIR; // removes the drive
    if (w.size() == 3) {
        drive->type = DRIVE_REMOVABLE;
        drive->mountPointOffset = sizeof(WineUnixDrive);
        w[2].copy(request.data() + sizeof(WineUnixDrive), w[2].size());
    }
    HANDLE manager =
        CreateFileA("\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (manager == INVALID_HANDLE_VALUE)
        Fail("drive: no mount manager, error " + std::to_string(GetLastError()));
    DWORD returned = 0;
    BOOL defined =
        DeviceIoControl(manager, WINE_DEFINE_UNIX_DRIVE, request.data(),
                        static_cast<DWORD>(request.size()), nullptr, 0, &returned, nullptr);
    DWORD error = GetLastError();
    CloseHandle(manager);
    if (!defined)
        Fail("drive: the mount manager refused " + w[1] + ", error " + std::to_string(error));
    if (w.size() == 2)
        return;
    char root[] = {letter, ':', '\\', 0};
    char label[MAX_PATH + 1] = {};
    GetVolumeInformationA(root, label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0);
    Line(std::string("drive ") + letter + ": label=" + Quote(label));
}

void Run(const Words& w) {
    const std::string& op = w[0];
    if (op == "timeout") {
        Need(w, 2, "timeout MS");
        timeLimit = static_cast<DWORD>(Number(w[1]));
    } else if (op == "start") {
        Start(w);
    } else if (op == "wait") {
        Need(w, 1, "wait");
        WaitFor(ANY_WINDOW, "", "wait");
    } else if (op == "waitbox") {
        WaitBox(w);
    } else if (op == "waitcaption") {
        WaitCaption(w);
    } else if (op == "report") {
        Need(w, 1, "report");
        Report(NeedCurrent());
    } else if (op == "controls") {
        Need(w, 1, "controls");
        Controls(NeedCurrent());
    } else if (op == "press") {
        Need(w, 2, "press ID|NAME");
        HWND b = Button(w[1]);
        PostMessageA(GetParent(b), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(b), BN_CLICKED),
                     reinterpret_cast<LPARAM>(b));
    } else if (op == "click") {
        Need(w, 2, "click ID|NAME");
        PostMessageA(Button(w[1]), BM_CLICK, 0, 0);
    } else if (op == "check" || op == "uncheck") {
        Need(w, 2, "check ID");
        SetCheck(w[1], op == "check" ? BST_CHECKED : BST_UNCHECKED);
    } else if (op == "type") {
        Need(w, 3, "type ID TEXT");
        DWORD_PTR r = 0;
        if (!SendMessageTimeoutA(Control(w[1]), WM_SETTEXT, 0,
                                 reinterpret_cast<LPARAM>(w[2].c_str()), SMTO_ABORTIFHUNG, 5000,
                                 &r) ||
            !r)
            Fail("type: control " + w[1] + " refused the text");
    } else if (op == "text") {
        Need(w, 2, "text ID");
        HWND c = Control(w[1]);
        Line("text id=" + std::to_string(GetDlgCtrlID(c)) + " " + Quote(WindowText(c)));
    } else if (op == "command") {
        if (w.size() != 2 && w.size() != 3)
            Fail("usage: command ID [CODE]");
        WORD code = w.size() == 3 ? static_cast<WORD>(Number(w[2])) : 0;
        PostMessageA(NeedCurrent(), WM_COMMAND, MAKEWPARAM(Number(w[1]), code), 0);
    } else if (op == "post") {
        if (w.size() != 4 && w.size() != 5)
            Fail("usage: post MSG WPARAM LPARAM [ID]");
        HWND to = w.size() == 5 ? Control(w[4]) : NeedCurrent();
        PostMessageA(to, static_cast<UINT>(Number(w[1])), static_cast<WPARAM>(Number(w[2])),
                     static_cast<LPARAM>(Number(w[3])));
    } else if (op == "close") {
        Need(w, 1, "close");
        PostMessageA(NeedCurrent(), WM_CLOSE, 0, 0);
    } else if (op == "shot") {
        Need(w, 2, "shot FILE");
        RECT r;
        GetWindowRect(NeedCurrent(), &r);
        SaveBmp(CaptureScreen(r), w[1]);
    } else if (op == "setenv") {
        if (w.size() != 2 && w.size() != 3)
            Fail("usage: setenv NAME [VALUE]");
        if (!SetEnvironmentVariableA(w[1].c_str(), w.size() == 3 ? w[2].c_str() : nullptr) &&
            w.size() == 3)
            Fail("setenv: cannot set " + w[1]);
    } else if (op == "sleep") {
        Need(w, 2, "sleep MS");
        Sleep(static_cast<DWORD>(Number(w[1])));
    } else if (op == "exit") {
        Need(w, 1, "exit");
        WaitExit();
    } else if (op == "focus") {
        ReportFocus(w);
    } else if (op == "key") {
        TypeKeys(w);
    } else if (op == "waitcontrol") {
        WaitControl(w);
    } else if (op == "drive") {
        DefineDrive(w);
    } else {
        Fail("unknown command " + op);
    }
}

} // namespace

int main(int argc, char** argv) {
    _setmode(_fileno(stdout), _O_BINARY); // "\n" line ends, as the shell tests expect
    std::vector<std::string> lines;
    if (argc == 3 && std::string(argv[1]) == "-f") {
        std::ifstream in(argv[2]);
        if (!in)
            Fail(std::string("cannot read ") + argv[2]);
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
    } else {
        for (int i = 1; i < argc; ++i)
            lines.push_back(argv[i]);
    }
    for (const std::string& l : lines) {
        Words w = Split(l);
        if (w.empty() || w[0][0] == '#')
            continue;
        Run(w);
    }
    if (ProgramRunning())
        Fail("program still running at the end of the script");
    return 0;
}
