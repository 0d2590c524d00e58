// The default unzip folder: TMP, TEMP, then the Windows folder's TEMP subfolder.
#include <filesystem>

#include "ui_fixture.h"

using sfxtest::EngineTest;

namespace {

class DefaultFolderTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        std::filesystem::create_directories(Host("WINDOWS"));
        hostwin::SetWindowsDirectory("C:\\WINDOWS");
    }
};

struct EnvironmentCase {
    const char* tmp;  // nullptr: not set
    const char* temp; // nullptr: not set
    const char* expected;
};

TEST_F(DefaultFolderTest, TakesTheFirstUsableVariable) {
    const std::string longValue = "C:\\" + std::string(257, 'a'); // 260 characters
    const std::string tooLong = longValue + "b";                  // 261 characters
    const EnvironmentCase cases[] = {
        {"C:\\tmp", "C:\\temp", "C:\\tmp"},
        {"C:\\tmp\\", nullptr, "C:\\tmp"}, // trailing separator dropped
        {"D:\\", nullptr, "D:\\"},         // but not a root's
        {"\\\\", nullptr, "\\\\"},         // nor the two that start a UNC name
        {"", "C:\\temp", "C:\\temp"},      // empty falls through
        {nullptr, "C:\\temp\\sub\\", "C:\\temp\\sub"},
        {tooLong.c_str(), "C:\\temp", "C:\\temp"}, // does not fit: not taken
        {longValue.c_str(), "C:\\temp", longValue.c_str()},
        {"C:\\does\\not\\exist", nullptr, "C:\\does\\not\\exist"},
    };
    for (const auto& c : cases) {
        hostwin::ClearEnvironment("TMP");
        hostwin::ClearEnvironment("TEMP");
        if (c.tmp) {
            hostwin::SetEnvironment("TMP", c.tmp);
        }
        if (c.temp) {
            hostwin::SetEnvironment("TEMP", c.temp);
        }
        char output[PATH_BUFFER_SIZE] = "unchanged";
        EXPECT_EQ(FindDefaultFolder(output), 1) << (c.tmp ? c.tmp : "(none)");
        EXPECT_STREQ(output, c.expected) << (c.tmp ? c.tmp : "(none)");
    }
    // Environment values are taken as they are: nothing was created for them.
    EXPECT_FALSE(std::filesystem::exists(Host("does")));
    EXPECT_FALSE(std::filesystem::exists(Host("WINDOWS/TEMP")));
}

TEST_F(DefaultFolderTest, CreatesTheWindowsTempFolderWhenMissing) {
    char output[PATH_BUFFER_SIZE] = "";
    EXPECT_EQ(FindDefaultFolder(output), 1);
    EXPECT_STREQ(output, "C:\\WINDOWS\\TEMP");
    EXPECT_TRUE(std::filesystem::is_directory(Host("WINDOWS/TEMP")));
    // Found again as an existing folder.
    char again[PATH_BUFFER_SIZE] = "";
    EXPECT_EQ(FindDefaultFolder(again), 1);
    EXPECT_STREQ(again, "C:\\WINDOWS\\TEMP");
}

TEST_F(DefaultFolderTest, WindowsFolderAtARootGetsNoDoubleSeparator) {
    hostwin::SetWindowsDirectory("C:\\");
    char output[PATH_BUFFER_SIZE] = "";
    EXPECT_EQ(FindDefaultFolder(output), 1);
    EXPECT_STREQ(output, "C:\\TEMP");
}

TEST_F(DefaultFolderTest, NoFolderWhenTempIsAFileOrTheWindowsFolderTooLong) {
    sfxtest::WriteHostFile(Host("WINDOWS/TEMP"), "not a folder");
    char output[PATH_BUFFER_SIZE] = "kept";
    EXPECT_EQ(FindDefaultFolder(output), 0);
    EXPECT_STREQ(output, "kept");

    // 250 characters do not fit the 250-byte read.
    hostwin::SetWindowsDirectory("C:\\" + std::string(247, 'w'));
    EXPECT_EQ(FindDefaultFolder(output), 0);
    EXPECT_STREQ(output, "kept");
    EXPECT_TRUE(hostwin::MessageBoxes().empty());
}

} // namespace
