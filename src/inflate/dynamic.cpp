// Dynamic Huffman blocks: the block's own code lengths, read through a code-length code.
#include "bitinput.h"

enum { CODE_LENGTH_LOOKUP_BITS = 7, LITERAL_LOOKUP_BITS = 9, DISTANCE_LOOKUP_BITS = 6 };

// The extra bits and the base of the run codes 16, 17 and 18.
static const u8 RUN_EXTRA[3] = {2, 3, 7};
static const u8 RUN_BASE[3] = {3, 3, 11};

int InflateDynamicBlock() {
    BitLocals b = BIT_LOCALS_INIT;
    // Room for the most literal/length lengths (286) followed by the most distance lengths (30).
    u16 lengths[316];
    DecodeEntry* codeLengthTable = 0;
    DecodeEntry* literalTable = 0;
    DecodeEntry* distanceTable = 0;
    int codeLengthBits = CODE_LENGTH_LOOKUP_BITS;
    int literalBits = LITERAL_LOOKUP_BITS;
    int distanceBits = DISTANCE_LOOKUP_BITS;
    i32 literalCount, distanceCount, codeLengthCount, field;
    u32 total, i, run, symbol, previous = 0;
    const DecodeEntry* entry;
    int result = INFLATE_BAD_DATA;

    // All three counts are read before any is checked.
    literalCount = ReadBits(&b, 5);
    distanceCount = literalCount < 0 ? -1 : ReadBits(&b, 5);
    codeLengthCount = distanceCount < 0 ? -1 : ReadBits(&b, 4);
    if (codeLengthCount < 0)
        goto done;
    literalCount += 257;
    distanceCount += 1;
    codeLengthCount += 4;
    if (literalCount > 286 || distanceCount > 30)
        goto done;

    for (i = 0; i < 19; i++) {
        field = 0;
        if (i < (u32)codeLengthCount && (field = ReadBits(&b, 3)) < 0)
            goto done;
        lengths[CODE_LENGTH_ORDER[i]] = (u16)field;
    }
    result = BuildDecodeTable(lengths, 19, 19, 0, 0, &codeLengthTable, &codeLengthBits);
    if (result != TABLE_OK || !codeLengthTable)
        goto done;

    // The literal/length and distance lengths form one sequence: a run may cross from one
    // into the other, but not past the end.
    total = (u32)(literalCount + distanceCount);
    i = 0;
    while (i < total) {
        if (NeedBits(&b, (u32)codeLengthBits))
            goto done;
        entry = codeLengthTable + (b.bitBuf & BIT_MASKS[codeLengthBits]);
        if (entry->op == ENTRY_INVALID)
            goto done;
        b.bitBuf >>= entry->bits;
        b.bitCnt -= entry->bits;
        symbol = entry->value.base;
        if (symbol < 16) {
            lengths[i++] = (u16)symbol;
            previous = symbol;
            continue;
        }
        field = ReadBits(&b, RUN_EXTRA[symbol - 16]);
        if (field < 0)
            goto done;
        run = RUN_BASE[symbol - 16] + (u32)field;
        if (i + run > total)
            goto done;
        if (symbol != 16)
            previous = 0;
        while (run--)
            lengths[i++] = (u16)previous;
    }
    FreeDecodeTables(codeLengthTable);
    codeLengthTable = 0;
    sfx.bitBuffer = b.bitBuf;
    sfx.bitCount = (u16)b.bitCnt;
    HandBackInput(b.inPtr, b.inAvail);

    result = BuildDecodeTable(lengths, (u16)literalCount, 257, LENGTH_BASE, LENGTH_EXTRA,
                              &literalTable, &literalBits);
    if (result == TABLE_OK)
        result = BuildDecodeTable(lengths + literalCount, (u16)distanceCount, 0, DISTANCE_BASE,
                                  DISTANCE_EXTRA, &distanceTable, &distanceBits);
    if (result == TABLE_OK)
        result = DecodeBlockCodes(literalTable, distanceTable, literalBits, distanceBits);
    // An over-subscribed set built nothing; an incomplete one built its table, freed here.
    FreeDecodeTables(literalTable);
    FreeDecodeTables(distanceTable);
    return result == TABLE_OVERSUBSCRIBED ? INFLATE_BAD_FORMAT
           : result                       ? INFLATE_BAD_DATA
                                          : INFLATE_OK;
done:
    FreeDecodeTables(codeLengthTable);
    HandBackInput(b.inPtr, b.inAvail);
    return result == TABLE_OVERSUBSCRIBED ? INFLATE_BAD_FORMAT : INFLATE_BAD_DATA;
}
