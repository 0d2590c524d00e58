// Dynamic Huffman blocks: the block's own code lengths, read through a code-length code.
#include "bitinput.h"

enum { CODE_LENGTH_LOOKUP_BITS = 7, LITERAL_LOOKUP_BITS = 9, DISTANCE_LOOKUP_BITS = 6 };

int InflateDynamicBlock() {
    BITS_LOCALS();
    // Room for the most literal/length lengths (286) followed by the most distance lengths (30).
    u16 lengths[316];
    DecodeEntry* codeLengthTable = 0;
    DecodeEntry* literalTable = 0;
    DecodeEntry* distanceTable = 0;
    int codeLengthBits = CODE_LENGTH_LOOKUP_BITS;
    int literalBits = LITERAL_LOOKUP_BITS;
    int distanceBits = DISTANCE_LOOKUP_BITS;
    u32 literalCount, distanceCount, codeLengthCount, total, i, run, symbol, previous = 0;
    const DecodeEntry* entry;
    int result;

    // All three counts are read before any is checked.
    BITS_NEED(5);
    literalCount = 257 + BITS_TAKE(5);
    BITS_DROP(5);
    BITS_NEED(5);
    distanceCount = 1 + BITS_TAKE(5);
    BITS_DROP(5);
    BITS_NEED(4);
    codeLengthCount = 4 + BITS_TAKE(4);
    BITS_DROP(4);
    if (literalCount > 286 || distanceCount > 30)
        goto fail;

    for (i = 0; i < codeLengthCount; i++) {
        BITS_NEED(3);
        lengths[CODE_LENGTH_ORDER[i]] = (u16)BITS_TAKE(3);
        BITS_DROP(3);
    }
    for (; i < 19; i++)
        lengths[CODE_LENGTH_ORDER[i]] = 0;
    result = BuildDecodeTable(lengths, 19, 19, 0, 0, &codeLengthTable, &codeLengthBits);
    if (result == TABLE_OVERSUBSCRIBED) {
        BITS_SYNC_INPUT();
        return INFLATE_BAD_FORMAT;
    }
    if (result == TABLE_INCOMPLETE || !codeLengthTable)
        goto fail;

    // The literal/length and distance lengths form one sequence: a run may cross from one
    // into the other, but not past the end.
    total = literalCount + distanceCount;
    i = 0;
    while (i < total) {
        BITS_NEED(codeLengthBits);
        entry = codeLengthTable + BITS_TAKE(codeLengthBits);
        if (entry->op == ENTRY_INVALID)
            goto fail;
        BITS_DROP(entry->bits);
        symbol = entry->value.base;
        if (symbol < 16) {
            lengths[i++] = (u16)symbol;
            previous = symbol;
            continue;
        }
        if (symbol == 16) {
            BITS_NEED(2);
            run = 3 + BITS_TAKE(2);
            BITS_DROP(2);
        } else if (symbol == 17) {
            BITS_NEED(3);
            run = 3 + BITS_TAKE(3);
            BITS_DROP(3);
        } else {
            BITS_NEED(7);
            run = 11 + BITS_TAKE(7);
            BITS_DROP(7);
        }
        if (i + run > total)
            goto fail;
        if (symbol != 16)
            previous = 0;
        while (run--)
            lengths[i++] = (u16)previous;
    }
    FreeDecodeTables(codeLengthTable);
    BITS_STORE();
    BITS_SYNC_INPUT();

    result = BuildDecodeTable(lengths, (u16)literalCount, 257, LENGTH_BASE, LENGTH_EXTRA,
                              &literalTable, &literalBits);
    if (result == TABLE_OVERSUBSCRIBED)
        return INFLATE_BAD_FORMAT;
    if (result == TABLE_INCOMPLETE) {
        FreeDecodeTables(literalTable);
        return INFLATE_BAD_DATA;
    }
    result = BuildDecodeTable(lengths + literalCount, (u16)distanceCount, 0, DISTANCE_BASE,
                              DISTANCE_EXTRA, &distanceTable, &distanceBits);
    if (result != TABLE_OK) {
        if (result == TABLE_INCOMPLETE)
            FreeDecodeTables(distanceTable);
        FreeDecodeTables(literalTable);
        return result == TABLE_INCOMPLETE ? INFLATE_BAD_DATA : INFLATE_BAD_FORMAT;
    }
    result = DecodeBlockCodes(literalTable, distanceTable, literalBits, distanceBits);
    FreeDecodeTables(literalTable);
    FreeDecodeTables(distanceTable);
    return result ? INFLATE_BAD_DATA : INFLATE_OK;
fail:
    FreeDecodeTables(codeLengthTable);
    BITS_SYNC_INPUT();
    return INFLATE_BAD_DATA;
}
