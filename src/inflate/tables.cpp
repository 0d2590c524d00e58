// Decoding tables: canonical Huffman codes turned into multi-level lookup tables, and the
// constant tables of the deflate format.
#include "inflate.h"
#include "../engine/engine.h"

const u16 BIT_MASKS[17] = {0x0000, 0x0001, 0x0003, 0x0007, 0x000F, 0x001F, 0x003F, 0x007F, 0x00FF,
                           0x01FF, 0x03FF, 0x07FF, 0x0FFF, 0x1FFF, 0x3FFF, 0x7FFF, 0xFFFF};

// Literal/length symbols 257 to 287. The two symbols that the fixed code assigns but the data
// may not use get ENTRY_INVALID as their extra-bit count, so their leaves decode as invalid.
const u16 LENGTH_BASE[31] = {3,  4,  5,  6,  7,  8,  9,  10,  11,  13,  15,  17,  19,  23, 27, 31,
                             35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 0,  0};
const u16 LENGTH_EXTRA[31] = {0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              1,
                              1,
                              1,
                              1,
                              2,
                              2,
                              2,
                              2,
                              3,
                              3,
                              3,
                              3,
                              4,
                              4,
                              4,
                              4,
                              5,
                              5,
                              5,
                              5,
                              0,
                              ENTRY_INVALID,
                              ENTRY_INVALID};

const u16 DISTANCE_BASE[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                               33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const u16 DISTANCE_EXTRA[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

const u16 CODE_LENGTH_ORDER[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                   11, 4,  12, 3, 13, 2, 14, 1, 15};

// Allocates a table of `size` slots behind its link entry, zero-filled, and returns its first
// slot. On failure the tables of this build so far are freed and the run cannot go on.
static DecodeEntry* AllocateTable(u32 size, DecodeEntry* root) {
    DecodeEntry* block = (DecodeEntry*)LocalAlloc(LMEM_ZEROINIT, (size + 1) * sizeof(DecodeEntry));
    if (!block) {
        FreeDecodeTables(root);
        FatalError(NOT_ENOUGH_MEMORY_TEXT);
    }
    return block + 1;
}

int BuildDecodeTable(const u16* lengths, u16 count, u16 simpleCount, const u16* baseValues,
                     const u16* extraBits, DecodeEntry** table, int* lookupBits) {
    // Counts are kept 32 bits wide: the dummy codes of a long incomplete code may not fit 16.
    u32 counts[MAX_CODE_BITS + 1];
    u32 offsets[MAX_CODE_BITS + 1];
    u16 values[MAX_CODES];
    DecodeEntry* levelTable[MAX_CODE_BITS];
    u32 levelSize[MAX_CODE_BITS];
    u32 pattern[MAX_CODE_BITS];
    FillBytes(counts, 0, sizeof(counts));
    for (u32 i = 0; i < count; i++)
        counts[lengths[i]]++;
    if (counts[0] == count) {
        *table = 0;
        *lookupBits = 0;
        return TABLE_OK;
    }

    u32 shortest = 1;
    while (!counts[shortest])
        shortest++;
    u32 longest = MAX_CODE_BITS;
    while (!counts[longest])
        longest--;
    i32 l = *lookupBits;
    if (l < (i32)shortest)
        l = shortest;
    if (l > (i32)longest)
        l = longest;
    *lookupBits = l;

    // Over-subscription, and the patterns of the longest length that nothing uses.
    i32 left = 1 << shortest;
    for (u32 len = shortest; len < longest; len++) {
        left -= counts[len];
        if (left < 0)
            return TABLE_OVERSUBSCRIBED;
        left <<= 1;
    }
    left -= counts[longest];
    if (left < 0)
        return TABLE_OVERSUBSCRIBED;
    u32 dummies = left;
    counts[longest] += dummies;

    // Symbols in canonical order: by length, then by symbol.
    offsets[1] = 0;
    for (u32 len = 1; len < longest; len++)
        offsets[len + 1] = offsets[len] + counts[len];
    for (u32 symbol = 0; symbol < count; symbol++)
        if (lengths[symbol])
            values[offsets[lengths[symbol]]++] = (u16)symbol;
    u32 coded = count - counts[0];

    // Walk every code in canonical order, the code kept bit-reversed as a table index.
    u32 code = 0;
    u32 next = 0;
    i32 level = -1;
    i32 w = -l;
    DecodeEntry* root = 0;
    DecodeEntry* previousLink = 0; // link entry of the table allocated last
    pattern[0] = 0;
    for (u32 k = shortest; k <= longest; k++) {
        for (u32 a = counts[k]; a-- > 0;) {
            while ((i32)k > w + l) {
                level++;
                w += l;
                u32 cap = longest - w < (u32)l ? longest - w : (u32)l;
                u32 j = k - w;
                if ((1u << j) > a + 1) {
                    // Too few codes of this length to fill the table: widen it while the
                    // longer codes beneath can fill the extra room.
                    u32 room = (1u << j) - (a + 1);
                    for (;;) {
                        j++;
                        if (j >= cap) {
                            j = cap;
                            break;
                        }
                        room <<= 1;
                        if (room <= counts[w + j])
                            break;
                        room -= counts[w + j];
                    }
                }
                DecodeEntry* created = AllocateTable(1u << j, root);
                if (previousLink)
                    previousLink->value.table = created;
                else
                    root = *table = created;
                previousLink = created - 1;
                levelTable[level] = created;
                levelSize[level] = 1u << j;
                if (level > 0) {
                    pattern[level] = code;
                    DecodeEntry* reference = &levelTable[level - 1][code >> (w - l)];
                    reference->op = (u8)(16 + j);
                    reference->bits = (u8)l;
                    reference->value.table = created;
                }
            }

            DecodeEntry leaf;
            leaf.bits = (u8)(k - w);
            leaf.value.table = 0;
            if (next >= coded) {
                leaf.op = ENTRY_INVALID;
            } else {
                u32 symbol = values[next++];
                if (symbol < simpleCount) {
                    leaf.op = symbol < 256 ? ENTRY_LITERAL : ENTRY_END_OF_BLOCK;
                    leaf.value.base = (u16)symbol;
                } else {
                    leaf.op = (u8)extraBits[symbol - simpleCount];
                    leaf.value.base = baseValues[symbol - simpleCount];
                }
            }
            DecodeEntry* current = levelTable[level];
            for (u32 index = code >> w; index < levelSize[level]; index += 1u << (k - w))
                current[index] = leaf;

            // Next canonical code of this length, counting on the reversed bits.
            u32 bit = 1u << (k - 1);
            while (code & bit) {
                code ^= bit;
                bit >>= 1;
            }
            code ^= bit;

            // Back up over the tables that this code has left.
            while ((code & ((1u << w) - 1)) != pattern[level]) {
                level--;
                w -= l;
            }
        }
    }
    return dummies && longest != 1 ? TABLE_INCOMPLETE : TABLE_OK;
}

void FreeDecodeTables(DecodeEntry* table) {
    while (table) {
        DecodeEntry* link = table - 1;
        table = link->value.table;
        LocalFree(link);
    }
}
