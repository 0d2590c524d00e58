// Tests of the host stand-in for Windows: the behaviour of the platform calls that the other
// host tests rely on.

#include <gtest/gtest.h>

#include <commctrl.h>
#include <shlobj.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "hostwin/hostwin.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary folder. Drive C: is its "c" subfolder, so sibling folders such
// as "unc" and "a" can back other mappings without showing up on C:.
class HostwinTest : public ::testing::Test {
  protected:
    std::string root;

    void SetUp() override {
        hostwin::Reset();
        char pattern[] = "/tmp/hostwin-XXXXXX";
        root = mkdtemp(pattern);
        hostwin::MapDrive('C', root + "/c");
        fs::create_directories(root + "/c");
    }
    void TearDown() override {
        hostwin::Reset();
        fs::remove_all(root);
    }

    // Paths here are relative to the temporary folder, not to drive C:, so files on C: are written
    // as "c/...". Missing parent folders are created first.
    void Write(const std::string& relative, const std::string& bytes) {
        fs::create_directories(fs::path(root + "/" + relative).parent_path());
        std::ofstream(root + "/" + relative, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& relative) {
        std::ifstream in(root + "/" + relative, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

TEST_F(HostwinTest, MapsDriveRelativeUncAndCaseInsensitivePaths) {
    Write("c/Out/Sub/Data.TXT", "x");
    hostwin::MapUnc("srv\\share", root + "/unc");
    // Forward slashes and a different case are accepted. The reported current folder, "C:\Out",
    // has 6 characters, and the return value counts them without the NUL.
    ASSERT_TRUE(SetCurrentDirectoryA("c:/out"));
    char current[MAX_PATH];
    ASSERT_EQ(GetCurrentDirectoryA(MAX_PATH, current), 6u);
    EXPECT_STREQ(current, "C:\\Out"); // the case on disk

    const std::string data = root + "/c/Out/Sub/Data.TXT";
    struct Case {
        const char* windows;
        std::string host;
    } cases[] = {
        {"C:\\OUT\\sub\\data.txt", data},
        {"c:/out/sub/data.txt", data},
        {"sub\\data.txt", data},
        {"Sub/./x/../data.txt", data},
        {"..\\out\\sub\\data.txt", data},
        {"\\out\\sub\\data.txt", data},
        {"C:sub\\data.txt", data},
        {"C:\\out\\sub\\data.txt.", data}, // trailing dots are not part of a name
        {"C:\\out\\New File.txt", root + "/c/Out/New File.txt"},
        {"\\\\SRV\\Share\\dir\\f.bin", root + "/unc/dir/f.bin"},
        {"//srv/share/f.bin", root + "/unc/f.bin"},
        {"D:\\x.txt", ""},
        {"\\\\other\\share\\x", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hostwin::HostPath(c.windows), c.host) << c.windows;
}

// Windows' normalisation, which the engine meets with member names: "." and ".." resolve, a
// name before a separator loses one period at its end, only the last name loses all its
// trailing periods and blanks, and a last name of a device names the device, in any folder.
TEST_F(HostwinTest, PathsAreNormalisedAsWindowsDoes) {
    fs::create_directories(root + "/c/Out/Sub");
    hostwin::MapUnc("srv\\share", root + "/unc");
    // Only Out/Sub exists, so the other expected results are paths that the normalisation alone
    // produces.
    const std::string out = root + "/c/Out";
    struct Case {
        const char* windows;
        std::string host; // "" when the path maps to no file
    } cases[] = {
        {"C:\\out\\.\\sub\\.", out + "/Sub"},
        {"C:\\out\\a.\\x", out + "/a/x"},
        {"C:\\out\\a .\\x", out + "/a /x"},
        {"C:\\out\\a \\x", out + "/a /x"},
        {"C:\\out\\b..\\x", out + "/b./x"},
        {"C:\\out\\x. . ", out + "/x"},
        {"C:\\out\\sub\\...", out + "/Sub"},
        {"C:\\out\\...\\x", ""},
        {"C:\\out\\nul.txt", ""},
        {"C:\\out\\Com1", ""},
        {"C:\\out\\lpt9.log\\x", out + "/lpt9.log/x"},
        {"C:\\out\\com0", out + "/com0"},
        {"\\\\srv\\share\\nul", root + "/unc/nul"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hostwin::HostPath(c.windows), c.host) << c.windows;

    // A lookup of a path that ends in a separator, or of a drive's root, finds nothing.
    WIN32_FIND_DATAA data;
    // "C:\out\" ends in a separator and "C:\." is the drive's root, so both lookups fail. "sub\."
    // resolves to Sub and reports the case used on disk.
    EXPECT_EQ(FindFirstFileA("C:\\out\\", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(FindFirstFileA("C:\\.", &data), INVALID_HANDLE_VALUE);
    HANDLE found = FindFirstFileA("C:\\out\\sub\\.", &data);
    ASSERT_NE(found, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, "Sub");
    FindClose(found);
}

TEST_F(HostwinTest, DeviceNamesOpenDevices) {
    // Found wherever they are asked for; opened, they take every write and keep nothing.
    WIN32_FIND_DATAA data;
    // Neither the missing folder, nor the blank, nor the extension stops "AUX" from being found as
    // the device.
    HANDLE found = FindFirstFileA("C:\\missing\\AUX .txt", &data);
    ASSERT_NE(found, INVALID_HANDLE_VALUE);
    FindClose(found);
    for (const char* name : {"C:\\nul.txt", "C:\\Con", "C:\\com1.log", "C:\\conout$", "C:\\prn."}) {
        SCOPED_TRACE(name);
        // Every device opens with _lcreat and reports its write as complete, yet cannot be used as
        // a folder name. The final emptiness check shows that none of this made a file on disk.
        HFILE device = _lcreat(name, 0);
        ASSERT_NE(device, HFILE_ERROR);
        EXPECT_EQ(_lwrite(device, "data", 4), 4u);
        EXPECT_EQ(_lclose(device), 0);
        EXPECT_FALSE(CreateDirectoryA(name, nullptr));
    }
    EXPECT_TRUE(fs::is_empty(root + "/c"));
}

// Names are split at separators by characters: in code page 932 a trail byte 0x5C belongs to
// its character.
TEST_F(HostwinTest, PathsAreWalkedByCharacters) {
    const char name[] = "C:\\\x83\x5C.txt";
    // In a single-byte code page 0x5C is a '\', so the name splits into a folder "\x83" that does
    // not exist, and the create fails.
    EXPECT_EQ(_lcreat(name, 0), HFILE_ERROR); // single-byte: folder "\x83" is missing
    hostwin::SetCodePage(932);
    HFILE file = _lcreat(name, 0);
    ASSERT_NE(file, HFILE_ERROR);
    _lclose(file);
    EXPECT_TRUE(fs::is_regular_file(root + "/c/\x83\x5C.txt"));
    // Under 932 the pair stays one folder name, and only the real '\' that follows it splits the
    // path.
    EXPECT_EQ(hostwin::HostPath("C:\\\x83\x5C\\x"), root + "/c/\x83\x5C/x");
}

// The tests run as root; the stand-in still refuses writes that an ordinary user would be
// refused, so that read-only targets can be tested.
TEST_F(HostwinTest, ReadOnlyFilesAndFoldersRefuseWrites) {
    Write("c/ro.txt", "keep");
    fs::permissions(root + "/c/ro.txt", fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_EQ(_lcreat("C:\\ro.txt", 0), HFILE_ERROR);
    // Opening for writing is refused as creating was, while reading is still allowed. The content
    // afterwards shows nothing was truncated.
    EXPECT_EQ(_lopen("C:\\ro.txt", OF_READWRITE), HFILE_ERROR);
    HFILE reading = _lopen("C:\\ro.txt", OF_READ);
    EXPECT_NE(reading, HFILE_ERROR);
    _lclose(reading);
    EXPECT_EQ(Read("c/ro.txt"), "keep");

    fs::create_directories(root + "/c/locked");
    fs::permissions(root + "/c/locked", fs::perms::owner_write, fs::perm_options::remove);
    // A folder without write permission takes neither a new file nor a new subfolder.
    EXPECT_EQ(_lcreat("C:\\locked\\new.txt", 0), HFILE_ERROR);
    EXPECT_FALSE(CreateDirectoryA("C:\\locked\\sub", nullptr));
    EXPECT_TRUE(fs::is_empty(root + "/c/locked"));
    // Gives the folder back its permissions before tear-down removes it.
    fs::permissions(root + "/c/locked", fs::perms::owner_all);
}

// Shared by the plain and the coalescing test, so both run exactly the same calls and
// expectations.
void CheckFileCalls(const std::string& root) {
    auto Read = [&](const std::string& relative) {
        std::ifstream in(root + "/" + relative, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    HFILE out = _lcreat("C:\\f.bin", 0);
    ASSERT_NE(out, HFILE_ERROR);
    EXPECT_GT(out, 0);
    EXPECT_EQ(_lwrite(out, "abc", 3), 3u);
    // Seeking 5 bytes past the 3-byte end is allowed. The write at offset 8 leaves a gap of five
    // zero bytes, making the file 9 bytes long.
    EXPECT_EQ(_llseek(out, 5, FILE_CURRENT), 8); // past the end is allowed
    EXPECT_EQ(_lwrite(out, "Z", 1), 1u);
    EXPECT_EQ(_llseek(out, 0, FILE_END), 9);
    // A negative absolute position fails and returns HFILE_ERROR.
    EXPECT_EQ(_llseek(out, -1, FILE_BEGIN), HFILE_ERROR);
    EXPECT_EQ(_lclose(out), 0);
    EXPECT_EQ(Read("c/f.bin"), std::string("abc\0\0\0\0\0Z", 9));

    // Lowercase drive, forward slash and different case all reach the same file.
    HFILE in = _lopen("c:/F.BIN", OF_READ | OF_SHARE_DENY_WRITE);
    ASSERT_NE(in, HFILE_ERROR);
    EXPECT_NE(in, out); // handle values are not reused
    char buf[16];
    EXPECT_EQ(_llseek(in, 2, FILE_BEGIN), 2);
    // Starting at offset 2 of the 9-byte file, a 16-byte read returns the 7 bytes that remain. A
    // further read at the end returns 0.
    EXPECT_EQ(_lread(in, buf, 16), 7u);
    EXPECT_EQ(buf[0], 'c');
    EXPECT_EQ(_lread(in, buf, 16), 0u);
    // Only `in` is still open at this point.
    EXPECT_EQ(hostwin::OpenHandleCount(), 1);
    EXPECT_EQ(_lclose(in), 0);
    // Closing twice fails the second time, but CloseCount records both attempts.
    EXPECT_EQ(_lclose(in), HFILE_ERROR);
    EXPECT_EQ(hostwin::CloseCount(in), 2);
    EXPECT_EQ(hostwin::CloseCount(out), 1);
    EXPECT_EQ(hostwin::OpenHandleCount(), 0);

    EXPECT_EQ(_lopen("C:\\missing.bin", OF_READ), HFILE_ERROR);
    EXPECT_EQ(_lcreat("C:\\nofolder\\x.bin", 0), HFILE_ERROR);
    EXPECT_EQ(_lopen("D:\\f.bin", OF_READ), HFILE_ERROR);
    // A read from a closed handle returns HFILE_ERROR cast to UINT.
    EXPECT_EQ(_lread(in, buf, 1), (UINT)HFILE_ERROR);

    // A write of no bytes ends the file where the position is.
    HFILE again = _lopen("C:\\f.bin", OF_READWRITE);
    _llseek(again, 4, FILE_BEGIN);
    // The zero-byte write at position 4 cuts the 9-byte file to "abc\0".
    EXPECT_EQ(_lwrite(again, "", 0), 0u);
    _lclose(again);
    EXPECT_EQ(Read("c/f.bin"), std::string("abc\0", 4));
}

TEST_F(HostwinTest, FileCallsReadWriteSeekAndCountCloses) {
    CheckFileCalls(root);
}

// Gathered writes reach the file before anything reads, moves, truncates or closes it.
TEST_F(HostwinTest, CoalescedWritesBehaveTheSame) {
    // The same calls run with writes gathered before they reach the file.
    hostwin::SetWriteCoalescing(true);
    CheckFileCalls(root);
}

// Moves inside the bytes read ahead, and past them, land where they would without read-ahead.
TEST_F(HostwinTest, SeeksAroundReadAheadLandExactly) {
    std::string bytes;
    // The added i >> 9 changes each byte from block to block, so a read at a wrong offset shows up
    // as different bytes.
    for (int i = 0; i < 200000; i++)
        bytes.push_back((char)(i * 13 + (i >> 9)));
    Write("c/big.bin", bytes);
    hostwin::SetWriteCoalescing(true);
    HFILE in = _lopen("C:\\big.bin", OF_READ);
    char buf[8];
    // Reads 8 bytes at the current position and checks them against the same slice of the source.
    auto At = [&](LONG expected) {
        EXPECT_EQ(_lread(in, buf, 8), 8u);
        EXPECT_EQ(std::string(buf, 8), bytes.substr((size_t)expected, 8)) << expected;
    };
    At(0);
    EXPECT_EQ(_llseek(in, 0, FILE_CURRENT), 8);
    EXPECT_EQ(_llseek(in, 1000, FILE_CURRENT), 1008);
    At(1008);
    // From 1016, after the read at 1008, a move of -16 lands on 1000.
    EXPECT_EQ(_llseek(in, -16, FILE_CURRENT), 1000);
    At(1000);
    EXPECT_EQ(_llseek(in, 150000, FILE_BEGIN), 150000); // beyond what was read ahead
    At(150000);
    EXPECT_EQ(_llseek(in, 5, FILE_BEGIN), 5); // back before it
    At(5);
    EXPECT_EQ(_llseek(in, 0, FILE_END), 200000);
    // At the end of the 200000-byte file a read returns 0.
    EXPECT_EQ(_lread(in, buf, 8), 0u);
    _lclose(in);
}

TEST_F(HostwinTest, InjectedReadAndWriteFailures) {
    Write("c/in.bin", "0123456789");
    HFILE in = _lopen("C:\\in.bin", OF_READ);
    HFILE out = _lcreat("C:\\out.bin", 0);
    char buf[4];
    // The second read call fails. The third read continues at offset 4, which shows the failed
    // read did not move the position.
    hostwin::FailRead(2);
    EXPECT_EQ(_lread(in, buf, 4), 4u);
    EXPECT_EQ(_lread(in, buf, 4), (UINT)HFILE_ERROR);
    EXPECT_EQ(_lread(in, buf, 4), 4u); // only the second read failed, and it moved nothing
    EXPECT_EQ(buf[0], '4');
    // The next write fails completely, returns 0 and stores nothing.
    hostwin::FailWrite(1);
    EXPECT_EQ(_lwrite(out, "abcd", 4), 0u);
    // Counting starts from this call: the next write is whole, and the one after it stores one
    // byte fewer than asked, 3 of 4. That makes the file "abcdefg".
    hostwin::ShortWrite(2);
    EXPECT_EQ(_lwrite(out, "abcd", 4), 4u);
    EXPECT_EQ(_lwrite(out, "efgh", 4), 3u);
    _lclose(in);
    _lclose(out);
    EXPECT_EQ(Read("c/out.bin"), "abcdefg");
}

TEST_F(HostwinTest, FindFileAndFolders) {
    Write("c/Folder/LongName.Text", "12345");
    WIN32_FIND_DATAA data;
    // The lookup ignores case and reports the name, size and attributes as they are on disk.
    HANDLE find = FindFirstFileA("C:\\folder\\longname.text", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, "LongName.Text");
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_TRUE(FindClose(find));
    // A find handle can be closed only once.
    EXPECT_FALSE(FindClose(find));

    find = FindFirstFileA("C:\\FOLDER", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, "Folder");
    EXPECT_NE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    FindClose(find);
    EXPECT_EQ(FindFirstFileA("C:\\folder\\none", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(FindFirstFileA("C:\\folder\\", &data), INVALID_HANDLE_VALUE);

    // The new folder goes under the existing "Folder", whatever case it was asked for in. Asking
    // again in another case fails because it already exists.
    EXPECT_TRUE(CreateDirectoryA("C:\\folder\\new", nullptr));
    EXPECT_TRUE(fs::is_directory(root + "/c/Folder/new"));
    EXPECT_FALSE(CreateDirectoryA("C:\\FOLDER\\NEW", nullptr)); // exists
    EXPECT_FALSE(CreateDirectoryA("C:\\a\\b", nullptr));        // parent missing
    // A file cannot become the current folder.
    EXPECT_FALSE(SetCurrentDirectoryA("C:\\folder\\longname.text"));
}

TEST_F(HostwinTest, DrivesAndVolumeLabels) {
    // Drive letters ignore case: the drive is mapped as 'a' and typed and labelled as 'A'.
    hostwin::MapDrive('a', root + "/a");
    hostwin::SetDriveType('A', DRIVE_REMOVABLE);
    hostwin::SetVolumeLabel('A', "PKBACK# 001");
    EXPECT_EQ(GetDriveTypeA("C:\\"), (UINT)DRIVE_FIXED);
    EXPECT_EQ(GetDriveTypeA("a:\\"), (UINT)DRIVE_REMOVABLE);
    // An unmapped letter has no root. C:, with no type set, is fixed.
    EXPECT_EQ(GetDriveTypeA("Q:\\"), (UINT)DRIVE_NO_ROOT_DIR);
    char label[32];
    ASSERT_TRUE(
        GetVolumeInformationA("A:\\", label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_STREQ(label, "PKBACK# 001");
    EXPECT_TRUE(
        GetVolumeInformationA("a:", label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0));
    // 5 bytes cannot hold the 11-character label and its NUL, so the call fails.
    EXPECT_FALSE(GetVolumeInformationA("A:\\", label, 5, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_FALSE(GetVolumeInformationA("C:\\", label, sizeof label, nullptr, nullptr, nullptr,
                                       nullptr, 0)); // no label set
    // After this call A: reports no label, so the query fails as it does for C:.
    hostwin::SetVolumeLabel('A', "", false);
    EXPECT_FALSE(
        GetVolumeInformationA("A:\\", label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0));
}

// Joins the two halves of a FILETIME into one count of 100-nanosecond ticks.
unsigned long long Ticks(const FILETIME& ft) {
    return ((unsigned long long)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
}

TEST_F(HostwinTest, DosDateTimeConversionAndLocalOffset) {
    // FILETIME of a Unix time: seconds * 10^7 + the 1601-to-1970 distance.
    auto fromUnix = [](long long s) { return s * 10000000ULL + 116444736000000000ULL; };
    struct Case {
        WORD date, time;
        unsigned long long expected;
    } cases[] = {
        {(0 << 9) | (1 << 5) | 1, 0, fromUnix(315532800)},                             // 1980-01-01
        {(40 << 9) | (1 << 5) | 1, 0, fromUnix(1577836800)},                           // 2020-01-01
        {(20 << 9) | (2 << 5) | 29, (23 << 11) | (59 << 5) | 29, fromUnix(951868798)}, // 2000-02-29
        {(127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29, fromUnix(4354819198)}, // 2107
    };
    for (const Case& c : cases) {
        FILETIME ft;
        ASSERT_TRUE(DosDateTimeToFileTime(c.date, c.time, &ft)) << c.date;
        EXPECT_EQ(Ticks(ft), c.expected) << c.date;
    }
    const WORD invalid[][2] = {
        {(40 << 9) | (2 << 5) | 30, 0},       // 30 February
        {(120 << 9) | (2 << 5) | 29, 0},      // 2100 is no leap year
        {(40 << 9) | (13 << 5) | 1, 0},       // month 13
        {(40 << 9) | (0 << 5) | 1, 0},        // month 0
        {(40 << 9) | (1 << 5) | 0, 0},        // day 0
        {(40 << 9) | (1 << 5) | 1, 24 << 11}, // hour 24
        {(40 << 9) | (1 << 5) | 1, 60 << 5},  // minute 60
        {(40 << 9) | (1 << 5) | 1, 30},       // second 60
    };
    for (const auto& c : invalid) {
        FILETIME ft;
        EXPECT_FALSE(DosDateTimeToFileTime(c[0], c[1], &ft)) << c[0] << " " << c[1];
    }
    // At local time 90 minutes ahead, turning local into UTC subtracts 90 × 60 × 10^7 ticks.
    hostwin::SetLocalTimeOffsetMinutes(90);
    FILETIME local, utc;
    DosDateTimeToFileTime((40 << 9) | (1 << 5) | 1, 0, &local);
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
    EXPECT_EQ(Ticks(local) - Ticks(utc), 90ULL * 60 * 10000000);

    HFILE f = _lcreat("C:\\t.bin", 0);
    // The HFILE value is also accepted as a HANDLE here.
    ASSERT_TRUE(SetFileTime((HANDLE)(INT_PTR)f, &utc, &utc, &utc));
    _lclose(f);
    hostwin::FileTimes times = hostwin::GetFileTimes(hostwin::HostPath("C:\\t.bin"));
    EXPECT_TRUE(times.set);
    EXPECT_EQ(Ticks(times.write), Ticks(utc));
    // The host file carries the same instant: 2020-01-01 00:00 at UTC+1:30 is 1577831400.
    struct stat st;
    ASSERT_EQ(stat((root + "/c/t.bin").c_str(), &st), 0);
    // 1577836800, which is 2020-01-01 00:00 UTC, minus 5400 seconds gives 1577831400 to the whole
    // second.
    EXPECT_EQ(st.st_mtim.tv_sec, 1577831400);
    EXPECT_EQ(st.st_mtim.tv_nsec, 0);
    EXPECT_EQ(st.st_atim.tv_sec, 1577831400);
    // The handle was closed above, so the call fails.
    EXPECT_FALSE(SetFileTime((HANDLE)(INT_PTR)f, &utc, &utc, &utc)); // closed
}

TEST_F(HostwinTest, CharNextAndUpperCaseFollowTheCodePage) {
    // The bytes are 0x81, 0x5C, '\', 'a', 0x82 and then the NUL at offset 5.
    const char text[] = "\x81\x5C\\a\x82";
    EXPECT_EQ(CharNextA(text), text + 1); // single-byte code page
    hostwin::SetCodePage(932);
    EXPECT_EQ(CharNextA(text), text + 2); // 0x5C is a trail byte here
    EXPECT_EQ(CharNextA(text + 2), text + 3);
    EXPECT_EQ(CharNextA(text + 4), text + 5); // lead byte before the NUL: one step
    EXPECT_EQ(CharNextA(text + 5), text + 5); // never past the NUL

    // Only single characters are upper-cased. The 0x61 that follows the lead byte 0x82 is part of
    // that character and stays lower-case.
    char upper[] = "a\x82\x61q\x61";
    CharUpperBuffA(upper, 5);
    EXPECT_STREQ(upper, "A\x82\x61QA"); // the trail byte 0x61 stays
    char cut[] = "a\x82\x61";
    // The count ends on the lead byte, so its trail byte lies outside the range and is left as it
    // is.
    CharUpperBuffA(cut, 2); // lead byte at the end of the count
    EXPECT_STREQ(cut, "A\x82\x61");
    // Back in a single-byte code page, 0x82 is a character of its own, so the 0x61 after it
    // becomes 0x41.
    hostwin::SetCodePage(0);
    char single[] = "\x82\x61";
    CharUpperBuffA(single, 2);
    EXPECT_STREQ(single, "\x82\x41");
}

TEST_F(HostwinTest, OemConversionAndStringCalls) {
    char converted[4];
    OemToCharBuffA("a\x82\xB3", converted, 3);
    // In the default code page high bytes are changed, one to 0xE9 and one to '?'. Under 932 the
    // same bytes pass through unchanged.
    EXPECT_EQ(std::string(converted, 3), "a\xE9?");
    hostwin::SetCodePage(932);
    OemToCharBuffA("a\x82\xB3", converted, 3);
    EXPECT_EQ(std::string(converted, 3), "a\x82\xB3");

    char buf[16];
    lstrcpyA(buf, "Ab");
    lstrcatA(buf, "c");
    EXPECT_STREQ(buf, "Abc");
    // A null string counts as length 0.
    EXPECT_EQ(lstrlenA(nullptr), 0);
    EXPECT_EQ(lstrcmpiA("ABC", "abc"), 0);
    // Comparison ignores case, and a shorter prefix sorts first.
    EXPECT_LT(lstrcmpiA("abc", "ABD"), 0);
    EXPECT_GT(lstrcmpiA("abcd", "ABC"), 0);
}

TEST_F(HostwinTest, WsprintfFormats) {
    char out[2048];
    struct Case {
        int length;
        const char* expected;
    };
    auto check = [&](int length, const char* expected) {
        // Each call must return the length it wrote, not counting the NUL.
        EXPECT_EQ(length, (int)strlen(expected));
        EXPECT_STREQ(out, expected);
    };
    check(wsprintfA(out, "%08lx|%X|%x", 0xABCu, 0xBEEFu, 0u), "00000abc|BEEF|0");
    check(wsprintfA(out, "%d|%i|%u|%ld", -5, 42, 4294967295u, -2147483647 - 1),
          "-5|42|4294967295|-2147483648");
    check(wsprintfA(out, "[%5s][%-5s][%.2s][%c][%%]", "ab", "cd", "xyz", 'Q'),
          "[   ab][cd   ][xy][Q][%]");
    check(wsprintfA(out, "%s - %s <%d>", "C:\\a.exe", "t", 14), "C:\\a.exe - t <14>");
    // A zero-padded width counts the sign, so -7 in four places is "-007".
    check(wsprintfA(out, "[%4d][%-4d][%04d]", 7, 7, -7), "[   7][7   ][-007]");
    std::string longText(2000, 'x');
    // Output stops at 1023 characters plus the NUL even though the buffer holds 2048.
    EXPECT_EQ(wsprintfA(out, "%s", longText.c_str()), 1023);
    EXPECT_EQ(strlen(out), 1023u);
}

TEST_F(HostwinTest, EnvironmentAndFolderReturnValues) {
    hostwin::SetEnvironment("TMP", "C:\\TEMP");
    char buf[16];
    memset(buf, '#', sizeof buf);
    // Variable names ignore case. On success the length without the NUL is returned.
    EXPECT_EQ(GetEnvironmentVariableA("tmp", buf, sizeof buf), 7u);
    EXPECT_STREQ(buf, "C:\\TEMP");
    memset(buf, '#', sizeof buf);
    // With 7 bytes there is no room for the NUL. The call returns the 8 bytes needed and leaves
    // the buffer untouched.
    EXPECT_EQ(GetEnvironmentVariableA("TMP", buf, 7), 8u); // no room for the NUL
    EXPECT_EQ(buf[0], '#');
    EXPECT_EQ(GetEnvironmentVariableA("TEMP", buf, sizeof buf), 0u);
    // Removing the variable also ignores case.
    hostwin::ClearEnvironment("tmp");
    EXPECT_EQ(GetEnvironmentVariableA("TMP", buf, sizeof buf), 0u);

    fs::create_directories(root + "/c/abc");
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\ABC"));
    memset(buf, '#', sizeof buf);
    // GetCurrentDirectoryA follows the same rule: 6 bytes are too few for "C:\abc", so it returns
    // the 7 needed and writes nothing.
    EXPECT_EQ(GetCurrentDirectoryA(6, buf), 7u);
    EXPECT_EQ(buf[0], '#');
    EXPECT_EQ(GetCurrentDirectoryA(7, buf), 6u);
    EXPECT_STREQ(buf, "C:\\abc");
    // The Windows folder is "C:\WINDOWS", 10 characters.
    EXPECT_EQ(GetWindowsDirectoryA(buf, sizeof buf), 10u);
    EXPECT_STREQ(buf, "C:\\WINDOWS");

    hostwin::SetModuleFileName("C:\\dir\\setup.exe");
    char path[32];
    EXPECT_EQ(GetModuleFileNameA(nullptr, path, 17), 16u);
    EXPECT_STREQ(path, "C:\\dir\\setup.exe");
    // Unlike the calls above, a buffer that is too small is filled with the truncated path, 15
    // characters and the NUL, and the buffer size is returned.
    EXPECT_EQ(GetModuleFileNameA(nullptr, path, 16), 16u); // cut to fit, size back
    EXPECT_STREQ(path, "C:\\dir\\setup.ex");
}

TEST_F(HostwinTest, RegistryValueSizes) {
    const char* key = "mirvak\\shell\\open\\command";
    char buf[32];
    LONG size = sizeof buf;
    // An unknown key reports ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, key, buf, &size), ERROR_FILE_NOT_FOUND);
    hostwin::SetRegistryValue(key, "arc.exe %1");
    size = sizeof buf;
    // Key lookup ignores case. The returned size counts the NUL: 10 characters give 11.
    EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "MIRVAK\\Shell\\Open\\Command", buf, &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(buf, "arc.exe %1");
    EXPECT_EQ(size, 11);
    size = 10;
    // A 10-byte buffer is too small, so the call reports ERROR_MORE_DATA and sets size to the 11
    // bytes needed.
    EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, key, buf, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 11);
}

TEST_F(HostwinTest, MessageBoxesTakeHookQueueOrFirstButton) {
    HWND owner = hostwin::CreateTestWindow("#32770", nullptr, 0);
    struct Case {
        UINT type;
        int answer;
    } defaults[] = {{MB_OK, IDOK},
                    {MB_OKCANCEL | MB_ICONQUESTION, IDOK},
                    {MB_ABORTRETRYIGNORE, IDABORT},
                    {MB_YESNO, IDYES},
                    {MB_YESNOCANCEL | MB_DEFBUTTON2, IDYES}};
    for (const Case& c : defaults)
        EXPECT_EQ(MessageBoxA(nullptr, "t", "c", c.type), c.answer) << c.type;

    // A queued 0 makes the box report that it failed to show. It is still recorded.
    hostwin::QueueMessageBoxAnswer(0); // a box that fails to show
    EXPECT_EQ(MessageBoxA(nullptr, "t", "c", MB_OK), 0);
    hostwin::QueueMessageBoxAnswer(IDNO);
    hostwin::QueueMessageBoxAnswer(IDCANCEL);
    HWND popupSeen = nullptr;
    int calls = 0;
    // The hook is asked first and returns 0 except for the second box. A 0 lets the queue answer,
    // so "first" takes IDNO. The hook's IDRETRY leaves IDCANCEL queued for "third". While each box
    // is up the hook sees it as the owner's last active popup.
    hostwin::OnMessageBox([&](const hostwin::MessageBoxRecord& r) {
        popupSeen = GetLastActivePopup(owner);
        return ++calls == 2 && r.text == "second" ? IDRETRY : 0;
    });
    EXPECT_EQ(MessageBoxA(owner, "first", "Title", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBoxA(owner, "second", "Title", MB_RETRYCANCEL), IDRETRY); // hook wins
    EXPECT_EQ(MessageBoxA(owner, "third", "Title", MB_OKCANCEL), IDCANCEL);    // queue kept
    EXPECT_NE(popupSeen, owner);
    EXPECT_EQ(GetLastActivePopup(owner), owner); // the box is gone

    const auto& boxes = hostwin::MessageBoxes();
    // Nine boxes were recorded: 5 defaults, the one that failed to show, and 3 with an owner, so
    // "first" is at index 6.
    ASSERT_EQ(boxes.size(), 9u);
    EXPECT_EQ(boxes[6].owner, owner);
    EXPECT_EQ(boxes[6].text, "first");
    EXPECT_EQ(boxes[6].caption, "Title");
    EXPECT_EQ(boxes[6].type, (UINT)MB_YESNO);
    EXPECT_EQ(boxes[8].answer, IDCANCEL);
}

TEST_F(HostwinTest, AllocationFailureAndGlobalHandles) {
    // Only the second allocation fails: a and g succeed, and b is null.
    hostwin::FailAllocation(2);
    void* a = LocalAlloc(LPTR, 16);
    void* b = LocalAlloc(LPTR, 16);
    HGLOBAL g = GlobalAlloc(GHND, 8);
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(b, nullptr); // the second allocation only
    ASSERT_NE(g, nullptr);
    // LPTR and GHND both zero-fill, so the last byte of each block reads 0.
    EXPECT_EQ(((char*)a)[15], 0);
    char* p = (char*)GlobalLock(g);
    ASSERT_NE(p, nullptr);
    EXPECT_NE((void*)p, g); // a movable block's handle is not its address
    EXPECT_EQ(p[7], 0);
    EXPECT_EQ(GlobalHandle(p), g);
    // The lock count drops to zero on this unlock, so GlobalUnlock returns FALSE.
    EXPECT_FALSE(GlobalUnlock(g));
    HGLOBAL fixed = GlobalAlloc(GPTR, 4);
    // For a fixed block, locking returns the handle itself, and the handle maps back to it.
    EXPECT_EQ(GlobalLock(fixed), fixed);
    EXPECT_EQ(GlobalHandle(fixed), fixed);
    // a, g and fixed are live; b never was.
    EXPECT_EQ(hostwin::LiveAllocations(), 3);
    EXPECT_EQ(GlobalFree(g), nullptr);
    // Freeing twice fails, returns the handle, and counts as one invalid free.
    EXPECT_EQ(GlobalFree(g), g); // second free fails
    EXPECT_EQ(LocalFree(a), nullptr);
    EXPECT_EQ(hostwin::InvalidFreeCount(), 1);
    // Only fixed is left, and Reset then releases it.
    EXPECT_EQ(hostwin::LiveAllocations(), 1);
    hostwin::Reset();
    EXPECT_EQ(hostwin::LiveAllocations(), 0);
}

TEST_F(HostwinTest, LibrariesAndLaunching) {
    // The library name ignores case, and the three shell exports are available by default.
    HMODULE shell = LoadLibraryA("Shell32.dll");
    ASSERT_NE(shell, nullptr);
    for (const char* name : {"SHBrowseForFolder", "SHGetMalloc", "SHGetPathFromIDList"})
        EXPECT_NE(GetProcAddress(shell, name), nullptr) << name;
    // One export can be hidden while the library still loads.
    hostwin::SetProcAvailable("shell32.dll", "SHGetMalloc", false);
    EXPECT_EQ(GetProcAddress(shell, "SHGetMalloc"), nullptr);
    EXPECT_TRUE(FreeLibrary(shell));
    EXPECT_EQ(hostwin::LoadedLibraryCount(), 0);
    // The name without ".dll" and in another case still blocks "shell32.dll".
    hostwin::SetLibraryAvailable("SHELL32", false);
    EXPECT_EQ(LoadLibraryA("shell32.dll"), nullptr);

    auto setDirs = (BOOL(WINAPI*)(DWORD))GetProcAddress(GetModuleHandleA("kernel32.dll"),
                                                        "SetDefaultDllDirectories");
    ASSERT_NE(setDirs, nullptr);
    // The call is recorded with its flags rather than acted on.
    setDirs(LOAD_LIBRARY_SEARCH_SYSTEM32);
    ASSERT_EQ(hostwin::DllDirectoryCalls().size(), 1u);
    EXPECT_EQ(hostwin::DllDirectoryCalls()[0], (DWORD)LOAD_LIBRARY_SEARCH_SYSTEM32);

    hostwin::SetWinExecResult(2);
    // WinExec returns the configured result and records the command line exactly as given.
    EXPECT_EQ(WinExec("arc.exe \"C:\\a.exe\"", SW_SHOWNORMAL), 2u);
    ASSERT_EQ(hostwin::LaunchedCommands().size(), 1u);
    EXPECT_EQ(hostwin::LaunchedCommands()[0], "arc.exe \"C:\\a.exe\"");
    hostwin::SetKeyDown(VK_SHIFT, true);
    // A key held down reads negative; any other key reads 0.
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    EXPECT_EQ(GetKeyState(VK_CONTROL), 0);
    // ExitProcess throws hostwin::ProcessExit carrying the code instead of ending the test run.
    try {
        ExitProcess(7);
        FAIL() << "ExitProcess returned";
    } catch (const hostwin::ProcessExit& exit) {
        EXPECT_EQ(exit.code, 7u);
    }
}

TEST_F(HostwinTest, FolderBrowserItemListsGoBackToTheAllocator) {
    // The hook sets the chosen path and accepts only when BIF_RETURNONLYFSDIRS is in the flags. A
    // zero return counts as a cancel.
    hostwin::OnBrowseForFolder([](const hostwin::BrowseRecord& r, std::string& path) {
        path = "C:\\Chosen\\Dir";
        return r.flags & BIF_RETURNONLYFSDIRS;
    });
    char name[MAX_PATH];
    BROWSEINFOA info{};
    info.pszDisplayName = name;
    info.lpszTitle = "Pick";
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    PIDLIST_ABSOLUTE list = SHBrowseForFolderA(&info);
    ASSERT_NE(list, nullptr);
    // The display name is the last part of the chosen path.
    EXPECT_STREQ(name, "Dir");
    char path[MAX_PATH];
    EXPECT_TRUE(SHGetPathFromIDListA(list, path));
    EXPECT_STREQ(path, "C:\\Chosen\\Dir");
    IMalloc* allocator = nullptr;
    ASSERT_EQ(SHGetMalloc(&allocator), S_OK);
    // The item list stays counted until it goes back through the allocator from SHGetMalloc.
    // Release brings the allocator's references back to 0.
    EXPECT_EQ(hostwin::LiveItemLists(), 1);
    allocator->Free(list);
    allocator->Release();
    EXPECT_EQ(hostwin::LiveItemLists(), 0);
    EXPECT_EQ(hostwin::ShellAllocatorReferences(), 0);
    info.ulFlags = 0;
    // With the flag cleared the hook returns 0, so the call yields null. Both calls are in the
    // browse record.
    EXPECT_EQ(SHBrowseForFolderA(&info), nullptr); // cancelled
    EXPECT_EQ(hostwin::BrowseCalls().size(), 2u);
}

// WM_USER adds wParam to the word at extra-byte offset 2 and returns the new total. WM_PAINT draws
// "50%" over the paint rectangle. Every other message goes to the default procedure.
LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER) {
        SetWindowWord(window, 2, (WORD)(GetWindowWord(window, 2) + (WORD)wParam));
        return GetWindowWord(window, 2);
    }
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &ps.rcPaint, "50%", 3, nullptr);
        EndPaint(window, &ps);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(HostwinTest, WindowsItemsMessagesAndClassProcedures) {
    HWND dialog = hostwin::CreateTestWindow("#32770", nullptr, 0, "Setup");
    HWND edit = hostwin::CreateTestWindow("Edit", dialog, 106, "C:\\a long folder");
    EXPECT_EQ(GetDlgItem(dialog, 106), edit);
    EXPECT_EQ(GetDlgItem(dialog, 999), nullptr);
    char buf[8];
    // An 8-byte buffer takes 7 characters and the NUL.
    EXPECT_EQ(GetDlgItemTextA(dialog, 106, buf, sizeof buf), 7u); // n-1 characters
    EXPECT_STREQ(buf, "C:\\a lo");
    SetDlgItemTextA(dialog, 106, "x");
    EXPECT_EQ(hostwin::WindowText(edit), "x");
    // ShowWindow returns nonzero because the window was visible before the call.
    EXPECT_FALSE(ShowWindow(edit, SW_HIDE) == FALSE); // was visible
    EXPECT_FALSE(hostwin::IsVisible(edit));
    EnableWindow(edit, FALSE);
    EXPECT_FALSE(hostwin::IsEnabled(edit));

    HWND check = hostwin::CreateTestWindow("Button", dialog, 102);
    CheckDlgButton(dialog, 102, BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 102), (UINT)BST_CHECKED);
    // The handler answers messages sent to the button, and its 0 for BM_GETCHECK overrides the
    // state set by CheckDlgButton.
    hostwin::SetWindowHandler(check,
                              [](UINT m, WPARAM, LPARAM) { return m == BM_GETCHECK ? 0 : 1; });
    EXPECT_EQ(SendDlgItemMessageA(dialog, 102, BM_GETCHECK, 0, 0), 0);

    WNDCLASSA cls{};
    cls.lpfnWndProc = CountingProc;
    cls.lpszClassName = "Meter";
    // The 4 extra bytes make room for the word at offset 2 that CountingProc uses.
    cls.cbWndExtra = 4;
    EXPECT_NE(RegisterClassA(&cls), 0);
    EXPECT_EQ(RegisterClassA(&cls), 0); // already registered
    HWND meter = hostwin::CreateTestWindow("Meter", dialog, 201);
    EXPECT_EQ(SendMessageA(meter, WM_USER, 5, 0), 5);
    // The word keeps its total between messages: 5 + 2 = 7.
    EXPECT_EQ(SendMessageA(meter, WM_USER, 2, 0), 7);
    // A word at offset 4 would lie past the 4 extra bytes, so 0 is returned.
    EXPECT_EQ(GetWindowWord(meter, 4), 0); // past the 4 extra bytes
    hostwin::SetWindowRect(meter, RECT{10, 10, 110, 30});
    InvalidateRect(meter, nullptr, FALSE);
    // UpdateWindow delivers the pending WM_PAINT. The paint rectangle is the client area, 100 by
    // 20, so its right edge is 100, not 110. EndPaint releases the device context.
    UpdateWindow(meter);
    ASSERT_EQ(hostwin::TextOuts().size(), 1u);
    EXPECT_EQ(hostwin::TextOuts()[0].text, "50%");
    EXPECT_EQ(hostwin::TextOuts()[0].rect.right, 100);
    EXPECT_EQ(hostwin::LiveDeviceContexts(), 0);

    // The queue hands out input for the dialog and its children, in order.
    HWND other = hostwin::CreateTestWindow("#32770", nullptr, 0);
    hostwin::QueueInputMessage(MSG{other, WM_KEYDOWN, 'A', 0, 0, {0, 0}});
    hostwin::QueueInputMessage(MSG{edit, WM_LBUTTONDOWN, 0, 0, 0, {0, 0}});
    MSG msg;
    // With the dialog as filter, the keystroke for the other window is skipped and the click for
    // the child edit comes out.
    ASSERT_TRUE(PeekMessageA(&msg, dialog, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, edit);
    EXPECT_FALSE(PeekMessageA(&msg, dialog, 0, 0, PM_REMOVE));
    // With no filter, PM_NOREMOVE leaves the keystroke queued, so the next PM_REMOVE still returns
    // it.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, (UINT)WM_KEYDOWN);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    // A posted message joins the same queue. It is recorded in SentMessages marked as posted and
    // in DispatchedMessages once dispatched.
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    DispatchMessageA(&msg);
    ASSERT_EQ(hostwin::DispatchedMessages().size(), 1u);
    EXPECT_EQ(hostwin::DispatchedMessages()[0].message, (UINT)WM_COMMAND);
    EXPECT_TRUE(hostwin::SentMessages().back().posted);

    // SetTimer returns the timer's id. Killing it a second time fails. Once failure is switched
    // on, SetTimer returns 0.
    EXPECT_EQ(SetTimer(dialog, 69, 500, nullptr), 69u);
    EXPECT_TRUE(hostwin::TimerActive(dialog, 69));
    EXPECT_TRUE(KillTimer(dialog, 69));
    EXPECT_FALSE(KillTimer(dialog, 69));
    hostwin::SetTimerFails(true);
    EXPECT_EQ(SetTimer(dialog, 69, 500, nullptr), 0u);

    EXPECT_NE(LoadCursorA(nullptr, IDC_WAIT), LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_TRUE(DestroyWindow(dialog));
    // Destroying the dialog also destroys its child windows.
    EXPECT_FALSE(IsWindow(edit)); // children go with their parent
}

} // namespace
