// The unzip folder proposed when neither the package nor the command line names one: TMP, then
// TEMP, then the Windows folder's TEMP subfolder, created when it is missing.
#include "ui.h"
#include "engine/engine.h"

enum {
    CANDIDATE_SIZE = 264,
    ENVIRONMENT_READ_SIZE = 261,    // 260 characters and the NUL
    WINDOWS_FOLDER_READ_SIZE = 250, // leaves room for "\" and the subfolder's four letters
};

DWORD ReadEnvironmentVariable(const char* name, char* buffer, DWORD size) {
    return GetEnvironmentVariableA(name, buffer, size);
}

int TryEnvironmentFolder(const char* name, char* candidate) {
    // A value that did not fit comes back as the size it needs, which is more than 260.
    DWORD length = ReadEnvironmentVariable(name, candidate, ENVIRONMENT_READ_SIZE);
    return length >= 1 && length < ENVIRONMENT_READ_SIZE;
}

int EnsureWindowsTempFolder(char* buffer) {
    AppendSeparator(buffer);
    lstrcatA(buffer, GetMessageText(MSG_TEMP_SUBFOLDER));
    int isFolder = 0;
    if (FindPathEntry(buffer, &isFolder)) {
        return MakeFolder(buffer) == 0;
    }
    // A file of that name cannot serve as a folder.
    return isFolder != 0;
}

int TryWindowsTempFolder(char* candidate) {
    UINT length = GetWindowsDirectoryA(candidate, WINDOWS_FOLDER_READ_SIZE);
    if (length < 1 || length >= WINDOWS_FOLDER_READ_SIZE) {
        return 0;
    }
    return EnsureWindowsTempFolder(candidate);
}

int FindDefaultFolder(char* output) {
    char candidate[CANDIDATE_SIZE];
    if (!TryEnvironmentFolder("TMP", candidate) && !TryEnvironmentFolder("TEMP", candidate) &&
        !TryWindowsTempFolder(candidate)) {
        return 0;
    }
    StripTrailingSeparator(candidate);
    lstrcpyA(output, candidate);
    return 1;
}
