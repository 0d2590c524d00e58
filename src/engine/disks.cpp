// The archive file and the disks of a spanned set: opening the executable, waiting for a
// wanted disk by its volume label, and skipping member data across disks.
#include "engine.h"

namespace {

const char DISK_LABEL_PREFIX[] = "PKBACK#";

// Opens a file for reading the way the archive is always opened: others may read, not write.
// Returns the handle, or 0 when the open fails, so that the failure value is never kept.
HFILE OpenArchiveForReading(const char* path) {
    HFILE file = _lopen(path, OF_READ | OF_SHARE_DENY_WRITE);
    return file == HFILE_ERROR ? 0 : file;
}

// The archive file of a disk: the executable's path with its extension replaced.
void BuildDiskArchiveName(char* name, int useExeNames) {
    lstrcpyA(name, sfx.ownPath);
    char* dot = 0;
    for (char* p = name + lstrlenA(name); p > name;) {
        --p;
        if (*p == '.') {
            dot = p;
            break;
        }
    }
    if (dot) {
        *dot = 0;
    }
    lstrcatA(name, useExeNames ? ".EXE" : ".ZIP");
}

} // namespace

int OpenPackageFile() {
    HFILE file = OpenArchiveForReading(sfx.ownPath);
    if (file == 0) {
        FatalHeaderCorrupt();
    }
    sfx.archiveFile = file;
    return 0;
}

u16 ReadDiskNumber(const char* drive) {
    // The volume query is documented to take the root folder with its trailing separator, so
    // the two-character drive string is widened to "A:\" for it.
    char root[4] = {drive[0], ':', '\\', 0};
    char label[32];
    FillBytes(label, 0, sizeof label);
    if (!GetVolumeInformationA(root, label, sizeof label, 0, 0, 0, 0, 0)) {
        return 0xFFFF;
    }
    label[sizeof label - 1] = 0;
    if (CompareBytes(label, DISK_LABEL_PREFIX, 7) != 0) {
        return 0xFFFF;
    }
    const char* p = label + 7;
    while (*p && *p != ' ' && *p != '.') {
        ++p;
    }
    if (*p == 0) {
        return 0xFFFF;
    }
    while (*p && !(*p >= '0' && *p <= '9')) {
        ++p;
    }
    if (*p == 0) {
        return 0xFFFF;
    }
    u32 value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (u32)(*p - '0');
        ++p;
    }
    return (u16)value;
}

void RequestDisk(u16 wanted, int useExeNames) {
    if (sfx.archiveFile != 0 && sfx.archiveFile != HFILE_ERROR) {
        _lclose(sfx.archiveFile);
    }
    sfx.archiveFile = 0;

    char drive[3] = {sfx.ownPath[0], ':', 0};
    for (;;) {
        u16 n = ReadDiskNumber(drive);
        while (n == 0xFFFF) {
            wsprintfA(sfx.scratchMessage, GetMessageText(MSG_BAD_DISK_LABEL), (int)wanted);
            int answer = MessageBoxA(sfx.mainDialog, sfx.scratchMessage, PRODUCT_TITLE,
                                     MB_ABORTRETRYIGNORE | MB_ICONQUESTION);
            // A box that could not be shown (0) would otherwise ask again for ever.
            if (answer == IDABORT || answer == 0) {
                UnwindAbort();
            }
            if (answer == IDIGNORE) {
                n = wanted;
                break;
            }
            n = ReadDiskNumber(drive);
        }
        sfx.currentDisk = (i16)n;
        if (n == wanted) {
            break;
        }
        wsprintfA(sfx.scratchMessage, GetMessageText(MSG_INSERT_DISK), (int)wanted, drive);
        if (!AskOkCancel(sfx.scratchMessage)) {
            UnwindAbort();
        }
    }

    char name[OWN_PATH_SIZE + 4];
    BuildDiskArchiveName(name, useExeNames);
    HFILE file = OpenArchiveForReading(name);
    if (file == 0) {
        FatalHeaderCorrupt();
    }
    sfx.archiveFile = file;
}

namespace {

// Measures what the archive file holds from its position on and moves it past at most the
// remaining size; returns the count it stands past, or -1 when a query fails.
i32 MeasureAndSkip(i32 remaining) {
    LONG pos = _llseek(sfx.archiveFile, 0, FILE_CURRENT);
    LONG end = _llseek(sfx.archiveFile, 0, FILE_END);
    if (pos == HFILE_ERROR || end == HFILE_ERROR) {
        return -1;
    }
    i32 left = end - pos;
    if (left > remaining) {
        _llseek(sfx.archiveFile, pos + remaining, FILE_BEGIN);
        left = remaining;
    }
    return left;
}

} // namespace

int SkipMemberDataSpanned() {
    i32 remaining = (i32)sfx.localHeader.compressedSize;
    if (remaining <= 0) {
        return 0;
    }
    i32 left = MeasureAndSkip(remaining);
    if (left == remaining) {
        sfx.localHeader.compressedSize -= (u32)left;
        return left;
    }
    if (left < 0 || !sfx.spanned) {
        FatalReadError(READ_ERR_DATA);
    }
    RequestDisk((u16)(sfx.currentDisk + 1), sfx.spannedExeNames);
    if (left == 0) {
        left = MeasureAndSkip(remaining);
        if (left < 0) {
            FatalReadError(READ_ERR_DATA);
        }
    }
    sfx.localHeader.compressedSize -= (u32)left;
    return left;
}
