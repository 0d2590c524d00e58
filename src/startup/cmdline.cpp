// The command line: the AUTO and NOAUTO switch, and the long form of the executable's name.
#include "package.h"
#include "../engine/engine.h"

enum { MAX_FOLDER_CHARS = OWN_PATH_SIZE - 1 };

void ApplyCommandLineSwitch(char* arguments) {
    const char* keywordAuto = GetMessageText(MSG_KEYWORD_AUTO);
    const char* keywordNoAuto = GetMessageText(MSG_KEYWORD_NOAUTO);
    int autoLength = lstrlenA(keywordAuto);
    int noAutoLength = lstrlenA(keywordNoAuto);
    int shorter = autoLength < noAutoLength ? autoLength : noAutoLength;

    // Only the first switch character counts, wherever it stands.
    char* p = arguments;
    while (*p && *p != '-' && *p != '/')
        p = CharNextA(p);
    if (!*p)
        return;
    ++p;
    if (lstrlenA(p) < shorter)
        return;
    char* wordEnd = FindCharOrEnd(p, ' ');
    CharUpperBuffA(p, static_cast<DWORD>(wordEnd - p));
    if (CompareBytes(p, keywordNoAuto, noAutoLength) == 0) {
        sfx.unattended = 0;
        return;
    }
    if (CompareBytes(p, keywordAuto, autoLength) != 0)
        return;
    sfx.unattended = 1;

    p += autoLength;
    while (*p == ' ')
        ++p;
    if (!*p)
        return;
    char* folderEnd;
    if (*p == '"') {
        ++p;
        folderEnd = p;
        while (*folderEnd && *folderEnd != '"')
            ++folderEnd;
    } else {
        folderEnd = p + lstrlenA(p);
    }
    int length = static_cast<int>(folderEnd - p);
    if (length > MAX_FOLDER_CHARS) {
        // A folder that cannot be held is refused, and so is unattended mode: unzipping
        // unasked into some other folder is worse than showing the dialog.
        sfx.unattended = 0;
        return;
    }
    CopyBytes(sfx.unzipFolder, p, length);
    sfx.unzipFolder[length] = 0;
}

void UseLongFileName(char* path) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path, &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    char* name = GetFileNamePart(path);
    int prefix = static_cast<int>(name - path);
    int length = lstrlenA(found.cFileName);
    // A long name that would not fit leaves the path in its short form, which names the same
    // file.
    if (prefix + length <= MAX_FOLDER_CHARS)
        CopyBytes(name, found.cFileName, length + 1);
    FindClose(search);
}
