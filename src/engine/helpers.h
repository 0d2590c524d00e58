// Text, path and byte helpers shared by every part of the stub.
//
// Paths and words are walked by characters through CharNextA so that the trail byte of a
// double-byte character is never mistaken for a separator; the byte routines never walk.
#pragma once

#include <windows.h>
#include "types.h"

int IsAsciiLetter(int c);
int IsPathSeparator(int c);
int IsDoubleByteChar(const char* p);
char* FindCharOrEnd(const char* p, int c);
char* FindLastSeparator(const char* p);
char* FindLastCharStart(const char* p);
char* GetFileNamePart(const char* path);
int StripTrailingSeparator(char* path);
void AppendSeparator(char* path);

void* CopyBytes(void* destination, const void* source, int n);
int CompareBytes(const void* a, const void* b, int n);
void* FillBytes(void* destination, int value, int n);

// Platform wrappers: the engine reaches file finding, folder creation, the current folder,
// file times and the cursor only through these.
int FindPathEntry(const char* path, int* isFolder);
char* GetCurrentFolder(char* buffer, int size);
int MakeFolder(const char* path);
void SetFileDosTime(HFILE file, u16 dosDate, u16 dosTime);
HCURSOR SetCursorShape(HCURSOR cursor);
