// Huffman-coded block bodies: the literal/length/distance loop shared by fixed and dynamic
// blocks, and the fixed block with its built-in code lengths.
#include "bitinput.h"

// Copies one stretch of a match inside the window, front to back. When the source lies at
// least 8 bytes behind the destination (or anywhere ahead of it) eight bytes move at a time:
// each chunk is read whole before it is written, so a repeating match still sees the bytes it
// has just produced. Closer overlaps repeat a short pattern and go byte by byte.
static inline void CopyWindowStretch(u8* destination, const u8* source, u32 n) {
    if (source > destination || destination - source >= 8) {
        while (n >= 8) {
            unsigned long long chunk;
            __builtin_memcpy(&chunk, source, 8);
            __builtin_memcpy(destination, &chunk, 8);
            destination += 8;
            source += 8;
            n -= 8;
        }
    }
    while (n--)
        *destination++ = *source++;
}

int DecodeBlockCodes(DecodeEntry* literalTable, DecodeEntry* distanceTable, int literalBits,
                     int distanceBits) {
    BITS_LOCALS();
    u32 pos = sfx.windowPos;
    u8* const window = sfx.slidingWindow;
    const u32 literalMask = BIT_MASKS[literalBits];
    const u32 distanceMask = BIT_MASKS[distanceBits];
    const DecodeEntry* entry;
    u32 op, length, distance, source;
    if (!literalTable)
        goto fail;
    for (;;) {
        BITS_NEED(literalBits);
        entry = literalTable + (bitBuf & literalMask);
        op = entry->op;
        while (op > ENTRY_LITERAL) {
            if (op == ENTRY_INVALID)
                goto fail;
            BITS_DROP(entry->bits);
            op -= 16;
            BITS_NEED(op);
            entry = entry->value.table + BITS_TAKE(op);
            op = entry->op;
        }
        BITS_DROP(entry->bits);
        if (op == ENTRY_LITERAL) {
            window[pos++] = (u8)entry->value.base;
            if (pos == SLIDING_WINDOW_SIZE) {
                BITS_SYNC_INPUT();
                if (DrainWindow(SLIDING_WINDOW_SIZE))
                    goto fail;
                pos = 0;
            }
            continue;
        }
        if (op == ENTRY_END_OF_BLOCK)
            break;

        BITS_NEED(op);
        length = entry->value.base + BITS_TAKE(op);
        BITS_DROP(op);

        if (!distanceTable)
            goto fail;
        BITS_NEED(distanceBits);
        entry = distanceTable + (bitBuf & distanceMask);
        op = entry->op;
        while (op > ENTRY_LITERAL) {
            if (op == ENTRY_INVALID)
                goto fail;
            BITS_DROP(entry->bits);
            op -= 16;
            BITS_NEED(op);
            entry = entry->value.table + BITS_TAKE(op);
            op = entry->op;
        }
        BITS_DROP(entry->bits);
        BITS_NEED(op);
        distance = entry->value.base + BITS_TAKE(op);
        BITS_DROP(op);

        // Copy in stretches that end where the source or the destination meets the window's
        // end; no distance check: a reach past the stream's start reads what the window holds.
        source = (pos - distance) & (SLIDING_WINDOW_SIZE - 1);
        while (length) {
            u32 run = SLIDING_WINDOW_SIZE - (source > pos ? source : pos);
            if (run > length)
                run = length;
            length -= run;
            CopyWindowStretch(window + pos, window + source, run);
            pos += run;
            source = (source + run) & (SLIDING_WINDOW_SIZE - 1);
            if (pos == SLIDING_WINDOW_SIZE) {
                BITS_SYNC_INPUT();
                if (DrainWindow(SLIDING_WINDOW_SIZE))
                    goto fail;
                pos = 0;
            }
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
