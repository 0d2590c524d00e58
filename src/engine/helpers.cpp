// Text, path and byte helpers, and the thin wrappers over the platform's file-finding,
// folder, file-time and cursor services.
#include "helpers.h"

int IsAsciiLetter(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

int IsPathSeparator(int c) {
    return c == '\\' || c == '/';
}

// CharNextA moves past both bytes of a double-byte character, so a step longer than one byte marks
// one; at the terminating NUL it does not move and the result is 0.
int IsDoubleByteChar(const char* p) {
    return CharNextA(p) - p > 1;
}

// Walks by characters, so a trail byte equal to c never matches; when c is absent the result
// points at the NUL, never null.
char* FindCharOrEnd(const char* p, int c) {
    while (*p && (u8)*p != c) {
        p = CharNextA(p);
    }
    return (char*)p;
}

// Only one-byte characters count as separators; the result is null when the path has none.
char* FindLastSeparator(const char* p) {
    const char* found = 0;
    while (*p) {
        const char* next = CharNextA(p);
        if (next - p == 1 && IsPathSeparator((u8)*p)) {
            found = p;
        }
        p = next;
    }
    return (char*)found;
}

// Null for an empty string.
char* FindLastCharStart(const char* p) {
    const char* last = 0;
    while (*p) {
        last = p;
        p = CharNextA(p);
    }
    return (char*)last;
}

char* GetFileNamePart(const char* path) {
    char* separator = FindLastSeparator(path);
    return separator ? separator + 1 : (char*)path;
}

// A drive prefix or a leading pair of separators is kept as root, so "C:\" and "\\" keep their
// separator and give 0, while "C:\a\" becomes "C:\a" and gives 1.
int StripTrailingSeparator(char* path) {
    char* rootEnd = path;
    if (path[0] && path[1] &&
        ((IsAsciiLetter((u8)path[0]) && path[1] == ':') ||
         (IsPathSeparator((u8)path[0]) && IsPathSeparator((u8)path[1])))) {
        rootEnd = path + 2;
    }
    char* last = FindLastCharStart(path);
    if (last && last > rootEnd && IsPathSeparator((u8)*last)) {
        *last = 0;
        return 1;
    }
    return 0;
}

// An empty path also gets "\"; the buffer needs room for one more byte.
void AppendSeparator(char* path) {
    char* last = FindLastCharStart(path);
    if (!last || !IsPathSeparator((u8)*last)) {
        lstrcatA(path, "\\");
    }
}

void* CopyBytes(void* destination, const void* source, int n) {
    u8* d = (u8*)destination;
    const u8* s = (const u8*)source;
    for (int i = 0; i < n; i++) {
        d[i] = s[i];
    }
    return destination;
}

// Gives 1 on any difference, 0 when all n bytes match; it is no ordering.
int CompareBytes(const void* a, const void* b, int n) {
    const u8* x = (const u8*)a;
    const u8* y = (const u8*)b;
    for (int i = 0; i < n; i++) {
        if (x[i] != y[i]) {
            return 1;
        }
    }
    return 0;
}

void* FillBytes(void* destination, int value, int n) {
    u8* d = (u8*)destination;
    for (int i = 0; i < n; i++) {
        d[i] = (u8)value;
    }
    return destination;
}

// 0 when an entry is found, 1 otherwise; isFolder is only ever set, so the caller must clear it
// first.
int FindPathEntry(const char* path, int* isFolder) {
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(path, &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return 1;
    }
    FindClose(search);
    if (isFolder && (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *isFolder = FILE_ATTRIBUTE_DIRECTORY;
    }
    return 0;
}

char* GetCurrentFolder(char* buffer, int size) {
    GetCurrentDirectoryA((DWORD)size, buffer);
    return buffer;
}

// 0 on success, 1 when the folder cannot be made, including when it already exists.
int MakeFolder(const char* path) {
    return CreateDirectoryA(path, 0) ? 0 : 1;
}

// The DOS date and time are taken as local time and converted to UTC before they are set as the
// creation, access and write times.
void SetFileDosTime(HFILE file, u16 dosDate, u16 dosTime) {
    FILETIME local;
    FILETIME utc;
    DosDateTimeToFileTime(dosDate, dosTime, &local);
    LocalFileTimeToFileTime(&local, &utc);
    SetFileTime((HANDLE)(INT_PTR)file, &utc, &utc, &utc);
}

HCURSOR SetCursorShape(HCURSOR cursor) {
    return SetCursor(cursor);
}
