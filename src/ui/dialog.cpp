// The main dialog: set-up and the commands Close, Help, About, Run and Browse. The Unzip command
// and the meter-reveal timer live in unzip.cpp.
#include <shlobj.h>

#include "ui.h"
#include "engine/engine.h"
#include "startup/configview.h"

enum {
    PROMPT_NAME_LIMIT = 24, // longer file names are called "this self-extractor file"
    FOLDER_EDIT_LIMIT = 260,
    DIALOG_TEXT_SIZE = 1024, // the most that wsprintfA writes
    BROWSE_FLAGS = BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS,
};

typedef HRESULT(WINAPI* GetMallocEntry)(IMalloc**);
typedef LPITEMIDLIST(WINAPI* BrowseForFolderEntry)(LPBROWSEINFOA);
typedef BOOL(WINAPI* GetPathFromIdListEntry)(LPCITEMIDLIST, LPSTR);
// Entry points looked up at run time are stored untyped; the generic function type in between
// tells the compiler that the cast to their real type is meant.
typedef void (*AnyEntry)();

void CenterWindowOnScreen(HWND window) {
    RECT frame;
    GetWindowRect(window, &frame);
    int x = (GetSystemMetrics(SM_CXSCREEN) - (frame.right - frame.left)) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - (frame.bottom - frame.top)) / 2;
    SetWindowPos(window, 0, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

static void SetPromptAndTitle(HWND dialog) {
    char text[DIALOG_TEXT_SIZE];
    const char* name = GetFileNamePart(sfx.ownPath);
    const char* named = lstrlenA(name) > PROMPT_NAME_LIMIT ? GetMessageText(MSG_THIS_FILE) : name;
    wsprintfA(text, GetMessageText(MSG_DIALOG_PROMPT), named);
    SetDlgItemTextA(dialog, IDC_PROMPT_TEXT, text);

    // The title always carries the whole name.
    wsprintfA(text, "%s - %s", PRODUCT_TITLE, name);
    const char* title = text;
    if (Config().flags & SFXF_TITLE_FROM_CAPTION) {
        title = sfx.customCaption && sfx.customCaption[0] ? sfx.customCaption
                                                          : GetMessageText(MSG_SETUP_TITLE);
    }
    SetWindowTextA(dialog, title);
}

static void SetUpMainDialog(HWND dialog) {
    CenterWindowOnScreen(dialog);
    if (!sfx.shellBrowseForFolder || !sfx.shellGetMalloc || !sfx.shellGetPathFromIdList) {
        DestroyWindow(GetDlgItem(dialog, IDC_BROWSE_BUTTON));
    }
    SendDlgItemMessageA(dialog, IDC_OVERWRITE_CHECK, BM_SETCHECK,
                        (WPARAM)sfx.overwriteWithoutPrompt, 0);
    HWND meter = GetDlgItem(dialog, IDC_METER);
    if (meter) {
        ShowWindow(meter, SW_HIDE);
    }
    sfx.extractionRunning = 0;
    SetPromptAndTitle(dialog);
    SendDlgItemMessageA(dialog, IDC_FOLDER_EDIT, EM_LIMITTEXT, FOLDER_EDIT_LIMIT, 0);

    if (!sfx.unzipFolder[0]) {
        FindDefaultFolder(sfx.unzipFolder);
    } else if (lstrcmpiA(sfx.unzipFolder, ".") == 0) {
        // The executable's folder, which start-up made the current one.
        GetCurrentFolder(sfx.unzipFolder, OWN_PATH_SIZE);
    }
    SetDlgItemTextA(dialog, IDC_FOLDER_EDIT, sfx.unzipFolder);
    sfx.mainDialog = dialog;
    if (GetDlgItem(dialog, IDC_STATUS_TEXT)) {
        SetDlgItemTextA(dialog, IDC_STATUS_TEXT, "");
    }
    if (sfx.unattended) {
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    }
    SetForegroundWindow(dialog);
    SetActiveWindow(dialog);
}

static void BrowseForFolder(HWND dialog) {
    IMalloc* allocator = 0;
    if (((GetMallocEntry)(AnyEntry)sfx.shellGetMalloc)(&allocator) != S_OK) {
        return;
    }
    char displayName[PATH_BUFFER_SIZE];
    BROWSEINFOA browse;
    FillBytes(&browse, 0, sizeof(browse));
    browse.hwndOwner = dialog;
    browse.pszDisplayName = displayName;
    browse.lpszTitle = GetMessageText(MSG_BROWSE_TITLE);
    browse.ulFlags = BROWSE_FLAGS;
    LPITEMIDLIST chosen = ((BrowseForFolderEntry)(AnyEntry)sfx.shellBrowseForFolder)(&browse);
    if (chosen) {
        if (((GetPathFromIdListEntry)(AnyEntry)sfx.shellGetPathFromIdList)(chosen,
                                                                           sfx.unzipFolder)) {
            SetDlgItemTextA(dialog, IDC_FOLDER_EDIT, sfx.unzipFolder);
        }
        allocator->Free(chosen);
    }
    allocator->Release();
}

INT_PTR CALLBACK MainDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    if (message == WM_INITDIALOG) {
        SetUpMainDialog(window);
        return TRUE; // the dialog manager focuses the first tab stop, the folder edit
    }
    if (message == WM_TIMER) {
        if (wParam == IDT_METER_REVEAL) {
            RevealMeterOnTimer(window);
        }
        return FALSE;
    }
    if (message != WM_COMMAND) {
        return FALSE;
    }
    // The whole wParam: only clicks, Enter, Escape and posted commands (code 0) count.
    switch (wParam) {
    case IDOK:
        return RunUnzipCommand(window);
    case IDCANCEL:
        // Never under a running extraction: the pump turns a close request into the abort
        // question, and one that comes by another road is not taken.
        if (!sfx.extractionRunning) {
            EndDialog(window, 1);
        }
        return TRUE;
    case IDC_HELP_BUTTON:
        ShowHelpMessage();
        return FALSE;
    case IDC_ABOUT_BUTTON:
        MessageBoxA(window, GetMessageText(MSG_ABOUT), PRODUCT_TITLE, MB_OK);
        return FALSE;
    case IDC_RUN_BUTTON:
        if (!sfx.extractionRunning && RunArchiverApplication()) {
            EndDialog(window, 1);
        }
        return FALSE;
    case IDC_BROWSE_BUTTON:
        if (sfx.shellBrowseForFolder && sfx.shellGetMalloc && sfx.shellGetPathFromIdList) {
            BrowseForFolder(window);
        }
        return FALSE;
    default:
        return FALSE;
    }
}
