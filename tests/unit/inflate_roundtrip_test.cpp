// Streams made by real compressors decode to their input, in memory mode and as member data
// read from a file and written block by block; damaged streams never crash, hang or store past
// the caller's buffer.
#include "inflate_support.h"

#include <sys/wait.h>

namespace inflatetest {
namespace {

using RoundTripTest = InflateTest;

struct Sample {
    const char* name;
    Bytes data;
};

std::vector<Sample> Samples() {
    std::vector<Sample> s;
    s.push_back({"empty", {}});
    s.push_back({"one byte", {'x'}});
    s.push_back({"text 100k", TextData(100000)});
    s.push_back({"binary 80k", BinaryData(80000)});
    s.push_back({"runs 90k", RunsData(90000)});
    s.push_back({"incompressible 70k", RandomData(70000)});
    for (size_t n : {32767, 32768, 32769, 65535, 65536, 65537})
        s.push_back({"text around a window multiple", TextData(n, (unsigned)n)});
    return s;
}

void ExpectDecodes(RoundTripTest* t, const Bytes& stream, const Bytes& data, bool fileToo) {
    Outcome m = t->Memory(stream, data.size());
    EXPECT_EQ(m.result, INFLATE_OK);
    EXPECT_TRUE(m.output == data) << "memory mode output differs";
    if (fileToo) {
        Outcome f = t->File(stream);
        EXPECT_EQ(f.result, INFLATE_OK);
        EXPECT_TRUE(f.output == data) << "file output differs";
        EXPECT_EQ(~sfx.runningCrc, (u32)crc32(0, data.data(), (uInt)data.size()));
    }
}

TEST_F(RoundTripTest, ZlibLevelsAndStrategies) {
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    for (const Sample& s : Samples()) {
        SCOPED_TRACE(s.name);
        SCOPED_TRACE(s.data.size());
        for (int level = 0; level <= 9; level++) {
            SCOPED_TRACE(level);
            for (int strategy : strategies) {
                if (level == 0 && strategy != Z_DEFAULT_STRATEGY)
                    continue;
                SCOPED_TRACE(strategy);
                ExpectDecodes(this, ZlibDeflate(s.data, level, strategy), s.data,
                              strategy == Z_DEFAULT_STRATEGY && (level % 3 == 0));
            }
        }
    }
}

TEST_F(RoundTripTest, LibdeflateLevels) {
    for (const Sample& s : Samples()) {
        SCOPED_TRACE(s.name);
        for (int level = 1; level <= 12; level++) {
            SCOPED_TRACE(level);
            ExpectDecodes(this, LibdeflateDeflate(s.data, level), s.data, level == 12);
        }
    }
}

// The raw data of the first member of a ZIP file, found through its local header.
Bytes FirstMemberData(const Bytes& zip, u16* method) {
    auto u16at = [&](size_t at) { return (u16)(zip[at] | zip[at + 1] << 8); };
    auto u32at = [&](size_t at) { return (u32)u16at(at) | (u32)u16at(at + 2) << 16; };
    if (zip.size() < 30 || u32at(0) != 0x04034b50)
        return {};
    *method = u16at(8);
    u32 size = u32at(18);
    size_t start = 30 + u16at(26) + u16at(28);
    if (start + size > zip.size())
        return {};
    return Bytes(zip.begin() + start, zip.begin() + start + size);
}

TEST_F(RoundTripTest, MembersOfZipFilesMadeByOtherTools) {
    struct Tool {
        const char* program;
        const char* command; // %s: archive, then the input file's name
    } tools[] = {
        {"zip", "cd '%s' && zip -q -9 a.zip data.bin"},
        {"zip", "cd '%s' && zip -q -1 a.zip data.bin"},
        {"7z", "cd '%s' && 7z a -tzip -mx=9 a.zip data.bin > /dev/null"},
        {"7z", "cd '%s' && 7z a -tzip -mx=5 -mfb=258 a.zip data.bin > /dev/null"},
    };
    std::vector<Sample> samples = {
        {"text", TextData(150000, 9)}, {"binary", BinaryData(120000)}, {"runs", RunsData(70000)}};
    int checked = 0;
    for (const Tool& tool : tools) {
        std::string probe = std::string("command -v ") + tool.program + " > /dev/null";
        if (system(probe.c_str()) != 0)
            continue;
        for (const Sample& s : samples) {
            SCOPED_TRACE(std::string(tool.command) + " / " + s.name);
            std::string dir = root + "/zip";
            std::filesystem::remove_all(dir);
            std::filesystem::create_directories(dir);
            std::ofstream(dir + "/data.bin", std::ios::binary)
                .write((const char*)s.data.data(), (std::streamsize)s.data.size());
            char command[1024];
            snprintf(command, sizeof command, tool.command, dir.c_str());
            ASSERT_EQ(system(command), 0);
            std::ifstream in(dir + "/a.zip", std::ios::binary);
            Bytes zip((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            u16 method = 0;
            Bytes member = FirstMemberData(zip, &method);
            ASSERT_EQ(method, METHOD_DEFLATED);
            ExpectDecodes(this, member, s.data, true);
            checked++;
        }
    }
    if (checked == 0)
        GTEST_SKIP() << "neither zip nor 7z is installed";
}

// Damage: every truncation and many flipped bits. Whatever happens, the result is one of the
// three, nothing lands past the buffer (checked by the runner) and memory stays intact (the
// sanitizers). A cut stream usually fails; it can end "well" only when the one filler byte
// happens to complete an end-of-block code, which the member's CRC-32 then catches.
TEST_F(RoundTripTest, TruncatedStreams) {
    Bytes data = TextData(6000, 4);
    std::vector<Bytes> streams = {ZlibDeflate(data, 6), ZlibDeflate(data, 1, Z_FIXED),
                                  ZlibDeflate(Bytes(data.begin(), data.begin() + 3000), 0)};
    for (const Bytes& stream : streams) {
        size_t endedWell = 0;
        for (size_t cut = 0; cut < stream.size(); cut++) {
            SCOPED_TRACE(cut);
            Bytes part(stream.begin(), stream.begin() + cut);
            Outcome o = Memory(part, data.size());
            ASSERT_TRUE(o.result >= INFLATE_OK && o.result <= INFLATE_BAD_FORMAT);
            EXPECT_LE(o.consumed, part.size());
            if (o.result == INFLATE_OK) {
                EXPECT_NE(o.output, data);
                endedWell++;
            }
        }
        EXPECT_LT(endedWell * 50, stream.size());
    }
    // File mode: the refill hands out exactly the bytes there are.
    Bytes stream = ZlibDeflate(data, 9);
    for (size_t cut : {size_t(0), size_t(1), stream.size() / 2, stream.size() - 2}) {
        Outcome f = File(Bytes(stream.begin(), stream.begin() + cut));
        EXPECT_EQ(f.result, INFLATE_BAD_DATA);
    }
}

// A flipped bit often still leaves a valid stream, with other literals, matches or block
// ends: whenever zlib decodes it to its end within the buffer, so must we, to the same bytes.
TEST_F(RoundTripTest, FlippedBits) {
    Bytes data = TextData(1500, 8);
    std::vector<Bytes> streams = {ZlibDeflate(data, 9), ZlibDeflate(data, 6, Z_FIXED),
                                  LibdeflateDeflate(RunsData(2000), 12)};
    int failures = 0, total = 0, compared = 0;
    for (const Bytes& stream : streams) {
        for (size_t bit = 0; bit < stream.size() * 8; bit++) {
            SCOPED_TRACE(bit);
            Bytes bad = stream;
            bad[bit / 8] ^= (u8)(1 << (bit % 8));
            // A small buffer as well as a roomy one: damaged copies may produce far more.
            for (size_t room : {size_t(600), data.size() * 4}) {
                Outcome o = Memory(bad, room);
                failures += o.result != INFLATE_OK;
                total++;
                Bytes reference;
                if (sfxtest::ZlibInflatesWhole(bad.data(), bad.size(), room, &reference)) {
                    ASSERT_EQ(o.result, INFLATE_OK) << "zlib decodes this stream";
                    ASSERT_TRUE(o.output == reference) << "output differs from zlib's";
                    compared++;
                }
            }
        }
    }
    EXPECT_GT(failures, total / 4) << "most damage must be noticed";
    EXPECT_GT(compared, total / 10) << "too few damaged streams left for the comparison";
}

} // namespace
} // namespace inflatetest
