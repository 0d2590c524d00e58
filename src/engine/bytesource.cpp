// Byte source and output sink: member data comes in by refills of up to 2048 bytes (across the
// disks of a spanned set, decrypted on the way) and leaves in 2048-byte blocks that are counted,
// checksummed, written, checked and followed by a turn of the message pump. Memory mode serves
// the stub's own compressed blobs instead: input from memory, output into a bounded buffer.
#include "engine.h"
#include "startup/configview.h"

int FetchInputByte(u16* out) {
    i32 old = sfx.inputCount;
    sfx.inputCount = old - 1;
    if (old == 0 && RefillInput() == 0) {
        return 0;
    }
    *out = *sfx.inputCursor++;
    return 8;
}

int RefillInput() {
    i32 remaining = (i32)sfx.localHeader.compressedSize;
    if (sfx.memoryOutput || remaining <= 0) {
        sfx.inputCount = 0;
        return 0;
    }
    int want = remaining < IO_BLOCK_SIZE ? remaining : IO_BLOCK_SIZE;
    int n = (int)_lread(sfx.archiveFile, sfx.inputBuffer, (UINT)want);
    if (n != want) {
        if (!sfx.spanned || n < 0) {
            FatalReadError(READ_ERR_DATA);
        }
        // This disk's part of the data has ended: the bytes read so far are this refill, or,
        // when there were none, whatever the next disk gives.
        RequestDisk((u16)(sfx.currentDisk + 1), sfx.spannedExeNames);
        if (n == 0) {
            n = (int)_lread(sfx.archiveFile, sfx.inputBuffer, (UINT)want);
            if (n < 0) {
                FatalReadError(READ_ERR_DATA);
            }
        }
    }
    sfx.localHeader.compressedSize -= (u32)n;
    sfx.inputCursor = sfx.inputBuffer;
    if (sfx.passwordNeeded) {
        u8* p = sfx.inputBuffer;
        for (int i = 0; i < n; i++) {
            u8 plain = (u8)(p[i] ^ GetKeystreamByte());
            p[i] = plain;
            UpdateCipherKeys(plain);
        }
    }
    if (n == 0) {
        sfx.inputCount = 0;
        return 0;
    }
    sfx.inputCount = n - 1;
    return n;
}

void ReadExact(int count, char* buffer) {
    if ((int)_lread(sfx.archiveFile, buffer, (UINT)count) != count) {
        FatalReadError(READ_ERR_NAME);
    }
    buffer[count] = 0;
}

u16 ComputeMeterPercent(u32 written, u32 total) {
    u32 quotient = total < 100 ? (written * 100u) / total : written / (total / 100u);
    return (u16)quotient;
}

void SendMeterPercent() {
    if (sfx.meterVisible && Config().totalSize != 0) {
        SendDlgItemMessageA(sfx.mainDialog, IDC_METER, MTM_SETPOS,
                            ComputeMeterPercent(sfx.bytesWritten, Config().totalSize), 0);
    }
}

void RepaintMeter() {
    // Without a main dialog there is no meter; a null window would repaint the whole desktop.
    HWND meter = sfx.mainDialog ? GetDlgItem(sfx.mainDialog, IDC_METER) : 0;
    if (meter) {
        InvalidateRect(meter, 0, FALSE);
        UpdateWindow(sfx.mainDialog);
    }
}

int FlushOutputBlock() {
    if (sfx.memoryOutput) {
        sfx.outputCount = 0;
        return 0;
    }
    sfx.bytesWritten += (u32)sfx.outputCount;
    if (sfx.bytesWritten >= sfx.lastRefreshBytes + METER_REFRESH_STEP) {
        sfx.lastRefreshBytes = sfx.bytesWritten;
        SendMeterPercent();
        RepaintMeter();
    }
    UpdateCrc(sfx.outputBlock, (u32)sfx.outputCount);
    CheckWriteAndPump((int)_lwrite(sfx.outputFile, (LPCSTR)sfx.outputBlock, (UINT)sfx.outputCount));
    sfx.outputCursor = sfx.outputBlock;
    sfx.outputCount = 0;
    return 0;
}

void CheckWriteAndPump(int written) {
    if (written == -1 || written != sfx.outputCount) {
        wsprintfA(sfx.scratchMessage, GetMessageText(MSG_WRITE_ERROR), sfx.targetPathCopy);
        FatalError(sfx.scratchMessage);
    }
    if (PumpMessagesAskAbort()) {
        UnwindToGuard(GUARD_ABORT);
    }
}
