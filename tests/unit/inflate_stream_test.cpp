// The decoder's frame and block decoding on hand-made streams: block headers, stored blocks,
// the end of the input, memory-mode limits, the window and its drain, fixed and dynamic codes.
#include "inflate_support.h"

namespace inflatetest {
namespace {

using StreamTest = InflateTest;

// A fixed last block of the given literals and end of block.
Bytes FixedBlockOf(const Bytes& literals) {
    BitWriter w;
    w.Bits(1, 1);
    w.Bits(1, 2);
    for (u8 b : literals)
        FixedLiteralCode().Put(w, b);
    FixedLiteralCode().Put(w, 256);
    return w.Finish();
}

struct Case {
    const char* name;
    Bytes stream;
    int result;
    size_t consumed; // (size_t)-1: not checked
    Bytes output;
};

TEST_F(StreamTest, SmallStreamsGiveTheirResultOutputAndConsumption) {
    const Bytes trailing(24, 0x5A); // read-ahead must hand these back untouched
    std::vector<Case> cases;
    cases.push_back({"empty stored last block", {0x01, 0x00, 0x00, 0xFF, 0xFF}, INFLATE_OK, 5, {}});
    cases.push_back({"empty fixed last block", {0x03, 0x00}, INFLATE_OK, 2, {}});
    cases.push_back({"reserved block type", {0x07}, INFLATE_BAD_FORMAT, 1, {}});
    cases.push_back({"reserved type after a stored block",
                     {0x00, 0x01, 0x00, 0xFE, 0xFF, 'x', 0x07},
                     INFLATE_BAD_FORMAT,
                     7,
                     {}});
    {
        Bytes s = FixedBlockOf(ToBytes("hello"));
        cases.push_back({"fixed literals", s, INFLATE_OK, s.size(), ToBytes("hello")});
    }
    {
        // NLEN wrong in the second block: the first block's output, still in the window, is lost.
        BitWriter w;
        PutStored(w, ToBytes("first"), false);
        PutStored(w, ToBytes("second"), true, 0x0100);
        cases.push_back({"LEN and NLEN disagree", w.Finish(), INFLATE_BAD_DATA, (size_t)-1, {}});
    }
    {
        // A fixed block ending mid-byte, then a stored block that starts at the next byte.
        BitWriter w;
        w.Bits(0, 1);
        w.Bits(1, 2);
        FixedLiteralCode().Put(w, 'a');
        FixedLiteralCode().Put(w, 256);
        PutStored(w, ToBytes("bc"), true);
        Bytes s = w.Finish();
        cases.push_back({"stored after a mid-byte end", s, INFLATE_OK, s.size(), ToBytes("abc")});
    }
    {
        // A fixed block ending 3 bits short of a byte boundary (3 + 3 x 9 + 7 = 37 bits), so that
        // the stored block's header fills the byte and nothing is dropped after it.
        BitWriter w;
        w.Bits(0, 1);
        w.Bits(1, 2);
        for (int i = 0; i < 3; i++)
            FixedLiteralCode().Put(w, 200);
        FixedLiteralCode().Put(w, 256);
        EXPECT_EQ(w.BitLength() % 8, 5u);
        PutStored(w, ToBytes("!"), true);
        Bytes s = w.Finish();
        cases.push_back(
            {"stored after a byte-aligned header", s, INFLATE_OK, s.size(), {200, 200, 200, '!'}});
    }
    {
        // Length symbol 284 with 31 extra bits, and symbol 285: both 258 at distance 1.
        BitWriter w;
        w.Bits(1, 1);
        w.Bits(1, 2);
        FixedLiteralCode().Put(w, 'q');
        FixedLiteralCode().Put(w, 284);
        w.Bits(31, 5);
        FixedDistanceCode().Put(w, 0);
        FixedLiteralCode().Put(w, 285);
        FixedDistanceCode().Put(w, 0);
        FixedLiteralCode().Put(w, 256);
        cases.push_back({"length 258 both ways", w.Finish(), INFLATE_OK, (size_t)-1,
                         Bytes(1 + 258 + 258, 'q')});
    }
    for (int symbol : {286, 287}) {
        BitWriter w;
        w.Bits(1, 1);
        w.Bits(1, 2);
        FixedLiteralCode().Put(w, symbol);
        w.Bits(0, 16);
        cases.push_back({"fixed literal/length symbol 286 or 287",
                         w.Finish(),
                         INFLATE_BAD_DATA,
                         (size_t)-1,
                         {}});
    }
    for (int symbol : {30, 31}) {
        BitWriter w;
        w.Bits(1, 1);
        w.Bits(1, 2);
        FixedLiteralCode().Put(w, 'a');
        FixedLiteralCode().Put(w, 257);
        FixedDistanceCode().Put(w, symbol);
        w.Bits(0, 16);
        cases.push_back(
            {"fixed distance symbol 30 or 31", w.Finish(), INFLATE_BAD_DATA, (size_t)-1, {}});
    }
    {
        // Two fixed blocks: the second continues where the first one's end of block ended.
        BitWriter w;
        w.Bits(0, 1);
        w.Bits(1, 2);
        FixedLiteralCode().Put(w, 'x');
        FixedLiteralCode().Put(w, 256);
        w.Bits(1, 1);
        w.Bits(1, 2);
        FixedLiteralCode().Put(w, 'y');
        PutMatch(w, FixedLiteralCode(), FixedDistanceCode(), 3, 2);
        FixedLiteralCode().Put(w, 256);
        Bytes s = w.Finish();
        cases.push_back({"two fixed blocks", s, INFLATE_OK, s.size(), ToBytes("xyxyx")});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool withTrailing : {false, true}) {
            Outcome o = Memory(c.stream, 4096, withTrailing ? &trailing : nullptr);
            EXPECT_EQ(o.result, c.result);
            EXPECT_EQ(o.output, c.output);
            if (c.consumed != (size_t)-1)
                EXPECT_EQ(o.consumed, c.consumed);
        }
    }
}

TEST_F(StreamTest, EndOfBlockCodeEndingOnTheLastBitTakesOneFillerFetch) {
    // A dynamic block whose literal code is 10 bits at its longest (root width 9), with a 7-bit
    // end-of-block code placed so that it ends on the stream's last bit.
    std::vector<int> lit(257, 0);
    // Complete code: 1 of 1 bit ('a'), 1 of 2, ..., enough to reach 10 bits; 256 gets 7 bits.
    lit['a'] = 1;
    lit['b'] = 2;
    lit['c'] = 3;
    lit['d'] = 4;
    lit['e'] = 5;
    lit['f'] = 6;
    lit[256] = 7;
    lit['g'] = 8;
    lit['h'] = 9;
    lit['i'] = 10;
    lit['j'] = 10;
    std::vector<int> dist = {1};
    Code litCode(lit);
    for (int pad = 0; pad < 8; pad++) {
        BitWriter w;
        PutDynamicHeader(w, PlainHeader(lit, dist), true);
        Bytes expected;
        for (int i = 0; i < pad; i++) {
            litCode.Put(w, 'a');
            expected.push_back('a');
        }
        litCode.Put(w, 'j');
        expected.push_back('j');
        litCode.Put(w, 256);
        if (w.BitLength() % 8 != 0)
            continue;
        Bytes s = w.Finish();
        ASSERT_EQ(ZlibInflate(s), expected);
        Outcome o = Memory(s, 100);
        EXPECT_EQ(o.result, INFLATE_OK);
        EXPECT_EQ(o.output, expected);
        EXPECT_EQ(sfx.inputEndReported, 1);
        return;
    }
    FAIL() << "no padding put the end of block on a byte boundary";
}

TEST_F(StreamTest, InputEndingInsideStoredDataStoresOneFillerByteThenFails) {
    BitWriter w;
    PutStored(w, ToBytes("abcdefghij"), true);
    Bytes s = w.Finish();
    s.resize(s.size() - 7); // LEN 10, only "abc" present
    FillBytes(sfx.slidingWindow, 0, 8);
    Outcome o = Memory(s, 100);
    EXPECT_EQ(o.result, INFLATE_BAD_DATA);
    EXPECT_TRUE(o.output.empty());
    EXPECT_EQ(0, memcmp(sfx.slidingWindow, "abcc\0", 5)) << "filler is the last byte again";
    EXPECT_EQ(sfx.lastInputByte, 'c');
}

TEST_F(StreamTest, EmptyInputUsesWhatAnEarlierStreamLeftAsFiller) {
    // 0x03 is an empty fixed last block once its 3 header bits and 7 zero bits are there; with
    // no input at all the filler is the last byte of the previous stream.
    sfx.lastInputByte = 0x03;
    Outcome o = Memory({}, 10);
    EXPECT_EQ(o.result, INFLATE_BAD_DATA) << "the header's byte is filler; the code needs a second";
    sfx.lastInputByte = 0x01; // stored last block header; LEN needs further bytes
    EXPECT_EQ(Memory({}, 10).result, INFLATE_BAD_DATA);
}

TEST_F(StreamTest, MemoryModeNeverStoresPastTheBuffer) {
    struct {
        size_t produced;
        int result;
    } cases[] = {{410, INFLATE_OK},       {600, INFLATE_OK},        {601, INFLATE_BAD_DATA},
                 {700, INFLATE_BAD_DATA}, {5000, INFLATE_BAD_DATA}, {70000, INFLATE_BAD_DATA}};
    for (auto c : cases) {
        SCOPED_TRACE(c.produced);
        Bytes data = TextData(c.produced);
        for (int level : {0, 6}) {
            Outcome o = Memory(ZlibDeflate(data, level), 600);
            EXPECT_EQ(o.result, c.result);
            size_t expect = std::min<size_t>(c.produced, 600);
            EXPECT_EQ(o.output, Bytes(data.begin(), data.begin() + expect));
        }
    }
}

TEST_F(StreamTest, MemoryModeMayStartWithAPartlyCountedBlock) {
    // outputCount only decides where the drain's pieces end, not where bytes land.
    sfx.outputCount = 2000;
    Bytes data = TextData(3000);
    Outcome o = Memory(ZlibDeflate(data, 9), 3000);
    EXPECT_EQ(o.result, INFLATE_OK);
    EXPECT_EQ(o.output, data);
}

TEST_F(StreamTest, SecondStreamStartsAfreshButSeesTheWindow) {
    EXPECT_EQ(Memory(FixedBlockOf(ToBytes("0123456789")), 100).result, INFLATE_OK);
    // Five literals overwrite positions 0-4; a copy of distance 32768 then reads from the
    // position itself, the first stream's bytes "56789".
    BitWriter w;
    w.Bits(1, 1);
    w.Bits(1, 2);
    for (char c : std::string("abcde"))
        FixedLiteralCode().Put(w, (u8)c);
    PutMatch(w, FixedLiteralCode(), FixedDistanceCode(), 5, 32768);
    FixedLiteralCode().Put(w, 256);
    Outcome o = Memory(w.Finish(), 100);
    EXPECT_EQ(o.result, INFLATE_OK);
    EXPECT_EQ(o.output, ToBytes("abcde56789"));
}

TEST_F(StreamTest, CopiesThatMeetTheWindowEnd) {
    struct {
        const char* name;
        size_t before; // stored bytes before the copy
        int length, distance;
        int length2 = 0, distance2 = 0; // a second match right after the first
    } cases[] = {
        {"destination crosses the end", 32760, 20, 10},
        {"source crosses the end after the destination wrapped", 32768 + 5, 20, 10},
        {"overlapping copy across the end", 32766, 258, 3},
        {"literal lands on the last position", 32767, 3, 1},
        {"longest distance", 40000, 258, 32768},
        // A short match, then one that reads the oldest bytes just ahead of the position: a
        // copy that stored past its end would have clobbered them.
        {"oldest bytes survive a short match", 40000, 5, 100, 20, 32768},
        {"oldest bytes survive a short overlapping match", 40000, 13, 3, 30, 32767},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        Bytes head = TextData(c.before, 5);
        BitWriter w;
        for (size_t at = 0; at < head.size(); at += 60000) {
            size_t n = std::min<size_t>(60000, head.size() - at);
            PutStored(w, Bytes(head.begin() + at, head.begin() + at + n), false);
        }
        w.Bits(1, 1);
        w.Bits(1, 2);
        FixedLiteralCode().Put(w, '#');
        PutMatch(w, FixedLiteralCode(), FixedDistanceCode(), c.length, c.distance);
        if (c.length2)
            PutMatch(w, FixedLiteralCode(), FixedDistanceCode(), c.length2, c.distance2);
        FixedLiteralCode().Put(w, '$');
        FixedLiteralCode().Put(w, 256);
        Bytes s = w.Finish();
        Bytes expected = ZlibInflate(s);
        Outcome o = Memory(s, expected.size());
        EXPECT_EQ(o.result, INFLATE_OK);
        EXPECT_EQ(o.output, expected);
        Outcome f = File(s);
        EXPECT_EQ(f.result, INFLATE_OK);
        EXPECT_EQ(f.output, expected);
    }
}

TEST_F(StreamTest, DrainFillsTheCurrentBlockFirst) {
    // 1000 bytes already in the output block, 5000 to drain: pieces of 1048, 2048 and 1904, with a
    // flush after each of the first two.
    std::ofstream(root + "/x").put('x');
    sfx.outputFile = _lcreat("C:\\drain.bin", 0);
    FillBytes(sfx.outputBlock, 'p', 1000);
    sfx.outputCursor = sfx.outputBlock + 1000;
    sfx.outputCount = 1000;
    for (int i = 0; i < 5000; i++)
        sfx.slidingWindow[i] = (u8)(i * 7);
    EXPECT_EQ(DrainWindow(5000), 0);
    EXPECT_EQ(sfx.outputCount, 1904);
    EXPECT_EQ(sfx.outputCursor, sfx.outputBlock + 1904);
    EXPECT_EQ(sfx.bytesWritten, 4096u);
    _lclose(sfx.outputFile);
    sfx.outputFile = 0;
    std::ifstream in(root + "/drain.bin", std::ios::binary);
    Bytes written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Bytes expected(1000, 'p');
    for (int i = 0; i < 3096; i++)
        expected.push_back((u8)(i * 7));
    EXPECT_EQ(written, expected);
    EXPECT_EQ(0, memcmp(sfx.outputBlock, sfx.slidingWindow + 3096, 1904));
}

TEST_F(StreamTest, StoredStreamLongerThanTwoWindows) {
    Bytes data = RandomData(70000);
    BitWriter w;
    PutStored(w, Bytes(data.begin(), data.begin() + 40000), false);
    PutStored(w, Bytes(data.begin() + 40000, data.end()), true);
    Outcome f = File(w.Finish());
    EXPECT_EQ(f.result, INFLATE_OK);
    EXPECT_EQ(f.output, data);
    EXPECT_EQ(sfx.bytesWritten, 34u * 2048) << "full blocks only; the rest is the caller's";
}

// ---------------------------------------------------------------------------------------------
// Dynamic block headers

std::vector<int> SimpleLiteralLengths(int count) {
    // A complete code: 253 symbols of 8 bits and 6 of 9 (2 x 253 + 6 = 512).
    std::vector<int> lit(count, 0);
    for (int i = 0; i < 256; i++)
        lit[i] = i < 252 ? 8 : 9;
    lit[256] = 8;
    lit[257] = 9;
    lit[258] = 9;
    return lit;
}

// "ok", or "oko" when the match is (3, 3), then the match, then the end of block.
Bytes DynamicStream(const DynamicHeader& h, const std::vector<int>& lit,
                    const std::vector<int>& dist, bool withMatch, int length = 4,
                    int distance = 2) {
    BitWriter w;
    PutDynamicHeader(w, h, true);
    Code l(lit), d(dist);
    l.Put(w, 'o');
    l.Put(w, 'k');
    if (distance == 3)
        l.Put(w, 'o');
    if (withMatch)
        PutMatch(w, l, d, length, distance);
    l.Put(w, 256);
    return w.Finish();
}

TEST_F(StreamTest, DynamicHeaders) {
    struct DynCase {
        const char* name;
        DynamicHeader header;
        std::vector<int> lit, dist;
        bool match;
        int result;
        const char* output;
        int length = 4, distance = 2;
        bool reference = true; // zlib refuses a 16 with no length before it
    };
    std::vector<DynCase> cases;
    auto lit286 = SimpleLiteralLengths(286);
    std::vector<int> dist30(30, 5);
    dist30[0] = 4;
    dist30[1] = 4;
    // 2 x 1/16 + 28 x 1/32 = 1: complete.
    cases.push_back({"HLIT 29 and HDIST 29", PlainHeader(lit286, dist30), lit286, dist30, true,
                     INFLATE_OK, "okokok"});
    // The same block with one count above its limit and the lengths it calls for, 0 each: only
    // the limit refuses it. 287 or 288 literal/length lengths with 30 distance lengths, or 286
    // with 31 or 32, are more than the 316 that the decoder has room for.
    {
        static const char* const names[] = {"HLIT 30", "HLIT 31", "HDIST 30", "HDIST 31"};
        for (int n = 0; n < 4; n++) {
            std::vector<int> lit = lit286, dist = dist30;
            if (n < 2)
                lit.resize(287 + n, 0);
            else
                dist.resize(31 + n - 2, 0);
            cases.push_back(
                {names[n], PlainHeader(lit, dist), lit, dist, true, INFLATE_BAD_DATA, ""});
        }
    }
    auto lit257 = SimpleLiteralLengths(259);
    std::vector<int> dist1 = {1};
    cases.push_back({"single 1-bit distance code", PlainHeader(lit257, dist1), lit257, dist1, true,
                     INFLATE_OK, "okkkkk", 4, 1});
    {
        std::vector<int> none = {0, 0};
        cases.push_back({"no distance codes, literals only", PlainHeader(lit257, none), lit257,
                         none, false, INFLATE_OK, "ok"});
        cases.push_back({"no distance codes, a length code",
                         PlainHeader(lit257, none),
                         lit257,
                         {1, 1},
                         true,
                         INFLATE_BAD_DATA,
                         ""});
    }
    {
        // Run codes. The code-length code is complete: 16-18 at 3 bits, 0-3 at 4, 4-15 at 5.
        DynamicHeader h;
        h.hlit = 2;  // 259 literal/length lengths
        h.hdist = 3; // 4 distance lengths
        for (int s = 0; s < 19; s++)
            h.codeLengthLengths[s] = s >= 16 ? 3 : s < 4 ? 4 : 5;
        h.sequence = {{16, 0},   // 0-2: a 16 that comes first repeats the length 0
                      {18, 90},  // 3-103
                      {17, 0},   // 104-106
                      {2, 0},    // 107 'k'
                      {17, 0},   // 108-110: the previous length becomes 0
                      {2, 0},    // 111 'o'
                      {17, 0},   // 112-114
                      {16, 0},   // 115-117: repeats 0, not the 2 before the zeros
                      {18, 127}, // 118-255: 138 zeros
                      {2, 0},    // 256
                      {2, 0},    // 257
                      {17, 0},   // 258 and the first two distance lengths: a crossing run
                      {1, 0},    // distance 2
                      {1, 0}};   // distance 3: ends exactly at L + D
        std::vector<int> lit(259, 0), dist = {0, 0, 1, 1};
        lit['k'] = lit['o'] = lit[256] = lit[257] = 2;
        cases.push_back({"run codes", h, lit, dist, true, INFLATE_OK, "okooko", 3, 3, false});
        DynamicHeader over = h;
        over.sequence.back() = {16, 0}; // three more entries past L + D
        cases.push_back({"run past the end", over, lit, dist, true, INFLATE_BAD_DATA, "", 3, 3});

        // The two alphabets' lengths are one sequence: a 16 that opens the distance lengths
        // repeats the last literal/length length.
        DynamicHeader across = h;
        across.hlit = 1; // 258 literal/length lengths
        across.sequence = {{18, 96}, {2, 0}, {17, 0}, {2, 0},  {18, 127},
                           {17, 3},  {2, 0}, {2, 0},  {16, 0}, {2, 0}};
        std::vector<int> lit258(lit.begin(), lit.end() - 1), dist4(4, 2);
        cases.push_back({"a repeat across the alphabets", across, lit258, dist4, true, INFLATE_OK,
                         "okooko", 3, 3});
    }
    {
        DynamicHeader h = PlainHeader(lit257, dist1);
        for (int s = 0; s < 19; s++)
            h.codeLengthLengths[s] = 1;
        cases.push_back(
            {"code-length code over-subscribed", h, lit257, dist1, false, INFLATE_BAD_FORMAT, ""});
        h = PlainHeader(lit257, dist1);
        h.codeLengthLengths[16] = 5; // 16 x 1/16 + 1/32
        cases.push_back({"code-length code over-subscribed by one", h, lit257, dist1, false,
                         INFLATE_BAD_FORMAT, ""});
        h = PlainHeader(lit257, dist1);
        h.codeLengthLengths[15] = 0;
        h.codeLengthLengths[14] = 0;
        h.hclen = 0; // lengths for 16, 17, 18 and 0 only: all 0
        h.codeLengthLengths = std::vector<int>(19, 0);
        h.sequence.clear();
        cases.push_back(
            {"code-length code all zero", h, lit257, dist1, false, INFLATE_BAD_DATA, ""});
        // "single 1-bit distance code" without a code for the length 15, which its lengths do
        // not use: the codes of the other lengths stay as they were, and only the
        // incompleteness refuses the block.
        h = PlainHeader(lit257, dist1);
        h.codeLengthLengths[15] = 0;
        cases.push_back(
            {"code-length code incomplete", h, lit257, dist1, true, INFLATE_BAD_DATA, "", 4, 1});
    }
    {
        // Two 1-bit codes for the lengths 0 and 8: 255 literals and the end of block at 8 bits,
        // no distance code. Without the code for 0, the code of 8 becomes bit 0 and every
        // length 0 is sent as bit 1, which the single 1-bit code leaves to no symbol.
        std::vector<int> lit(257, 8), dist = {0};
        lit[255] = 0;
        DynamicHeader h = PlainHeader(lit, dist);
        h.hclen = 1; // lengths for 16, 17, 18, 0 and 8
        h.codeLengthLengths = std::vector<int>(19, 0);
        h.codeLengthLengths[0] = h.codeLengthLengths[8] = 1;
        cases.push_back(
            {"code-length code of two 1-bit codes", h, lit, dist, false, INFLATE_OK, "ok"});
        h.codeLengthLengths[0] = 0;
        for (auto& entry : h.sequence)
            if (entry.first == 0)
                entry = {kRawBit, 1};
        cases.push_back(
            {"code-length pattern that no symbol has", h, lit, dist, false, INFLATE_BAD_DATA, ""});
    }
    {
        std::vector<int> over = lit257;
        over['o'] = 7; // one code more than fits
        cases.push_back({"literal code over-subscribed", PlainHeader(over, dist1), lit257, dist1,
                         false, INFLATE_BAD_FORMAT, ""});
        std::vector<int> under = lit257;
        under[258] = 0;
        cases.push_back({"literal code incomplete", PlainHeader(under, dist1), lit257, dist1, false,
                         INFLATE_BAD_DATA, ""});
        std::vector<int> noEnd = lit257;
        noEnd[256] = 0;
        noEnd[257] = noEnd[258] = 8; // complete again, but without an end of block
        cases.push_back({"no end-of-block code", PlainHeader(noEnd, dist1), noEnd, dist1, false,
                         INFLATE_BAD_DATA, ""});
        std::vector<int> twoOfTwo = {2, 2};
        cases.push_back({"distance code incomplete", PlainHeader(lit257, twoOfTwo), lit257,
                         twoOfTwo, false, INFLATE_BAD_DATA, ""});
        std::vector<int> threeOfOne = {1, 1, 1};
        cases.push_back({"distance code over-subscribed", PlainHeader(lit257, threeOfOne), lit257,
                         dist1, false, INFLATE_BAD_FORMAT, ""});
    }
    for (const DynCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes s = DynamicStream(c.header, c.lit, c.dist, c.match, c.length, c.distance);
        Outcome o = Memory(s, 100);
        EXPECT_EQ(o.result, c.result);
        if (c.result == INFLATE_OK) {
            EXPECT_EQ(o.output, ToBytes(c.output));
            if (c.reference)
                EXPECT_EQ(ZlibInflate(s), ToBytes(c.output));
        }
    }
}

} // namespace
} // namespace inflatetest
