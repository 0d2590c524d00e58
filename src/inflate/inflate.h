// Raw deflate decoder: reads from the engine's byte source and writes through its sliding
// window into the output sink (or a memory-mode buffer).
#pragma once

#include "../engine/types.h"

enum { INFLATE_OK = 0, INFLATE_BAD_DATA = 1, INFLATE_BAD_FORMAT = 2 };
enum { TABLE_OK = 0, TABLE_INCOMPLETE = 1, TABLE_OVERSUBSCRIBED = 2 };

enum {
    ENTRY_END_OF_BLOCK = 15,
    ENTRY_LITERAL = 16,
    ENTRY_INVALID = 99,
    MAX_CODE_BITS = 16,
    MAX_CODES = 288,
};

// One slot of a decoding table.
struct DecodeEntry {
    u8 op;
    u8 bits;
    union {
        u16 base;
        DecodeEntry* table;
    } value;
};

extern const u16 BIT_MASKS[17];
extern const u16 LENGTH_BASE[31];
extern const u16 LENGTH_EXTRA[31];
extern const u16 DISTANCE_BASE[30];
extern const u16 DISTANCE_EXTRA[30];
extern const u16 CODE_LENGTH_ORDER[19];

int InflateStream();
int InflateBlock(int* lastBlock);
int InflateStoredBlock();
int DrainWindow(u16 byteCount);
int BuildDecodeTable(const u16* lengths, u16 count, u16 simpleCount, const u16* baseValues,
                     const u16* extraBits, DecodeEntry** table, int* lookupBits);
void FreeDecodeTables(DecodeEntry* table);
int DecodeBlockCodes(DecodeEntry* literalTable, DecodeEntry* distanceTable, int literalBits,
                     int distanceBits);
int InflateFixedBlock();
int InflateDynamicBlock();
