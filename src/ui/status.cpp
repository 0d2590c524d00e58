// The status line during a run and the message pump that keeps the windows alive between block
// writes, turning a key press or a click on the dialog into the question whether to abort.
#include "../engine/engine.h"
#include "ui.h"

namespace {

// Wide enough for "Unzipping " and the longest file-name part with its NUL.
enum { STATUS_TEXT_SIZE = 280 };

int IsAimedAtDialog(HWND window) {
    return window == sfx.mainDialog || GetParent(window) == sfx.mainDialog;
}

} // namespace

void FormatUnzippingText(char* buffer, int capacity) {
    if (capacity <= 0) {
        return;
    }
    char text[STATUS_TEXT_SIZE];
    wsprintfA(text, GetMessageText(MSG_UNZIPPING), GetFileNamePart(sfx.targetPathCopy));
    // Cut after the last whole character that fits, never inside a double-byte character.
    char* fits = text;
    while (*fits) {
        char* next = CharNextA(fits);
        if (next - text > capacity - 1) {
            break;
        }
        fits = next;
    }
    int length = (int)(fits - text);
    CopyBytes(buffer, text, length);
    buffer[length] = 0;
}

void ShowUnzippingStatus() {
    if (sfx.meterVisible) {
        return;
    }
    // Without the control there is nothing to show, and a null window would make the
    // invalidation repaint every window on the screen.
    HWND status = sfx.mainDialog ? GetDlgItem(sfx.mainDialog, IDC_STATUS_TEXT) : 0;
    if (!status) {
        return;
    }
    char text[STATUS_TEXT_SIZE];
    FormatUnzippingText(text, sizeof text);
    SetDlgItemTextA(sfx.mainDialog, IDC_STATUS_TEXT, text);
    InvalidateRect(status, 0, FALSE);
}

int PumpMessagesAskAbort() {
    MSG message;
    while (PeekMessageA(&message, 0, 0, 0, PM_REMOVE)) {
        switch (message.message) {
        case WM_SETCURSOR:
        case WM_NCMOUSEMOVE:
        case WM_MOUSEMOVE:
            SetCursorShape(sfx.waitCursor);
            continue;
        case WM_CHAR:
            if (!(message.lParam & 0x80000000u)) {
                continue;
            }
            break;
        case WM_KEYDOWN:
        case WM_VKEYTOITEM:
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONDBLCLK:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            break;
        case WM_COMMAND:
            // A close request (Alt+F4, Close on the system menu, WM_CLOSE) comes as the Close
            // command that the dialog manager posts to the dialog: it asks like a click on Close.
            if (message.wParam == IDCANCEL && message.hwnd == sfx.mainDialog) {
                break;
            }
            [[fallthrough]];
        default:
            TranslateMessage(&message);
            DispatchMessageA(&message);
            continue;
        }
        // Input: it only asks, and only when it was meant for the dialog.
        if (!IsAimedAtDialog(message.hwnd)) {
            continue;
        }
        return MessageBoxA(sfx.mainDialog, GetMessageText(MSG_ASK_ABORT), PRODUCT_TITLE,
                           MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
    }
    return 0;
}
