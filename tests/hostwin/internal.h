// Declarations shared by the stand-in's implementation files.
#pragma once

#include "hostwin.h"

#include <string>

namespace hostwin {
namespace detail {

// Each area of the stand-in puts its own state back to the defaults.
void ResetFiles();
void ResetMemory();
void ResetText();
void ResetSystem();
void ResetWindows();
void ResetGdi();
void ResetShell();

// Active code page (0 or 932) and its lead-byte test.
int CodePage();
bool IsLeadByte(unsigned char c);

// ASCII-only case helpers: the names and keys the stand-in compares.
char LowerAscii(char c);
std::string LowerAscii(const std::string& text);
bool EqualNoCase(const std::string& a, const std::string& b);

// Local time offset set with SetLocalTimeOffsetMinutes.
int LocalOffsetMinutes();

// Last-error value of the calling thread (there is one).
void SetError(DWORD error);

// While a message box or dialog owned by `owner` is up, GetLastActivePopup(owner) answers it.
struct PopupScope {
    PopupScope(HWND owner);
    ~PopupScope();
    HWND owner;
    HWND previous;
    bool had;
};

} // namespace detail
} // namespace hostwin
