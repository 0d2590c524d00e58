// Target paths: joining the unzip folder and a member name, keeping every member inside that
// folder, creating the folders on the way, and asking before an existing file is replaced.
#include "engine.h"

namespace {

enum { MAX_JOINED_PATH = MAX_TARGET_PATH + 1 }; // the joined text and its NUL

[[noreturn]] void FailWithText(int message, const char* text) {
    wsprintfA(sfx.scratchMessage, GetMessageText(message), text);
    FatalError(sfx.scratchMessage);
}

int StartsWithDrive(const char* path) {
    return IsAsciiLetter((u8)path[0]) && path[1] == ':';
}

// Steps by characters to the next separator or the end.
char* FindNextSeparator(char* p) {
    while (*p && !IsPathSeparator((u8)*p)) {
        p = CharNextA(p);
    }
    return p;
}

} // namespace

namespace {

// Windows opens a device, not a file, for a name whose part before its first '.' or ':' (blanks
// at its end dropped) is one of these, or COM or LPT with a digit 1 to 9, in any case and in
// whatever folder it stands. Not const: the stub's writable data has room for it.
char deviceNames[] = "CON\0PRN\0AUX\0NUL\0CONIN$\0CONOUT$\0COM1\0LPT1\0";

// The component from start to end (exclusive) names a device. Device names are ASCII, so a
// double-byte character, whose lead byte is above 0x7F, never matches one.
int IsDeviceName(const char* start, const char* end) {
    const char* stemEnd = start;
    while (stemEnd < end && *stemEnd != '.' && *stemEnd != ':') {
        stemEnd = CharNextA(stemEnd);
    }
    while (stemEnd > start && stemEnd[-1] == ' ') {
        stemEnd--;
    }
    int length = (int)(stemEnd - start);
    for (const char* name = deviceNames; *name; name += lstrlenA(name) + 1) {
        int i = 0;
        for (; i < length && name[i]; i++) {
            char c = start[i];
            if (c >= 'a' && c <= 'z') {
                c = (char)(c - 'a' + 'A');
            }
            // COM1 and LPT1 stand for the digits 1 to 9.
            if (i == 3 && name[i] == '1' && c >= '1' && c <= '9') {
                c = '1';
            }
            if (c != name[i]) {
                break;
            }
        }
        if (i == length && name[i] == 0) {
            return 1;
        }
    }
    return 0;
}

} // namespace

int IsNameOutsideFolder(const char* name) {
    int dots = 0;
    int onlyDotsAndBlanks = 1;
    const char* componentStart = name;
    for (const char* p = name;; p = CharNextA(p)) {
        if (IsDoubleByteChar(p)) {
            onlyDotsAndBlanks = 0;
            continue;
        }
        char c = *p;
        if (c == 0 || IsPathSeparator((u8)c)) {
            // A component of dots and blanks with two dots or more climbs out of its folder;
            // a device name leads out of it to the device.
            if ((onlyDotsAndBlanks && dots >= 2) || IsDeviceName(componentStart, p)) {
                return 1;
            }
            if (c == 0) {
                return 0;
            }
            dots = 0;
            onlyDotsAndBlanks = 1;
            componentStart = p + 1;
        } else if (c == '.') {
            dots++;
        } else if (c != ' ') {
            onlyDotsAndBlanks = 0;
        }
    }
}

int BuildTargetPath() {
    if (sfx.memberName[0] == 0 || IsNameOutsideFolder(sfx.memberName)) {
        FailWithText(MSG_CREATE_FAILED, sfx.memberName);
    }
    char joined[PATH_BUFFER_SIZE];
    lstrcpyA(joined, sfx.unzipFolder);
    AppendSeparator(joined);

    const char* name = sfx.memberName;
    if (IsPathSeparator((u8)name[0])) {
        name++;
    }
    if (lstrlenA(joined) + lstrlenA(name) + 1 > MAX_JOINED_PATH) {
        FailWithText(MSG_CREATE_FAILED, sfx.memberName);
    }
    lstrcatA(joined, name);
    lstrcpyA(sfx.memberName, joined);

    for (char* p = sfx.memberName; *p; p = CharNextA(p)) {
        if (*p == '/') {
            *p = '\\';
        }
    }
    return 1;
}

int IsValidDrive(const char* path) {
    char root[4] = {path[0], ':', '\\', 0};
    return GetDriveTypeA(root) > 1;
}

int CreateTargetFolders() {
    char folderPath[PATH_BUFFER_SIZE];
    char* path = sfx.memberName;
    if (IsFolderMemberName(sfx.memberName)) {
        if (IsNameOutsideFolder(sfx.memberName)) {
            FailWithText(MSG_CREATE_FOLDER_FAILED, sfx.memberName);
        }
        lstrcpyA(folderPath, sfx.unzipFolder);
        AppendSeparator(folderPath);
        if (lstrlenA(folderPath) + lstrlenA(sfx.memberName) + 1 > MAX_JOINED_PATH) {
            FailWithText(MSG_CREATE_FOLDER_FAILED, sfx.memberName);
        }
        lstrcatA(folderPath, sfx.memberName);
        path = folderPath;
    }

    if (StartsWithDrive(path) && !IsValidDrive(path)) {
        char letter[2] = {path[0], 0};
        FailWithText(MSG_INVALID_DRIVE, letter);
    }

    // The server and share of a UNC path are never created.
    char* walk = path;
    if (IsPathSeparator((u8)walk[0]) && IsPathSeparator((u8)walk[1])) {
        walk = FindNextSeparator(walk + 2);
        if (*walk) {
            walk = FindNextSeparator(walk + 1);
        }
    }
    if (IsPathSeparator((u8)*walk)) {
        walk++;
    }

    char* end = GetFileNamePart(path);
    while (walk < end) {
        // An empty component ("a//b") or "." names the folder before it, which is there.
        int named =
            !IsPathSeparator((u8)walk[0]) && (walk[0] != '.' || !IsPathSeparator((u8)walk[1]));
        walk = FindNextSeparator(walk);
        if (*walk == 0) {
            break;
        }
        *walk = 0;
        int bareDrive = lstrlenA(path) == 2 && StartsWithDrive(path);
        if (named && !bareDrive && FindPathEntry(path, 0) == 1 && MakeFolder(path) != 0) {
            FailWithText(MSG_CREATE_FOLDER_FAILED, path);
        }
        *walk++ = '\\';
    }
    return 1;
}

int ConfirmOverwrite() {
    if (sfx.overwriteWithoutPrompt) {
        return 1;
    }
    if (FindPathEntry(sfx.memberName, 0) == 1) {
        return 1;
    }
    if (sfx.meterVisible) {
        // The prompt halts the run: the meter shows how far it got first.
        SendMeterPercent();
        RepaintMeter();
    }
    lstrcpyA(sfx.targetPathCopy, sfx.memberName);
    wsprintfA(sfx.scratchMessage, GetMessageText(MSG_ASK_OVERWRITE), sfx.targetPathCopy);
    int answer = MessageBoxA(sfx.mainDialog, sfx.scratchMessage, PRODUCT_TITLE, MB_YESNOCANCEL);
    if (answer == IDYES) {
        return 1;
    }
    if (answer == IDCANCEL) {
        UnwindToGuard(GUARD_CANCEL);
    }
    return 0;
}
