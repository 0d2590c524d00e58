// Member extraction: data copy and its progress bookkeeping, methods, CRC-32, names, file
// times, data descriptors, declined members and traditional encryption.
#include "road_zip.h"

using namespace roadtest;

namespace {

using sfxtest::ReadErrorText;

// Byte i is (i*131 + i/7) & 0xFF, a varying pattern; for i = 7 that is (917 + 1) & 0xFF = 150.
std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        s[i] = (char)((i * 131 + i / 7) & 0xFF);
    }
    return s;
}

// Plain fixture: everything comes from RoadTest.
class MemberTest : public RoadTest {};

TEST_F(MemberTest, ProgressCountsFullBlocksAndPumpsAfterEveryWrite) {
    // 40 full blocks and 100 bytes: one meter refresh at 32 blocks, 41 writes, each pumped.
    std::string data = Pattern(40 * 2048 + 100);
    // The meter is a child of the main dialog with IDC_METER; only MTM_SETPOS messages sent to it
    // are counted below.
    HWND meter = hostwin::CreateTestWindow("Meter", sfx.mainDialog, IDC_METER);
    sfx.meterVisible = 1;
    sfxConfig.totalSize = (u32)data.size();
    // Each key press aimed at the dialog asks once per pump call; No lets the run go on.
    for (int i = 0; i < 50; ++i) {
        MSG key{};
        key.hwnd = sfx.mainDialog;
        key.message = WM_KEYDOWN;
        hostwin::QueueInputMessage(key);
        // Each key press consumed brings one "Abort unzip operation?" box, answered No. Forty-one
        // boxes therefore mean 41 pump calls, one per write, and 9 presses stay unused.
        hostwin::QueueMessageBoxAnswer(IDNO);
    }
    OpenArchive(BuildZip({{"big.bin", data}}));
    sfxConfig.totalSize = (u32)data.size();
    EXPECT_EQ(RunWithStartupGuard(), 0);
    EXPECT_EQ(OutFile("big.bin"), data);
    // Only full 2048-byte blocks are counted; the last 100 bytes are written but not added.
    EXPECT_EQ(sfx.bytesWritten, 40u * 2048);
    EXPECT_EQ(hostwin::MessageBoxes().size(), 41u);
    for (const auto& box : hostwin::MessageBoxes()) {
        EXPECT_EQ(box.text, "Abort unzip operation?");
        EXPECT_EQ(box.type, (UINT)(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
    }
    int positions = 0;
    for (const auto& m : hostwin::SentMessages()) {
        if (m.window == meter && m.message == MTM_SETPOS) {
            positions++;
            EXPECT_EQ(m.wParam, 79u); // 65536 / (82020 / 100)
        }
    }
    EXPECT_EQ(positions, 1);
}

// A click on the dialog's button 2 during the first pump, confirmed with Yes, ends the run after
// the first 2048-byte block. That block stays in the file, and b.txt is never reached.
TEST_F(MemberTest, AbortConfirmedInThePumpKeepsTheWrittenBlock) {
    std::string data = Pattern(3 * 2048);
    MSG click{};
    click.hwnd = hostwin::CreateTestWindow("Button", sfx.mainDialog, 2);
    click.message = WM_LBUTTONDOWN;
    hostwin::QueueInputMessage(click);
    hostwin::QueueMessageBoxAnswer(IDYES);
    EXPECT_EQ(Extract(BuildZip({{"a.bin", data}, {"b.txt", "never"}})), GUARD_ABORT);
    EXPECT_EQ(OnlyBoxText(), "Abort unzip operation?");
    EXPECT_EQ(OutFile("a.bin"), data.substr(0, 2048));
    EXPECT_FALSE(Exists("b.txt"));
    EXPECT_EQ(hostwin::OpenHandleCount(), 1);
}

// A failed first write and a short write both end the run with the disk-full text naming the
// output file.
TEST_F(MemberTest, FailedWritesAreMessage35) {
    for (int shortByOne = 0; shortByOne < 2; ++shortByOne) {
        SCOPED_TRACE(shortByOne);
        ResetPlatform();
        if (shortByOne) {
            hostwin::ShortWrite(2);
        } else {
            hostwin::FailWrite(1);
        }
        EXPECT_EQ(Extract(BuildZip({{"w.bin", Pattern(3000)}})), GUARD_ABORT);
        EXPECT_EQ(OnlyBoxText(), "Error writing to C:\\out\\w.bin.  Possible cause: disk full.");
        EXPECT_EQ(hostwin::OpenHandleCount(), 1);
        _lclose(sfx.archiveFile);
    }
}

// Each case gives the expected result, the single box or none, and whether n.txt exists afterwards
// with which content.
TEST_F(MemberTest, MethodsSizesAndChecksums) {
    struct Case {
        const char* what;
        ZipEntry entry;
        int result;
        std::string box;
        bool fileStays;
        std::string content;
    };
    // An unknown method with no data is not rejected; only the CRC decides, and the CRC of no
    // bytes is 00000000.
    ZipEntry noData99{"n.txt", ""};
    noData99.method = 99;
    ZipEntry noDataBadCrc{"n.txt", ""};
    noDataBadCrc.method = 99;
    noDataBadCrc.crc = 5;
    ZipEntry method12{"n.txt", "abc"};
    method12.method = 12;
    ZipEntry badCrc{"n.txt", "abcdef"};
    badCrc.crc = 0x12345678;
    ZipEntry sizeOnlyCounts{"n.txt", "abcdef"};
    sizeOnlyCounts.uncompressedSize = 1; // the copy takes compressedSize bytes regardless
    ZipEntry hugeSize{"n.txt", ""};
    hugeSize.payload = "";
    hugeSize.compressedSize = 0x80000000u; // counts as nothing to read
    hugeSize.crc = 0;
    hugeSize.method = METHOD_STORED;
    std::vector<Case> cases = {
        {"no data, unknown method, CRC 0", noData99, 0, "", true, ""},
        {"no data, CRC other than 0", noDataBadCrc, 2,
         "ZIP damaged: file C:\\out\\n.txt: Bad CRC 00000000 (should be 00000005).  Possible "
         "cause: file transfer error.",
         true, ""},
        {"method 12 with data creates no file", method12, 2, "Unsupported compression method",
         false, ""},
        {"CRC mismatch keeps the whole file", badCrc, 2,
         "ZIP damaged: file C:\\out\\n.txt: Bad CRC 4b8e39ef (should be 12345678).  Possible "
         "cause: file transfer error.",
         true, "abcdef"},
        {"uncompressed size not consulted", sizeOnlyCounts, 0, "", true, "abcdef"},
        {"compressed size of 2^31 reads nothing", hugeSize, 0, "", true, ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetPlatform();
        std::filesystem::remove_all(Out(""));
        // The output folder and filesUnzipped are reset so each case starts clean.
        sfx.filesUnzipped = 0;
        // A lone local record followed by the end record, with no central directory.
        std::string bytes = LocalRecord(c.entry) + EndRecord();
        EXPECT_EQ(Extract(bytes), c.result);
        if (c.box.empty()) {
            EXPECT_TRUE(hostwin::MessageBoxes().empty());
        } else {
            EXPECT_EQ(OnlyBoxText(), c.box);
        }
        EXPECT_EQ(Exists("n.txt"), c.fileStays);
        if (c.fileStays) {
            EXPECT_EQ(OutFile("n.txt"), c.content);
        }
        // One host handle stays open after each case; it is closed before the next.
        EXPECT_EQ(hostwin::OpenHandleCount(), 1);
        _lclose(sfx.archiveFile);
    }
}

// The method is checked before the output file is touched, so an existing file keeps its bytes and
// nothing counts as unzipped.
TEST_F(MemberTest, AnUnsupportedMethodLeavesAnExistingFileAsItWas) {
    sfxtest::WriteHostFile(Out("n.txt"), "the user's own");
    ZipEntry bzip2{"n.txt", "abc"};
    bzip2.method = 12;
    EXPECT_EQ(Extract(BuildZip({bzip2})), GUARD_ABORT);
    EXPECT_EQ(OnlyBoxText(), "Unsupported compression method");
    EXPECT_EQ(OutFile("n.txt"), "the user's own");
    EXPECT_EQ(sfx.filesUnzipped, 0);
}

// The tests run as root; the stand-in refuses writes to read-only files and folders all the
// same. A file that cannot be replaced is message 28 and keeps its bytes; a folder that takes no
// new entries is message 32.
TEST_F(MemberTest, ReadOnlyTargetsStopTheRunAndStayAsTheyWere) {
    sfxtest::WriteHostFile(Out("ro.txt"), "read-only");
    std::filesystem::permissions(Out("ro.txt"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    EXPECT_EQ(Extract(BuildZip({{"ro.txt", "new"}})), GUARD_ABORT);
    EXPECT_EQ(OnlyBoxText(), "Can't create output file: C:\\out\\ro.txt");
    EXPECT_EQ(OutFile("ro.txt"), "read-only");
    _lclose(sfx.archiveFile);

    ResetPlatform();
    std::filesystem::create_directories(Out("locked"));
    std::filesystem::permissions(Out("locked"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    EXPECT_EQ(Extract(BuildZip({{"locked/sub/x.txt", "x"}})), GUARD_ABORT);
    EXPECT_EQ(OnlyBoxText(),
              "Could not create \"C:\\out\\locked\\sub\" - unzip operation cancelled.");
    // The refused folder stays empty: sub is never made.
    EXPECT_TRUE(std::filesystem::is_empty(Out("locked")));
    // Write permission is restored so the folder can be removed afterwards.
    std::filesystem::permissions(Out("locked"), std::filesystem::perms::owner_all);
}

// A deflated member's data may run on past the end of its stream; the next record starts only
// after all of it, so nothing hidden in the rest comes out and no valid archive stops there.
TEST_F(MemberTest, TheDataLeftAfterADeflateStreamIsPassedOver) {
    const std::string stream = RawDeflate("visible");
    const std::string hidden = LocalRecord({"hidden.txt", "smuggled"});
    struct Case {
        const char* what;
        std::string rest; // after the stream, within the member's data
    } cases[] = {
        // The first refill ends at 2048 bytes, where a whole local record stands.
        {"a record after the first refill", std::string(2048 - stream.size(), 'J') + hidden},
        {"bytes that are no record", std::string(3000, 'J')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetPlatform();
        std::filesystem::remove_all(Out(""));
        ZipEntry visible{"visible.txt", "visible"};
        visible.method = METHOD_DEFLATED;
        // The stream decodes to "visible". The rest of the payload is still counted in the
        // member's compressed data, so it is passed over before after.txt's record.
        visible.payload = stream + c.rest;
        EXPECT_EQ(Extract(BuildZip({visible, {"after.txt", "after"}})), 0)
            << ::testing::PrintToString(BoxTexts());
        EXPECT_TRUE(hostwin::MessageBoxes().empty());
        EXPECT_EQ(TreeOf(Out("")), (std::set<std::string>{"visible.txt", "after.txt"}));
        EXPECT_EQ(OutFile("visible.txt"), "visible");
        _lclose(sfx.archiveFile);
    }
}

// A bad CRC still leaves the output file with its times set, and the file counts as unzipped
// before the run aborts.
TEST_F(MemberTest, CrcMismatchLeavesTheFileDated) {
    ZipEntry e{"t.txt", "content"};
    e.crc = 1;
    EXPECT_EQ(Extract(LocalRecord(e)), GUARD_ABORT);
    EXPECT_TRUE(hostwin::GetFileTimes(Out("t.txt")).set);
    EXPECT_EQ(sfx.filesUnzipped, 1);
}

// A 200-character name (196 'a's and ".txt") is accepted. One character more is refused before any
// file is made.
TEST_F(MemberTest, NameLengthLimit) {
    std::string name200(196, 'a');
    name200 += ".txt";
    EXPECT_EQ(Extract(BuildZip({{name200, "x"}})), 0);
    EXPECT_EQ(OutFile(name200), "x");
    _lclose(sfx.archiveFile);
    ResetPlatform();
    EXPECT_EQ(Extract(BuildZip({{"b" + name200, "x"}})), GUARD_ABORT);
    EXPECT_EQ(OnlyBoxText(), "Zip file contains filenames longer than are allowed by\nWindows. "
                             "Mirvak Self-Extractor cannot process this\nZip file.");
    EXPECT_FALSE(Exists("b" + name200));
}

// Keeping 4 + 25 bytes leaves the signature and 25 of the 26 header bytes after it, which is read
// error 4. Keeping 30 + 3 leaves three of the eight name bytes, which is read error 1.
TEST_F(MemberTest, ShortHeaderAndNameAreReadErrors) {
    std::string record = LocalRecord({"name.txt", "data"});
    struct Case {
        size_t keep;
        int code;
    } cases[] = {{4 + 25, 4}, {30 + 3, 1}};
    for (auto c : cases) {
        ResetPlatform();
        EXPECT_EQ(Extract(record.substr(0, c.keep)), GUARD_ABORT);
        EXPECT_EQ(OnlyBoxText(), ReadErrorText(c.code));
        _lclose(sfx.archiveFile);
    }
}

TEST_F(MemberTest, DataDescriptorsArePassedOverUnread) {
    ZipEntry a{"a.txt", Pattern(3000)};
    a.descriptor = true;
    ZipEntry folder{"f/", ""};
    folder.descriptor = true;
    ZipEntry b{"f/b.txt", "bee"};
    b.descriptor = true;
    std::string bytes = LocalRecord(a) + LocalRecord(folder) + LocalRecord(b) + EndRecord();
    // Damage the first descriptor's contents: they are never compared.
    size_t d = 30 + 5 + 3000 + 4;
    bytes[d] ^= 0x55;
    // The walk still finds f/ and f/b.txt, so each descriptor's length was passed over.
    EXPECT_EQ(Extract(bytes), 0);
    EXPECT_EQ(OutFile("a.txt"), a.data);
    EXPECT_EQ(OutFile("f/b.txt"), "bee");
}

TEST_F(MemberTest, FolderMembersPassOverTheirData) {
    ZipEntry folder{"docs/", ""};
    folder.payload = "zz";
    folder.crc = 0;
    // The folder's two data bytes are passed over, and the folder does not count in filesUnzipped.
    EXPECT_EQ(Extract(LocalRecord(folder) + LocalRecord({"docs/x.txt", "x"}) + EndRecord()), 0);
    EXPECT_TRUE(std::filesystem::is_directory(Out("docs")));
    EXPECT_EQ(OutFile("docs/x.txt"), "x");
    EXPECT_EQ(sfx.filesUnzipped, 1);
    _lclose(sfx.archiveFile);

    // With a nonzero uncompressed size nothing is passed over: the two data bytes are read as
    // the start of the next signature.
    ResetPlatform();
    folder.uncompressedSize = 2;
    EXPECT_EQ(Extract(LocalRecord(folder) + LocalRecord({"docs/y.txt", "y"}) + EndRecord()),
              GUARD_ABORT);
    EXPECT_EQ(OnlyBoxText(), "Invalid ZIP header.  Possible cause: file transfer error.");
    EXPECT_FALSE(Exists("docs/y.txt"));
}

TEST_F(MemberTest, ATrailByteOf0x5CDoesNotMakeAFolderMember) {
    // In code page 932 the last two bytes are one character whose trail byte is 0x5C: the name
    // ends in no separator, so the member is a file and its data are written.
    hostwin::SetCodePage(932);
    std::string name = "d\x83\x5C";
    EXPECT_EQ(Extract(BuildZip({{name, "data"}})), 0) << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(sfx.filesUnzipped, 1);
    // The full target path holds the name unchanged, with no separator trimmed from its end.
    EXPECT_STREQ(sfx.targetPathCopy, ("C:\\out\\" + name).c_str());
    EXPECT_EQ(TreeOf(Out("")), (std::set<std::string>{name}));
    EXPECT_EQ(OutFile(name), "data");
}

TEST_F(MemberTest, SizesOf2To31OrMoreNeverStepBackward) {
    // Taken as a signed offset, 0xFFFFFFDE would step back onto the member's own signature and
    // the walk would read it forever. A read failure far away keeps a regression from hanging.
    for (bool declined : {false, true}) {
        SCOPED_TRACE(declined);
        ResetPlatform();
        std::filesystem::remove_all(Out(""));
        hostwin::FailRead(200);
        ZipEntry e{declined ? "d.txt" : "dir/", ""};
        e.payload = "";
        // For "dir/", 30 + 4 = 34, so the size is 2^32 − 34. Read as signed, that steps from the
        // data's start back to offset 0.
        e.compressedSize = (u32)(0x100000000ull - (30 + e.name.size())); // back to offset 0
        if (declined) {
            sfx.overwriteWithoutPrompt = 0;
            sfxtest::WriteHostFile(Out("d.txt"), "mine");
            hostwin::QueueMessageBoxAnswer(IDNO);
        }
        std::string bytes = LocalRecord(e) + "tail";
        // The walk goes forward instead: it ends at the file's end with read error 9, standing at
        // the whole file's length.
        EXPECT_EQ(Extract(bytes), GUARD_ABORT);
        EXPECT_EQ(hostwin::MessageBoxes().back().text, ReadErrorText(9));
        EXPECT_EQ(_llseek(sfx.archiveFile, 0, FILE_CURRENT), (LONG)bytes.size());
        _lclose(sfx.archiveFile);
    }
}

// Answering No at the Yes/No/Cancel prompt keeps keep.bin and passes over its 7000 bytes and its
// descriptor; next.txt is still found.
TEST_F(MemberTest, DeclinedMembersAreSkippedInOneSeek) {
    sfx.overwriteWithoutPrompt = 0;
    sfxtest::WriteHostFile(Out("keep.bin"), "mine");
    ZipEntry keep{"keep.bin", Pattern(7000)};
    keep.descriptor = true;
    hostwin::QueueMessageBoxAnswer(IDNO);
    EXPECT_EQ(Extract(BuildZip({keep, {"next.txt", "next"}})), 0);
    EXPECT_EQ(OnlyBoxText(), "File C:\\out\\keep.bin already exists.  Overwrite file?");
    EXPECT_EQ(hostwin::MessageBoxes()[0].type, (UINT)MB_YESNOCANCEL);
    EXPECT_EQ(OutFile("keep.bin"), "mine");
    EXPECT_EQ(OutFile("next.txt"), "next");
    EXPECT_EQ(sfx.filesUnzipped, 1);
}

// FILETIME of a local date and time, given local = UTC + offset.
uint64_t ExpectedFileTime(int y, int mo, int d, int h, int mi, int s, int offsetMinutes) {
    auto days = [](int year, int month, int day) {
        // Days from 1601-01-01 (proleptic Gregorian).
        static const int cumulative[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
        long long n = 0;
        for (int yy = 1601; yy < year; ++yy) {
            n += (yy % 4 == 0 && (yy % 100 != 0 || yy % 400 == 0)) ? 366 : 365;
        }
        // For 15 March 2024: 59 + 15 − 1 = 73 days into the year, plus 1 for 29 February, gives
        // 74.
        n += cumulative[month - 1] + day - 1;
        if (month > 2 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) {
            n++;
        }
        return n;
    };
    // Subtracting the offset turns local seconds into UTC, so with offset 120 local 12:00 is 10:00
    // UTC. FILETIME counts 100-nanosecond ticks, hence the factor 10,000,000.
    long long seconds = days(y, mo, d) * 86400LL + h * 3600 + mi * 60 + s - offsetMinutes * 60LL;
    return (uint64_t)seconds * 10000000ULL;
}

// FILETIME splits its 64-bit count into two 32-bit halves; the high half is shifted up 32 bits.
uint64_t AsU64(const FILETIME& t) {
    return ((uint64_t)t.dwHighDateTime << 32) | t.dwLowDateTime;
}

// Out-of-range fields are clamped: 0xFFFF as a time gives 23:59:58, month 15 becomes 12, and
// months or days of 0 become 1. A day the month lacks leaves the file's times unset, yet the
// extraction still succeeds. All three times get the same value.
TEST_F(MemberTest, FileTimesAreClampedAndConvertedFromLocalTime) {
    struct Case {
        u16 date, time;
        bool set;
        int y, mo, d, h, mi, s;
    };
    // Years since 1980 from bit 9, the month from bit 5 and the day in the low five bits, so D(44,
    // 3, 15) is 15 March 2024.
    auto D = [](int years, int month, int day) { return (u16)((years << 9) | (month << 5) | day); };
    // Hour from bit 11, minute from bit 5 and seconds halved in the low five bits, so T(12, 34,
    // 28) means 12:34:56.
    auto T = [](int h, int m, int s2) { return (u16)((h << 11) | (m << 5) | s2); };
    const Case cases[] = {
        {D(44, 3, 15), T(12, 34, 28), true, 2024, 3, 15, 12, 34, 56},
        {D(44, 3, 15), 0xFFFF, true, 2024, 3, 15, 23, 59, 58},
        {D(44, 15, 0), T(1, 2, 3), true, 2024, 12, 1, 1, 2, 6},
        {D(44, 0, 31), T(0, 0, 0), true, 2024, 1, 31, 0, 0, 0},
        {D(0, 1, 1), T(0, 0, 0), true, 1980, 1, 1, 0, 0, 0},
        {D(127, 12, 31), T(23, 59, 29), true, 2107, 12, 31, 23, 59, 58},
        {D(20, 2, 29), T(10, 0, 0), true, 2000, 2, 29, 10, 0, 0},
        {D(44, 2, 29), T(10, 0, 0), true, 2024, 2, 29, 10, 0, 0},
        {D(21, 2, 29), T(10, 0, 0), false, 0, 0, 0, 0, 0, 0},  // 2001 is no leap year
        {D(120, 2, 29), T(10, 0, 0), false, 0, 0, 0, 0, 0, 0}, // nor is 2100
        {D(44, 2, 30), T(10, 0, 0), false, 0, 0, 0, 0, 0, 0},
        {D(44, 4, 31), T(10, 0, 0), false, 0, 0, 0, 0, 0, 0},
        {D(44, 6, 31), T(10, 0, 0), false, 0, 0, 0, 0, 0, 0},
        {D(44, 9, 31), T(10, 0, 0), false, 0, 0, 0, 0, 0, 0},
        {D(44, 11, 31), T(10, 0, 0), false, 0, 0, 0, 0, 0, 0},
        {D(44, 12, 31), T(10, 0, 0), true, 2024, 12, 31, 10, 0, 0},
    };
    // Offsets in minutes: UTC, two hours ahead, and five and a half hours behind.
    for (int offset : {0, 120, -330}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << "offset " << offset << " date " << c.date << " time " << c.time);
            ResetPlatform();
            hostwin::SetLocalTimeOffsetMinutes(offset);
            std::filesystem::remove_all(Out(""));
            ZipEntry e{"t.txt", "x"};
            e.date = c.date;
            e.time = c.time;
            EXPECT_EQ(Extract(BuildZip({e})), 0);
            auto times = hostwin::GetFileTimes(Out("t.txt"));
            EXPECT_EQ(times.set, c.set);
            if (c.set) {
                uint64_t expected = ExpectedFileTime(c.y, c.mo, c.d, c.h, c.mi, c.s, offset);
                EXPECT_EQ(AsU64(times.write), expected);
                EXPECT_EQ(AsU64(times.creation), expected);
                EXPECT_EQ(AsU64(times.access), expected);
            }
            _lclose(sfx.archiveFile);
        }
    }
}

// --- Encryption --------------------------------------------------------------------------

class EncryptedMemberTest : public RoadTest {
  protected:
    // Storage owned by the fixture, so sfx.password can point at it for the whole test.
    char password[32] = "Secret";
};

// Without a descriptor the header's last byte is checked against the CRC's high byte; with one, it
// is checked against the time's high byte. a.time is set so the two differ, and checking the wrong
// byte would fail the run.
TEST_F(EncryptedMemberTest, DecryptsWithTheRightPasswordBothCheckBytes) {
    for (bool descriptor : {false, true}) {
        SCOPED_TRACE(descriptor);
        ResetPlatform();
        std::filesystem::remove_all(Out(""));
        sfx.password = password;
        ZipEntry a{"a.bin", Pattern(5000)};
        a.password = "Secret";
        a.descriptor = descriptor;
        a.time = 0x7A00 | 0x1F; // high byte differs from the CRC's
        ZipEntry b{"b.txt", "second member, keys seeded afresh"};
        b.password = "Secret";
        EXPECT_EQ(Extract(BuildZip({a, b})), 0) << ::testing::PrintToString(BoxTexts());
        EXPECT_EQ(OutFile("a.bin"), a.data);
        EXPECT_EQ(OutFile("b.txt"), b.data);
        // The run marks that a password was needed.
        EXPECT_EQ(sfx.passwordNeeded, 1);
        _lclose(sfx.archiveFile);
    }
}

// Bytes above 0x7F enter the key update as values 128..255; sign-extended values would give other
// keys, and the decryption would fail.
TEST_F(EncryptedMemberTest, HighPasswordBytesEnterAsUnsignedValues) {
    static char high[] = "\xE9t\xE9\xFF";
    sfx.password = high;
    ZipEntry a{"a.txt", "accented"};
    a.password = high;
    EXPECT_EQ(Extract(BuildZip({a})), 0);
    EXPECT_EQ(OutFile("a.txt"), "accented");
}

// With no password the run stops before reading the 12-byte header, at offset 35; with a wrong one
// it stops right after the header, at 47. An 11-byte header is read error 14.
TEST_F(EncryptedMemberTest, MissingWrongAndShortHeaders) {
    ZipEntry e{"e.txt", "payload"};
    e.password = "Secret";
    std::string record = LocalRecord(e);
    static char wrong[] = "wrong";
    struct Case {
        const char* what;
        char* password;
        std::string bytes;
        std::string box;
        LONG positionAfter; // -1: not checked
    } cases[] = {
        {"no password", nullptr, record + EndRecord(), "No password specified", 30 + 5},
        {"wrong password", wrong, record + EndRecord(), "Incorrect password specified",
         30 + 5 + 12},
        {"header cut", password, record.substr(0, 30 + 5 + 11), ReadErrorText(14), -1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetPlatform();
        std::filesystem::remove_all(Out(""));
        sfx.password = c.password;
        EXPECT_EQ(Extract(c.bytes), GUARD_ABORT);
        EXPECT_EQ(OnlyBoxText(), c.box);
        EXPECT_FALSE(Exists("e.txt"));
        if (c.positionAfter >= 0) {
            EXPECT_EQ(_llseek(sfx.archiveFile, 0, FILE_CURRENT), c.positionAfter);
        }
        _lclose(sfx.archiveFile);
    }
}

// Trying "p0", "p1" and so on finds a password other than Secret whose 12th decrypted header byte
// equals the CRC's high byte. The check passes, and only the CRC at the end catches the wrong
// data.
TEST_F(EncryptedMemberTest, AWrongPasswordThatPassesTheCheckEndsInABadCrc) {
    ZipEntry e{"e.txt", "payload bytes"};
    e.password = "Secret";
    std::string record = LocalRecord(e);
    // Find a password whose 12th decrypted header byte happens to match.
    std::string header = record.substr(30 + 5, 12);
    u8 check = (u8)(ZipCrc(e.data) >> 24);
    static char lucky[16];
    for (int i = 0;; ++i) {
        std::string candidate = "p" + std::to_string(i);
        ZipCipher c(candidate);
        std::string plain;
        for (unsigned char b : header) {
            // Each byte is decrypted with the keystream byte, then the plain byte is fed into the
            // keys.
            u8 p = b ^ c.Stream();
            c.Update(p);
            plain.push_back((char)p);
        }
        if ((u8)plain[11] == check && candidate != "Secret") {
            strcpy(lucky, candidate.c_str());
            break;
        }
    }
    sfx.password = lucky;
    EXPECT_EQ(Extract(record + EndRecord()), GUARD_ABORT);
    EXPECT_EQ(OnlyBoxText().rfind("ZIP damaged: file C:\\out\\e.txt: Bad CRC ", 0), 0u);
    // Exactly the member's data after the header was read.
    EXPECT_EQ(_llseek(sfx.archiveFile, 0, FILE_CURRENT), (LONG)record.size());
    // Every data byte was consumed, so none is left to read.
    u32 left = sfx.localHeader.compressedSize;
    EXPECT_EQ(left, 0u);
}

// Neither a declined member nor a folder gets its password checked, so the run succeeds without a
// password.
TEST_F(EncryptedMemberTest, DeclinedAndFolderMembersGetNoPasswordCheck) {
    sfx.password = nullptr;
    sfx.overwriteWithoutPrompt = 0;
    sfxtest::WriteHostFile(Out("e.txt"), "mine");
    ZipEntry e{"e.txt", "payload"};
    e.password = "Secret";
    ZipEntry folder{"locked/", ""};
    folder.password = "Secret";
    folder.payload = "";
    hostwin::QueueMessageBoxAnswer(IDNO);
    EXPECT_EQ(Extract(BuildZip({e, folder, {"plain.txt", "p"}})), 0);
    EXPECT_EQ(OutFile("e.txt"), "mine");
    EXPECT_TRUE(std::filesystem::is_directory(Out("locked")));
    EXPECT_EQ(OutFile("plain.txt"), "p");
}

// The CRC table is built first, since this cipher's key updates use CRC-32. With no password bytes
// the keys keep their starting values, and reading keystream bytes leaves the keys unchanged.
TEST(Cipher, KeysAndKeystreamFollowTheCipherDefinition) {
    ResetSfxState();
    BuildCrcTable();
    InitCipherKeys("");
    EXPECT_EQ(sfx.cipherKeys[0], 0x12345678u);
    EXPECT_EQ(sfx.cipherKeys[1], 0x23456789u);
    EXPECT_EQ(sfx.cipherKeys[2], 0x34567890u);
    EXPECT_EQ(GetKeystreamByte(), 0xAB);
    EXPECT_EQ(GetKeystreamByte(), GetKeystreamByte()); // no key change
    // A long password with bytes above 0x7F, worked out apart from this code.
    InitCipherKeys("a longer password \x80\xFF");
    EXPECT_EQ(sfx.cipherKeys[0], 0xE007246Eu);
    EXPECT_EQ(sfx.cipherKeys[1], 0x8E1D2473u);
    EXPECT_EQ(sfx.cipherKeys[2], 0xC878BF24u);
    EXPECT_EQ(GetKeystreamByte(), 0x78);
}

} // namespace
