// The test packager itself: PE section, configuration record and checksum, member records,
// wrapping of streamed ZIP files, spanned sets. Outside tools (objdump, unzip, zip, bsdtar)
// check what they can independently.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "sfxpack.h"

namespace fs = std::filesystem;
using sfxpack::Bytes;

namespace {

// Little-endian 16-bit read. std::vector::at throws std::out_of_range past the end of the buffer
// instead of reading beyond it.
uint32_t U16(const Bytes& b, size_t at) {
    return b.at(at) | b.at(at + 1) << 8;
}
// Little-endian 32-bit read built from two 16-bit halves.
uint32_t U32(const Bytes& b, size_t at) {
    return U16(b, at) | U16(b, at + 2) << 16;
}

struct Shell {
    int status;
    std::string output;
};

// Runs the command through popen with stderr merged into the captured output. The status is
// pclose's wait status, so only a clean exit gives 0, and it stays -1 when popen fails.
Shell RunShell(const std::string& command) {
    Shell r{-1, ""};
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        r.output.append(buf, n);
    r.status = pclose(p);
    return r;
}

// Uses the shell's command -v to test whether a tool is on PATH.
bool HaveTool(const std::string& tool) {
    return RunShell("command -v " + tool).status == 0;
}

// A fresh directory made by mkdtemp from the XXXXXX template. It is removed with everything in it
// when the object goes out of scope.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "sfxpack-test-XXXXXX").string();
        path = mkdtemp(tmpl.data());
    }
    ~TempDir() { fs::remove_all(path); }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
};

// Creates the missing parent directories first, so callers can write nested paths directly.
void WriteText(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    sfxpack::WriteFileBytes(path, Bytes(text.begin(), text.end()));
}

// The stubs to package: the small test programs, and the product's own builds when present.
struct StubCase {
    std::string path;
    std::string objdump;
};

// Keeps only the stubs that exist on disk, in order: the test stubs first. The architecture prefix
// becomes a MinGW objdump name such as x86_64-w64-mingw32-objdump.
std::vector<StubCase> Stubs() {
    std::vector<StubCase> out;
    const std::string bin = SFX_BINARY_DIR, src = SFX_SOURCE_DIR;
    for (const StubCase& c : {StubCase{bin + "/tests/support/teststub64.exe", "x86_64"},
                              StubCase{bin + "/tests/support/teststub32.exe", "i686"},
                              StubCase{src + "/build/win64/sfxstub.exe", "x86_64"},
                              StubCase{src + "/build/win32/sfxstub.exe", "i686"}})
        if (fs::exists(c.path))
            out.push_back({c.path, c.objdump + "-w64-mingw32-objdump"});
    return out;
}

// Returns empty Bytes when no stub exists, which REQUIRE_STUB turns into a skipped test.
Bytes TestStub() {
    auto stubs = Stubs();
    if (stubs.empty())
        return {};
    return sfxpack::ReadFileBytes(stubs.front().path);
}

// Expands to a bare if statement, so it must be used as a statement of its own.
#define REQUIRE_STUB(stub)                                                                         \
    if ((stub).empty())                                                                            \
    GTEST_SKIP() << "no test stub built (MinGW missing?)"

// PE fields read independently of the packager.
struct Section {
    std::string name;
    uint32_t vsize, va, rawSize, raw, characteristics;
};

struct Pe {
    uint32_t peOffset, optionalOffset, fileAlignment, sectionAlignment, sizeOfImage, initData;
    std::vector<Section> sections;
};

// Reads the standard PE header fields directly. The header offset sits at 60, the optional header
// starts 24 bytes after the signature, and the section table follows it by the optional header
// size read at +20. Each section entry is 40 bytes.
Pe ParsePe(const Bytes& f) {
    Pe pe{};
    pe.peOffset = U32(f, 60);
    EXPECT_EQ(U32(f, pe.peOffset), 0x4550u);
    pe.optionalOffset = pe.peOffset + 24;
    pe.initData = U32(f, pe.optionalOffset + 8);
    pe.sectionAlignment = U32(f, pe.optionalOffset + 32);
    pe.fileAlignment = U32(f, pe.optionalOffset + 36);
    pe.sizeOfImage = U32(f, pe.optionalOffset + 56);
    uint32_t table = pe.optionalOffset + U16(f, pe.peOffset + 20);
    for (uint32_t i = 0; i < U16(f, pe.peOffset + 6); ++i) {
        uint32_t s = table + 40 * i;
        std::string name(f.begin() + s, f.begin() + s + 8);
        // The name is cut at its first NUL, or kept at all 8 bytes when there is no NUL.
        name.resize(name.find('\0') == std::string::npos ? 8 : name.find('\0'));
        pe.sections.push_back(
            {name, U32(f, s + 8), U32(f, s + 12), U32(f, s + 16), U32(f, s + 20), U32(f, s + 36)});
    }
    return pe;
}

// Rounds up to a multiple of a: Align(1000, 512) = 1024. The 64-bit sum avoids wrapping before the
// result is truncated.
uint32_t Align(uint64_t v, uint32_t a) {
    return static_cast<uint32_t>((v + a - 1) / a * a);
}

// Finds the first occurrence of the record's 8-byte signature, or returns npos.
size_t FindSig(const Bytes& f) {
    const char sig[] = "VQJ\x01sfx\x02";
    auto it = std::search(f.begin(), f.end(), sig, sig + 8);
    return it == f.end() ? std::string::npos : static_cast<size_t>(it - f.begin());
}

// The checksum as the stub computes it, written again here.
uint32_t ExpectedCrc(Bytes f, uint32_t archiveStart, bool fromSectionTable) {
    f.resize(archiveStart);
    // The signature is looked for only in the part before the archive.
    size_t at = FindSig(f);
    for (size_t i = at + 8; i < at + 12 && i < f.size(); ++i)
        f[i] = 0;
    // With the section-table option, the range starts 248 bytes past the PE signature's offset
    // instead of at byte 0.
    size_t start = fromSectionTable ? U32(f, 60) + 248 : 0;
    return static_cast<uint32_t>(crc32(0, f.data() + start, static_cast<uInt>(f.size() - start)));
}

// Raw deflate, meaning a negative window with no zlib wrapper. The output buffer is preset to the
// expected size, must end exactly at Z_STREAM_END, and is trimmed to what was written.
Bytes Inflate(const Bytes& in, size_t size) {
    Bytes out(size);
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = const_cast<uint8_t*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int rc = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    EXPECT_EQ(rc, Z_STREAM_END);
    out.resize(z.total_out);
    return out;
}

// The traditional ZIP encryption. Three keys start at the standard constants and are stirred by
// each password byte, then by each plaintext byte as it is recovered.
Bytes Decrypt(const Bytes& in, const std::string& password) {
    uint32_t k[3] = {0x12345678, 0x23456789, 0x34567890};
    // One step of the reflected CRC-32 with polynomial 0xEDB88320, done bit by bit.
    auto crcByte = [](uint32_t c, uint8_t b) {
        uint32_t x = (c ^ b) & 0xFF;
        for (int i = 0; i < 8; ++i)
            x = (x >> 1) ^ (0xEDB88320u & (0u - (x & 1)));
        return (c >> 8) ^ x;
    };
    // The keys are updated with plaintext, so each byte's keystream depends on every byte before
    // it.
    auto update = [&](uint8_t p) {
        k[0] = crcByte(k[0], p);
        k[1] = (k[1] + (k[0] & 0xFF)) * 134775813u + 1;
        k[2] = crcByte(k[2], static_cast<uint8_t>(k[1] >> 24));
    };
    for (unsigned char c : password)
        update(c);
    Bytes out;
    for (uint8_t c : in) {
        // The keystream byte comes from the low 16 bits of the third key, with bit 1 forced on.
        uint32_t t = (k[2] | 2) & 0xFFFF;
        uint8_t p = c ^ static_cast<uint8_t>((t * (t ^ 1)) >> 8);
        update(p);
        out.push_back(p);
    }
    return out;
}

// A member as the stub sees it: everything from its local header alone.
struct Local {
    std::string name;
    uint32_t flag, method, time, date, crc, csize, usize;
    Bytes extra, payload, descriptor;
};

// Walks local headers from `at` as the stub does (descriptors passed over as 16 bytes) up to
// the first central header.
std::vector<Local> WalkLocals(const Bytes& a, size_t at) {
    std::vector<Local> out;
    // A spanned stream begins with a 4-byte marker in front of the first local header.
    if (U32(a, at) == 0x08074b50)
        at += 4; // spanning marker
    // Local header fields are at their standard offsets, with the name and extra field following
    // the fixed 30 bytes.
    while (U32(a, at) == 0x04034b50) {
        Local l;
        l.flag = U16(a, at + 6);
        l.method = U16(a, at + 8);
        l.time = U16(a, at + 10);
        l.date = U16(a, at + 12);
        l.crc = U32(a, at + 14);
        l.csize = U32(a, at + 18);
        l.usize = U32(a, at + 22);
        size_t nl = U16(a, at + 26), xl = U16(a, at + 28);
        l.name.assign(a.begin() + at + 30, a.begin() + at + 30 + nl);
        l.extra.assign(a.begin() + at + 30 + nl, a.begin() + at + 30 + nl + xl);
        at += 30 + nl + xl;
        l.payload.assign(a.begin() + at, a.begin() + at + l.csize);
        at += l.csize;
        // Bit 3 of the flag means a data descriptor follows the payload.
        if (l.flag & 8) {
            l.descriptor.assign(a.begin() + at, a.begin() + at + 16);
            at += 16;
        }
        out.push_back(l);
    }
    EXPECT_EQ(U32(a, at), 0x02014b50u) << "walk ended elsewhere than at a central header";
    return out;
}

// The member's content, decrypted and inflated, checked against the local CRC.
Bytes Content(const Local& l, const std::string& password = "") {
    Bytes data = l.payload;
    // Bit 0 of the flag means encrypted. The 12-byte encryption header is decrypted with the data,
    // and its last byte must match the check value before it is dropped.
    if (l.flag & 1) {
        data = Decrypt(data, password);
        // With a data descriptor the check byte is the time's high byte, otherwise it is the CRC's
        // high byte.
        uint8_t check = (l.flag & 8) ? l.time >> 8 : l.crc >> 24;
        EXPECT_EQ(data.at(11), check) << l.name;
        data.erase(data.begin(), data.begin() + 12);
    }
    // Only method 8 is inflated. Any other method's payload is compared as it is.
    if (l.method == 8)
        data = Inflate(data, l.usize);
    EXPECT_EQ(crc32(0, data.data(), static_cast<uInt>(data.size())), l.crc) << l.name;
    EXPECT_EQ(data.size(), l.usize) << l.name;
    return data;
}

// A ZIP file's members read through its central directory, the way a streamed archive
// must be read; the payload is taken from behind the local header.
struct SourceMember : Local {
    size_t localAt;
};

// Finds the end record by scanning back from its minimum 22-byte size, then reads each central
// header at its standard offsets.
std::vector<SourceMember> SourceMembers(const Bytes& z) {
    size_t end = z.size() - 22;
    while (end > 0 && U32(z, end) != 0x06054b50)
        --end;
    std::vector<SourceMember> out;
    // The central directory offset is at +16 and the entry count at +10 of the end record.
    size_t c = U32(z, end + 16);
    for (uint32_t i = 0; i < U16(z, end + 10); ++i) {
        SourceMember m{};
        m.flag = U16(z, c + 8);
        m.method = U16(z, c + 10);
        m.time = U16(z, c + 12);
        m.crc = U32(z, c + 16);
        m.csize = U32(z, c + 20);
        m.usize = U32(z, c + 24);
        m.name.assign(z.begin() + c + 46, z.begin() + c + 46 + U16(z, c + 28));
        m.localAt = U32(z, c + 42);
        // The data start uses the local header's own name and extra lengths, which can differ from
        // the central ones.
        size_t data = m.localAt + 30 + U16(z, m.localAt + 26) + U16(z, m.localAt + 28);
        m.payload.assign(z.begin() + data, z.begin() + data + m.csize);
        out.push_back(m);
        // The next central header follows the 46 fixed bytes plus the name, extra and comment
        // lengths.
        c += 46 + U16(z, c + 28) + U16(z, c + 30) + U16(z, c + 32);
    }
    return out;
}

sfxpack::Member M(const std::string& name, const Bytes& data = {}) {
    sfxpack::Member m;
    m.name = name;
    m.data = data;
    return m;
}

std::string Str(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// A folder with nested folders, an empty folder and files of a few kinds.
void MakeTree(const TempDir& t) {
    WriteText(t / "in/b.txt", "second file\n");
    WriteText(t / "in/a.txt", std::string(5000, 'a'));
    WriteText(t / "in/sub/deep/n.txt", "nested");
    fs::create_directories(t / "in/empty");
    // Multiplying by 2654435761 and shifting scatters the bytes, so deflate cannot shrink them
    // much.
    Bytes noise(70000);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
    sfxpack::WriteFileBytes(t / "in/sub/noise.bin", noise);
}

} // namespace

TEST(Packager, FolderMembersComeInDeterministicOrder) {
    TempDir t;
    MakeTree(t);
    // The expected order puts each folder's subfolders (each followed by its own contents) before
    // its files, sorted by name. b.txt was written before a.txt, yet a.txt comes first.
    auto members = sfxpack::ReadFolder(t / "in", {});
    std::vector<std::string> names;
    for (auto& m : members)
        names.push_back(m.name);
    EXPECT_EQ(names, (std::vector<std::string>{"empty/", "sub/", "sub/deep/", "sub/deep/n.txt",
                                               "sub/noise.bin", "a.txt", "b.txt"}));
    EXPECT_EQ(Str(members[3].data), "nested");
}

// The package as a PE file, its record and its archive, for every stub at hand.
TEST(Packager, SinglePackageLayoutOnEveryStub) {
    auto stubs = Stubs();
    if (stubs.empty())
        GTEST_SKIP() << "no test stub built";
    for (const StubCase& sc : stubs) {
        SCOPED_TRACE(sc.path);
        TempDir t;
        MakeTree(t);
        const Bytes stub = sfxpack::ReadFileBytes(sc.path);
        sfxpack::Options o;
        o.text = {"C:\\out", "", "Unzip now?", "My caption", "built today"};
        o.flags = sfxpack::kCustomCaption | sfxpack::kOverwriteDefault;
        o.comment = "archive comment";
        sfxpack::PackageInfo info;
        auto members = sfxpack::ReadFolder(t / "in", o);
        Bytes exe = sfxpack::BuildPackage(stub, sfxpack::MakeArchive(members, o), o, &info);
        sfxpack::WriteFileBytes(t / "p.exe", exe);

        // PE headers: one more section, the new one after the others, aligned, image grown.
        Pe before = ParsePe(stub), after = ParsePe(exe);
        // The package must add exactly one section header after the stub's existing ones.
        ASSERT_EQ(after.sections.size(), before.sections.size() + 1);
        const Section& s = after.sections.back();
        EXPECT_EQ(s.name, "_mirvak_");
        // Initialized data plus readable, the standard PE section flags.
        EXPECT_EQ(s.characteristics, 0x40000040u);
        EXPECT_EQ(s.raw % after.fileAlignment, 0u);
        EXPECT_EQ(s.rawSize % after.fileAlignment, 0u);
        // The section data starts at the stub's size rounded up to the file alignment, so every
        // stub byte keeps its offset.
        EXPECT_EQ(s.raw, Align(stub.size(), after.fileAlignment));
        EXPECT_EQ(uint64_t(s.raw) + s.rawSize, exe.size());
        uint64_t lastEnd = 0;
        // The new section's address must follow the furthest end of any existing section, using
        // the larger of its virtual and raw sizes.
        for (auto& b : before.sections)
            lastEnd = std::max<uint64_t>(lastEnd, uint64_t(b.va) + std::max(b.vsize, b.rawSize));
        EXPECT_EQ(s.va, Align(lastEnd, after.sectionAlignment));
        EXPECT_GE(s.vsize, s.rawSize);
        EXPECT_EQ(after.sizeOfImage, Align(uint64_t(s.va) + s.vsize, after.sectionAlignment));
        EXPECT_EQ(after.initData, before.initData + s.rawSize);
        Shell objdump = RunShell(sc.objdump + " -h " + t / "p.exe");
        // objdump is consulted only when it ran or is installed. A missing tool makes the step a
        // no-op instead of a failure.
        if (objdump.status == 0 || HaveTool(sc.objdump))
            EXPECT_NE(objdump.output.find("_mirvak_"), std::string::npos) << objdump.output;

        // The record: where things are, and the checksum.
        size_t at = FindSig(exe);
        // The record sits inside the stub. Its fields are at +8 CRC, +12 archive start, +16 text
        // header, +20 end record, +24 total size and +28 flags.
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(at, info.configOffset);
        const uint32_t crc = U32(exe, at + 8), archiveStart = U32(exe, at + 12);
        const uint32_t textAt = U32(exe, at + 16), endAt = U32(exe, at + 20);
        // The five texts are each NUL-terminated: 7 + 1 + 11 + 11 + 12 = 42 bytes.
        const std::string expectedText("C:\\out\0\0Unzip now?\0My caption\0built today\0", 42);
        EXPECT_GE(textAt, s.raw);
        EXPECT_EQ(archiveStart - textAt, expectedText.size());
        EXPECT_EQ(Str(Bytes(exe.begin() + textAt, exe.begin() + archiveStart)), expectedText);
        // Between the section start and the text header only zero padding may appear.
        for (uint32_t i = s.raw; i < textAt; ++i)
            ASSERT_EQ(exe[i], 0) << "padding in front of the text header";
        EXPECT_EQ(U32(exe, archiveStart), 0x04034b50u);
        EXPECT_EQ(U32(exe, endAt), 0x06054b50u);
        EXPECT_EQ(endAt + 22 + o.comment.size(), exe.size());
        // The total is the sum of the file sizes, 5000 + 12 + 6 + 70000. Folders add nothing.
        EXPECT_EQ(U32(exe, at + 24), 5000u + 12 + 6 + 70000);
        EXPECT_EQ(U32(exe, at + 28), o.flags);
        EXPECT_EQ(U16(exe, at + 42), 1u);
        EXPECT_EQ(crc, ExpectedCrc(exe, archiveStart, false));

        // Outside the headers and the record the stub's bytes are untouched.
        const size_t headersEnd =
            after.optionalOffset + U16(exe, after.peOffset + 20) + 40 * after.sections.size();
        // After the section table, every stub byte except the 44-byte record must stay as it was.
        for (size_t i = headersEnd; i < stub.size(); ++i)
            if (i < at || i >= at + 44)
                ASSERT_EQ(exe[i], stub[i]) << "stub byte " << i << " changed";

        // The archive as the stub walks it, and as unzip reads the whole file.
        auto locals = WalkLocals(exe, archiveStart);
        // The walk must find every member in the order the folder produced them.
        ASSERT_EQ(locals.size(), members.size());
        for (size_t i = 0; i < locals.size(); ++i) {
            EXPECT_EQ(locals[i].name, members[i].name);
            EXPECT_EQ(Content(locals[i]), members[i].data);
        }
        // unzip -t reads the whole executable as a ZIP file, locating it through the end record.
        if (HaveTool("unzip")) {
            Shell u = RunShell("unzip -t " + t / "p.exe");
            EXPECT_EQ(u.status, 0) << u.output;
            EXPECT_NE(u.output.find("No errors detected"), std::string::npos) << u.output;
        }
    }
}

TEST(Packager, PackageCrcCoversTheChosenRange) {
    const Bytes stub = TestStub();
    REQUIRE_STUB(stub);
    sfxpack::Archive a = sfxpack::MakeArchive({M("x.txt", Bytes(100, 'x'))}, {});
    // Flags 0 computes the CRC from byte 0. kCrcFromSectionTable starts it at the section table.
    for (uint32_t flags : {0u, uint32_t(sfxpack::kCrcFromSectionTable)}) {
        SCOPED_TRACE(flags);
        sfxpack::Options o;
        o.flags = flags;
        sfxpack::PackageInfo info;
        Bytes exe = sfxpack::BuildPackage(stub, a, o, &info);
        const uint32_t start = info.config.archiveStart;
        EXPECT_EQ(info.config.packageCrc, ExpectedCrc(exe, start, flags != 0));
        EXPECT_EQ(sfxpack::ComputePackageCrc(exe, start, flags), info.config.packageCrc);

        // The optional header's checksum lies outside the range from the section table on.
        Bytes changed = exe;
        // Offset 64 of the optional header is the PE checksum field. Changing it leaves the CRC
        // alone only when the range starts after it, which is the case when flags is nonzero.
        changed[ParsePe(exe).optionalOffset + 64] ^= 0xFF;
        EXPECT_EQ(sfxpack::ComputePackageCrc(changed, start, flags) == info.config.packageCrc,
                  flags != 0);
        // The text header and the section table are inside it either way; the archive is not.
        for (size_t pos : {size_t(start - 1), size_t(U32(exe, 60) + 264)}) {
            // start - 1 is the last text header byte. The other position lies 16 bytes past where
            // the section-table range begins.
            changed = exe;
            changed[pos] ^= 1;
            EXPECT_NE(sfxpack::ComputePackageCrc(changed, start, flags), info.config.packageCrc);
        }
        // A byte inside the archive is past the range, so changing it leaves the CRC equal.
        changed = exe;
        changed[start + 40] ^= 1;
        EXPECT_EQ(sfxpack::ComputePackageCrc(changed, start, flags), info.config.packageCrc);
    }
}

TEST(Packager, RecordFieldsCanBeSetOrLeftOut) {
    const Bytes stub = TestStub();
    REQUIRE_STUB(stub);
    sfxpack::Archive a = sfxpack::MakeArchive({M("x.txt", Bytes(10, 'x'))}, {});
    sfxpack::Options o;
    // The checks that follow show that zero and the other given values are stored as given instead
    // of being computed.
    o.withTextHeader = false;
    o.flags = 0x1234567;
    o.completeMarker = -2;
    o.packageCrc = 0;
    o.endRecordOffset = 0;
    o.totalSize = 0x80000;
    o.reserved = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    sfxpack::PackageInfo info;
    Bytes exe = sfxpack::BuildPackage(stub, a, o, &info);
    sfxpack::Config c = sfxpack::ReadConfig(exe);
    EXPECT_EQ(c.packageCrc, 0u);
    EXPECT_EQ(c.textHeaderOffset, 0u);
    EXPECT_EQ(c.endRecordOffset, 0u);
    EXPECT_EQ(c.totalSize, 0x80000u);
    EXPECT_EQ(c.flags, 0x1234567u);
    EXPECT_EQ(c.completeMarker, -2);
    EXPECT_EQ(c.reserved, o.reserved);
    EXPECT_EQ(U32(exe, c.archiveStart), 0x04034b50u);
    // The archive fills the end of the file.
    EXPECT_EQ(c.archiveStart, exe.size() - sfxpack::ArchiveBytes(a).size());
    EXPECT_EQ(info.sectionOffset + info.sectionSize, exe.size());

    // Raw text header bytes and overridden offsets are written as given.
    sfxpack::Options raw;
    // The raw text header bytes go directly in front of the archive. The overridden offsets are
    // stored even though they point at nothing real.
    raw.rawTextHeader = Bytes(1257, 'h');
    raw.archiveStart = 7;
    raw.textHeaderOffset = 9;
    raw.packageCrc = 0xDEADBEEF;
    exe = sfxpack::BuildPackage(stub, a, raw, &info);
    c = sfxpack::ReadConfig(exe);
    EXPECT_EQ(c.archiveStart, 7u);
    EXPECT_EQ(c.textHeaderOffset, 9u);
    EXPECT_EQ(c.packageCrc, 0xDEADBEEFu);
    EXPECT_EQ(Str(Bytes(exe.end() - ptrdiff_t(sfxpack::ArchiveBytes(a).size()) - 1257,
                        exe.end() - ptrdiff_t(sfxpack::ArchiveBytes(a).size()))),
              std::string(1257, 'h'));
}

TEST(Packager, UnusableStubsAreRefused) {
    const Bytes stub = TestStub();
    REQUIRE_STUB(stub);
    sfxpack::Archive a = sfxpack::MakeArchive({M("x", Bytes(1, 'x'))}, {});
    const size_t at = FindSig(stub);
    ASSERT_NE(at, std::string::npos);
    const Pe pe = ParsePe(stub);
    const uint32_t table = pe.optionalOffset + U16(stub, pe.peOffset + 20);

    Bytes noRecord = stub, twice = stub, notPe = stub, noRoom = stub;
    // Each copy spoils the stub in one way. Changing the signature's first byte removes the
    // record.
    noRecord[at] = 'W';
    // Copying the signature into the last 16 bytes makes it appear twice.
    std::copy(stub.begin() + at, stub.begin() + at + 8, twice.end() - 16);
    // The byte at the header offset is the first byte of the PE signature.
    notPe[U32(stub, 60)] = 'X';
    // First section data right after the section table: no room for one more header.
    const uint32_t end = table + 40 * static_cast<uint32_t>(pe.sections.size());
    // Setting the first section's raw data pointer (entry +20) to the end of the section table
    // leaves no gap for one more 40-byte header.
    for (int i = 0; i < 4; ++i)
        noRoom[table + 20 + i] = static_cast<uint8_t>(end >> (8 * i));
    const std::map<std::string, Bytes> cases = {
        {"no record", noRecord}, {"record twice", twice}, {"not PE", notPe}, {"no room", noRoom}};
    const std::map<std::string, std::string> words = {{"no record", "signature not found"},
                                                      {"record twice", "more than once"},
                                                      {"not PE", "PE signature"},
                                                      {"no room", "no room"}};
    // Every case must throw sfxpack::Error, and its message must contain the matching words.
    for (const auto& [name, bytes] : cases) {
        try {
            sfxpack::BuildPackage(bytes, a, {});
            ADD_FAILURE() << name << " was accepted";
        } catch (const sfxpack::Error& e) {
            EXPECT_NE(std::string(e.what()).find(words.at(name)), std::string::npos)
                << name << ": " << e.what();
        }
    }
}

TEST(Packager, MemberRecordsFollowTheOptions) {
    const Bytes stub = TestStub();
    REQUIRE_STUB(stub);
    TempDir t;
    sfxpack::Options o;
    // The password includes the non-ASCII byte 0xE4, and the fixed seed makes the encryption
    // headers repeatable.
    o.password = "p\xe4ss";
    o.seed = 7;
    std::vector<sfxpack::Member> members(6);
    // Each member tests one option. This one keeps a "../" name and an extra field, and is left
    // unencrypted; its expected method is 8.
    members[0] = M("../x.txt", Bytes(300, 'q'));
    members[0].extra = {0xCA, 0xFE, 2, 0, 'h', 'i'};
    members[0].encrypt = 0;
    // Encrypted and stored, so the compressed size is the data plus the 12-byte header: 3012.
    members[1] = M("enc-stored.txt", Bytes(3000, 's'));
    members[1].method = 0;
    // Encrypted with a descriptor gives flag 9 (1 | 8). The check byte is then taken from the
    // given time.
    members[2] = M("enc-deflated-dd.txt", Bytes(4000, 'd'));
    members[2].dataDescriptor = 1;
    members[2].dosTime = 0xA123;
    members[2].dosDate = 0x5A21;
    members[3] = M("dir/");
    members[4] = M("plain-dd.txt", Bytes(10, 'p'));
    members[4].encrypt = 0;
    members[4].dataDescriptor = 1;
    // The unknown method 99 is written as is, so the payload is the raw "mmmmm".
    members[5] = M("odd-method", Bytes(5, 'm'));
    members[5].method = 99;
    members[5].encrypt = 0;

    Bytes exe = sfxpack::BuildPackage(stub, sfxpack::MakeArchive(members, o), o);
    sfxpack::WriteFileBytes(t / "m.exe", exe);
    auto locals = WalkLocals(exe, sfxpack::ReadConfig(exe).archiveStart);
    ASSERT_EQ(locals.size(), 6u);

    EXPECT_EQ(locals[0].name, "../x.txt");
    EXPECT_EQ(locals[0].extra, members[0].extra);
    EXPECT_EQ(locals[0].flag, 0u);
    EXPECT_EQ(locals[0].method, 8u);
    EXPECT_EQ(Content(locals[0]), members[0].data);

    EXPECT_EQ(locals[1].flag, 1u);
    EXPECT_EQ(locals[1].method, 0u);
    EXPECT_EQ(locals[1].csize, 3000u + 12);
    EXPECT_EQ(Content(locals[1], o.password), members[1].data);

    EXPECT_EQ(locals[2].flag, 9u);
    EXPECT_EQ(locals[2].time, 0xA123u);
    EXPECT_EQ(locals[2].date, 0x5A21u);
    EXPECT_EQ(Content(locals[2], o.password), members[2].data); // checks the time byte
    EXPECT_EQ(U32(locals[2].descriptor, 0), 0x08074b50u);
    EXPECT_EQ(U32(locals[2].descriptor, 4), locals[2].crc);
    EXPECT_EQ(U32(locals[2].descriptor, 8), locals[2].csize);
    EXPECT_EQ(U32(locals[2].descriptor, 12), locals[2].usize);

    EXPECT_EQ(locals[3].flag, 0u) << "folders are not encrypted by default";
    EXPECT_EQ(locals[3].csize, 0u);
    EXPECT_EQ(locals[4].flag, 8u);
    EXPECT_EQ(Content(locals[4]), members[4].data);
    EXPECT_EQ(locals[5].method, 99u);
    EXPECT_EQ(Str(locals[5].payload), "mmmmm");

    // The same seed gives the same bytes; another seed other encryption headers.
    EXPECT_EQ(sfxpack::BuildPackage(stub, sfxpack::MakeArchive(members, o), o), exe);
    // Changing the seed must change the output bytes, which are otherwise identical for the same
    // seed.
    o.seed = 8;
    EXPECT_NE(sfxpack::BuildPackage(stub, sfxpack::MakeArchive(members, o), o), exe);

    if (HaveTool("unzip")) {
        // unzip checks the encryption headers itself; the odd method cannot be tested by it.
        Shell u = RunShell("unzip -t -P '" + o.password + "' " + t / "m.exe" +
                           " enc-stored.txt enc-deflated-dd.txt plain-dd.txt");
        // The member named with a "../" path and the method-99 member are left out of the unzip
        // test.
        EXPECT_EQ(u.status, 0) << u.output;
    }
}

// Streamed archives leave CRC and sizes out of their local headers; the package has them in.
TEST(Packager, WrappedStreamedArchivesGetCompleteLocalHeaders) {
    const Bytes stub = TestStub();
    REQUIRE_STUB(stub);
    if (!HaveTool("zip") || !HaveTool("bsdtar") || !HaveTool("unzip"))
        GTEST_SKIP() << "zip, bsdtar or unzip missing";
    TempDir t;
    MakeTree(t);
    const std::string in = t / "in";
    // Piping zip's output through cat keeps zip from seeking, so it writes streamed local headers.
    // bsdtar's zip format is streamed in the same way.
    const std::vector<std::pair<std::string, std::string>> makers = {
        {"infozip-pipe", "cd " + in + " && zip -qr - . | cat > " + t / "z.zip"},
        {"infozip-pipe-encrypted", "cd " + in + " && zip -qr -P secret - . | cat > " + t / "z.zip"},
        {"bsdtar", "cd " + in + " && bsdtar -cf " + t / "z.zip" + " --format zip ."},
    };
    for (const auto& [name, command] : makers) {
        SCOPED_TRACE(name);
        fs::remove(t / "z.zip");
        ASSERT_EQ(RunShell(command).status, 0);
        const Bytes zip = sfxpack::ReadFileBytes(t / "z.zip");
        const std::string password = name.find("encrypted") != std::string::npos ? "secret" : "";
        // The source really is streamed: file members with bit 3 whose local header lacks
        // the sizes.
        auto source = SourceMembers(zip);
        // A member counts as streamed when bit 3 is set and its local compressed size field
        // differs from the central one.
        int streamed = 0;
        for (auto& l : source)
            streamed += (l.flag & 8) && l.csize > 0 && U32(zip, l.localAt + 18) != l.csize;
        EXPECT_GT(streamed, 0);

        sfxpack::PackageInfo info;
        Bytes exe = sfxpack::BuildPackage(stub, sfxpack::ReadZip(zip), {}, &info);
        sfxpack::WriteFileBytes(t / "z.exe", exe);
        auto locals = WalkLocals(exe, info.config.archiveStart);
        ASSERT_EQ(locals.size(), source.size());
        uint32_t total = 0;
        for (size_t i = 0; i < locals.size(); ++i) {
            SCOPED_TRACE(locals[i].name);
            // The flags, time and payload bytes are carried over unchanged. Only the sizes and CRC
            // in the local header are filled in.
            EXPECT_EQ(locals[i].flag, source[i].flag);
            EXPECT_EQ(locals[i].time, source[i].time);
            EXPECT_EQ(locals[i].payload, source[i].payload);
            if (locals[i].name.back() != '/') {
                Bytes content = Content(locals[i], password);
                // bsdtar stores names relative to ".", so a leading "./" is removed before reading
                // the source file.
                std::string rel =
                    locals[i].name.rfind("./", 0) == 0 ? locals[i].name.substr(2) : locals[i].name;
                EXPECT_EQ(content, sfxpack::ReadFileBytes(in + "/" + rel));
            }
            if (locals[i].flag & 8)
                EXPECT_EQ(U32(locals[i].descriptor, 4), locals[i].crc);
            total += locals[i].usize;
        }
        // The record's total is the sum of the uncompressed sizes of all members.
        EXPECT_EQ(info.config.totalSize, total);
        EXPECT_EQ(U32(exe, info.config.endRecordOffset), 0x06054b50u);
        Shell u =
            RunShell("unzip -t " + (password.empty() ? "" : "-P " + password + " ") + t / "z.exe");
        EXPECT_EQ(u.status, 0) << u.output;
    }
}

TEST(Packager, WrappedArchivesWithUnusualRecords) {
    const Bytes stub = TestStub();
    REQUIRE_STUB(stub);
    // One stored member with bit 3, nothing in its local header and a descriptor without
    // its signature; a 3-byte archive comment.
    Bytes z;
    // Appends each value little-endian in the given byte width.
    auto put = [&z](std::initializer_list<uint32_t> v, int width) {
        for (uint32_t x : v)
            for (int i = 0; i < width; ++i)
                z.push_back(static_cast<uint8_t>(x >> (8 * i)));
    };
    const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>("abc"), 3));
    // The local header: version 10, flag 8, method 0, zero time and date, zero CRC and sizes, and
    // a 1-byte name.
    put({0x04034b50}, 4);
    put({10, 8, 0, 0, 0}, 2);
    put({0, 0, 0}, 4);
    put({1, 0}, 2);
    z.push_back('f');
    z.insert(z.end(), {'a', 'b', 'c'});
    // The data descriptor here has CRC, compressed size and uncompressed size, but no signature
    // (12 bytes).
    put({crc, 3, 3}, 4);
    const uint32_t cd = static_cast<uint32_t>(z.size());
    put({0x02014b50}, 4);
    // The central header: version made 20, needed 10, flag 8, method 0, then CRC and sizes 3, name
    // length 1, and zeros up to the local offset 0.
    put({20, 10, 8, 0, 0, 0}, 2);
    put({crc, 3, 3}, 4);
    put({1, 0, 0, 0, 0}, 2);
    put({0, 0}, 4);
    z.push_back('f');
    const uint32_t cdSize = static_cast<uint32_t>(z.size()) - cd;
    put({0x06054b50}, 4);
    // The end record: disks 0 and 0, one entry on this disk and one in total, then the size and
    // offset, and a 3-byte comment.
    put({0, 0, 1, 1}, 2);
    put({cdSize, cd}, 4);
    put({3}, 2);
    z.insert(z.end(), {'c', 'm', 't'});

    sfxpack::PackageInfo info;
    Bytes exe = sfxpack::BuildPackage(stub, sfxpack::ReadZip(z), {}, &info);
    auto locals = WalkLocals(exe, info.config.archiveStart);
    ASSERT_EQ(locals.size(), 1u);
    EXPECT_EQ(Str(Content(locals[0])), "abc");
    EXPECT_EQ(U32(locals[0].descriptor, 0), 0x08074b50u);
    EXPECT_EQ(U32(locals[0].descriptor, 4), crc);
    EXPECT_EQ(Str(Bytes(exe.end() - 3, exe.end())), "cmt");
    // The end record is 22 bytes plus the 3-byte comment before the end of the file.
    EXPECT_EQ(info.config.endRecordOffset, exe.size() - 25);
    // The central directory offset in the end record is 30 + 1 + 3 + 16 past the archive start. It
    // counts the descriptor as grown to 16 bytes and is relative to the executable.
    EXPECT_EQ(U32(exe, info.config.endRecordOffset + 16),
              info.config.archiveStart + 30 + 1 + 3 + 16);

    // Archives this packager cannot carry are refused with a reason.
    TempDir t;
    WriteText(t / "a.txt", "text");
    if (HaveTool("zip")) {
        // zip -fz forces ZIP64 records.
        ASSERT_EQ(RunShell("cd " + t.path.string() + " && zip -q -fz z64.zip a.txt").status, 0);
        // The inner catch checks that the message names ZIP64, then rethrows so that EXPECT_THROW
        // still sees the error.
        EXPECT_THROW(
            try {
                sfxpack::ReadZip(sfxpack::ReadFileBytes(t / "z64.zip"));
            } catch (const sfxpack::Error& e) {
                EXPECT_NE(std::string(e.what()).find("ZIP64"), std::string::npos) << e.what();
                throw;
            },
            sfxpack::Error);
    }
    // One hundred zero bytes contain no end record.
    EXPECT_THROW(sfxpack::ReadZip(Bytes(100, 0)), sfxpack::Error);
}

// Spanned sets: the stream of archive bytes cut at the disk size, wherever that falls.
TEST(Packager, SpannedSetLayouts) {
    const Bytes stub = TestStub();
    REQUIRE_STUB(stub);
    TempDir t;
    MakeTree(t);
    sfxpack::Options base;
    base.text = {".", "", "", "", "info"};
    auto members = sfxpack::ReadFolder(t / "in", base);
    const sfxpack::Archive archive = sfxpack::MakeArchive(members, base);

    // The set of options for each spanned layout case.
    struct Case {
        const char* name;
        bool exeNames;
        std::vector<uint32_t> sizes;
        bool withText;
    };
    // 40 cuts the first local header after its name length; 20000 falls inside member data.
    const Case cases[] = {{"zip-names", false, {20000}, true},
                          {"zip-names-tiny-first-disk", false, {40, 30000}, true},
                          {"zip-names-no-text", false, {25000}, false},
                          {"exe-names", true, {20000}, true},
                          {"exe-names-one-disk", true, {10000000}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sfxpack::Options o = base;
        // kSpannedExeNames names every disk's share SETUP.EXE. Without it the shares are named
        // SETUP.ZIP.
        o.flags = c.exeNames ? sfxpack::kSpannedExeNames : 0;
        o.diskSizes = c.sizes;
        o.withTextHeader = c.withText;
        sfxpack::PackageInfo info;
        auto disks = sfxpack::BuildSpannedSet(stub, archive, o, "SETUP.EXE", &info);
        const std::string dir = t / c.name;
        sfxpack::WriteSpannedSet(dir, disks);

        const sfxpack::Config& cfg = info.config;
        // kSpanned is added to whatever flags were given.
        EXPECT_EQ(cfg.flags, uint32_t(sfxpack::kSpanned) | o.flags);
        const Bytes exe = sfxpack::ReadFileBytes(dir + "/disk1/SETUP.EXE");
        // The CRC is checked over the executable on the first disk.
        EXPECT_EQ(cfg.packageCrc, ExpectedCrc(exe, cfg.archiveStart, false));
        EXPECT_EQ(cfg.textHeaderOffset == 0, !c.withText);
        if (c.withText)
            EXPECT_EQ(
                Str(Bytes(exe.begin() + cfg.textHeaderOffset, exe.begin() + cfg.archiveStart)),
                std::string(".\0\0\0\0info\0", 10));
        // With ZIP names the archive start equals the executable's size.
        if (!c.exeNames)
            EXPECT_EQ(cfg.archiveStart, exe.size()) << "the exe holds no archive bytes";
        const Pe pe = ParsePe(exe);
        if (c.withText || c.exeNames) {
            EXPECT_EQ(pe.sections.back().name, "_mirvak_");
            EXPECT_EQ(uint64_t(pe.sections.back().raw) + pe.sections.back().rawSize, exe.size());
        }

        // Disk folders, labels and file names; each disk's share is the disk size but the last.
        const std::string shareName = c.exeNames ? "SETUP.EXE" : "SETUP.ZIP";
        // Disk folders are read in order disk1, disk2 and so on, until one is missing.
        std::vector<Bytes> files;
        size_t d = 0;
        for (; fs::exists(dir + "/disk" + std::to_string(d + 1)); ++d) {
            const std::string disk = dir + "/disk" + std::to_string(d + 1);
            char label[16];
            // Labels are numbered from 1 and padded to three digits, for example "PKBACK# 001".
            std::snprintf(label, sizeof label, "PKBACK# %03zu", d + 1);
            EXPECT_EQ(Str(sfxpack::ReadFileBytes(disk + "/.windows-label")), label);
            size_t entries = std::distance(fs::directory_iterator(disk), fs::directory_iterator());
            // A disk holds its label file and its share. Disk 1 also holds the executable when the
            // shares are ZIP files.
            EXPECT_EQ(entries, d == 0 && !c.exeNames ? 3u : 2u);
            files.push_back(sfxpack::ReadFileBytes(disk + "/" + shareName));
        }
        ASSERT_EQ(d, disks.size());
        Bytes stream;
        for (size_t i = 0; i < files.size(); ++i) {
            // With executable names, disk 1's share starts at the archive start inside the
            // executable.
            const size_t from = i == 0 && c.exeNames ? cfg.archiveStart : 0;
            const size_t share = files[i].size() - from;
            // The last listed size applies to every later disk.
            const uint32_t size = c.sizes[std::min(i, c.sizes.size() - 1)];
            // Every disk but the last is filled exactly. The last one holds what remains.
            if (i + 1 < files.size())
                EXPECT_EQ(share, size);
            else
                EXPECT_LE(share, size);
            stream.insert(stream.end(), files[i].begin() + ptrdiff_t(from), files[i].end());
        }
        EXPECT_EQ(U32(stream, 0), 0x08074b50u) << "spanning marker first";
        auto locals = WalkLocals(stream, 0);
        ASSERT_EQ(locals.size(), members.size());
        for (size_t i = 0; i < locals.size(); ++i)
            EXPECT_EQ(Content(locals[i]), members[i].data);

        // The central records name each local header by disk and offset in that disk's file.
        size_t cd = 4;
        // The central directory starts after the 4-byte marker and every local header, payload and
        // descriptor.
        for (auto& l : locals)
            cd += 30 + l.name.size() + l.extra.size() + l.payload.size() + l.descriptor.size();
        for (size_t i = 0; i < members.size(); ++i) {
            // The central header's starting disk is at +34 and the local offset at +42. The offset
            // counts from the start of that disk's file, executable included.
            const uint32_t disk = U16(stream, cd + 34), offset = U32(stream, cd + 42);
            ASSERT_LT(disk, files.size());
            EXPECT_EQ(U32(files[disk], offset), 0x04034b50u);
            cd += 46 + U16(stream, cd + 28) + U16(stream, cd + 30) + U16(stream, cd + 32);
        }
        EXPECT_EQ(U32(stream, cd), 0x06054b50u);
        // The end record's disk number is the index of the last disk.
        EXPECT_EQ(U16(stream, cd + 4), files.size() - 1);
        // The end record offset in the configuration is relative to the last disk's file.
        EXPECT_EQ(U32(files.back(), cfg.endRecordOffset), 0x06054b50u);

        // Info-ZIP reads such a set as a split archive and joins it.
        if (HaveTool("zip") && HaveTool("unzip") && files.size() > 1) {
            // Info-ZIP names split parts x.z01, x.z02 and so on, with the last part x.zip. zip -s
            // 0 joins them into one archive.
            const std::string j = t / (std::string(c.name) + "-join");
            fs::create_directories(j);
            for (size_t i = 0; i < files.size(); ++i) {
                char name[16];
                std::snprintf(name, sizeof name, "x.z%02zu", i + 1);
                sfxpack::WriteFileBytes(j + "/" + (i + 1 == files.size() ? "x.zip" : name),
                                        files[i]);
            }
            Shell join =
                RunShell("cd " + j + " && zip -s 0 x.zip --out joined.zip && unzip -t joined.zip");
            EXPECT_EQ(join.status, 0) << join.output;
        }
    }
}

TEST(Packager, SpannedSetErrors) {
    const Bytes stub = TestStub();
    REQUIRE_STUB(stub);
    sfxpack::Archive a = sfxpack::MakeArchive({M("x", Bytes(10, 'x'))}, {});
    sfxpack::Options o;
    // A spanned set needs disk sizes.
    EXPECT_THROW(sfxpack::BuildSpannedSet(stub, a, o, "SETUP.EXE"), sfxpack::Error);
    // A disk size of 0 is refused.
    o.diskSizes = {0};
    EXPECT_THROW(sfxpack::BuildSpannedSet(stub, a, o, "SETUP.EXE"), sfxpack::Error);
    // An executable name of SETUP.ZIP is refused as well.
    o.diskSizes = {100};
    EXPECT_THROW(sfxpack::BuildSpannedSet(stub, a, o, "SETUP.ZIP"), sfxpack::Error);
}

// The command line reaches the same options.
TEST(Packager, CommandLine) {
    auto stubs = Stubs();
    const std::string tool = std::string(SFX_BINARY_DIR) + "/tests/support/sfxpack";
    if (stubs.empty() || !fs::exists(tool))
        GTEST_SKIP() << "no stub or no sfxpack tool built";
    TempDir t;
    MakeTree(t);
    const std::string base = tool + " --stub " + stubs.front().path;
    // The folder default is stored with descriptors and encrypted with "pw". The --member option
    // overrides a.txt with deflate, no descriptor and a new name.
    Shell ok = RunShell(base + " --folder " + t / "in" + " --out " + t / "c.exe" +
                        " --flags 0x2 --ask-password --crc-from-section-table --password pw" +
                        " --data-descriptors --method stored --dos-time 0x1234 --dos-date 0x5678" +
                        " --member a.txt:method=8,descriptor=0,rename=../A.TXT" +
                        " --prompt 'Go?' --caption Cap --complete-marker 5 --total-size 77");
    ASSERT_EQ(ok.status, 0) << ok.output;
    const Bytes exe = sfxpack::ReadFileBytes(t / "c.exe");
    sfxpack::Config c = sfxpack::ReadConfig(exe);
    // The given 0x2 plus the two bits set by the password-prompt and section-table switches.
    EXPECT_EQ(c.flags, 0x2u | 0x100 | 0x800);
    EXPECT_EQ(c.completeMarker, 5);
    EXPECT_EQ(c.totalSize, 77u);
    EXPECT_EQ(c.packageCrc, ExpectedCrc(exe, c.archiveStart, true));
    // Five NUL-terminated texts, the first two, the last one empty: 1 + 1 + 4 + 4 + 1 = 11 bytes.
    EXPECT_EQ(Str(Bytes(exe.begin() + c.textHeaderOffset, exe.begin() + c.archiveStart)),
              std::string("\0\0Go?\0Cap\0\0", 11));
    std::map<std::string, Local> byName;
    for (auto& l : WalkLocals(exe, c.archiveStart))
        byName[l.name] = l;
    ASSERT_TRUE(byName.count("../A.TXT"));
    EXPECT_EQ(byName["../A.TXT"].method, 8u);
    // Encrypted without a descriptor, so only bit 0 is set.
    EXPECT_EQ(byName["../A.TXT"].flag, 1u);
    // The defaults give encryption plus a descriptor, 1 | 8 = 9.
    EXPECT_EQ(byName["b.txt"].flag, 9u);
    EXPECT_EQ(byName["b.txt"].method, 0u);
    EXPECT_EQ(byName["b.txt"].time, 0x1234u);
    EXPECT_EQ(Str(Content(byName["b.txt"], "pw")), "second file\n");

    // A disk size of 50 makes the set need a second disk.
    Shell spanned = RunShell(base + " --entry-text 'x.txt=hello' --entry-folder d --disks " +
                             t / "set" + " --exe-name SETUP.EXE --disk-size 50");
    ASSERT_EQ(spanned.status, 0) << spanned.output;
    EXPECT_TRUE(fs::exists(t / "set/disk2/SETUP.ZIP"));
    EXPECT_TRUE(fs::exists(t / "set/disk1/.windows-label"));

    // Errors name the problem and fail.
    for (const std::string& bad :
         {base + " --folder " + t / "missing" + " --out " + t / "x.exe",
          base + " --zip " + t / "in/a.txt" + " --out " + t / "x.exe",
          base + " --folder " + t / "in" + " --out " + t / "x.exe" + " --member nosuch:method=0",
          base + " --folder " + t / "in"}) {
        // Each bad command line must fail with a nonzero status and a message prefixed "sfxpack:
        // ". The cases are a missing folder, a non-ZIP file, an unknown member and a missing
        // --out.
        Shell r = RunShell(bad);
        EXPECT_NE(r.status, 0) << bad;
        EXPECT_NE(r.output.find("sfxpack: "), std::string::npos) << r.output;
    }
}
