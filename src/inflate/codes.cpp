// Huffman-coded block bodies: the literal/length/distance loop shared by fixed and dynamic
// blocks, and the fixed block with its built-in code lengths.
#include "bitinput.h"

static inline void Copy8(u8* destination, const u8* source) {
    unsigned long long chunk;
    __builtin_memcpy(&chunk, source, 8);
    __builtin_memcpy(destination, &chunk, 8);
}

// Copies one stretch of a match inside the window, with the result of a front-to-back byte
// copy: a source less than the length behind the destination repeats what the copy has just
// written. Nothing is stored beyond the stretch, since the bytes just ahead of it are the
// oldest in the window and a later match of distance 32768 may still read them.
static inline void CopyWindowStretch(u8* destination, const u8* source, u32 n) {
    if (destination > source && destination - source < 8) {
        // A short period: write one multiple of it byte by byte, then copy from there on at a
        // distance of that multiple, which is 8 or more and repeats the same pattern.
        u32 period = (u32)(destination - source);
        while (period < 8)
            period += (u32)(destination - source);
        u32 head = n < period ? n : period;
        for (u32 i = 0; i < head; i++)
            destination[i] = source[i];
        if (n == head)
            return;
        source = destination;
        destination += head;
        n -= head;
    } else if (source > destination && source - destination < 8) {
        // Only a distance above 32760 that wrapped gets here.
        while (n--)
            *destination++ = *source++;
        return;
    }
    // Source and destination are 8 or more bytes apart: every 8-byte chunk is read before
    // anything it covers is written, and bytes written before are final.
    if (n >= 8) {
        while (n > 8) {
            Copy8(destination, source);
            destination += 8;
            source += 8;
            n -= 8;
        }
        Copy8(destination + n - 8, source + n - 8);
    } else if (n >= 4) {
        u32 first, last;
        __builtin_memcpy(&first, source, 4);
        __builtin_memcpy(&last, source + n - 4, 4);
        __builtin_memcpy(destination, &first, 4);
        __builtin_memcpy(destination + n - 4, &last, 4);
    } else {
        while (n--)
            *destination++ = *source++;
    }
}

// The block loop reads ahead: while the input buffer holds 8 bytes or more it tops the bit
// buffer up to at least 56 bits with one load, enough for a whole literal or match. It also
// keeps `exact`, the bit count that fetching one byte at a time, only when a step needs more
// bits than are held, would have, and hands back the whole bytes it read beyond that when the
// block ends. The byte source thus sees the same fetches, refills and end-of-input reports as
// with byte-by-byte input, and the bit state carried into the next block is the same.

#define CODES_DROP(n)                                                                              \
    do {                                                                                           \
        u32 d_ = (n);                                                                              \
        hold >>= d_;                                                                               \
        held -= d_;                                                                                \
        exact -= d_;                                                                                \
    } while (0)

#define CODES_NEED(n)                                                                              \
    do {                                                                                           \
        u32 n_ = (n);                                                                              \
        i32 short_ = ((i32)n_ - (i32)exact + 7) & ~7;                                               \
        if (short_ > 0)                                                                            \
            exact += short_;                                                                        \
        while (held < n_) {                                                                        \
            u32 byte_;                                                                             \
            BITS_NEXT_BYTE(byte_)                                                                  \
            hold |= (unsigned long long)byte_ << held;                                             \
            held += 8;                                                                             \
        }                                                                                          \
    } while (0)

// A drain may end the run (a write error, a confirmed abort) and never come back, so the byte
// source is first given the position that byte-at-a-time fetching would have reached.
#define CODES_DRAIN()                                                                              \
    do {                                                                                           \
        HandBackInput(inPtr - ((held - exact) >> 3), inAvail + (i32)((held - exact) >> 3));          \
        if (DrainWindow(SLIDING_WINDOW_SIZE))                                                      \
            goto fail;                                                                             \
        pos = 0;                                                                                   \
    } while (0)

// In the fast loop at least 56 bits are held at the start of each symbol and a symbol takes at
// most 48 (a 15-bit length code, 5 extra bits, a 15-bit distance code, 13 extra bits), so only
// the byte-at-a-time count needs keeping.
#define CODES_NEED_HELD(n)                                                                         \
    do {                                                                                           \
        i32 short_ = ((i32)(n) - (i32)exact + 7) & ~7;                                              \
        if (short_ > 0)                                                                            \
            exact += short_;                                                                        \
    } while (0)

// Walks from a slot into its sub-tables until it reaches a leaf.
#define CODES_WALK(NEED)                                                                           \
    while (op > ENTRY_LITERAL) {                                                                   \
        if (op == ENTRY_INVALID)                                                                   \
            goto fail;                                                                             \
        CODES_DROP(entry->bits);                                                                   \
        op -= 16;                                                                                  \
        NEED(op);                                                                                  \
        entry = entry->value.table + ((u32)hold & BIT_MASKS[op]);                                  \
        op = entry->op;                                                                            \
    }

// One literal, match or end of block. A literal goes on with the next symbol (`continue`), the
// end-of-block code leaves for `done`.
#define CODES_SYMBOL(NEED)                                                                         \
    NEED(literalBits);                                                                             \
    entry = literalTable + ((u32)hold & literalMask);                                              \
    op = entry->op;                                                                                \
    CODES_WALK(NEED);                                                                              \
    CODES_DROP(entry->bits);                                                                       \
    if (op == ENTRY_LITERAL) {                                                                     \
        window[pos++] = (u8)entry->value.base;                                                     \
        if (pos == SLIDING_WINDOW_SIZE)                                                            \
            CODES_DRAIN();                                                                         \
        continue;                                                                                  \
    }                                                                                              \
    if (op == ENTRY_END_OF_BLOCK)                                                                  \
        goto done;                                                                                 \
    NEED(op);                                                                                      \
    length = entry->value.base + ((u32)hold & BIT_MASKS[op]);                                      \
    CODES_DROP(op);                                                                                \
    if (!distanceTable)                                                                            \
        goto fail;                                                                                 \
    NEED(distanceBits);                                                                            \
    entry = distanceTable + ((u32)hold & distanceMask);                                            \
    op = entry->op;                                                                                \
    CODES_WALK(NEED);                                                                              \
    CODES_DROP(entry->bits);                                                                       \
    NEED(op);                                                                                      \
    distance = entry->value.base + ((u32)hold & BIT_MASKS[op]);                                    \
    CODES_DROP(op);                                                                                \
    /* Copy in stretches that end where the source or the destination meets the window's           \
       end. No distance check: a reach past the stream's start reads what the window holds. */     \
    source = (pos - distance) & (SLIDING_WINDOW_SIZE - 1);                                         \
    while (length) {                                                                               \
        u32 run = SLIDING_WINDOW_SIZE - (source > pos ? source : pos);                             \
        if (run > length)                                                                          \
            run = length;                                                                          \
        length -= run;                                                                             \
        CopyWindowStretch(window + pos, window + source, run);                                     \
        pos += run;                                                                                \
        source = (source + run) & (SLIDING_WINDOW_SIZE - 1);                                       \
        if (pos == SLIDING_WINDOW_SIZE)                                                            \
            CODES_DRAIN();                                                                         \
    }

int DecodeBlockCodes(DecodeEntry* literalTable, DecodeEntry* distanceTable, int literalBits,
                     int distanceBits) {
    u8* inPtr = sfx.inputCursor;
    i32 inAvail = sfx.inputCount;
    unsigned long long hold = sfx.bitBuffer;
    u32 held = sfx.bitCount;
    u32 exact = held;
    u32 pos = sfx.windowPos;
    u8* const window = sfx.slidingWindow;
    const u32 literalMask = BIT_MASKS[literalBits];
    const u32 distanceMask = BIT_MASKS[distanceBits];
    const DecodeEntry* entry;
    u32 op, length, distance, source, extra;
    int result = INFLATE_BAD_DATA;
    if (!literalTable)
        goto fail;
    for (;;) {
        while (inAvail >= 8) {
            unsigned long long ahead;
            __builtin_memcpy(&ahead, inPtr, 8);
            hold |= ahead << held;
            extra = (63 - held) >> 3;
            inPtr += extra;
            inAvail -= extra;
            held |= 56;
            CODES_SYMBOL(CODES_NEED_HELD)
        }
        CODES_SYMBOL(CODES_NEED)
    }
done:
    sfx.bitBuffer = (u32)hold & ((1u << exact) - 1);
    sfx.bitCount = (u16)exact;
    sfx.windowPos = (u16)pos;
    result = INFLATE_OK;
fail:
    // Hand back the bytes read ahead. When the input ran out inside a step, that step's count
    // is already ahead of what is held and nothing was read ahead.
    extra = held > exact ? (held - exact) >> 3 : 0;
    inPtr -= extra;
    inAvail += extra;
    BITS_SYNC_INPUT();
    return result;
}

int InflateFixedBlock() {
    u16 lengths[MAX_CODES];
    DecodeEntry* literalTable;
    DecodeEntry* distanceTable;
    int literalBits = 7;
    int distanceBits = 5;
    int i = 0;
    for (; i < 144; i++)
        lengths[i] = 8;
    for (; i < 256; i++)
        lengths[i] = 9;
    for (; i < 280; i++)
        lengths[i] = 7;
    for (; i < MAX_CODES; i++)
        lengths[i] = 8;
    BuildDecodeTable(lengths, MAX_CODES, 257, LENGTH_BASE, LENGTH_EXTRA, &literalTable,
                     &literalBits);
    // Distance codes 30 and 31 stay dummy codes: the set is incomplete, and that is accepted.
    for (i = 0; i < 30; i++)
        lengths[i] = 5;
    BuildDecodeTable(lengths, 30, 0, DISTANCE_BASE, DISTANCE_EXTRA, &distanceTable, &distanceBits);
    int result = DecodeBlockCodes(literalTable, distanceTable, 7, 5);
    FreeDecodeTables(literalTable);
    FreeDecodeTables(distanceTable);
    return result ? INFLATE_BAD_DATA : INFLATE_OK;
}
