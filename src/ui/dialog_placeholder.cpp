// TEMPORARY placeholder until the user interface lands: the main routine needs the meter class
// and the main dialog's procedure to link. Delete this file when the real ones arrive.
#include "ui.h"

void RegisterMeterClass(HINSTANCE) {}

INT_PTR CALLBACK MainDialogProc(HWND window, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) {
        EndDialog(window, 0);
        return TRUE;
    }
    return FALSE;
}
