// Host stand-in for <commctrl.h>: only what the stub calls.
#pragma once

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

void WINAPI InitCommonControls(void);

#ifdef __cplusplus
}
#endif
