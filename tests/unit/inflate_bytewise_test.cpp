// The decoder reads ahead of its bits for speed and hands back what it did not need. Seen from
// outside it must be the plain decoder that fetches one byte at a time only when a step needs
// more bits: the same result and output, the same bytes taken from the byte source (cursor,
// count, last byte, end-of-input report, refills and decryption), and the same bit state,
// window position and window afterwards. Each case runs both from the same starting state.
#include "inflate_reference.h"
#include "message_table.h"

namespace inflatetest {
namespace {

struct Seen {
    int result = -1;
    Bytes output;
    long consumed = 0; // how far the cursor moved (memory mode) or was left in the refill (file)
    i32 inputCount = 0;
    u32 remaining = 0;
    u16 lastInputByte = 0;
    i32 inputEndReported = 0;
    u32 bitBuffer = 0, bitCount = 0, windowPos = 0;
    u32 keys[3] = {0, 0, 0};
    Bytes window;

    void ExpectSame(const Seen& plain) const {
        EXPECT_EQ(result, plain.result);
        EXPECT_TRUE(output == plain.output) << "output differs";
        EXPECT_EQ(consumed, plain.consumed);
        EXPECT_EQ(inputCount, plain.inputCount);
        EXPECT_EQ(remaining, plain.remaining);
        EXPECT_EQ(lastInputByte, plain.lastInputByte);
        EXPECT_EQ(inputEndReported, plain.inputEndReported);
        EXPECT_EQ(bitBuffer, plain.bitBuffer);
        EXPECT_EQ(bitCount, plain.bitCount);
        EXPECT_EQ(windowPos, plain.windowPos);
        EXPECT_EQ(0, memcmp(keys, plain.keys, sizeof keys));
        EXPECT_TRUE(window == plain.window) << "window differs";
    }
};

class BytewiseTest : public InflateTest {
  protected:
    void SetUp() override {
        InflateTest::SetUp();
        messages_ = sfxtest::LoadMessageTable();
        sfx.messageTable = messages_;
    }
    void TearDown() override {
        sfx.messageTable = nullptr;
        free(messages_);
        InflateTest::TearDown();
        hostwin::Reset(); // the tables that an unwinding left behind
    }

    // Runs the real decoder and then the plain one from the same window and last input byte, on
    // a memory-mode blob with an output buffer of `room` bytes, and compares what they leave.
    void CompareMemory(const Bytes& blob, size_t room) {
        Bytes window(sfx.slidingWindow, sfx.slidingWindow + SLIDING_WINDOW_SIZE);
        u16 last = sfx.lastInputByte;
        Seen plain = RunMemory(blob, room, true);
        memcpy(sfx.slidingWindow, window.data(), window.size());
        sfx.lastInputByte = last;
        RunMemory(blob, room, false).ExpectSame(plain);
    }

    // The same for member data read from a file by refills, decrypted when `password` is set.
    void CompareFile(const Bytes& plainData, const char* password) {
        Bytes window(sfx.slidingWindow, sfx.slidingWindow + SLIDING_WINDOW_SIZE);
        u16 last = sfx.lastInputByte;
        Seen plain = RunFile(plainData, password, true);
        memcpy(sfx.slidingWindow, window.data(), window.size());
        sfx.lastInputByte = last;
        RunFile(plainData, password, false).ExpectSame(plain);
    }

    Seen RunMemory(const Bytes& blob, size_t room, bool usePlain) {
        u8* exact = (u8*)malloc(blob.size() ? blob.size() : 1);
        if (!blob.empty())
            memcpy(exact, blob.data(), blob.size());
        Bytes buffer(room + 1);
        sfx.inputCursor = exact;
        sfx.inputCount = (i32)blob.size();
        sfx.outputCursor = buffer.data();
        sfx.outputCount = 0;
        sfx.memoryOutputEnd = buffer.data() + room;
        sfx.memoryOutput = 1;
        Seen s = Decode(usePlain, room);
        if (!usePlain)
            s.output.assign(buffer.data(), sfx.outputCursor);
        s.consumed = sfx.inputCursor - exact;
        sfx.memoryOutput = 0;
        sfx.inputCursor = nullptr;
        free(exact);
        return s;
    }

    Seen RunFile(const Bytes& data, const char* password, bool usePlain) {
        Bytes stored = data;
        if (password) {
            InitCipherKeys(password);
            for (u8& b : stored) {
                u8 plainByte = b;
                b ^= GetKeystreamByte();
                UpdateCipherKeys(plainByte);
            }
            InitCipherKeys(password);
        }
        sfx.passwordNeeded = password != nullptr;
        std::ofstream(root + "/member.bin", std::ios::binary)
            .write((const char*)stored.data(), (std::streamsize)stored.size());
        sfx.archiveFile = _lopen("C:\\member.bin", OF_READ);
        sfx.localHeader.compressedSize = (u32)stored.size();
        sfx.outputFile = _lcreat("C:\\out.bin", 0);
        sfx.inputCount = 0;
        sfx.outputCount = 0;
        sfx.outputCursor = sfx.outputBlock;
        Seen s = Decode(usePlain, (size_t)-1);
        if (!usePlain) {
            std::ifstream in(root + "/out.bin", std::ios::binary);
            s.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            s.output.insert(s.output.end(), sfx.outputBlock, sfx.outputBlock + sfx.outputCount);
        }
        s.consumed = sfx.inputCursor ? sfx.inputCursor - sfx.inputBuffer : 0;
        _lclose(sfx.outputFile);
        _lclose(sfx.archiveFile);
        sfx.outputFile = sfx.archiveFile = 0;
        sfx.passwordNeeded = 0;
        return s;
    }

    Seen Decode(bool usePlain, size_t room) {
        Seen s;
        int live = hostwin::LiveAllocations();
        if (usePlain) {
            PlainDecoder p(sfx.slidingWindow);
            p.room = room;
            s.result = p.Stream();
            s.output = p.output;
            s.bitBuffer = p.storedBuffer;
            s.bitCount = p.storedCount;
            s.windowPos = p.storedPos;
            s.window = p.window;
        } else {
            s.result = InflateStream();
            s.bitBuffer = sfx.bitBuffer;
            s.bitCount = sfx.bitCount;
            s.windowPos = sfx.windowPos;
            s.window.assign(sfx.slidingWindow, sfx.slidingWindow + SLIDING_WINDOW_SIZE);
        }
        EXPECT_EQ(hostwin::LiveAllocations(), live) << "a decoding table was not freed";
        s.inputCount = sfx.inputCount;
        s.remaining = sfx.localHeader.compressedSize;
        s.lastInputByte = sfx.lastInputByte;
        s.inputEndReported = sfx.inputEndReported;
        memcpy(s.keys, sfx.cipherKeys, sizeof s.keys);
        return s;
    }

  private:
    char* messages_ = nullptr;
};

std::vector<Bytes> CompressedSamples() {
    std::vector<Bytes> streams;
    const Bytes inputs[] = {ToBytes("hello, hello, hello"), TextData(20000, 3), RunsData(40000),
                            RandomData(3000, 11), BinaryData(9000)};
    for (const Bytes& in : inputs) {
        for (int level : {0, 1, 6, 9})
            streams.push_back(ZlibDeflate(in, level));
        for (int strategy : {Z_FIXED, Z_HUFFMAN_ONLY, Z_RLE})
            streams.push_back(ZlibDeflate(in, 6, strategy));
        for (int level : {1, 6, 12})
            streams.push_back(LibdeflateDeflate(in, level));
    }
    return streams;
}

TEST_F(BytewiseTest, WholeStreamsWithAndWithoutTrailingBytes) {
    const Bytes trailing = RandomData(13, 99);
    for (const Bytes& stream : CompressedSamples()) {
        SCOPED_TRACE(stream.size());
        for (size_t extra : {0, 1, 2, 9, 13}) {
            SCOPED_TRACE(extra);
            Bytes blob = stream;
            blob.insert(blob.end(), trailing.begin(), trailing.begin() + extra);
            CompareMemory(blob, 1 << 17);
        }
    }
}

TEST_F(BytewiseTest, CutDamagedAndOverflowingStreams) {
    Bytes data = TextData(4000, 21);
    std::vector<Bytes> streams = {ZlibDeflate(data, 9), ZlibDeflate(data, 4, Z_FIXED),
                                  LibdeflateDeflate(RunsData(5000), 12)};
    for (const Bytes& stream : streams) {
        for (size_t cut = 0; cut <= stream.size(); cut++) {
            SCOPED_TRACE(cut);
            CompareMemory(Bytes(stream.begin(), stream.begin() + cut), data.size() * 2);
        }
        for (size_t bit = 0; bit < stream.size() * 8; bit += 3) {
            SCOPED_TRACE(bit);
            Bytes bad = stream;
            bad[bit / 8] ^= (u8)(1 << (bit % 8));
            CompareMemory(bad, 3000);
        }
        for (size_t room : {size_t(0), size_t(600), size_t(2048), size_t(3999)})
            CompareMemory(stream, room);
    }
}

// A fixed block that ends at every bit offset, followed by a stored block (which starts at the
// next byte boundary) and by a further fixed block.
TEST_F(BytewiseTest, BlocksEndingAtEveryBitOffset) {
    for (int nines = 0; nines < 8; nines++) {
        for (int eights = 0; eights < 12; eights++) {
            SCOPED_TRACE(nines * 100 + eights);
            BitWriter w;
            w.Bits(0, 1);
            w.Bits(1, 2);
            for (int i = 0; i < eights; i++)
                FixedLiteralCode().Put(w, 'a' + i);
            for (int i = 0; i < nines; i++)
                FixedLiteralCode().Put(w, 200 + i);
            FixedLiteralCode().Put(w, 256);
            PutStored(w, TextData(30 + nines, eights), false);
            w.Bits(1, 1);
            w.Bits(1, 2);
            FixedLiteralCode().Put(w, 'z');
            PutMatch(w, FixedLiteralCode(), FixedDistanceCode(), 10, 7);
            FixedLiteralCode().Put(w, 256);
            Bytes s = w.Finish();
            CompareMemory(s, 4096);
            CompareMemory(Bytes(s.begin(), s.end() - 1), 4096);
        }
    }
}

// Member data by refills of 2048 bytes, plain and encrypted, whole, cut at and around refill
// boundaries, and with bytes after the stream's end.
TEST_F(BytewiseTest, MemberDataAcrossRefills) {
    Bytes text = TextData(60000, 5);
    std::vector<Bytes> streams = {ZlibDeflate(text, 6), ZlibDeflate(RandomData(9000), 0),
                                  LibdeflateDeflate(BinaryData(30000), 9)};
    for (const Bytes& stream : streams) {
        std::vector<Bytes> variants = {stream};
        for (size_t cut : {2047, 2048, 2049, 4096})
            if (cut < stream.size())
                variants.push_back(Bytes(stream.begin(), stream.begin() + cut));
        Bytes longer = stream;
        longer.resize(((stream.size() + 2047) / 2048) * 2048 + 5, 0x3C);
        variants.push_back(longer);
        for (const Bytes& v : variants) {
            SCOPED_TRACE(v.size());
            CompareFile(v, nullptr);
            CompareFile(v, "secret");
        }
    }
}

// A write error in a drain in the middle of a block unwinds the run. The byte source must be
// where the plain decoder would have left it: the bytes read ahead are not counted as taken.
TEST_F(BytewiseTest, UnwindingInsideABlockLeavesTheByteSourceAsFetched) {
    // A stored block fills the window to one byte short, then a fixed block's first literal
    // completes it: the drain's first write fails. Literals after it let the decoder read ahead.
    BitWriter w;
    PutStored(w, TextData(32767, 2), false);
    w.Bits(1, 1);
    w.Bits(1, 2);
    for (int i = 0; i < 40; i++)
        FixedLiteralCode().Put(w, 'A' + i % 26);
    FixedLiteralCode().Put(w, 256);
    Bytes stream = w.Finish();
    std::ofstream(root + "/member.bin", std::ios::binary)
        .write((const char*)stream.data(), (std::streamsize)stream.size());
    sfx.archiveFile = _lopen("C:\\member.bin", OF_READ);
    sfx.localHeader.compressedSize = (u32)stream.size();
    sfx.outputFile = _lcreat("C:\\out.bin", 0);
    sfx.inputCount = 0;
    sfx.outputCount = 0;
    sfx.outputCursor = sfx.outputBlock;
    char message[512];
    sfx.scratchMessage = message;
    hostwin::FailWrite(1);
    sfx.extractionRunning = 1;
    if (ARM_GUARD() == 0) {
        InflateStream();
        ADD_FAILURE() << "the failed write did not unwind";
    }
    sfx.extractionRunning = 0;
    hostwin::FailWrite(0);
    sfx.scratchMessage = nullptr;
    _lclose(sfx.outputFile);
    _lclose(sfx.archiveFile);
    sfx.outputFile = sfx.archiveFile = 0;
    // Fetched one at a time: the stored block's 5 + 32767 bytes, then the fixed block's header
    // byte and the byte that completes the first literal's code. Refills are 2048 bytes each.
    const long fetched = 5 + 32767 + 2;
    EXPECT_EQ(sfx.inputCursor - sfx.inputBuffer, fetched % 2048);
    EXPECT_EQ(sfx.inputCount + (long)sfx.localHeader.compressedSize, (long)stream.size() - fetched);
    EXPECT_EQ(sfx.lastInputByte, stream[fetched - 1]);
}

} // namespace
} // namespace inflatetest
