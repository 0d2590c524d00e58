// Text, path and byte helpers, and the platform wrappers.
#include "engine_fixture.h"

using sfxtest::EngineTest;

namespace {

// One row of the table below: the path copied into the buffer, the count StripTrailingSeparator
// must return, and the text the buffer must hold afterwards.
struct StripCase {
    const char* path;
    int removed;
    const char* after;
};

// Roots keep their separator: empty, "C:\", "\", "\\" and "/" all return 0 and stay as they are.
// Any other path loses exactly one trailing '\' or '/' and returns 1, so "data//" ends as "data/".
// "C:x\" is a drive-relative path rather than a root, so it loses its separator too.
TEST(Helpers, StripTrailingSeparatorKeepsRootsAndRemovesOne) {
    const StripCase cases[] = {
        {"", 0, ""},
        {"C:\\", 0, "C:\\"},
        {"\\", 0, "\\"},
        {"\\\\", 0, "\\\\"},
        {"\\\\server\\share\\", 1, "\\\\server\\share"},
        {"C:\\data\\", 1, "C:\\data"},
        {"C:x\\", 1, "C:x"},
        {"data//", 1, "data/"},
        {"data", 0, "data"},
        {"/", 0, "/"},
    };
    for (const auto& c : cases) {
        // 64 bytes holds every path in the table with its terminator.
        char buffer[64];
        lstrcpyA(buffer, c.path);
        EXPECT_EQ(StripTrailingSeparator(buffer), c.removed) << c.path;
        EXPECT_STREQ(buffer, c.after) << c.path;
    }
}

// A '\' is added only when the text does not already end in '\' or '/'. An empty string becomes
// "\", and "C:" becomes "C:\" rather than staying drive-relative.
TEST(Helpers, AppendSeparatorOnlyWhenMissing) {
    const char* cases[][2] = {
        {"", "\\"}, {"C:", "C:\\"}, {"a/", "a/"}, {"a\\", "a\\"}, {"a", "a\\"}};
    for (const auto& c : cases) {
        char buffer[16];
        lstrcpyA(buffer, c[0]);
        AppendSeparator(buffer);
        EXPECT_STREQ(buffer, c[1]) << c[0];
    }
}

TEST(Helpers, SingleByteWalks) {
    hostwin::Reset();
    EXPECT_EQ(FindLastCharStart(""), nullptr);
    EXPECT_EQ(FindLastSeparator("abc"), nullptr);
    const char* path = "C:\\a/b\\c.txt";
    // Both kinds of separator count: in "C:\a/b\c.txt" the '\' at offset 6, just before 'c', is
    // the last one.
    EXPECT_EQ(FindLastSeparator(path), path + 6);
    EXPECT_STREQ(GetFileNamePart(path), "c.txt");
    // ':' is not a separator, so with no '\' or '/' the whole string is the name.
    EXPECT_STREQ(GetFileNamePart("C:setup.exe"), "C:setup.exe");
    EXPECT_STREQ(GetFileNamePart("dir\\"), "");
    const char* word = "ab cd";
    EXPECT_EQ(FindCharOrEnd(word, ' '), word + 2);
    // When the byte is absent the result points at the terminating NUL (offset 5 of "ab cd"),
    // never null.
    EXPECT_EQ(FindCharOrEnd(word, 'x'), word + 5);
    EXPECT_EQ(IsDoubleByteChar("a"), 0);
    EXPECT_EQ(IsDoubleByteChar(""), 0);
}

TEST(Helpers, DoubleByteTrailByteIsNeverASeparator) {
    hostwin::Reset();
    hostwin::SetCodePage(932);
    // Two double-byte characters whose trail byte is 0x5C, then one whose lead byte starts it.
    const char name[] = "\x81\x5C\x95\x5C";
    // 0x81 is a lead byte in code page 932, so the first character takes two bytes.
    EXPECT_EQ(IsDoubleByteChar(name), 1);
    EXPECT_EQ(FindLastSeparator(name), nullptr);
    // The walk steps by characters, so neither trail byte 0x5C is taken for a match, and the
    // search ends at the NUL, 4 bytes in.
    EXPECT_EQ(FindCharOrEnd(name, 0x5C), name + 4);
    EXPECT_STREQ(GetFileNamePart(name), name);
    // The last character starts at its lead byte 0x95 (offset 2), not at the 0x5C that follows it.
    EXPECT_EQ(FindLastCharStart(name), name + 2);

    const char path[] = "dir\\\x81\x5C";
    // Only the real '\' at offset 3 splits the path, so the name starts at offset 4 and keeps both
    // of its bytes.
    EXPECT_EQ(GetFileNamePart(path), path + 4);
    // A path ending in such a character gets a separator appended; one ending in '\' does not.
    char buffer[16];
    lstrcpyA(buffer, "\x81\x5C");
    AppendSeparator(buffer);
    EXPECT_STREQ(buffer, "\x81\x5C\\");
    lstrcpyA(buffer, "d\x81\x5C");
    // The final 0x5C is the trail byte of a character, so nothing is removed and the result is 0.
    EXPECT_EQ(StripTrailingSeparator(buffer), 0);
    // A lead byte equal to the searched value is compared like any single byte.
    EXPECT_EQ(FindCharOrEnd(name, 0x95), name + 2);
}

TEST(Helpers, ByteRoutines) {
    u8 a[4] = {1, 2, 3, 4};
    u8 b[4] = {1, 2, 9, 4};
    u8 c[4] = {1, 2, 0, 4};
    // CompareBytes reports only equal (0) or different (1), not an order: c, whose third byte is
    // smaller, also gives 1.
    EXPECT_EQ(CompareBytes(a, b, 4), 1);
    EXPECT_EQ(CompareBytes(a, c, 4), 1);
    EXPECT_EQ(CompareBytes(a, b, 2), 0);
    // A count of 0 compares nothing and reports the ranges equal.
    EXPECT_EQ(CompareBytes(a, b, 0), 0);
    u8 d[4] = {0, 0, 0, 0};
    // CopyBytes returns the destination and copies only the first 3 bytes, so d[3] keeps its 0.
    EXPECT_EQ(CopyBytes(d, a, 3), d);
    EXPECT_EQ(d[2], 3);
    EXPECT_EQ(d[3], 0);
    // Only the low byte of the value is used: 0x1AB fills with 0xAB, and only 2 bytes are written,
    // so d[2] still holds 3.
    FillBytes(d, 0x1AB, 2);
    EXPECT_EQ(d[0], 0xAB);
    EXPECT_EQ(d[1], 0xAB);
    EXPECT_EQ(d[2], 3);
}

TEST_F(EngineTest, FindPathEntryAndMakeFolder) {
    sfxtest::WriteHostFile(Host("file.txt"), "x");
    std::filesystem::create_directory(Host("folder"));
    int mark = 7;
    // A missing path returns 1 and leaves the attribute slot untouched.
    EXPECT_EQ(FindPathEntry("C:\\missing", &mark), 1);
    EXPECT_EQ(mark, 7);
    // A plain file returns 0 but still leaves the slot at 7. Only a folder writes 0x10 into it,
    // the directory attribute, replacing the 7 rather than adding to it.
    EXPECT_EQ(FindPathEntry("C:\\file.txt", &mark), 0);
    EXPECT_EQ(mark, 7);
    EXPECT_EQ(FindPathEntry("C:\\folder", &mark), 0);
    EXPECT_EQ(mark, 0x10);
    // A null slot is allowed; the result is still returned.
    EXPECT_EQ(FindPathEntry("C:\\folder", nullptr), 0);

    EXPECT_EQ(MakeFolder("C:\\new"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(Host("new")));
    // MakeFolder returns 1 both when the folder already exists and when a parent is missing. It
    // creates no parents.
    EXPECT_EQ(MakeFolder("C:\\new"), 1);
    EXPECT_EQ(MakeFolder("C:\\no\\such\\parent"), 1);
}

TEST_F(EngineTest, GetCurrentFolderLeavesBufferWhenTooSmall) {
    std::filesystem::create_directory(Host("deep"));
    SetCurrentDirectoryA("C:\\deep");
    char buffer[32] = "unchanged";
    // "C:\deep" needs 8 bytes with its NUL, so a 4-byte size leaves the buffer as it was.
    GetCurrentFolder(buffer, 4);
    EXPECT_STREQ(buffer, "unchanged");
    GetCurrentFolder(buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "C:\\deep");
}

TEST_F(EngineTest, SetFileDosTimeConvertsLocalTimeToUtc) {
    // Local time is set two hours ahead of UTC, so the stored times must lie two hours before the
    // local value.
    hostwin::SetLocalTimeOffsetMinutes(120);
    HFILE file = _lcreat("C:\\t.bin", 0);
    ASSERT_NE(file, HFILE_ERROR);
    // 2004-07-15 13:30:20 local.
    u16 date = (u16)(((2004 - 1980) << 9) | (7 << 5) | 15);
    // DOS time packing: hour in bits 11 to 15, minute in bits 5 to 10, and seconds halved in bits
    // 0 to 4, so 20 seconds is stored as 10.
    u16 time = (u16)((13 << 11) | (30 << 5) | (20 / 2));
    SetFileDosTime(file, date, time);
    _lclose(file);
    auto times = hostwin::GetFileTimes(Host("t.bin"));
    ASSERT_TRUE(times.set);
    FILETIME local;
    ASSERT_TRUE(DosDateTimeToFileTime(date, time, &local));
    auto value = [](const FILETIME& t) {
        return ((unsigned long long)t.dwHighDateTime << 32) | t.dwLowDateTime;
    };
    // Two hours in 100-nanosecond FILETIME ticks: 2 × 3600 × 10^7 = 72,000,000,000.
    unsigned long long twoHours = 2ull * 3600 * 10000000;
    EXPECT_EQ(value(times.write), value(local) - twoHours);
    // All three file times get the same converted value.
    EXPECT_EQ(value(times.creation), value(times.write));
    EXPECT_EQ(value(times.access), value(times.write));
}

} // namespace
