// The command line: the program name, the AUTO and NOAUTO switch, "-info" and the long name.
#include "engine_fixture.h"

using sfxtest::EngineTest;

namespace {

TEST(CutProgramName, LeavesTheArguments) {
    struct Case {
        const char* line;
        const char* arguments;
    } cases[] = {
        {"\"C:\\Some Folder\\setup.exe\" -auto", " -auto"},
        {"\"C:\\Some Folder\\setup.exe\"", ""},
        {"setup.exe -auto", "-auto"},
        {"setup.exe  -auto", " -auto"},
        {"setup.exe", ""},
        {"", ""},
        {"\"C:\\Some Folder\\setup.exe -auto", ""},
        {"setup.exe\t-auto", ""},
        {"\"\" x", " x"},
        {"\"", ""},
        {" -auto", ""}, // the first byte is skipped, whatever it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string line = c.line;
        char* arguments = CutProgramName(&line[0]);
        EXPECT_STREQ(arguments, c.arguments);
        EXPECT_GE(arguments, &line[0]);
        EXPECT_LE(arguments, &line[0] + line.size());
    }
}

TEST(HasInfoSwitch, ExactBytesAnywhere) {
    struct Case {
        const char* arguments;
        int found;
    } cases[] = {
        {"-info", 1}, {" -auto -info", 1}, {"x-infox", 1},
        {"-INFO", 0}, {"/info", 0},        {"-inf", 0},
        {"", 0},      {"--info", 1},       {"- info -i", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        // The exact length, so that a read past the end would show under the address checker.
        std::vector<char> text(c.arguments, c.arguments + strlen(c.arguments) + 1);
        EXPECT_EQ(HasInfoSwitch(text.data()), c.found);
    }
}

class CommandLineTest : public EngineTest {};

TEST_F(CommandLineTest, SwitchTable) {
    const int before = -1; // unattended as the flags left it
    struct Case {
        const char* arguments;
        int unattended;
        const char* folder;          // null: as before
        const char* after = nullptr; // the argument string afterwards; null: not checked
    } cases[] = {
        {"-auto \"C:\\Program Files\\Target\"", 1, "C:\\Program Files\\Target"},
        {"/AUTO \"D:\\Out\"  -x", 1, "D:\\Out"},
        {"-auto", 1, nullptr},
        {"-autoC:\\Temp\\New", 1, "C:\\TEMP\\NEW"},
        {"-AUTOMATIC", 1, "MATIC"},
        {"-auto D:\\Out Dir", 1, "D:\\Out Dir"},
        {"-auto D:\\Out -noauto", 1, "D:\\Out -noauto"},
        {"-auto \"\"", 1, ""},
        {"-auto \"D:\\Out", 1, "D:\\Out"},
        {"-noauto", 0, nullptr},
        {"/NoAuto", 0, nullptr},
        {"-NOAUTOX", 0, nullptr},
        {"-noauto -auto", 0, nullptr},
        {"-aut", before, nullptr, "-aut"}, // too short to be a switch: not even upper-cased
        {"-x -auto", before, nullptr},
        {"\"C:\\My-Files\\a.txt\" -auto", before, nullptr},
        {"C:\\Data /auto", 1, nullptr},
        {"", before, nullptr},
        {"-Auto   d:\\Keep\\Case", 1, "d:\\Keep\\Case"},
        {"-auto\tD:\\Tab", 1, "\tD:\\TAB"},
        {"-auto \tD:\\Tab", 1, "\tD:\\Tab"},
    };
    for (int startUnattended = 0; startUnattended <= 1; ++startUnattended) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.arguments) + " from " + std::to_string(startUnattended));
            sfx.unattended = startUnattended;
            lstrcpyA(sfx.unzipFolder, "C:\\FromHeader");
            // The exact length, so that a read past the end would show under the address checker.
            std::vector<char> arguments(c.arguments, c.arguments + strlen(c.arguments) + 1);
            ApplyCommandLineSwitch(arguments.data());
            EXPECT_EQ(sfx.unattended, c.unattended == before ? startUnattended : c.unattended);
            EXPECT_STREQ(sfx.unzipFolder, c.folder ? c.folder : "C:\\FromHeader");
            if (c.after)
                EXPECT_STREQ(arguments.data(), c.after);
        }
    }
}

TEST_F(CommandLineTest, SwitchWordIsUpperCasedInPlace) {
    std::string arguments = "x -autoc:\\a b";
    ApplyCommandLineSwitch(&arguments[0]);
    EXPECT_EQ(arguments, "x -AUTOC:\\A b");
    EXPECT_STREQ(sfx.unzipFolder, "C:\\A b");
}

TEST_F(CommandLineTest, DoubleByteTrailIsNoSwitch) {
    // 0x81 0x2F is one character in the double-byte code page; its trail byte is no '/'.
    hostwin::SetCodePage(932);
    sfx.unattended = 0;
    std::string arguments = "\x81/auto";
    ApplyCommandLineSwitch(&arguments[0]);
    EXPECT_EQ(sfx.unattended, 0);
    arguments = "\x81/x /auto";
    ApplyCommandLineSwitch(&arguments[0]);
    EXPECT_EQ(sfx.unattended, 1);
}

TEST_F(CommandLineTest, FolderLongerThanItsBufferIsRefused) {
    struct Case {
        std::string arguments;
        int unattended;
        std::string folder;
    } cases[] = {
        {"-auto " + std::string(260, 'f'), 1, std::string(260, 'f')},
        {"-auto \"" + std::string(260, 'q') + "\"", 1, std::string(260, 'q')},
        {"-auto " + std::string(261, 'f'), 0, "C:\\FromHeader"},
        {"-auto \"" + std::string(400, 'q') + "\" x", 0, "C:\\FromHeader"},
        {"-auto" + std::string(300, 'g'), 0, "C:\\FromHeader"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.size());
        sfx.unattended = 1;
        lstrcpyA(sfx.unzipFolder, "C:\\FromHeader");
        std::string arguments = c.arguments;
        ApplyCommandLineSwitch(&arguments[0]);
        EXPECT_EQ(sfx.unattended, c.unattended);
        EXPECT_EQ(std::string(sfx.unzipFolder), c.folder);
    }
}

TEST_F(CommandLineTest, LongFileName) {
    sfxtest::WriteHostFile(Host("Some Folder/LongName.exe"), "x");
    // Behind this folder 56 of the path's 260 characters are left for the name: a long name of
    // 56 fits, one of 57 would not, and that path keeps its short form.
    const std::string folder(200, 'd');
    const std::string deep = "C:\\" + folder + "\\";
    const std::string fits = std::string(52, 'a') + ".exe";
    sfxtest::WriteHostFile(Host(folder + "/" + fits), "x");
    sfxtest::WriteHostFile(Host(folder + "/" + std::string(53, 'b') + ".exe"), "x");
    struct Case {
        std::string path;
        std::string result;
    } cases[] = {
        {"C:\\Some Folder\\LONGNAME.EXE", "C:\\Some Folder\\LongName.exe"},
        {"C:\\SOME FOLDER\\longname.exe", "C:\\SOME FOLDER\\LongName.exe"},
        {"C:\\SOMEFO~1\\LONGNAME.EXE", "C:\\SOMEFO~1\\LongName.exe"},
        {"C:\\Some Folder\\missing.exe", "C:\\Some Folder\\missing.exe"},
        {deep + "AAAAAA~1.EXE", deep + fits},
        {deep + "BBBBBB~1.EXE", deep + "BBBBBB~1.EXE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        char path[OWN_PATH_SIZE] = {};
        lstrcpyA(path, c.path.c_str());
        UseLongFileName(path);
        EXPECT_EQ(std::string(path), c.result);
    }
}

} // namespace
