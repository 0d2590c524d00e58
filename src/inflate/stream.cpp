// The decoder's frame: one raw deflate stream, its block headers, stored blocks, and the drain
// that moves the sliding window's bytes on to the output sink.
#include "bitinput.h"

void HandBackInput(u8* cursor, i32 count) {
    if (count != sfx.inputCount) {
        sfx.lastInputByte = cursor[-1];
        sfx.inputCursor = cursor;
        sfx.inputCount = count;
    }
}

int FetchByteOrFiller(u8* cursor, i32 count) {
    HandBackInput(cursor, count);
    if (FetchInputByte(&sfx.lastInputByte))
        return sfx.lastInputByte;
    // The first report of the end counts as a byte (the last one again): a valid stream's
    // final lookup may reach up to 8 bits past its end without using them.
    if (sfx.inputEndReported)
        return -1;
    sfx.inputEndReported = 1;
    return sfx.lastInputByte;
}

int NeedBits(BitLocals* b, u32 n) {
    u32 bitBuf = b->bitBuf;
    u32 bitCnt = b->bitCnt;
    u8* inPtr = b->inPtr;
    i32 inAvail = b->inAvail;
    int result = -1;
    BITS_NEED(n);
    result = 0;
fail:
    // After a failure only the byte source's side counts: the caller drops the bits.
    b->bitBuf = bitBuf;
    b->bitCnt = bitCnt;
    b->inPtr = inPtr;
    b->inAvail = inAvail;
    return result;
}

i32 ReadBits(BitLocals* b, u32 n) {
    if (NeedBits(b, n))
        return -1;
    i32 value = (i32)(b->bitBuf & BIT_MASKS[n]);
    b->bitBuf >>= n;
    b->bitCnt -= n;
    return value;
}

int InflateStream() {
    int lastBlock;
    sfx.windowPos = 0;
    sfx.bitCount = 0;
    sfx.bitBuffer = 0;
    sfx.inputEndReported = 0;
    do {
        int result = InflateBlock(&lastBlock);
        if (result)
            return result;
    } while (!lastBlock);
    return DrainWindow(sfx.windowPos);
}

int InflateBlock(int* lastBlock) {
    BitLocals b = BIT_LOCALS_INIT;
    i32 last = ReadBits(&b, 1);
    i32 type = last < 0 ? -1 : ReadBits(&b, 2);
    HandBackInput(b.inPtr, b.inAvail);
    if (type < 0)
        return INFLATE_BAD_DATA;
    *lastBlock = last;
    sfx.bitBuffer = b.bitBuf;
    sfx.bitCount = (u16)b.bitCnt;
    switch (type) {
    case 0:
        return InflateStoredBlock();
    case 1:
        return InflateFixedBlock();
    case 2:
        return InflateDynamicBlock();
    default:
        return INFLATE_BAD_FORMAT;
    }
}

int InflateStoredBlock() {
    BITS_LOCALS();
    u32 pos = sfx.windowPos;
    u8* window = sfx.slidingWindow;
    u32 length;
    BITS_DROP(bitCnt & 7);
    BITS_NEED(16);
    length = BITS_TAKE(16);
    BITS_DROP(16);
    BITS_NEED(16);
    if ((length ^ BITS_TAKE(16)) != 0xFFFF)
        goto fail;
    BITS_DROP(16);
    while (length) {
        if (bitCnt == 0 && inAvail > 0) {
            // Nothing held in the bit buffer: whole bytes go straight from the input buffer.
            u32 piece = length;
            if (piece > (u32)inAvail)
                piece = inAvail;
            if (piece > SLIDING_WINDOW_SIZE - pos)
                piece = SLIDING_WINDOW_SIZE - pos;
            CopyBytes(window + pos, inPtr, piece);
            inPtr += piece;
            inAvail -= piece;
            pos += piece;
            length -= piece;
        } else {
            BITS_NEED(8);
            window[pos++] = (u8)bitBuf;
            BITS_DROP(8);
            length--;
        }
        if (pos == SLIDING_WINDOW_SIZE) {
            BITS_SYNC_INPUT();
            if (DrainWindow(SLIDING_WINDOW_SIZE))
                goto fail;
            pos = 0;
        }
    }
    BITS_STORE();
    BITS_SYNC_INPUT();
    sfx.windowPos = (u16)pos;
    return INFLATE_OK;
fail:
    BITS_SYNC_INPUT();
    return INFLATE_BAD_DATA;
}

int DrainWindow(u16 byteCount) {
    const u8* source = sfx.slidingWindow;
    i32 remaining = byteCount;
    while (remaining) {
        i32 piece = IO_BLOCK_SIZE - sfx.outputCount;
        if (remaining <= piece)
            piece = remaining;
        if (sfx.memoryOutput) {
            i32 room = (i32)(sfx.memoryOutputEnd - sfx.outputCursor);
            if (piece > room) {
                if (room > 0) {
                    CopyBytes(sfx.outputCursor, source, room);
                    sfx.outputCursor += room;
                    sfx.outputCount += room;
                }
                return INFLATE_BAD_DATA;
            }
        }
        CopyBytes(sfx.outputCursor, source, piece);
        sfx.outputCursor += piece;
        sfx.outputCount += piece;
        if (sfx.outputCount >= IO_BLOCK_SIZE)
            FlushOutputBlock();
        source += piece;
        remaining -= piece;
    }
    return INFLATE_OK;
}
