// The package's text header and the stub's packed message table.
#include "startup_fixture.h"

#include <algorithm>

using namespace startuptest;

namespace {

// Joins the parts, each followed by a terminating zero: {"a", "b"} gives the four bytes a, 0, b,
// 0, the layout of the text header.
std::string Strings(std::initializer_list<std::string> parts) {
    std::string s;
    for (const auto& part : parts) {
        s += part;
        s += '\0';
    }
    return s;
}

// Text blocks are allocated after the base set-up, so the header's strings have places to go.
class TextHeaderTest : public StartupTest {
  protected:
    void SetUp() override {
        StartupTest::SetUp();
        AllocateTextBlocks();
    }

    // Writes a package with the given header bytes and reads the header from it.
    int Read(const std::string& header, u32 flags = 0) {
        // No checksum, so only the header itself can fail.
        Package p = MakePackage(header, EmptyArchive());
        SetConfig(p, flags, false);
        WriteExe(p.bytes);
        // ReadTextHeader reads through the open archive handle, so the file is opened here as the
        // open would do it.
        sfx.archiveFile = _lopen("C:\\setup.exe", OF_READ | OF_SHARE_DENY_WRITE);
        sfx.startupGuardArmed = 1;
        // Gives 0 when armed; a failure inside ReadTextHeader comes back here as GUARD_ABORT, so
        // code tells how the read ended.
        int code = ARM_GUARD();
        if (code == 0)
            ReadTextHeader();
        return code;
    }
};

// With no package written and no file open, this record must mean no header: nothing is read,
// every text keeps its empty default and the prompt stays null.
TEST_F(TextHeaderTest, NoHeaderReadsNothing) {
    // No file is open: any read would fail with the header-corrupt text.
    sfxConfig.archiveStart = 0x900;
    sfx.startupGuardArmed = 1;
    int code = ARM_GUARD();
    if (code == 0)
        ReadTextHeader();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(hostwin::MessageBoxes().empty());
    EXPECT_EQ(sfx.startupPrompt, nullptr);
    EXPECT_STREQ(sfx.unzipFolder, "");
    EXPECT_STREQ(sfx.buildInfo, "");
}

TEST_F(TextHeaderTest, FiveStringsGoToTheirPlaces) {
    // The second string is skipped: none of the fields checked below receives it.
    std::string header = Strings({"C:\\Out", "builder's own", "Go on?", "My Setup", "Built by us"});
    struct Case {
        u32 flags;
        const char* caption;
    } cases[] = {{SFXF_CUSTOM_CAPTION, "My Setup"}, {0, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        TearDown();
        SetUp();
        ASSERT_EQ(Read(header, c.flags), 0);
        EXPECT_STREQ(sfx.unzipFolder, "C:\\Out");
        ASSERT_NE(sfx.startupPrompt, nullptr);
        EXPECT_STREQ(sfx.startupPrompt, "Go on?");
        EXPECT_STREQ(sfx.customCaption, c.caption);
        EXPECT_STREQ(sfx.buildInfo, "Built by us");
    }
}

// An empty prompt leaves the prompt pointer null, missing strings leave their fields empty, and a
// string cut off by the header's end runs to that end.
TEST_F(TextHeaderTest, EmptyStringsAndShortHeaders) {
    struct Case {
        const char* what;
        std::string header;
        const char* folder;
        const char* prompt; // null: no prompt
        const char* info;
    } cases[] = {
        {"five empty strings", std::string(5, '\0'), "", nullptr, ""},
        {"folder text '.'", Strings({".", "", "", "", ""}), ".", nullptr, ""},
        {"one string only", Strings({"D:\\x"}), "D:\\x", nullptr, ""},
        {"three strings", Strings({"D:\\x", "y", "Ask?"}), "D:\\x", "Ask?", ""},
        {"last string without its terminator", Strings({"a", "b", "c", ""}) + "info", "a", "c",
         "info"},
        {"prompt without its terminator ends the header", Strings({"a", "b"}) + "cut", "a", "cut",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // The caption flag is set, yet every case has an empty or absent caption, so the field
        // stays empty.
        ASSERT_EQ(Read(c.header, SFXF_CUSTOM_CAPTION), 0);
        EXPECT_STREQ(sfx.unzipFolder, c.folder);
        if (c.prompt) {
            ASSERT_NE(sfx.startupPrompt, nullptr);
            EXPECT_STREQ(sfx.startupPrompt, c.prompt);
        } else {
            EXPECT_EQ(sfx.startupPrompt, nullptr);
        }
        EXPECT_STREQ(sfx.customCaption, "");
        EXPECT_STREQ(sfx.buildInfo, c.info);
    }
}

// Limits traced from the cases: a 1256-byte header, a folder of 260, a prompt of 513, a caption of
// 64 (checked only when wanted) and information of 511 characters pass; one more fails as a
// corrupt header.
TEST_F(TextHeaderTest, SizeLimits) {
    // The header size is second + info + 5: header(1250, 1) gives 1 + 1251 + 1 + 1 + 2 = 1256
    // bytes, the largest accepted.
    auto header = [](size_t second, size_t info) {
        return Strings({"", std::string(second, 'x'), "", "", std::string(info, 'i')});
    };
    struct Case {
        const char* what;
        std::string header;
        u32 flags;
        bool passes;
    } cases[] = {
        {"1256 bytes", header(1250, 1), 0, true},
        {"1257 bytes", header(1251, 1), 0, false},
        {"folder of 260", Strings({std::string(260, 'f'), "", "", "", ""}), 0, true},
        {"folder of 261", Strings({std::string(261, 'f'), "", "", "", ""}), 0, false},
        {"prompt of 513", Strings({"", "", std::string(513, 'p'), "", ""}), 0, true},
        {"prompt of 514", Strings({"", "", std::string(514, 'p'), "", ""}), 0, false},
        {"caption of 64", Strings({"", "", "", std::string(64, 'c'), ""}), SFXF_CUSTOM_CAPTION,
         true},
        {"caption of 65", Strings({"", "", "", std::string(65, 'c'), ""}), SFXF_CUSTOM_CAPTION,
         false},
        {"caption of 65, not wanted", Strings({"", "", "", std::string(65, 'c'), ""}), 0, true},
        {"information of 511", header(0, 511), 0, true},
        {"information of 512", header(0, 512), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        int code = Read(c.header, c.flags);
        if (c.passes) {
            EXPECT_EQ(code, 0);
            EXPECT_TRUE(hostwin::MessageBoxes().empty());
        } else {
            EXPECT_EQ(code, GUARD_ABORT);
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{HEADER_CORRUPT_TEXT});
        }
    }
    // The last byte of a full-size header is read.
    TearDown();
    SetUp();
    // The full 1256-byte header still yields its one-character information string, so the size
    // check does not cut off the final bytes.
    ASSERT_EQ(Read(header(1250, 1)), 0);
    EXPECT_STREQ(sfx.buildInfo, "i");
}

// Each case breaks the header's placement or its buffer after the file is open, and every one ends
// as a corrupt header.
TEST_F(TextHeaderTest, PlacementAndReadFailures) {
    struct Case {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"offset equal to the archive start",
         [] { sfxConfig.textHeaderOffset = sfxConfig.archiveStart; }},
        {"offset above the archive start",
         [] { sfxConfig.textHeaderOffset = sfxConfig.archiveStart + 1; }},
        {"header past the end of the file",
         [] {
             // Moving both offsets keeps the header below the archive start but beyond the file,
             // so the read comes up short.
             sfxConfig.textHeaderOffset += 0x10000;
             sfxConfig.archiveStart += 0x10000;
         }},
        {"offset that does not fit a seek",
         [] {
             // Both offsets lie beyond the signed seek range while the header still sits below the
             // archive start.
             sfxConfig.textHeaderOffset = 0x80000000u;
             sfxConfig.archiveStart = 0x80000010u;
         }},
        {"prompt block not allocated", [] { hostwin::FailAllocation(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Package p = MakePackage(Strings({"a", "b", "prompt", "d", "e"}), EmptyArchive());
        SetConfig(p, 0, false);
        WriteExe(p.bytes);
        // The file is opened before the change, so the change cannot affect the open itself.
        sfx.archiveFile = _lopen("C:\\setup.exe", OF_READ | OF_SHARE_DENY_WRITE);
        c.change();
        sfx.startupGuardArmed = 1;
        int code = ARM_GUARD();
        if (code == 0)
            ReadTextHeader();
        EXPECT_EQ(code, GUARD_ABORT);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{HEADER_CORRUPT_TEXT});
    }
}

// The table is unpacked with the sliding window already allocated, zero-filled by LPTR, as after
// the buffers are set up.
class MessageTableTest : public StartupTest {
  protected:
    void SetUp() override {
        StartupTest::SetUp();
        sfx.slidingWindow = (u8*)LocalAlloc(LPTR, SLIDING_WINDOW_ALLOC);
    }

    int Unpack() {
        sfx.startupGuardArmed = 1;
        int code = ARM_GUARD();
        if (code == 0)
            UnpackMessageTable();
        return code;
    }
};

TEST_F(MessageTableTest, UnpacksTextsAndTemplate) {
    ASSERT_EQ(Unpack(), 0);
    ASSERT_NE(sfx.messageTable, nullptr);
    EXPECT_STREQ(GetMessageText(MSG_INCOMPLETE_SFX),
                 "This is an incomplete self-extractor;\nplease re-create the file and try again.");
    EXPECT_STREQ(GetMessageText(MSG_KEYWORD_AUTO), "AUTO");
    EXPECT_STREQ(GetMessageText(MSG_KEYWORD_NOAUTO), "NOAUTO");
    EXPECT_STREQ(GetMessageText(MSG_ARCHIVE_DAMAGED),
                 "Zip file is damaged, truncated, or has been changed since it was created.   If "
                 "you downloaded this file, try downloading again.");
    // The last two bytes of the table must hold these fixed values, so the whole
    // MESSAGE_TABLE_SIZE bytes were produced.
    EXPECT_EQ((u8)sfx.messageTable[MESSAGE_TABLE_SIZE - 2], 0xDE);
    EXPECT_EQ((u8)sfx.messageTable[MESSAGE_TABLE_SIZE - 1], 0xAD);
    // Once the table is unpacked, the decoder's memory output is switched off and its input cursor
    // cleared.
    EXPECT_EQ(sfx.memoryOutput, 0);
    EXPECT_EQ(sfx.inputCursor, nullptr);

    // The template is binary and keeps every byte, including those that the OEM conversion
    // would change; the texts are what the conversion makes of them.
    std::string reference = ReferenceTable();
    // The template starts where the texts end, so its offset is the texts' length.
    u32 textLength = MESSAGE_OFFSETS[MSG_MAIN_DIALOG_TEMPLATE];
    std::string templateBytes = reference.substr(textLength, MAIN_TEMPLATE_SIZE);
    EXPECT_TRUE(std::any_of(templateBytes.begin(), templateBytes.end(), [](char c) {
        return (u8)c >= 0x80;
    })) << "template without high bytes: a conversion would not show";
    EXPECT_EQ(std::string(GetMessageText(MSG_MAIN_DIALOG_TEMPLATE), MAIN_TEMPLATE_SIZE),
              templateBytes);
    std::string converted = reference.substr(0, textLength);
    // The expected texts are the reference texts run in place through the same OEM conversion.
    OemToCharBuffA(converted.data(), &converted[0], textLength);
    EXPECT_EQ(std::string(sfx.messageTable, textLength), converted);
}

TEST_F(MessageTableTest, AllocationFailuresAreHeaderCorrupt) {
    // The first allocation is the unpacking block; the last one that can fail is the kept
    // table. Those in between belong to the decoder, which reports them itself.
    int nth = 1;
    // Moves the failing allocation one step per pass until it lies past every allocation the
    // unpack makes and the unpack succeeds.
    for (;; ++nth) {
        TearDown();
        SetUp();
        int live = hostwin::LiveAllocations();
        hostwin::FailAllocation(nth);
        int code = Unpack();
        if (code == 0)
            break;
        ASSERT_EQ(hostwin::MessageBoxes().size(), 1u) << nth;
        const std::string text = hostwin::MessageBoxes()[0].text;
        if (text != HEADER_CORRUPT_TEXT) {
            // The decoder gave up in the middle; its output block is ours to free here, and
            // the tables of its current block stay behind as the process ends.
            EXPECT_EQ(text, NOT_ENOUGH_MEMORY_TEXT);
            LocalFree(sfx.memoryOutputEnd - MESSAGE_TABLE_SIZE);
        } else {
            // Past the first allocation, a header-corrupt failure must leave no table behind.
            EXPECT_TRUE(nth == 1 || sfx.messageTable == nullptr);
            EXPECT_EQ(hostwin::LiveAllocations(), live) << "unpacking block left allocated";
        }
        if (nth == 1)
            EXPECT_EQ(text, HEADER_CORRUPT_TEXT);
        // Stops a runaway loop if the unpack never succeeds.
        ASSERT_LT(nth, 100);
    }
    // At least the unpacking block and the kept table must have been counted.
    ASSERT_GT(nth, 2);
    TearDown();
    SetUp();
    // nth - 1 is the last allocation made, the kept table; failing it gives the header-corrupt box
    // and a null table.
    hostwin::FailAllocation(nth - 1);
    EXPECT_EQ(Unpack(), GUARD_ABORT);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{HEADER_CORRUPT_TEXT});
    EXPECT_EQ(sfx.messageTable, nullptr);
}

} // namespace
