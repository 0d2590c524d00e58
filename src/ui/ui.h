// User interface: main dialog, default folder, Help and Run, password dialog, meter, status
// line and message pump, Unzip command.
#pragma once

#include <windows.h>
#include "../engine/types.h"

enum {
    IDC_PROMPT_TEXT = 101,
    IDC_OVERWRITE_CHECK = 102,
    IDC_HELP_BUTTON = 104,
    IDC_FOLDER_LABEL = 105,
    IDC_FOLDER_EDIT = 106,
    IDC_ABOUT_BUTTON = 112,
    IDC_RUN_BUTTON = 113,
    IDC_BROWSE_BUTTON = 115,
    IDC_PASSWORD_TEXT = 401,
    IDC_PASSWORD_EDIT = 402,
    IDT_METER_REVEAL = 69,
};

// Main dialog.
INT_PTR CALLBACK MainDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Moves a window to the middle of the screen without resizing or activating it.
void CenterWindowOnScreen(HWND window);

// Unzip command (command 1 of the main dialog) and the meter-reveal timer's tick.
INT_PTR RunUnzipCommand(HWND dialog);
void RevealMeterOnTimer(HWND dialog);

// Default unzip folder.
int FindDefaultFolder(char* output);
int TryEnvironmentFolder(const char* name, char* candidate);
DWORD ReadEnvironmentVariable(const char* name, char* buffer, DWORD size);
int TryWindowsTempFolder(char* candidate);
int EnsureWindowsTempFolder(char* buffer);

// Help and Run.
void ShowHelpMessage();
int RunArchiverApplication();
UINT LaunchCommand(const char* commandLine);

// Password dialog.
int AskForPassword(HWND owner);
INT_PTR CALLBACK PasswordDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Meter control.
void RegisterMeterClass(HINSTANCE instance);
LRESULT CALLBACK MeterWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
HFONT SelectMeterFont(HDC dc, HFONT previous, int create);

// Status line and message pump (ShowUnzippingStatus and PumpMessagesAskAbort are in engine.h).
void FormatUnzippingText(char* buffer, int capacity);
