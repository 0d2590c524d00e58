// The decoder's bit input, shared by the block routines. Each routine keeps the bit buffer, the
// bit count and the byte source's cursor and count in locals for its whole run: a byte is taken
// straight from the input buffer while it holds one, and only an empty buffer goes through
// FetchInputByte (refill, decryption, end of input). The locals go back to the byte source
// whenever something else may look at it, and before the routine returns.
#pragma once

#include "../engine/engine.h"
#include "inflate.h"

// Gives the byte source back a cursor and count that a routine kept in locals. lastInputByte only
// matters once the input runs dry, so the routines leave it alone and it is caught up here.
void HandBackInput(u8* cursor, i32 count);

// The byte that the bit input gets once its input buffer is empty: the next byte from the byte
// source, or, for the first end-of-input report of a stream, the last byte again as filler.
// Returns -1 when the input has already been reported used up: the stream ends there. The
// caller's cursor and count go back to the byte source first, and are taken up again after.
int FetchByteOrFiller(u8* cursor, i32 count);

#define BITS_LOCALS()                                                                              \
    u32 bitBuf = sfx.bitBuffer;                                                                    \
    u32 bitCnt = sfx.bitCount;                                                                     \
    u8* inPtr = sfx.inputCursor;                                                                   \
    i32 inAvail = sfx.inputCount

#define BITS_SYNC_INPUT() HandBackInput(inPtr, inAvail)

#define BITS_STORE()                                                                               \
    do {                                                                                           \
        sfx.bitBuffer = bitBuf;                                                                    \
        sfx.bitCount = (u16)bitCnt;                                                                \
    } while (0)

// Stores the next input byte in `byte`: straight from the input buffer while it holds one, else
// through FetchByteOrFiller; jumps to `fail` when the input is used up for good.
#define BITS_NEXT_BYTE(byte)                                                                       \
    if (inAvail > 0) {                                                                             \
        byte = *inPtr++;                                                                           \
        inAvail--;                                                                                 \
    } else {                                                                                       \
        int got_ = FetchByteOrFiller(inPtr, inAvail);                                              \
        if (got_ < 0)                                                                              \
            goto fail;                                                                             \
        byte = (u32)got_;                                                                          \
        inPtr = sfx.inputCursor;                                                                   \
        inAvail = sfx.inputCount;                                                                  \
    }

// Makes at least n bits available, a whole byte at a time.
#define BITS_NEED(n)                                                                               \
    while (bitCnt < (u32)(n)) {                                                                    \
        u32 byte_;                                                                                 \
        BITS_NEXT_BYTE(byte_)                                                                      \
        bitBuf |= byte_ << bitCnt;                                                                 \
        bitCnt += 8;                                                                               \
    }

#define BITS_TAKE(n) (bitBuf & BIT_MASKS[n])

#define BITS_DROP(n)                                                                               \
    do {                                                                                           \
        bitBuf >>= (n);                                                                            \
        bitCnt -= (n);                                                                             \
    } while (0)

// The bit input for the routines outside the block loops, where a call per field costs nothing
// that shows: the same locals, kept together so that one copy of the code serves every field.
struct BitLocals {
    u32 bitBuf;
    u32 bitCnt;
    u8* inPtr;
    i32 inAvail;
};

#define BIT_LOCALS_INIT                                                                            \
    { sfx.bitBuffer, sfx.bitCount, sfx.inputCursor, sfx.inputCount }

// Makes n bits available: 0, or -1 when the input is used up for good.
int NeedBits(BitLocals* b, u32 n);
// Needs, takes and drops n bits: their value, or -1 when the input is used up for good.
i32 ReadBits(BitLocals* b, u32 n);
