// The extraction run under its own guard, and the walk over the archive's records from the
// archive start: local headers are extracted, the central directory is passed over and the end
// record (or a digital signature record) ends the walk.
#include "engine.h"
#include "../startup/configview.h"

namespace {

int IsSignature(const char* bytes, const char* signature) {
    return CompareBytes(bytes, signature, 4) == 0;
}

} // namespace

int RunGuardedExtraction() {
    sfx.extractionRunning = 1;
    // The slot holds the start-up guard; it goes back in place however the run ends.
    GuardSlot kept = sfx.guard;
    volatile int result = ARM_GUARD();
    if (result == 0) {
        SetCursorShape(sfx.waitCursor);
        if (sfx.spanned) {
            RequestDisk(1, sfx.spannedExeNames);
        }
        if (!(sfx.spanned && !sfx.spannedExeNames)) {
            u32 archiveStart = Config().archiveStart;
            LONG reached = _llseek(sfx.archiveFile, (LONG)archiveStart, FILE_BEGIN);
            if (reached == HFILE_ERROR || (u32)reached != archiveStart) {
                FatalError(GetMessageText(MSG_IO_ERROR));
            }
        }
        WalkArchiveRecords();
    } else if (sfx.outputFile != 0) {
        // The partly written file stays on disk; only its handle goes.
        _lclose(sfx.outputFile);
        sfx.outputFile = 0;
    }
    SetCursorShape(sfx.arrowCursor);
    sfx.guard = kept;
    sfx.extractionRunning = 0;
    return result;
}

void WalkArchiveRecords() {
    for (;;) {
        char signature[4];
        if ((int)_lread(sfx.archiveFile, signature, 4) != 4) {
            if (!sfx.spanned) {
                FatalReadError(READ_ERR_SIGNATURE);
            }
            // A signature cut by a disk's end is read whole from the next disk.
            RequestDisk((u16)(sfx.currentDisk + 1), sfx.spannedExeNames);
            if ((int)_lread(sfx.archiveFile, signature, 4) != 4) {
                FatalReadError(READ_ERR_SIGNATURE_NEXT_DISK);
            }
        }
        if (IsSignature(signature, sfx.sigLocalHeader)) {
            ProcessMember();
        } else if (IsSignature(signature, sfx.sigDataDescriptor)) {
            // On a spanned set this is the spanning marker at the head of the first disk.
            if (!sfx.spanned) {
                FatalError(GetMessageText(MSG_BAD_HEADER));
            }
        } else if (IsSignature(signature, sfx.sigCentralHeader)) {
            if (sfx.spanned) {
                return;
            }
            SkipCentralHeader();
        } else if (IsSignature(signature, sfx.sigEndRecord) ||
                   IsSignature(signature, sfx.sigDigitalSignature)) {
            SkipEndRecord();
            return;
        } else if (IsSignature(signature, sfx.sigSpanMarker)) {
            // Temporary spanning marker: nothing to do.
        } else if (!sfx.spanned) {
            FatalError(GetMessageText(MSG_BAD_HEADER));
        }
    }
}

void SkipCentralHeader() {
    CentralFileHeader header;
    if ((int)_lread(sfx.archiveFile, &header, sizeof header) != (int)sizeof header) {
        FatalReadError(READ_ERR_CENTRAL_HEADER);
    }
    if (header.fileNameLength > MAX_MEMBER_NAME) {
        FatalError(GetMessageText(MSG_NAME_TOO_LONG));
    }
    ReadExact(header.fileNameLength, sfx.memberName);
    _llseek(sfx.archiveFile, header.extraFieldLength, FILE_CURRENT);
    _llseek(sfx.archiveFile, header.fileCommentLength, FILE_CURRENT);
}

int SkipEndRecord() {
    EndOfCentralDirRecord record;
    if ((int)_lread(sfx.archiveFile, &record, sizeof record) != (int)sizeof record) {
        FatalReadError(READ_ERR_END_RECORD);
    }
    _llseek(sfx.archiveFile, record.commentLength, FILE_CURRENT);
    return 0;
}
