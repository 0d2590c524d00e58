// Shared pieces of the decoder's tests: a fixture with a fresh state and engine buffers, runners
// for memory mode and for member data read from a file and written through output blocks,
// reference compressors, and a bit writer for hand-made streams.
#pragma once

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "hostwin/hostwin.h"
#include "inflate/inflate.h"
#include "unit/zlib_reference.h"

namespace inflatetest {

using Bytes = std::vector<u8>;

inline Bytes ToBytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Raw deflate by zlib.
inline Bytes ZlibDeflate(const Bytes& in, int level, int strategy = Z_DEFAULT_STRATEGY) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
    Bytes out(deflateBound(&z, in.size()) + 64);
    z.next_in = (Bytef*)in.data();
    z.avail_in = (uInt)in.size();
    z.next_out = out.data();
    z.avail_out = (uInt)out.size();
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Raw inflate by zlib: the reference output of a hand-made stream.
inline Bytes ZlibInflate(const Bytes& in, size_t limit = 1 << 22) {
    Bytes out;
    EXPECT_TRUE(sfxtest::ZlibInflatesWhole(in.data(), in.size(), limit, &out))
        << "reference decoder refused the stream";
    return out;
}

inline Bytes LibdeflateDeflate(const Bytes& in, int level) {
    libdeflate_compressor* c = libdeflate_alloc_compressor(level);
    Bytes out(libdeflate_deflate_compress_bound(c, in.size()) + 64);
    size_t n = libdeflate_deflate_compress(c, in.data(), in.size(), out.data(), out.size());
    libdeflate_free_compressor(c);
    EXPECT_NE(n, 0u);
    out.resize(n);
    return out;
}

// Test data, deterministic.
inline Bytes TextData(size_t n, unsigned seed = 1) {
    static const char* words[] = {"the ",    "window ", "slides ", "over ",   "every ", "member ",
                                  "and ",    "its ",    "codes ",  "decode ", "fast\n", "zip ",
                                  "stream ", "of ",     "bytes ",  "again "};
    Bytes out;
    unsigned x = seed;
    while (out.size() < n) {
        x = x * 1103515245u + 12345u;
        const char* w = words[(x >> 16) % 16];
        out.insert(out.end(), w, w + strlen(w));
    }
    out.resize(n);
    return out;
}

inline Bytes RandomData(size_t n, unsigned seed = 7) {
    Bytes out(n);
    unsigned x = seed;
    for (auto& b : out) {
        x = x * 1664525u + 1013904223u;
        b = (u8)(x >> 24);
    }
    return out;
}

// Runs of repeated bytes of varying lengths, and stretches of a short repeating pattern.
inline Bytes RunsData(size_t n) {
    Bytes out;
    unsigned x = 3;
    while (out.size() < n) {
        x = x * 1103515245u + 12345u;
        size_t len = 1 + (x >> 16) % 700;
        u8 value = (u8)(x >> 8);
        for (size_t i = 0; i < len; i++)
            out.push_back((x & 0x10000) ? value : (u8)(value + i % 3));
    }
    out.resize(n);
    return out;
}

// The beginning of a binary that exists on any Linux host, padded with random bytes if short.
inline Bytes BinaryData(size_t n) {
    std::ifstream in("/bin/sh", std::ios::binary);
    Bytes out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (out.size() > n)
        out.resize(n);
    Bytes pad = RandomData(n - out.size());
    out.insert(out.end(), pad.begin(), pad.end());
    return out;
}

// Writes bits least significant first, and Huffman codes most significant bit first.
class BitWriter {
  public:
    void Bits(u32 value, int count) {
        for (int i = 0; i < count; i++)
            Bit((value >> i) & 1);
    }
    void Code(u32 code, int length) {
        for (int i = length - 1; i >= 0; i--)
            Bit((code >> i) & 1);
    }
    void AlignToByte() {
        while (used_ != 0)
            Bit(0);
    }
    void Byte(u8 b) { Bits(b, 8); }
    Bytes Finish() {
        Bytes out = bytes_;
        return out;
    }
    size_t BitLength() const { return bytes_.size() * 8 - (used_ ? 8 - used_ : 0); }

  private:
    void Bit(u32 bit) {
        if (used_ == 0)
            bytes_.push_back(0);
        bytes_.back() |= (u8)(bit << used_);
        used_ = (used_ + 1) & 7;
    }
    Bytes bytes_;
    int used_ = 0;
};

// Canonical codes for a list of code lengths.
inline std::vector<u32> CanonicalCodes(const std::vector<int>& lengths) {
    int counts[17] = {0};
    for (int l : lengths)
        counts[l]++;
    counts[0] = 0;
    u32 next[17] = {0};
    u32 code = 0;
    for (int bits = 1; bits <= 16; bits++) {
        code = (code + counts[bits - 1]) << 1;
        next[bits] = code;
    }
    std::vector<u32> codes(lengths.size());
    for (size_t i = 0; i < lengths.size(); i++)
        if (lengths[i])
            codes[i] = next[lengths[i]]++;
    return codes;
}

inline std::vector<int> FixedLiteralLengths() {
    std::vector<int> l(288);
    for (int i = 0; i < 288; i++)
        l[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    return l;
}

// A Huffman code set with a writer for its symbols.
struct Code {
    std::vector<int> lengths;
    std::vector<u32> codes;
    explicit Code(std::vector<int> l) : lengths(std::move(l)), codes(CanonicalCodes(lengths)) {}
    void Put(BitWriter& w, int symbol) const { w.Code(codes[symbol], lengths[symbol]); }
};

// Writes a length (3-258) and a distance (1-32768) with the given codes.
inline void PutMatch(BitWriter& w, const Code& lit, const Code& dist, int length, int distance) {
    static const int lbase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const int lextra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                   2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static const int dbase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                  33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                  1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    static const int dextra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                   6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    int ls = 28;
    while (lbase[ls] > length)
        ls--;
    if (length == 258)
        ls = 28;
    lit.Put(w, 257 + ls);
    w.Bits(length - lbase[ls], lextra[ls]);
    int ds = 29;
    while (dbase[ds] > distance)
        ds--;
    dist.Put(w, ds);
    w.Bits(distance - dbase[ds], dextra[ds]);
}

inline const Code& FixedLiteralCode() {
    static const Code c(FixedLiteralLengths());
    return c;
}
inline const Code& FixedDistanceCode() {
    static const Code c(std::vector<int>(32, 5));
    return c;
}

// Writes a stored block.
inline void PutStored(BitWriter& w, const Bytes& data, bool last, int nlenXor = 0) {
    w.Bits(last, 1);
    w.Bits(0, 2);
    w.AlignToByte();
    w.Bits((u32)data.size(), 16);
    w.Bits((u32)(~data.size() & 0xFFFF) ^ nlenXor, 16);
    for (u8 b : data)
        w.Byte(b);
}

// The header of a dynamic block: counts as coded (HLIT, HDIST, HCLEN), the code-length code's
// lengths by symbol, then the code-length symbols, each with its extra bits. A sequence entry
// {kRawBit, b} sends the single bit b where a symbol's code goes, for a pattern that the
// code-length code gives to no symbol.
constexpr int kRawBit = -1;
struct DynamicHeader {
    int hlit = 0, hdist = 0, hclen = 15;
    std::vector<int> codeLengthLengths = std::vector<int>(19, 0);
    std::vector<std::pair<int, int>> sequence;
};

// A header that sends each literal/length and distance length as it stands, with a complete
// 4-bit code-length code for the symbols 0 to 15.
inline DynamicHeader PlainHeader(const std::vector<int>& lit, const std::vector<int>& dist) {
    DynamicHeader h;
    h.hlit = (int)lit.size() - 257;
    h.hdist = (int)dist.size() - 1;
    for (int s = 0; s < 16; s++)
        h.codeLengthLengths[s] = 4;
    for (int l : lit)
        h.sequence.push_back({l, 0});
    for (int l : dist)
        h.sequence.push_back({l, 0});
    return h;
}

inline void PutDynamicHeader(BitWriter& w, const DynamicHeader& h, bool last) {
    static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    w.Bits(last, 1);
    w.Bits(2, 2);
    w.Bits(h.hlit, 5);
    w.Bits(h.hdist, 5);
    w.Bits(h.hclen, 4);
    for (int i = 0; i < h.hclen + 4; i++)
        w.Bits(h.codeLengthLengths[order[i]], 3);
    Code cl(h.codeLengthLengths);
    static const int extraBits[19] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
    for (auto [symbol, extra] : h.sequence) {
        if (symbol == kRawBit) {
            w.Bits(extra, 1);
            continue;
        }
        cl.Put(w, symbol);
        w.Bits(extra, extraBits[symbol]);
    }
}

// What a decode left behind.
struct Outcome {
    int result = -1;
    Bytes output;        // bytes stored in the caller's buffer (memory mode) or written (file mode)
    size_t consumed = 0; // input bytes taken from the blob (memory mode)
};

class InflateTest : public ::testing::Test {
  protected:
    std::string root;

    void SetUp() override {
        hostwin::Reset();
        ResetSfxState();
        char pattern[] = "/tmp/sfxinflate-XXXXXX";
        root = mkdtemp(pattern);
        hostwin::MapDrive('C', root);
        BuildCrcTable();
        sfx.slidingWindow = (u8*)LocalAlloc(LMEM_ZEROINIT, SLIDING_WINDOW_ALLOC);
        AllocateIoBuffers();
    }

    void TearDown() override {
        FreeEngineResources();
        std::filesystem::remove_all(root);
    }

  public:
    // Memory mode as the stub's own callers use it, with a buffer of `room` bytes followed by
    // guard bytes that must survive. The blob is copied to an exact-size allocation so that a
    // read past its end is caught.
    Outcome Memory(const Bytes& blob, size_t room, const Bytes* trailing = nullptr) {
        Bytes input = blob;
        if (trailing)
            input.insert(input.end(), trailing->begin(), trailing->end());
        u8* exact = (u8*)malloc(input.size() ? input.size() : 1);
        if (!input.empty())
            memcpy(exact, input.data(), input.size());
        const size_t guard = 64;
        Bytes buffer(room + guard, 0xA5);
        sfx.inputCursor = exact;
        sfx.inputCount = (i32)input.size();
        sfx.outputCursor = buffer.data();
        sfx.memoryOutputEnd = buffer.data() + room;
        sfx.memoryOutput = 1;
        Outcome o;
        o.result = InflateStream();
        sfx.memoryOutput = 0;
        o.consumed = sfx.inputCursor - exact;
        size_t written = sfx.outputCursor - buffer.data();
        EXPECT_LE(written, room);
        for (size_t i = room; i < buffer.size(); i++)
            EXPECT_EQ(buffer[i], 0xA5) << "byte stored past the buffer at " << i;
        o.output.assign(buffer.begin(), buffer.begin() + std::min(written, room));
        sfx.inputCursor = nullptr;
        free(exact);
        return o;
    }

    // Member data as extraction decodes it: read from the archive file by refills of up to
    // 2048 bytes, written to the output file block by block, the last partial block by hand.
    Outcome File(const Bytes& blob) {
        std::ofstream(root + "/member.bin", std::ios::binary)
            .write((const char*)blob.data(), (std::streamsize)blob.size());
        sfx.archiveFile = _lopen("C:\\member.bin", OF_READ);
        EXPECT_NE(sfx.archiveFile, HFILE_ERROR);
        sfx.localHeader.compressedSize = (u32)blob.size();
        sfx.outputFile = _lcreat("C:\\out.bin", 0);
        EXPECT_NE(sfx.outputFile, HFILE_ERROR);
        sfx.runningCrc = 0xFFFFFFFF;
        sfx.inputCount = 0;
        sfx.outputCount = 0;
        sfx.outputCursor = sfx.outputBlock;
        Outcome o;
        o.result = InflateStream();
        if (o.result == INFLATE_OK && sfx.outputCount) {
            UpdateCrc(sfx.outputBlock, (u32)sfx.outputCount);
            _lwrite(sfx.outputFile, (LPCCH)sfx.outputBlock, (UINT)sfx.outputCount);
        }
        _lclose(sfx.outputFile);
        sfx.outputFile = 0;
        _lclose(sfx.archiveFile);
        sfx.archiveFile = 0;
        std::ifstream in(root + "/out.bin", std::ios::binary);
        o.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return o;
    }
};

} // namespace inflatetest
