// The Unzip command of the main dialog and the timer that decides whether a run shows the meter.
#include "ui.h"
#include "engine/engine.h"
#include "startup/configview.h"

enum {
    SHOW_METER_AT_ONCE_OFFSET = 0x80000, // an archive this large is worth a meter from the start
    METER_REVEAL_DELAY = 500,
    RESULT_TEXT_SIZE = 128,
};

static void SetStatusLine(HWND dialog, const char* text) {
    if (GetDlgItem(dialog, IDC_STATUS_TEXT)) {
        SetDlgItemTextA(dialog, IDC_STATUS_TEXT, text);
    }
}

static void ShowStatusLine(HWND dialog, int show) {
    HWND status = GetDlgItem(dialog, IDC_STATUS_TEXT);
    if (status) {
        ShowWindow(status, show ? SW_SHOW : SW_HIDE);
    }
}

// The meter and the status line share their place: showing one hides the other.
static void ShowMeter(HWND dialog, HWND meter) {
    ShowStatusLine(dialog, 0);
    ShowWindow(meter, SW_SHOW);
    sfx.meterVisible = 1;
}

static void RepaintDialogNow(HWND dialog) {
    InvalidateRect(dialog, 0, FALSE);
    UpdateWindow(dialog);
}

static void PrepareMeter(HWND dialog) {
    sfx.meterVisible = 0;
    HWND meter = GetDlgItem(dialog, IDC_METER);
    if (!meter) {
        return;
    }
    SendDlgItemMessageA(dialog, IDC_METER, MTM_SETPOS, 0, 0);
    SendDlgItemMessageA(dialog, IDC_METER, MTM_SETRANGE, 100, 0);
    sfx.revealTimer = 0;
    const volatile SfxConfig& config = Config();
    if ((i32)config.endRecordOffset >= SHOW_METER_AT_ONCE_OFFSET || (config.flags & SFXF_SPANNED)) {
        ShowMeter(dialog, meter);
        return;
    }
    sfx.revealTimer = SetTimer(dialog, IDT_METER_REVEAL, METER_REVEAL_DELAY, 0);
    if (!sfx.revealTimer) {
        ShowMeter(dialog, meter);
    }
}

// A disabled button loses the focus to no window, and keys then reach no control: the focus
// moves as the dialog manager moves it.
static void MoveFocus(HWND dialog, HWND control) {
    SendMessageA(dialog, WM_NEXTDLGCTL, (WPARAM)control, TRUE);
}

static void StopRevealTimer(HWND dialog) {
    if (sfx.revealTimer) {
        KillTimer(dialog, IDT_METER_REVEAL);
    }
    sfx.revealTimer = 0;
}

INT_PTR RunUnzipCommand(HWND dialog) {
    // The disabled button keeps users out during a run, but a command posted by another program
    // still arrives through the run's message pump; a second run inside the first would take
    // over its guard and its open files.
    if (sfx.extractionRunning) {
        return FALSE;
    }
    // From the first Unzip on, Enter presses Close.
    SendMessageA(dialog, DM_SETDEFID, IDCANCEL, 0);
    SendDlgItemMessageA(dialog, IDOK, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    SendDlgItemMessageA(dialog, IDCANCEL, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    HWND unzipButton = GetDlgItem(dialog, IDOK);
    MoveFocus(dialog, GetDlgItem(dialog, IDCANCEL)); // Close stays enabled throughout
    EnableWindow(unzipButton, FALSE);

    sfx.overwriteWithoutPrompt =
        SendDlgItemMessageA(dialog, IDC_OVERWRITE_CHECK, BM_GETCHECK, 0, 0) == BST_CHECKED;
    if (GetDlgItemTextA(dialog, IDC_FOLDER_EDIT, sfx.unzipFolder, OWN_PATH_SIZE) == 0) {
        sfx.unzipFolder[0] = 0;
    }
    if (!sfx.unzipFolder[0]) {
        MessageBoxA(dialog, GetMessageText(MSG_NO_FOLDER), PRODUCT_TITLE, MB_OK | MB_ICONERROR);
        EnableWindow(unzipButton, TRUE);
        return FALSE;
    }
    SetStatusLine(dialog, "");
    if (!AskForPassword(dialog)) {
        EnableWindow(unzipButton, TRUE);
        return TRUE;
    }

    PrepareMeter(dialog);
    sfx.bytesWritten = 0;
    sfx.lastRefreshBytes = 0;
    sfx.filesUnzipped = 0;
    int result = RunGuardedExtraction();
    StopRevealTimer(dialog);

    HWND meter = GetDlgItem(dialog, IDC_METER);
    if (meter) {
        SendDlgItemMessageA(dialog, IDC_METER, MTM_SETPOS, 100, 0);
    }
    RepaintDialogNow(dialog);
    if (meter && sfx.meterVisible) {
        ShowWindow(meter, SW_HIDE);
        ShowStatusLine(dialog, 1);
    }
    RepaintDialogNow(dialog);
    SetStatusLine(dialog, "");

    if (result) {
        SetStatusLine(dialog, GetMessageText(MSG_UNZIP_ABORTED));
        EndDialog(dialog, 1);
    } else {
        char text[RESULT_TEXT_SIZE];
        wsprintfA(text, GetMessageText(MSG_FILES_UNZIPPED), sfx.filesUnzipped);
        SetStatusLine(dialog, text);
        if (sfx.unattended) {
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        } else {
            MessageBoxA(sfx.mainDialog, text, PRODUCT_TITLE, MB_OK);
        }
    }
    EnableWindow(unzipButton, TRUE);
    MoveFocus(dialog, unzipButton);
    return FALSE;
}

void RevealMeterOnTimer(HWND dialog) {
    // While a box or another dialog of ours is up, the tick does not count.
    if (GetLastActivePopup(dialog) != dialog) {
        return;
    }
    StopRevealTimer(dialog);
    HWND meter = GetDlgItem(dialog, IDC_METER);
    if (meter && sfx.extractionRunning && sfx.bytesWritten < Config().totalSize / 3) {
        ShowMeter(dialog, meter);
        InvalidateRect(meter, 0, FALSE);
    }
}
