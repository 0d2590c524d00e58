// Window services of the stand-in: a minimal window system for dialog code (windows with a
// class, text, id, parent, visibility, enabled state, words and a handler), the message queue,
// timers, dialogs, painting requests and cursors.

#include "internal.h"

#include <deque>
#include <map>

using namespace hostwin::detail;

namespace {

// One window's whole state, kept by value in ws.windows under its handle. rect starts as a 100 by
// 20 box at the origin. check is the button state that BM_GETCHECK and BM_SETCHECK use in
// DefaultBehaviour. invalid and erase are set by InvalidateRect and cleared by BeginPaint.
struct Window {
    std::string className;
    std::string text;
    HWND parent;
    int id;
    bool visible = true;
    bool enabled = true;
    // Sized at creation to the larger of 4 and the class's extra bytes; GetWindowWord and
    // SetWindowWord read it as little-endian byte pairs.
    std::vector<BYTE> words;
    // Set through SetWindowHandler; when non-empty, Deliver hands it every message ahead of the
    // class procedure and the default behaviour.
    std::function<LRESULT(UINT, WPARAM, LPARAM)> handler;
    RECT rect{0, 0, 100, 20};
    bool invalid = false;
    bool erase = false;
    UINT check = BST_UNCHECKED;
};

// What RegisterClassA keeps of a class: the procedure Deliver calls and the extra byte count
// CreateTestWindow sizes words from.
struct RegisteredClass {
    WNDPROC proc;
    int extraBytes;
};

// All state of the window system in one value, so ResetWindows can restore everything by assigning
// a fresh instance.
struct WindowState {
    std::map<uintptr_t, Window> windows;
    // Handles advance by 2 from here and are not handed out again within one reset, because
    // destroyed windows do not return theirs.
    uintptr_t nextWindow = 0x00020010;
    std::map<std::string, RegisteredClass> classes; // by lower-case name
    // RegisterClassA returns this value and then increments it, so atoms count up from here.
    ATOM nextAtom = 0xC000;
    // Every SendMessageA and PostMessageA call in order; posted ones carry true in the last field.
    std::vector<hostwin::SentMessage> sent;
    // FIFO shared by PostMessageA and QueueInputMessage, read by PeekMessageA.
    std::deque<MSG> queue;
    std::vector<MSG> dispatched;
    std::vector<MSG> translated;
    std::vector<hostwin::PaintRequest> paints;
    std::vector<HCURSOR> cursors;
    HCURSOR currentCursor = nullptr;
    std::function<INT_PTR(const void*, HWND, DLGPROC, LPARAM)> dialogHook;
    std::vector<hostwin::EndDialogRecord> ended;
    std::map<uintptr_t, HWND> popups;     // test-set last active popups
    std::map<uintptr_t, HWND> openPopups; // boxes up right now
    uintptr_t nextPopup = 0x00090010;
    // When set, SetTimer returns 0 and neither stores a timer nor records a call.
    bool timerFails = false;
    // Keyed by window and id, holding the elapse; setting the same pair again overwrites the
    // elapse.
    std::map<std::pair<uintptr_t, UINT_PTR>, UINT> timers;
    std::vector<hostwin::TimerCall> timerCalls;
    HWND foreground = nullptr;
    HWND active = nullptr;
    HWND focus = nullptr;
    int paintDc = 0x5000;
};

// The single instance that every function below reads and changes.
WindowState ws;

// Three distinct handle values, so tests can tell which cursor LoadCursorA returned.
const HCURSOR kArrowCursor = (HCURSOR)(uintptr_t)0x00010003;
const HCURSOR kWaitCursor = (HCURSOR)(uintptr_t)0x00010005;
const HCURSOR kOtherCursor = (HCURSOR)(uintptr_t)0x00010007;

// The pointer stays valid while other windows are added, since std::map keeps element addresses,
// but not after this window is erased.
Window* Find(HWND window) {
    auto it = ws.windows.find((uintptr_t)window);
    return it == ws.windows.end() ? nullptr : &it->second;
}

// std::map iterates in handle order, so when two children share an id the one with the lower
// handle is found.
Window* Item(HWND dialog, int id) {
    for (auto& entry : ws.windows)
        if (entry.second.parent == dialog && entry.second.id == id)
            return &entry.second;
    return nullptr;
}

// Reverse lookup by element address; a pointer not into the map gives null.
HWND HandleOf(const Window* window) {
    for (auto& entry : ws.windows)
        if (&entry.second == window)
            return (HWND)entry.first;
    return nullptr;
}

// A window counts as its own descendant. A null window gives false, and the 64-step cap ends the
// walk on a parent cycle.
bool IsSelfOrDescendant(HWND window, HWND ancestor) {
    for (int depth = 0; window && depth < 64; depth++) {
        if (window == ancestor)
            return true;
        Window* w = Find(window);
        window = w ? w->parent : nullptr;
    }
    return false;
}

// Copies at most size-1 characters plus a terminator: text "hello" with size 4 writes "hel" and
// reports 3. A null buffer or size of zero or less writes nothing and reports 0.
void CopyBounded(const std::string& text, LPSTR buffer, int size, int* copied) {
    *copied = 0;
    if (!buffer || size <= 0)
        return;
    int n = (int)text.size() < size - 1 ? (int)text.size() : size - 1;
    text.copy(buffer, n);
    buffer[n] = 0;
    *copied = n;
}

// What a window does with a message nobody handles: the parts of the default procedure and
// the standard controls that dialog code relies on.
LRESULT DefaultBehaviour(HWND hWnd, Window& w, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SETTEXT:
        // A null lParam clears the text instead of failing.
        w.text = lParam ? (const char*)lParam : "";
        return TRUE;
    case WM_GETTEXT: {
        int n;
        // wParam is the buffer size and lParam the buffer; the result counts characters without
        // the terminator.
        CopyBounded(w.text, (LPSTR)lParam, (int)wParam, &n);
        return n;
    }
    case WM_GETTEXTLENGTH:
        return (LRESULT)w.text.size();
    case BM_GETCHECK:
        return w.check;
    case BM_SETCHECK:
        w.check = (UINT)wParam;
        return 0;
    case WM_NEXTDLGCTL:
        // The dialog manager's move to a given control (lParam set); the move to the next or
        // previous tab stop is not part of the stand-in.
        if (lParam && w.className == "#32770")
            SetFocus((HWND)wParam);
        return 0;
    // The BeginPaint and EndPaint pair clears invalid and erase, so a later UpdateWindow does not
    // paint again.
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hWnd, &ps);
        EndPaint(hWnd, &ps);
        return 0;
    }
    default:
        return 0;
    }
}

// Routes a message in a fixed order: test handler, then the registered class procedure, then
// DefaultBehaviour. Unknown windows get nothing and the result is 0.
LRESULT Deliver(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(hWnd);
    if (!w)
        return 0;
    if (w->handler) {
        // Calling the copy keeps the running callable alive even if w->handler is reassigned, or
        // the window erased, during the call.
        auto handler = w->handler; // the handler may replace itself
        return handler(msg, wParam, lParam);
    }
    // A class registered with a null procedure falls through to DefaultBehaviour, like an
    // unregistered class.
    auto cls = ws.classes.find(LowerAscii(w->className));
    if (cls != ws.classes.end() && cls->second.proc)
        return cls->second.proc(hWnd, msg, wParam, lParam);
    return DefaultBehaviour(hWnd, *w, msg, wParam, lParam);
}

} // namespace

namespace hostwin {

namespace detail {

// Drops windows, classes, timers, hooks and all records; handle and atom counters restart at their
// first values.
void ResetWindows() {
    ws = WindowState();
}

// For the scope's lifetime, GetLastActivePopup(owner) returns a fresh popup handle. Any entry
// already open is saved, so nested scopes restore the outer one. A null owner does nothing.
PopupScope::PopupScope(HWND ownerWindow) : owner(ownerWindow), previous(nullptr), had(false) {
    if (!owner)
        return;
    auto it = ws.openPopups.find((uintptr_t)owner);
    had = it != ws.openPopups.end();
    if (had)
        previous = it->second;
    ws.openPopups[(uintptr_t)owner] = (HWND)ws.nextPopup;
    ws.nextPopup += 2;
}

// Restores the saved outer popup, or removes the entry when there was none.
PopupScope::~PopupScope() {
    if (!owner)
        return;
    if (had)
        ws.openPopups[(uintptr_t)owner] = previous;
    else
        ws.openPopups.erase((uintptr_t)owner);
}

} // namespace detail

// The class is looked up only here, so registering it afterwards does not resize words. An
// extraBytes of 8 gives 8 bytes and one of 2 gives 4. The class procedure is still reached later
// by name through Deliver.
HWND CreateTestWindow(const std::string& className, HWND parent, int id, const std::string& text) {
    HWND handle = (HWND)ws.nextWindow;
    ws.nextWindow += 2;
    Window& w = ws.windows[(uintptr_t)handle];
    w.className = className;
    w.parent = parent;
    w.id = id;
    w.text = text;
    int extra = 4;
    auto cls = ws.classes.find(LowerAscii(className));
    if (cls != ws.classes.end() && cls->second.extraBytes > extra)
        extra = cls->second.extraBytes;
    w.words.assign((size_t)extra, 0);
    return handle;
}

// Goes through DestroyWindow, so children go too and the focus is cleared.
void DestroyTestWindow(HWND window) {
    DestroyWindow(window);
}

std::string WindowText(HWND window) {
    Window* w = Find(window);
    return w ? w->text : std::string();
}

bool IsVisible(HWND window) {
    Window* w = Find(window);
    return w && w->visible;
}

bool IsEnabled(HWND window) {
    Window* w = Find(window);
    return w && w->enabled;
}

const std::vector<SentMessage>& SentMessages() {
    return ws.sent;
}
void ClearSentMessages() {
    ws.sent.clear();
}

// An empty function clears the handler, so Deliver falls back to the class or default behaviour;
// an unknown window is ignored.
void SetWindowHandler(HWND window, std::function<LRESULT(UINT, WPARAM, LPARAM)> handler) {
    if (Window* w = Find(window))
        w->handler = handler;
}

// Joins the back of the same queue as posted messages but is not added to the sent record.
void QueueInputMessage(const MSG& message) {
    ws.queue.push_back(message);
}
const std::vector<MSG>& DispatchedMessages() {
    return ws.dispatched;
}
const std::vector<MSG>& TranslatedMessages() {
    return ws.translated;
}
const std::vector<PaintRequest>& PaintRequests() {
    return ws.paints;
}
const std::vector<HCURSOR>& CursorHistory() {
    return ws.cursors;
}

// While no hook is set, DialogBoxIndirectParamA returns -1.
void OnDialogBox(
    std::function<INT_PTR(const void* dialogTemplate, HWND owner, DLGPROC proc, LPARAM init)>
        hook) {
    ws.dialogHook = hook;
}

void SetTimerFails(bool fails) {
    ws.timerFails = fails;
}

// True from a successful SetTimer until KillTimer with the same window and id.
bool TimerActive(HWND window, UINT_PTR id) {
    return ws.timers.count({(uintptr_t)window, id}) != 0;
}

const std::vector<TimerCall>& TimerCalls() {
    return ws.timerCalls;
}

// A null popup removes the test value, so GetLastActivePopup returns the window itself unless a
// box is open.
void SetLastActivePopup(HWND window, HWND popup) {
    if (popup)
        ws.popups[(uintptr_t)window] = popup;
    else
        ws.popups.erase((uintptr_t)window);
}

void SetWindowRect(HWND window, const RECT& rect) {
    if (Window* w = Find(window))
        w->rect = rect;
}

HWND ForegroundWindow() {
    return ws.foreground;
}
HWND ActiveWindow() {
    return ws.active;
}

bool ClassRegistered(const std::string& className) {
    return ws.classes.count(LowerAscii(className)) != 0;
}

const std::vector<EndDialogRecord>& EndedDialogs() {
    return ws.ended;
}

} // namespace hostwin

extern "C" {

// The hook is copied before the call, so it may replace itself through OnDialogBox. The PopupScope
// makes the owner report a fresh last active popup while the hook runs. Template, procedure and
// init value pass through untouched.
INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE, LPCDLGTEMPLATEA hDialogTemplate, HWND hWndParent,
                                       DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    if (!ws.dialogHook)
        return -1;
    PopupScope popup(hWndParent);
    auto hook = ws.dialogHook;
    return hook(hDialogTemplate, hWndParent, lpDialogFunc, dwInitParam);
}

// Every call is recorded, even for an unknown handle; no window is hidden or destroyed.
BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) {
    ws.ended.push_back({hDlg, nResult});
    if (!Find(hDlg)) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// Returns the first queued match in FIFO order. A window filter also accepts descendants, and it
// skips messages with a null hwnd. Zero for both bounds accepts any message. The erase is followed
// by an immediate return, so the invalidated iterator is never used.
BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax,
                         UINT wRemoveMsg) {
    for (auto it = ws.queue.begin(); it != ws.queue.end(); ++it) {
        if (hWnd && !IsSelfOrDescendant(it->hwnd, hWnd))
            continue;
        if ((wMsgFilterMin || wMsgFilterMax) &&
            (it->message < wMsgFilterMin || it->message > wMsgFilterMax))
            continue;
        *lpMsg = *it;
        if (wRemoveMsg & PM_REMOVE)
            ws.queue.erase(it);
        return TRUE;
    }
    return FALSE;
}

// Only records the message; it reports TRUE for key-down messages but queues no character message.
BOOL WINAPI TranslateMessage(const MSG* lpMsg) {
    ws.translated.push_back(*lpMsg);
    return lpMsg->message == WM_KEYDOWN || lpMsg->message == WM_SYSKEYDOWN;
}

// A WM_TIMER with a non-zero lParam first calls that value as a TIMERPROC, and the message still
// reaches the window afterwards.
LRESULT WINAPI DispatchMessageA(const MSG* lpMsg) {
    ws.dispatched.push_back(*lpMsg);
    if (lpMsg->message == WM_TIMER && lpMsg->lParam)
        ((TIMERPROC)lpMsg->lParam)(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, lpMsg->time);
    return Deliver(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

// A duplicate name in any ASCII case fails with ERROR_CLASS_ALREADY_EXISTS, and nothing is stored.
ATOM WINAPI RegisterClassA(const WNDCLASSA* lpWndClass) {
    if (!lpWndClass || !lpWndClass->lpszClassName) {
        SetError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string key = LowerAscii(lpWndClass->lpszClassName);
    if (ws.classes.count(key)) {
        SetError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    ws.classes[key] = {lpWndClass->lpfnWndProc, lpWndClass->cbWndExtra};
    return ws.nextAtom++;
}

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(hWnd);
    return w ? DefaultBehaviour(hWnd, *w, Msg, wParam, lParam) : 0;
}

// An id of 0 becomes 1. The TIMERPROC is ignored and no WM_TIMER is ever queued, so tests dispatch
// timer messages themselves.
UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC) {
    if (ws.timerFails)
        return 0;
    UINT_PTR id = nIDEvent ? nIDEvent : 1;
    ws.timers[{(uintptr_t)hWnd, id}] = uElapse;
    ws.timerCalls.push_back({hWnd, id, uElapse, false});
    return id;
}

// The call is recorded even when no such timer exists; the result is TRUE only if one was removed.
BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
    ws.timerCalls.push_back({hWnd, uIDEvent, 0, true});
    return ws.timers.erase({(uintptr_t)hWnd, uIDEvent}) ? TRUE : FALSE;
}

// Compares the pointer with the IDC_ constants, so any other name, including a string, gives the
// third handle.
HCURSOR WINAPI LoadCursorA(HINSTANCE, LPCSTR lpCursorName) {
    if (lpCursorName == IDC_WAIT)
        return kWaitCursor;
    if (lpCursorName == IDC_ARROW)
        return kArrowCursor;
    return kOtherCursor;
}

// Every call is appended, repeats included; the first call returns null.
HCURSOR WINAPI SetCursor(HCURSOR hCursor) {
    HCURSOR previous = ws.currentCursor;
    ws.currentCursor = hCursor;
    ws.cursors.push_back(hCursor);
    return previous;
}

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
    Window* w = Find(hWnd);
    if (!w)
        return FALSE;
    *lpRect = w->rect;
    return TRUE;
}

// The window rect moved to the origin: {10, 20, 110, 60} gives {0, 0, 100, 40}.
BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
    Window* w = Find(hWnd);
    if (!w)
        return FALSE;
    *lpRect = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    return TRUE;
}

// Keeps the current width and height under SWP_NOSIZE and the position under SWP_NOMOVE. With rect
// {0, 0, 100, 20}, SWP_NOMOVE, cx 50 and cy 30, the result is {0, 0, 50, 30}. The insert-after
// handle is ignored, and if both show and hide flags are given the window ends hidden.
BOOL WINAPI SetWindowPos(HWND hWnd, HWND, int X, int Y, int cx, int cy, UINT uFlags) {
    Window* w = Find(hWnd);
    if (!w)
        return FALSE;
    RECT& r = w->rect;
    int width = r.right - r.left, height = r.bottom - r.top;
    if (!(uFlags & SWP_NOMOVE)) {
        r.left = X;
        r.top = Y;
    }
    if (!(uFlags & SWP_NOSIZE)) {
        width = cx;
        height = cy;
    }
    r.right = r.left + width;
    r.bottom = r.top + height;
    if (uFlags & SWP_SHOWWINDOW)
        w->visible = true;
    if (uFlags & SWP_HIDEWINDOW)
        w->visible = false;
    return TRUE;
}

// A fixed 1024 by 768 screen; every other metric is 0.
int WINAPI GetSystemMetrics(int nIndex) {
    return nIndex == SM_CXSCREEN ? 1024 : nIndex == SM_CYSCREEN ? 768 : 0;
}

// A missing item sets ERROR_INVALID_WINDOW_HANDLE and returns null.
HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
    Window* w = Item(hDlg, nIDDlgItem);
    if (!w)
        SetError(ERROR_INVALID_WINDOW_HANDLE);
    return w ? HandleOf(w) : nullptr;
}

int WINAPI GetDlgCtrlID(HWND hWnd) {
    Window* w = Find(hWnd);
    return w ? w->id : 0;
}

// Stores the text directly, so no WM_SETTEXT is recorded or reaches a handler.
BOOL WINAPI SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString) {
    Window* w = Item(hDlg, nIDDlgItem);
    if (!w)
        return FALSE;
    w->text = lpString ? lpString : "";
    return TRUE;
}

// Reads the stored text without a message; a missing item leaves an empty string when the buffer
// allows.
UINT WINAPI GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax) {
    Window* w = Item(hDlg, nIDDlgItem);
    int n = 0;
    if (!w) {
        if (lpString && cchMax > 0)
            lpString[0] = 0;
        return 0;
    }
    CopyBounded(w->text, lpString, cchMax, &n);
    return (UINT)n;
}

// Recorded before delivery, so the record also holds messages to unknown windows.
LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    ws.sent.push_back({hWnd, Msg, wParam, lParam, false});
    return Deliver(hWnd, Msg, wParam, lParam);
}

// A missing item records nothing and returns 0.
LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam,
                                   LPARAM lParam) {
    Window* w = Item(hDlg, nIDDlgItem);
    if (!w)
        return 0;
    return SendMessageA(HandleOf(w), Msg, wParam, lParam);
}

// The call is recorded even when it fails. A null hWnd is accepted and queued with that null
// window; time and point are zero.
BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    ws.sent.push_back({hWnd, Msg, wParam, lParam, true});
    if (hWnd && !Find(hWnd)) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    MSG msg{hWnd, Msg, wParam, lParam, 0, {0, 0}};
    ws.queue.push_back(msg);
    return TRUE;
}

// Goes through SendDlgItemMessageA, so BM_SETCHECK is recorded and a handler can take it.
BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
    if (!Item(hDlg, nIDButton))
        return FALSE;
    SendDlgItemMessageA(hDlg, nIDButton, BM_SETCHECK, uCheck, 0);
    return TRUE;
}

// A missing item gives 0, the unchecked state.
UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton) {
    return (UINT)SendDlgItemMessageA(hDlg, nIDButton, BM_GETCHECK, 0, 0);
}

// Any command other than SW_HIDE shows the window; the result is the visibility before the call.
BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
    Window* w = Find(hWnd);
    if (!w)
        return FALSE;
    BOOL was = w->visible;
    w->visible = nCmdShow != SW_HIDE;
    return was;
}

// Returns whether the window was disabled before the call.
BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
    Window* w = Find(hWnd);
    if (!w)
        return FALSE;
    BOOL wasDisabled = !w->enabled;
    w->enabled = bEnable != FALSE;
    // A disabled window cannot keep the focus, and no other window gets it.
    if (!bEnable && ws.focus == hWnd)
        ws.focus = nullptr;
    return wasDisabled;
}

BOOL WINAPI IsWindowEnabled(HWND hWnd) {
    return hostwin::IsEnabled(hWnd);
}
BOOL WINAPI IsWindowVisible(HWND hWnd) {
    return hostwin::IsVisible(hWnd);
}
BOOL WINAPI IsWindow(HWND hWnd) {
    return Find(hWnd) != nullptr;
}

// Children are collected before recursing, because each recursive call erases from the map being
// walked. Grandchildren go first, and each call clears the focus only for its own window.
BOOL WINAPI DestroyWindow(HWND hWnd) {
    if (!Find(hWnd)) {
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    std::vector<HWND> children;
    for (auto& entry : ws.windows)
        if (entry.second.parent == hWnd)
            children.push_back((HWND)entry.first);
    for (HWND child : children)
        DestroyWindow(child);
    ws.windows.erase((uintptr_t)hWnd);
    if (ws.focus == hWnd)
        ws.focus = nullptr;
    return TRUE;
}

// Direct store; no WM_SETTEXT is recorded or delivered.
BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString) {
    Window* w = Find(hWnd);
    if (!w)
        return FALSE;
    w->text = lpString ? lpString : "";
    return TRUE;
}

int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
    Window* w = Find(hWnd);
    int n = 0;
    if (w)
        CopyBounded(w->text, lpString, nMaxCount, &n);
    else if (lpString && nMaxCount > 0)
        lpString[0] = 0;
    return n;
}

int WINAPI GetWindowTextLengthA(HWND hWnd) {
    Window* w = Find(hWnd);
    return w ? (int)w->text.size() : 0;
}

// Every call is recorded, even for unknown windows. The rectangle is ignored, and a requested
// erase stays set until BeginPaint.
BOOL WINAPI InvalidateRect(HWND hWnd, const RECT*, BOOL bErase) {
    ws.paints.push_back({hWnd, bErase != FALSE, false});
    if (Window* w = Find(hWnd)) {
        w->invalid = true;
        w->erase = w->erase || bErase;
    }
    return TRUE;
}

// An invalidated window gets its WM_PAINT at once, as the real call sends it.
BOOL WINAPI UpdateWindow(HWND hWnd) {
    // Recorded before the window check, so failed calls appear in the paint record too.
    ws.paints.push_back({hWnd, false, true});
    Window* w = Find(hWnd);
    if (!w)
        return FALSE;
    if (w->invalid)
        Deliver(hWnd, WM_PAINT, 0, 0);
    return TRUE;
}

HWND WINAPI GetParent(HWND hWnd) {
    Window* w = Find(hWnd);
    return w ? w->parent : nullptr;
}

// An open dialog box takes precedence, then the test-set popup, then the window itself.
HWND WINAPI GetLastActivePopup(HWND hWnd) {
    auto up = ws.openPopups.find((uintptr_t)hWnd);
    if (up != ws.openPopups.end())
        return up->second;
    auto set = ws.popups.find((uintptr_t)hWnd);
    return set != ws.popups.end() ? set->second : hWnd;
}

// Stores the handle without checking it and always reports success.
BOOL WINAPI SetForegroundWindow(HWND hWnd) {
    ws.foreground = hWnd;
    return TRUE;
}

// No messages are sent; the result is the previously stored handle.
HWND WINAPI SetActiveWindow(HWND hWnd) {
    HWND previous = ws.active;
    ws.active = hWnd;
    return previous;
}

HWND WINAPI GetFocus(void) {
    return ws.focus;
}

// Stores any handle, even unknown or disabled, and sends no focus messages.
HWND WINAPI SetFocus(HWND hWnd) {
    HWND previous = ws.focus;
    ws.focus = hWnd;
    return previous;
}

// Needs two bytes at nIndex: with 4 bytes index 2 works and index 3 fails, setting
// ERROR_INVALID_INDEX.
WORD WINAPI GetWindowWord(HWND hWnd, int nIndex) {
    Window* w = Find(hWnd);
    if (!w || nIndex < 0 || (size_t)nIndex + 2 > w->words.size()) {
        SetError(ERROR_INVALID_INDEX);
        return 0;
    }
    return (WORD)(w->words[nIndex] | (w->words[nIndex + 1] << 8));
}

// Reading first gives the old value and sets ERROR_INVALID_INDEX for a bad index before the same
// check returns 0.
WORD WINAPI SetWindowWord(HWND hWnd, int nIndex, WORD wNewWord) {
    WORD previous = GetWindowWord(hWnd, nIndex);
    Window* w = Find(hWnd);
    if (!w || nIndex < 0 || (size_t)nIndex + 2 > w->words.size())
        return 0;
    w->words[nIndex] = (BYTE)wNewWord;
    w->words[nIndex + 1] = (BYTE)(wNewWord >> 8);
    return previous;
}

// rcPaint is always the whole client area, and fErase carries any erase requested since the last
// paint.
HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
    Window* w = Find(hWnd);
    if (!w)
        return nullptr;
    PAINTSTRUCT ps{};
    ps.hdc = GetDC(hWnd);
    ps.fErase = w->erase;
    GetClientRect(hWnd, &ps.rcPaint);
    w->invalid = false;
    w->erase = false;
    *lpPaint = ps;
    return ps.hdc;
}

// Releases the device context that BeginPaint stored in the paint structure.
BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) {
    ReleaseDC(hWnd, lpPaint->hdc);
    return TRUE;
}

BOOL WINAPI SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom) {
    if (!lprc)
        return FALSE;
    *lprc = RECT{xLeft, yTop, xRight, yBottom};
    return TRUE;
}

// Colours of the classic scheme.
DWORD WINAPI GetSysColor(int nIndex) {
    switch (nIndex) {
    case COLOR_WINDOW:
    case COLOR_HIGHLIGHTTEXT:
        return RGB(255, 255, 255);
    case COLOR_HIGHLIGHT:
        return RGB(0, 0, 128);
    case COLOR_BTNFACE:
        return RGB(192, 192, 192);
    default:
        return RGB(0, 0, 0);
    }
}

} // extern "C"
