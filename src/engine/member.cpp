// One member of the archive: its local header and name, folder or file, the target path and
// overwrite decision, the password check, and the copy or inflation of its data into the
// output file with CRC-32 check and date and time.
#include "engine.h"
#include "../inflate/inflate.h"

namespace {

// Moves the archive file forward by an unsigned 32-bit count. The file service takes a signed
// offset, and a count of 2^31 or more taken as one would step backward, possibly onto the same
// record again, so that the walk would never end. No data of that size can lie within a file
// these services handle, so such a count moves to the file's end, where the next read comes
// short as it would after the real distance.
void SeekForward(u32 count) {
    if (count > 0x7FFFFFFFu) {
        _llseek(sfx.archiveFile, 0, FILE_END);
    } else {
        _llseek(sfx.archiveFile, (LONG)count, FILE_CURRENT);
    }
}

// Passes over what is left of the current member's data: across disks on a spanned set, by one
// seek in a single file.
void PassOverMemberData() {
    if (sfx.spanned) {
        while (SkipMemberDataSpanned() != 0) {
        }
    } else {
        SeekForward(sfx.localHeader.compressedSize);
    }
}

int IsLeapYear(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int month, int year) {
    if (month == 2) {
        return IsLeapYear(year) ? 29 : 28;
    }
    if (month == 4 || month == 6 || month == 9 || month == 11) {
        return 30;
    }
    return 31;
}

} // namespace

// A name whose last character is a separator (a single-byte one) names a folder.
int IsFolderMemberName(const char* name) {
    const char* last = FindLastCharStart(name);
    return last != 0 && !IsDoubleByteChar(last) && IsPathSeparator((u8)*last);
}

void ProcessMember() {
    if ((int)_lread(sfx.archiveFile, &sfx.localHeader, sizeof sfx.localHeader) !=
        (int)sizeof sfx.localHeader) {
        if (!sfx.spanned) {
            FatalReadError(READ_ERR_LOCAL_HEADER);
        }
        RequestDisk((u16)(sfx.currentDisk + 1), sfx.spannedExeNames);
        if ((int)_lread(sfx.archiveFile, &sfx.localHeader, sizeof sfx.localHeader) !=
            (int)sizeof sfx.localHeader) {
            FatalReadError(READ_ERR_LOCAL_HEADER_NEXT_DISK);
        }
    }
    u16 flags = sfx.localHeader.generalPurposeFlag;
    sfx.passwordNeeded = (flags & GPF_ENCRYPTED) ? 1 : 0;
    sfx.hasDataDescriptor = (flags & GPF_DATA_DESCRIPTOR) ? 1 : 0;

    if (sfx.localHeader.fileNameLength > MAX_MEMBER_NAME) {
        FatalError(GetMessageText(MSG_NAME_TOO_LONG));
    }
    ReadExact(sfx.localHeader.fileNameLength, sfx.memberName);
    _llseek(sfx.archiveFile, sfx.localHeader.extraFieldLength, FILE_CURRENT);
    lstrcpyA(sfx.targetPathCopy, sfx.memberName);

    if (IsFolderMemberName(sfx.memberName)) {
        CreateTargetFolders();
        if (sfx.localHeader.uncompressedSize == 0 && sfx.localHeader.compressedSize != 0) {
            SeekForward(sfx.localHeader.compressedSize);
        }
    } else {
        BuildTargetPath();
        CreateTargetFolders();
        if (!ConfirmOverwrite()) {
            PassOverMemberData();
        } else {
            if ((flags & GPF_ENCRYPTED) && !ReadEncryptionHeader()) {
                FatalError(GetMessageText(sfx.password ? MSG_WRONG_PASSWORD : MSG_NO_PASSWORD));
            }
            ExtractMemberData();
        }
    }

    if (flags & GPF_DATA_DESCRIPTOR) {
        _llseek(sfx.archiveFile, 16, FILE_CURRENT);
    }
}

void ExtractMemberData() {
    sfx.runningCrc = 0xFFFFFFFFu;
    sfx.inputCount = 0;
    sfx.outputCount = 0;
    sfx.outputCursor = sfx.outputBlock;

    u16 method = sfx.localHeader.compressionMethod;
    int hasData = sfx.localHeader.compressedSize != 0;
    // Checked before the file is created, so that an existing file of the name is not emptied.
    if (hasData && method != METHOD_STORED && method != METHOD_DEFLATED) {
        FatalError(GetMessageText(MSG_BAD_METHOD));
    }

    CreateOutputFile();

    if (hasData) {
        if (method == METHOD_STORED) {
            ShowUnzippingStatus();
            u16 byte;
            while (FetchInputByte(&byte)) {
                *sfx.outputCursor++ = (u8)byte;
                if (++sfx.outputCount == IO_BLOCK_SIZE) {
                    FlushOutputBlock();
                }
            }
        } else {
            ShowUnzippingStatus();
            // Damaged data shows in the CRC-32 comparison below.
            InflateStream();
            // Whatever follows the end of the stream within the member's data belongs to it:
            // the next record starts after all of it.
            PassOverMemberData();
        }
    }

    sfx.filesUnzipped++;

    if (sfx.outputCount > 0) {
        // The last partial block: checked and written, but not counted as progress.
        UpdateCrc(sfx.outputBlock, (u32)sfx.outputCount);
        CheckWriteAndPump(
            (int)_lwrite(sfx.outputFile, (const char*)sfx.outputBlock, (UINT)sfx.outputCount));
    }

    SetOutputFileTime();
    _lclose(sfx.outputFile);
    sfx.outputFile = 0;

    u32 crc = ~sfx.runningCrc;
    if (crc != sfx.localHeader.crc32) {
        wsprintfA(sfx.scratchMessage, GetMessageText(MSG_BAD_CRC), sfx.targetPathCopy, crc,
                  sfx.localHeader.crc32);
        FatalError(sfx.scratchMessage);
    }
}

void CreateOutputFile() {
    lstrcpyA(sfx.targetPathCopy, sfx.memberName);
    HFILE file = _lcreat(sfx.targetPathCopy, 0);
    if (file == HFILE_ERROR) {
        sfx.outputFile = 0;
        wsprintfA(sfx.scratchMessage, GetMessageText(MSG_CREATE_FAILED), sfx.targetPathCopy);
        FatalError(sfx.scratchMessage);
    }
    sfx.outputFile = file;
}

void SetOutputFileTime() {
    u16 time = sfx.localHeader.lastModFileTime;
    u16 date = sfx.localHeader.lastModFileDate;

    int halfSeconds = time & 0x1F;
    int minutes = (time >> 5) & 0x3F;
    int hours = (time >> 11) & 0x1F;
    if (halfSeconds > 29) {
        halfSeconds = 29;
    }
    if (minutes > 59) {
        minutes = 59;
    }
    if (hours > 23) {
        hours = 23;
    }

    int day = date & 0x1F;
    int month = (date >> 5) & 0x0F;
    int years = (date >> 9) & 0x7F;
    if (day == 0) {
        day = 1;
    }
    if (month == 0) {
        month = 1;
    }
    if (month > 12) {
        month = 12;
    }

    // A day beyond its month's length is no date at all: the file keeps its creation times.
    if (day > DaysInMonth(month, 1980 + years)) {
        return;
    }
    SetFileDosTime(sfx.outputFile, (u16)((years << 9) | (month << 5) | day),
                   (u16)((hours << 11) | (minutes << 5) | halfSeconds));
}
