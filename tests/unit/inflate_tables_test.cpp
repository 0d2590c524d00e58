// Decoding tables: widths, leaves, sub-tables, dummy codes, results, and the chain of tables
// that one build allocates.
#include "inflate_support.h"

namespace inflatetest {
namespace {

using TableTest = InflateTest;

// Holds what one call to BuildDecodeTable returned: its result code, the width it left in the
// in/out width argument, and the table pointer it stored.
struct Built {
    int result;
    int bits;
    DecodeEntry* table;
};

// Its address is the initial table pointer in Build, so a test can tell that a refused build never
// stored a table.
DecodeEntry untouched; // the table a refused build must leave as it was

// Wraps BuildDecodeTable with the length base and extra-bit tables. The default simpleCount of
// 0xFFFF means "pass the number of lengths" as the third argument.
Built Build(const std::vector<u16>& lengths, int asked, u16 simpleCount = 0xFFFF) {
    // The result stays -1 until the call returns. The width starts at the asked value because the
    // builder reads it and may change it: 9 asked becomes 8 for 256 codes of 8 bits.
    Built b{-1, asked, &untouched};
    u16 simple = simpleCount == 0xFFFF ? (u16)lengths.size() : simpleCount;
    b.result = BuildDecodeTable(lengths.data(), (u16)lengths.size(), simple, LENGTH_BASE,
                                LENGTH_EXTRA, &b.table, &b.bits);
    return b;
}

// Walks the chain from the root through the link entries; sizes come from the reference
// slots, so the count of tables and of entries shows what was allocated.
void CountTables(DecodeEntry* root, int rootBits, int* tables, int* entries) {
    *tables = 0;
    *entries = 0;
    // A stack of (table, width) pairs still to visit. The order of the visit does not matter for
    // the counts.
    std::vector<std::pair<DecodeEntry*, int>> pending = {{root, rootBits}};
    while (!pending.empty()) {
        auto [t, bits] = pending.back();
        pending.pop_back();
        // Each table has 1 << bits slots plus one slot in front of it (t[-1]), so an 8-slot table
        // counts as 9 entries.
        ++*tables;
        *entries += (1 << bits) + 1;
        // An entry whose op is above ENTRY_LITERAL but not ENTRY_INVALID links to a sub-table, and
        // op - 16 is that sub-table's width. For example, op 17 is a 2-slot table.
        for (int i = 0; i < (1 << bits); i++)
            if (t[i].op > ENTRY_LITERAL && t[i].op != ENTRY_INVALID)
                pending.push_back({t[i].value.table, t[i].op - 16});
    }
    // Follows the link kept in each table's front slot from the root until it is null. This counts
    // the tables that the free routine can reach, independently of the tree walk above.
    int chained = 0;
    for (DecodeEntry* t = root; t; t = t[-1].value.table)
        chained++;
    EXPECT_EQ(chained, *tables) << "every table is on the chain";
}

TEST_F(TableTest, AllLengthsZeroGiveNoTable) {
    // Nineteen zero lengths define no code, so the build succeeds with width 0 and no table.
    Built b = Build(std::vector<u16>(19, 0), 7);
    EXPECT_EQ(b.result, TABLE_OK);
    EXPECT_EQ(b.bits, 0);
    EXPECT_EQ(b.table, nullptr);
    // A null table pointer must be accepted by the free routine.
    FreeDecodeTables(nullptr);
}

TEST_F(TableTest, SingleOneBitCodeIsAccepted) {
    // Only symbol 2 has a length, so the asked width of 6 is lowered to 1. Code 0 fills slot 0,
    // and slot 1 is left as an invalid dummy.
    Built b = Build({0, 0, 1, 0, 0}, 6);
    ASSERT_EQ(b.result, TABLE_OK);
    EXPECT_EQ(b.bits, 1);
    EXPECT_EQ(b.table[0].op, ENTRY_LITERAL);
    EXPECT_EQ(b.table[0].value.base, 2);
    EXPECT_EQ(b.table[0].bits, 1);
    EXPECT_EQ(b.table[1].op, ENTRY_INVALID);
    FreeDecodeTables(b.table);
}

TEST_F(TableTest, OverSubscribedAllocatesNothing) {
    hostwin::FailAllocation(1); // any allocation here would fail the build
    // Three 1-bit codes would need three halves of the code space, so the set is oversubscribed.
    Built b = Build({1, 1, 1}, 6);
    hostwin::FailAllocation(0);
    EXPECT_EQ(b.result, TABLE_OVERSUBSCRIBED);
    EXPECT_EQ(b.table, &untouched) << "table not written";
    EXPECT_EQ(b.bits, 1) << "width adjusted before the check";
}

TEST_F(TableTest, IncompleteSetGetsInvalidDummies) {
    // The codes are 0 for symbol 0 and 10 for symbol 1. Code 11 is unused, so the result is
    // incomplete. Slots are indexed by the reversed code: symbol 0 (1 bit) fills slots 0 and 2,
    // symbol 1 fills slot 01 = 1, and slot 3 gets the dummy.
    Built b = Build({1, 2, 0}, 9);
    ASSERT_EQ(b.result, TABLE_INCOMPLETE);
    EXPECT_EQ(b.bits, 2);
    EXPECT_EQ(b.table[0].value.base, 0);
    EXPECT_EQ(b.table[2].value.base, 0);
    EXPECT_EQ(b.table[0].bits, 1);
    EXPECT_EQ(b.table[1].value.base, 1);
    EXPECT_EQ(b.table[1].bits, 2);
    EXPECT_EQ(b.table[3].op, ENTRY_INVALID);
    FreeDecodeTables(b.table);
}

TEST_F(TableTest, FixedLiteralCodeShape) {
    // The fixed literal/length code lengths: 144 of 8 bits, 112 of 9, 24 of 7 and 8 of 8.
    std::vector<u16> lengths(288);
    for (int i = 0; i < 288; i++)
        lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    Built b = Build(lengths, 7, 257);
    ASSERT_EQ(b.result, TABLE_OK);
    EXPECT_EQ(b.bits, 7);
    int tables, entries;
    CountTables(b.table, b.bits, &tables, &entries);
    // With a 7-bit root, the 152 eight-bit codes share 76 prefixes and the 112 nine-bit codes
    // share 28. That gives 1 + 76 + 28 = 105 tables.
    EXPECT_EQ(tables, 105);
    // The entry count is 129 for the root, plus 76 × 3 for the 1-bit sub-tables, plus 28 × 5 for
    // the 2-bit ones: 129 + 228 + 140 = 497.
    EXPECT_EQ(entries, 497);
    int oneBit = 0, twoBit = 0;
    for (int i = 0; i < 128; i++) {
        const DecodeEntry& e = b.table[i];
        // op 17 links to a 1-bit sub-table and op 18 to a 2-bit one. The remaining 24 root slots
        // hold the 7-bit codes.
        if (e.op == 17)
            oneBit++;
        if (e.op == 18)
            twoBit++;
        // A link entry's bits field is the number of bits consumed in the root, which is the full
        // root width.
        if (e.op > ENTRY_LITERAL)
            EXPECT_EQ(e.bits, 7);
    }
    EXPECT_EQ(oneBit, 76);
    EXPECT_EQ(twoBit, 28);
    // Symbol 256 is the 7-bit code 0000000; 286 and 287 are 8-bit codes 11000110 and 11000111.
    EXPECT_EQ(b.table[0].op, ENTRY_END_OF_BLOCK);
    EXPECT_EQ(b.table[0].value.base, 256);
    // Codes arrive least significant bit first, so a code's table index is its bits reversed over
    // its length.
    auto reversed = [](u32 code, int len) {
        u32 r = 0;
        for (int i = 0; i < len; i++)
            r |= ((code >> i) & 1) << (len - 1 - i);
        return r;
    };
    // The last two fixed codes, 286 and 287, exist in the code but are not valid symbols.
    for (u32 code : {0xC6u, 0xC7u}) {
        // The low 7 bits of the reversed code pick the root slot, and the 8th bit picks the slot
        // in the 1-bit sub-table.
        u32 index = reversed(code, 8);
        const DecodeEntry& ref = b.table[index & 127];
        ASSERT_EQ(ref.op, 17);
        // The dummy consumes only the one remaining bit of the sub-table.
        EXPECT_EQ(ref.value.table[index >> 7].op, ENTRY_INVALID);
        EXPECT_EQ(ref.value.table[index >> 7].bits, 1);
    }
    // Literal 'A' (8 bits, code 0x30 + 65) lives in a 1-bit sub-table.
    u32 index = reversed(0x30 + 'A', 8);
    // Same two-step lookup as above: root slot from the low 7 bits, then sub-table slot from bit
    // 7.
    const DecodeEntry& leaf = b.table[index & 127].value.table[index >> 7];
    EXPECT_EQ(leaf.op, ENTRY_LITERAL);
    EXPECT_EQ(leaf.value.base, 'A');
    FreeDecodeTables(b.table);
}

TEST_F(TableTest, FixedDistanceCodeShape) {
    // Thirty 5-bit codes fill 30 of 32 slots, so the build reports the set as incomplete. The
    // third argument of 0 makes every symbol take its base and extra bits from the distance
    // tables.
    std::vector<u16> lengths(30, 5);
    DecodeEntry* table;
    int bits = 5;
    ASSERT_EQ(BuildDecodeTable(lengths.data(), 30, 0, DISTANCE_BASE, DISTANCE_EXTRA, &table, &bits),
              TABLE_INCOMPLETE);
    EXPECT_EQ(bits, 5);
    // The unused codes 11110 and 11111 reverse to indices 01111 = 15 and 11111 = 31, which both
    // hold invalid dummies.
    EXPECT_EQ(table[15].op, ENTRY_INVALID);
    EXPECT_EQ(table[31].op, ENTRY_INVALID);
    // Symbol 0 gets distance base 1, and op holds its count of extra bits, 0.
    EXPECT_EQ(table[0].value.base, 1);
    EXPECT_EQ(table[0].op, 0);
    // Distance symbol 29 (code 11101, reversed 10111 = 23): base 24577, 13 extra bits.
    EXPECT_EQ(table[23].value.base, 24577);
    EXPECT_EQ(table[23].op, 13);
    int tables, entries;
    CountTables(table, 5, &tables, &entries);
    // With every code as long as the root width, no sub-table is linked.
    EXPECT_EQ(tables, 1);
    FreeDecodeTables(table);
}

TEST_F(TableTest, WidthFollowsTheShortestAndLongestCodes) {
    struct {
        std::vector<u16> lengths;
        int asked, used, result;
    } cases[] = {
        {std::vector<u16>(256, 8), 9, 8, TABLE_OK}, // lowered to the longest code
        {{8, 8, 8, 8}, 9, 8, TABLE_INCOMPLETE},     // the same, with 252 dummy codes
        {std::vector<u16>(128, 7), 6, 7, TABLE_OK}, // raised to the shortest code
    };
    for (auto& c : cases) {
        // Each case checks that the builder moves the asked width to lie between the shortest and
        // the longest code length.
        Built b = Build(c.lengths, c.asked);
        EXPECT_EQ(b.result, c.result);
        EXPECT_EQ(b.bits, c.used);
        int tables, entries;
        CountTables(b.table, b.bits, &tables, &entries);
        EXPECT_EQ(tables, 1) << "no sub-table";
        FreeDecodeTables(b.table);
    }
}

TEST_F(TableTest, LongerCodeContinuesInASubTable) {
    // Lengths 1, 2, 3, 3 with width 2: codes 0, 10, 110, 111; the 3-bit codes share root slot 3.
    Built b = Build({1, 2, 3, 3}, 2);
    ASSERT_EQ(b.result, TABLE_OK);
    ASSERT_EQ(b.bits, 2);
    // Root slot 3 is index 11, the reversed form of the shared prefix 11.
    const DecodeEntry& ref = b.table[3];
    // The op of 16 + 1 marks a link to a 1-bit sub-table.
    EXPECT_EQ(ref.op, 16 + 1);
    // The link's bits field counts the 2 root bits already consumed.
    EXPECT_EQ(ref.bits, 2);
    // The third bit selects the sub-table slot: 0 gives symbol 2 (code 110) and 1 gives symbol 3
    // (code 111).
    EXPECT_EQ(ref.value.table[0].value.base, 2);
    EXPECT_EQ(ref.value.table[1].value.base, 3);
    // A sub-table leaf's bits field counts only the bits beyond the root.
    EXPECT_EQ(ref.value.table[0].bits, 1);
    EXPECT_EQ(b.table[0].value.base, 0);
    EXPECT_EQ(b.table[2].value.base, 0);
    // Symbol 1's code 10 reverses to 01, which is slot 1. Symbol 0's 1-bit code fills slots 0 and
    // 2.
    EXPECT_EQ(b.table[1].value.base, 1);
    FreeDecodeTables(b.table);
}

TEST_F(TableTest, AllocationFailureFreesThePartialChainAndIsFatal) {
    std::vector<u16> lengths(288);
    for (int i = 0; i < 288; i++)
        lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    // Allocation 1 is the root. Allocation 2 is the first sub-table. Allocation 50 falls midway
    // along a chain of 105 tables.
    for (int nth : {1, 2, 50}) {
        SCOPED_TRACE(nth);
        // These are static so that their values still hold when control comes back to ARM_GUARD
        // after the abort.
        static DecodeEntry* table;
        static int bits;
        table = nullptr;
        bits = 7;
        // The live allocation count before the build. It is compared afterwards to check that
        // every table allocated before the failure was released.
        int live = hostwin::LiveAllocations();
        hostwin::FailAllocation(nth);
        sfx.startupGuardArmed = 1;
        // ARM_GUARD gives 0 when first armed and GUARD_ABORT when the failed build comes back to
        // it. The build must not return normally to this block.
        int code = ARM_GUARD();
        if (code == 0) {
            BuildDecodeTable(lengths.data(), 288, 257, LENGTH_BASE, LENGTH_EXTRA, &table, &bits);
            ADD_FAILURE() << "returned after an allocation failure";
        }
        hostwin::FailAllocation(0);
        EXPECT_EQ(code, GUARD_ABORT);
        // The abort must show a message box with the out-of-memory text.
        ASSERT_FALSE(hostwin::MessageBoxes().empty());
        EXPECT_EQ(hostwin::MessageBoxes().back().text, "not enough memory");
        EXPECT_EQ(hostwin::LiveAllocations(), live) << "the partial chain was not freed";
    }
}

} // namespace
} // namespace inflatetest
