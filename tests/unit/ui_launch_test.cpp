// Help and launching the archiver application from its registered open command.
#include "ui_fixture.h"

using sfxtest::EngineTest;

namespace {

// Registry key of the archiver's open command; each test writes the value RunArchiverApplication
// reads from here.
const char COMMAND_KEY[] = "mirvak\\shell\\open\\command";

// Gives every launch a main dialog to own its message boxes and a fixed own path, which the
// expected command lines below show quoted after the program part.
class LaunchTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        sfx.mainDialog = hostwin::CreateTestWindow("#32770", nullptr, 0);
        lstrcpyA(sfx.ownPath, "C:\\dl\\setup.exe");
    }
};

// One registry value, the config flags in force, and the exact command line expected to be
// launched.
struct LaunchCase {
    const char* value;
    u32 flags;
    const char* expected;
};

TEST_F(LaunchTest, CommandLineIsTheProgramPartAndTheQuotedPath) {
    // Unquoted, the program part ends at the first blank, so "C:\Program Files\..." keeps only
    // "C:\Program". A quote with no closing quote keeps the whole value. SFXF_SPANNED alone turns
    // setup.exe into setup.zip; adding SFXF_SPANNED_EXE_NAMES keeps .exe. An empty value still
    // launches, with an empty command.
    const LaunchCase cases[] = {
        {"C:\\Mirvak\\mirvak.exe \"%1\"", 0, "C:\\Mirvak\\mirvak.exe \"C:\\dl\\setup.exe\""},
        {"C:\\Program Files\\Mirvak\\mirvak.exe %1", 0, "C:\\Program \"C:\\dl\\setup.exe\""},
        // A quoted program path ends with its closing quote, blanks and all.
        {"\"C:\\Program Files\\Mirvak\\mirvak.exe\" \"%1\"", 0,
         "\"C:\\Program Files\\Mirvak\\mirvak.exe\" \"C:\\dl\\setup.exe\""},
        {"\"C:\\My Tools\\m.exe\"", 0, "\"C:\\My Tools\\m.exe\" \"C:\\dl\\setup.exe\""},
        {"\"C:\\My Tools\\m.exe\"%1 -x", SFXF_SPANNED,
         "\"C:\\My Tools\\m.exe\" \"C:\\dl\\setup.zip\""},
        {"\"C:\\My Tools\\m.exe %1", 0, "\"C:\\My Tools\\m.exe %1 \"C:\\dl\\setup.exe\""},
        {"C:\\mirvak.exe", 0, "C:\\mirvak.exe \"C:\\dl\\setup.exe\""},
        {"mirvak.exe ", 0, "mirvak.exe \"C:\\dl\\setup.exe\""},
        {"m.exe %1", SFXF_SPANNED, "m.exe \"C:\\dl\\setup.zip\""},
        {"m.exe %1", SFXF_SPANNED | SFXF_SPANNED_EXE_NAMES, "m.exe \"C:\\dl\\setup.exe\""},
        {"m.exe %1", SFXF_SPANNED_EXE_NAMES, "m.exe \"C:\\dl\\setup.exe\""},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        // Launched commands pile up across cases, so each case checks that it added exactly one.
        size_t before = hostwin::LaunchedCommands().size();
        hostwin::SetRegistryValue(COMMAND_KEY, c.value);
        sfxConfig.flags = c.flags;
        RunArchiverApplication();
        ASSERT_EQ(hostwin::LaunchedCommands().size(), before + 1) << c.value;
        EXPECT_EQ(hostwin::LaunchedCommands().back(), c.expected) << c.value;
    }
    EXPECT_TRUE(hostwin::MessageBoxes().empty());
}

// The run service's result counts as a start only from 32 up: 33 and 32 give 1, while 31, 2 and 0
// give 0.
TEST_F(LaunchTest, StartedOnlyWhenTheRunServiceReportsAbove31) {
    hostwin::SetRegistryValue(COMMAND_KEY, "m.exe %1");
    const struct {
        UINT winExec;
        int started;
    } cases[] = {{33, 1}, {32, 1}, {31, 0}, {2, 0}, {0, 0}};
    for (const auto& c : cases) {
        hostwin::SetWinExecResult(c.winExec);
        EXPECT_EQ(RunArchiverApplication(), c.started) << c.winExec;
    }
    EXPECT_TRUE(hostwin::MessageBoxes().empty()); // a failed start shows nothing
}

TEST_F(LaunchTest, ShiftOrNoUsableValueShowsNotFound) {
    const std::string notFound = GetMessageText(MSG_ARCHIVER_NOT_FOUND);
    const struct {
        bool shift;
        bool hasValue;
        std::string value;
    } cases[] = {
        {true, true, "m.exe %1"},             // registered, but Shift is down
        {false, false, ""},                   // not registered
        {false, true, std::string(261, 'x')}, // does not fit 260 characters
    };
    // Message boxes pile up across cases, so each case must add exactly one.
    size_t boxes = 0;
    for (const auto& c : cases) {
        hostwin::SetKeyDown(VK_SHIFT, c.shift);
        // With hasValue false the key holds no value at all, which differs from an empty value:
        // that one launches, as the case list above shows.
        hostwin::SetRegistryValue(COMMAND_KEY, c.value, c.hasValue);
        EXPECT_EQ(RunArchiverApplication(), 0);
        EXPECT_TRUE(hostwin::LaunchedCommands().empty());
        ASSERT_EQ(hostwin::MessageBoxes().size(), ++boxes);
        const auto& box = hostwin::MessageBoxes().back();
        EXPECT_EQ(box.text, notFound);
        EXPECT_EQ(box.caption, PRODUCT_TITLE);
        EXPECT_EQ(box.owner, sfx.mainDialog);
        EXPECT_EQ(box.type, (UINT)MB_OK);
    }
}

// The help box names the file without its folder, and a long name is not cut.
TEST_F(LaunchTest, HelpNamesTheWholeFileName) {
    lstrcpyA(sfx.ownPath, "C:\\dl\\a-rather-long-self-extractor-name.exe");
    ShowHelpMessage();
    ASSERT_EQ(hostwin::MessageBoxes().size(), 1u);
    const auto& box = hostwin::MessageBoxes()[0];
    EXPECT_EQ(box.text.find("To unzip all files in a-rather-long-self-extractor-name.exe press"),
              0u);
    EXPECT_EQ(box.owner, sfx.mainDialog);
    EXPECT_EQ(box.type, (UINT)MB_OK);
    EXPECT_EQ(box.caption, PRODUCT_TITLE);
}

} // namespace
