// The password dialog, shown before an Unzip run while the archive needs a password.
#include "ui.h"
#include "engine/engine.h"
#include "inflate/inflate.h"
#include "startup/package.h"

enum { PASSWORD_READ_SIZE = 255 }; // at most 254 characters and the NUL

int AskForPassword(HWND owner) {
    if (!sfx.passwordNeeded) {
        return 1;
    }
    u8* unpacked = (u8*)LocalAlloc(LPTR, PASSWORD_TEMPLATE_BLOCK);
    if (!unpacked) {
        FatalError(NO_MEMORY_FOR_RESOURCES_TEXT);
    }
    // The template is a fixed part of the stub, inflated afresh each time; memory mode never
    // writes past the block, so the decoder's result needs no look.
    sfx.inputCursor = (u8*)PACKED_PASSWORD_DIALOG;
    sfx.inputCount = (i32)PACKED_PASSWORD_DIALOG_SIZE;
    sfx.outputCursor = unpacked;
    sfx.memoryOutputEnd = unpacked + PASSWORD_TEMPLATE_BLOCK;
    sfx.memoryOutput = 1;
    InflateStream();
    sfx.memoryOutput = 0;
    sfx.inputCursor = 0;

    INT_PTR result = 0;
    HGLOBAL copyHandle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, PASSWORD_TEMPLATE_BLOCK);
    void* copy = copyHandle ? GlobalLock(copyHandle) : 0;
    if (copy) {
        CopyBytes(copy, unpacked, PASSWORD_TEMPLATE_BLOCK);
        result = DialogBoxIndirectParamA(sfx.instance, (LPCDLGTEMPLATEA)copy, owner,
                                         PasswordDialogProc, 0);
        GlobalUnlock(copyHandle);
    }
    if (copyHandle) {
        GlobalFree(copyHandle);
    }
    sfx.outputCursor = 0;
    LocalFree(unpacked);
    // A dialog that could not be shown (-1) lets the request go on with the password held.
    return result != 0;
}

// Overwrites a password's bytes. The stores go through a volatile pointer: the memory is never
// read again, and the compiler would otherwise leave them out.
static void ClearSecret(void* memory, int size) {
    volatile u8* bytes = (volatile u8*)memory;
    while (size-- > 0) {
        *bytes++ = 0;
    }
}

// Replaces the password held with the typed text; 0 when no memory is left, and then no
// password is held.
static int HoldPassword(const char* typed, int length) {
    if (sfx.password) {
        ClearSecret(sfx.password, lstrlenA(sfx.password));
        GlobalFree((HGLOBAL)sfx.password);
        sfx.password = 0;
    }
    HGLOBAL block = GlobalAlloc(GPTR, (SIZE_T)length + 1);
    char* text = block ? (char*)GlobalLock(block) : 0;
    if (!text) {
        if (block) {
            GlobalFree(block);
        }
        return 0;
    }
    CopyBytes(text, typed, length);
    sfx.password = text;
    return 1;
}

// Takes the typed password; 1 when it is held, 0 when the edit is empty or no memory is left.
static int TakePassword(HWND window) {
    char typed[PASSWORD_READ_SIZE];
    int length = (int)GetDlgItemTextA(window, IDC_PASSWORD_EDIT, typed, PASSWORD_READ_SIZE);
    int held = length > 0 && HoldPassword(typed, length);
    ClearSecret(typed, sizeof typed);
    return held;
}

INT_PTR CALLBACK PasswordDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    if (message == WM_INITDIALOG) {
        CenterWindowOnScreen(window);
        return 1;
    }
    if (message == WM_COMMAND) {
        // The whole wParam: notifications from the edit carry a code in the high word.
        if (wParam == IDOK) {
            if (TakePassword(window)) {
                EndDialog(window, 1);
            }
        } else if (wParam == IDCANCEL) {
            EndDialog(window, 0);
        }
    }
    return 0;
}
