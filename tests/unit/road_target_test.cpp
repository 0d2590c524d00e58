// Target paths, folder creation, drives and the overwrite prompt; and the rule that no member
// creates or changes anything outside the unzip folder, over a corpus of hostile names.
#include "road_zip.h"

using namespace roadtest;
using sfxtest::RunGuarded;

namespace {

// Box text expected when a file member's name is refused or its output file cannot be made; it
// carries the member name exactly as it was set.
std::string CreateFailed(const std::string& name) {
    return "Can't create output file: " + name;
}
// Box text for a folder that cannot be made. As the cases below show, it carries either the raw
// member name or, when creation itself fails, the full joined path without its trailing separator.
std::string FolderFailed(const std::string& path) {
    return "Could not create \"" + path + "\" - unzip operation cancelled.";
}

// Fixture whose SetUp marks a run as in progress; failing calls then unwind with GUARD_ABORT or
// GUARD_CANCEL, which RunGuarded returns.
class TargetTest : public RoadTest {
  protected:
    void SetUp() override {
        RoadTest::SetUp();
        sfx.extractionRunning = 1; // boxes and unwinding as inside a run
    }
};

// Climbing components of dots and blanks, and device names (as the last component or a folder,
// with any extension), lead outside the folder.
TEST_F(TargetTest, IsNameOutsideFolder) {
    // A component made only of dots and blanks with at least two dots climbs, so ".. /x" and ".
    // ./x" are outside while ". /x" and "...a" are not. Device names match in any case and still
    // match with an extension, with blanks before a dot, or with a colon, as in "nul .txt" and
    // "nul:x". A longer word ("nullx", "com10") or a leading blank (" nul") is an ordinary name.
    // Empty, rooted and drive-prefixed names count as inside here.
    struct Case {
        const char* name;
        int outside;
    } cases[] = {
        {"../x.txt", 1},
        {"..\\x.txt", 1},
        {"a/../../x.txt", 1},
        {".../x.txt", 1},
        {".. /x", 1},
        {" ../x", 1},
        {". ./x", 1},
        {"a/..", 1},
        {"..", 1},
        {"../", 1},
        {"a\\...\\", 1},
        {"./x.txt", 0},
        {"a..b/c...txt", 0},
        {"..a/x.txt", 0},
        {"a/./b", 0},
        {"", 0},
        {"//srv/x", 0},
        {"C:x", 0},
        {"a//b", 0},
        {". /x", 0},
        {"...a", 0},
        {"x/ .", 0},
        {"nul.txt", 1},
        {"sub/aux", 1},
        {"CON", 1},
        {"com1.log", 1},
        {"lpt9", 1},
        {"Prn.dat", 1},
        {"conout$", 1},
        {"CONIN$.x", 1},
        {"nul .txt", 1},
        {"Nul.", 1},
        {"aux./x", 1},
        {"a\\Con\\", 1},
        {"nul:x", 1},
        {"con.txt.bak", 1},
        {"nullx", 0},
        {"xcon", 0},
        {"auxiliary/x", 0},
        {"com10", 0},
        {"lpt0", 0},
        {"com", 0},
        {"a.nul", 0},
        {" nul", 0},
        {"CONOUT$   .txt", 1},
        {"nul   x", 0},
        {"Com7", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsNameOutsideFolder(c.name), c.outside) << c.name;
    }
}

TEST_F(TargetTest, IsNameOutsideFolderWalksByCharacters) {
    hostwin::SetCodePage(932);
    // 0x83 0x5C is one character: its trail byte is no separator.
    EXPECT_EQ(IsNameOutsideFolder("\x83\x5C.."), 0);
    EXPECT_EQ(IsNameOutsideFolder("\x83\x5C../x"), 0);
    EXPECT_EQ(IsNameOutsideFolder("\x83\x5C\\..\\x"), 1);
    // Likewise "nul" joined to the pair is no device name, while after a backslash it is one.
    EXPECT_EQ(IsNameOutsideFolder("\x83\x5Cnul"), 0);
    EXPECT_EQ(IsNameOutsideFolder("\x83\x5C\\nul"), 1);
}

// Empty components and "." name the folder before them: nothing to create, and such names
// unzip where the same name without them would, also straight into a drive's root.
TEST_F(TargetTest, EmptyAndDotComponentsNameTheFolderBeforeThem) {
    // Each file member's data is its own name and folder members get none, so OutFile can tell
    // which name made a file: "a/b.txt" must hold "a//b.txt".
    const char* names[] = {"./",         "./d/",    "./d/x.txt", "d/./y.txt", "a//b.txt",
                           "a\\\\c.txt", "//x.txt", "/docs/",    "e//",       ".\\f\\.\\"};
    const std::set<std::string> tree = {"d/",      "d/x.txt", "d/y.txt", "a/", "a/b.txt",
                                        "a/c.txt", "x.txt",   "docs/",   "e/", "f/"};
    // The same archive unzips once into C:\out and once into the root of D:, which is mapped onto
    // the same host folder, so both runs must leave the same tree with no empty or dot folder
    // names.
    for (const char* folder : {"C:\\out", "D:\\"}) {
        SCOPED_TRACE(folder);
        ResetPlatform();
        hostwin::MapDrive('D', Out(""));
        std::filesystem::remove_all(Out(""));
        std::filesystem::create_directories(Out(""));
        std::vector<ZipEntry> entries;
        for (const char* name : names) {
            entries.push_back({name, IsFolderMemberName(name) ? "" : name});
        }
        lstrcpyA(sfx.unzipFolder, folder);
        EXPECT_EQ(Extract(BuildZip(entries)), 0) << ::testing::PrintToString(BoxTexts());
        EXPECT_EQ(TreeOf(Out("")), tree);
        EXPECT_EQ(OutFile("a/b.txt"), "a//b.txt");
        // Extract's archive handle is closed before the next pass rebuilds the output folder.
        _lclose(sfx.archiveFile);
    }
}

// BuildTargetPath rewrites sfx.memberName as the folder, one backslash and the name, with every
// '/' in either part turned into '\'. One trailing separator of the folder and one leading
// separator of the name are dropped, so "//srv/x" keeps an empty component and stays under the
// folder. An empty or climbing name instead unwinds with GUARD_ABORT after a box.
TEST_F(TargetTest, BuildTargetPathJoinsFolderAndName) {
    struct Case {
        const char* folder;
        const char* name;
        std::string result; // target path, or the box text
        bool fails;
    } cases[] = {
        {"C:\\out", "a/b.txt", "C:\\out\\a\\b.txt", false},
        {"C:\\out\\", "/a.txt", "C:\\out\\a.txt", false},
        {"C:/out/", "\\a.txt", "C:\\out\\a.txt", false},
        {"C:\\out", "//srv/x", "C:\\out\\\\srv\\x", false},
        {"C:\\out", "C:x", "C:\\out\\C:x", false},
        {"out", "x.txt", "out\\x.txt", false},
        {"C:\\out", "", CreateFailed(""), true},
        {"C:\\out", "../x.txt", CreateFailed("../x.txt"), true},
        {"C:\\out", "a/../../x.txt", CreateFailed("a/../../x.txt"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPlatform();
        lstrcpyA(sfx.unzipFolder, c.folder);
        lstrcpyA(sfx.memberName, c.name);
        // The lambda captures nothing because it only touches globals; RunGuarded reports 0 or the
        // unwind code.
        int code = RunGuarded([] { BuildTargetPath(); });
        if (c.fails) {
            EXPECT_EQ(code, GUARD_ABORT);
            EXPECT_EQ(OnlyBoxText(), c.result);
        } else {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(std::string(sfx.memberName), c.result);
        }
    }
}

TEST_F(TargetTest, TargetPathsHoldAtMost259Bytes) {
    // The folder is 250 bytes; adding one backslash and 8 name bytes gives 259 and is accepted,
    // while 9 name bytes give 260 and are refused with the file-creation box.
    std::string folder = "C:\\" + std::string(247, 'f'); // 250 bytes, no trailing separator
    for (int nameLength : {8, 9}) {
        ResetPlatform();
        std::string name(nameLength, 'n');
        lstrcpyA(sfx.unzipFolder, folder.c_str());
        lstrcpyA(sfx.memberName, name.c_str());
        int code = RunGuarded([] { BuildTargetPath(); });
        if (nameLength == 8) {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(strlen(sfx.memberName), 259u);
        } else {
            EXPECT_EQ(code, GUARD_ABORT);
            EXPECT_EQ(OnlyBoxText(), CreateFailed(name));
        }
    }
    // Folder members: the same limit, message 32 with the name as read.
    for (int nameLength : {8, 9}) {
        ResetPlatform();
        // Seven 'd's and a slash make eight bytes, as in the file case: eight is created, nine is
        // refused with the folder box naming the member as read.
        std::string name(nameLength - 1, 'd');
        name += "/";
        lstrcpyA(sfx.unzipFolder, folder.c_str());
        lstrcpyA(sfx.memberName, name.c_str());
        int code = RunGuarded([] { CreateTargetFolders(); });
        if (nameLength == 8) {
            EXPECT_EQ(code, 0);
            // Host takes the part after "C:\", so substr(3) drops that prefix.
            EXPECT_TRUE(std::filesystem::is_directory(Host(folder.substr(3) + "/" + name)));
        } else {
            EXPECT_EQ(code, GUARD_ABORT);
            EXPECT_EQ(OnlyBoxText(), FolderFailed(name));
        }
    }
}

TEST_F(TargetTest, CreatesMissingFoldersOnTheWay) {
    // Neither new nor new\out exists yet, so creation begins above the unzip folder itself.
    lstrcpyA(sfx.unzipFolder, "C:\\new\\out");
    lstrcpyA(sfx.memberName, "docs/sub/");
    EXPECT_EQ(RunGuarded([] { CreateTargetFolders(); }), 0);
    EXPECT_TRUE(std::filesystem::is_directory(Host("new/out/docs/sub")));
    // A file member creates everything but its file name.
    lstrcpyA(sfx.memberName, "C:\\new\\out\\a\\b\\c.txt");
    EXPECT_EQ(RunGuarded([] { CreateTargetFolders(); }), 0);
    EXPECT_TRUE(std::filesystem::is_directory(Host("new/out/a/b")));
    EXPECT_FALSE(std::filesystem::exists(Host("new/out/a/b/c.txt")));
    EXPECT_TRUE(hostwin::MessageBoxes().empty());
}

// "\\srv\share" is mapped onto an existing host folder, and the only folders made are those past
// the share, out and then d.
TEST_F(TargetTest, UncServerAndShareAreNeverCreated) {
    std::string share = root + "/share";
    std::filesystem::create_directories(share);
    hostwin::MapUnc("srv\\share", share);
    lstrcpyA(sfx.unzipFolder, "\\\\srv\\share\\out");
    lstrcpyA(sfx.memberName, "d/");
    EXPECT_EQ(RunGuarded([] { CreateTargetFolders(); }), 0);
    EXPECT_TRUE(std::filesystem::is_directory(share + "/out/d"));
    EXPECT_TRUE(hostwin::MessageBoxes().empty());
}

TEST_F(TargetTest, InvalidDriveIsMessage45BeforeAnyFolder) {
    EXPECT_EQ(IsValidDrive("C:\\out"), 1);
    EXPECT_EQ(IsValidDrive("Q:"), 0);
    lstrcpyA(sfx.unzipFolder, "Q:\\out");
    lstrcpyA(sfx.memberName, "Q:\\out\\a.txt");
    // An unmapped drive unwinds before any folder is attempted, with a box that names just the
    // letter.
    EXPECT_EQ(RunGuarded([] { CreateTargetFolders(); }), GUARD_ABORT);
    EXPECT_EQ(OnlyBoxText(), "Drive Q is not a valid drive, unzip operation cancelled.");
}

TEST_F(TargetTest, AFolderThatCannotBeCreatedIsMessage32WithItsPath) {
    // A plain file named blocker stands where the first folder should go, so making blocker\inner
    // fails and the box gives the joined path without its trailing separator.
    sfxtest::WriteHostFile(Host("out/blocker"), "a file where a folder should be");
    lstrcpyA(sfx.memberName, "blocker/inner/");
    EXPECT_EQ(RunGuarded([] { CreateTargetFolders(); }), GUARD_ABORT);
    EXPECT_EQ(OnlyBoxText(), FolderFailed("C:\\out\\blocker\\inner"));
    // A climbing folder name is refused before anything is made.
    ResetPlatform();
    lstrcpyA(sfx.unzipFolder, "C:\\fresh");
    // The box carries the raw name, and C:\fresh is never made, so the check comes before even the
    // unzip folder is created.
    lstrcpyA(sfx.memberName, "../");
    EXPECT_EQ(RunGuarded([] { CreateTargetFolders(); }), GUARD_ABORT);
    EXPECT_EQ(OnlyBoxText(), FolderFailed("../"));
    EXPECT_FALSE(std::filesystem::exists(Host("fresh")));
}

// No box appears when overwriting is allowed or the target is missing, and both return 1. For an
// existing file or folder, Yes returns 1, No returns 0 and Cancel unwinds with GUARD_CANCEL. The
// box shows the path from sfx.memberName, which is also copied into sfx.targetPathCopy.
TEST_F(TargetTest, OverwritePrompt) {
    sfxtest::WriteHostFile(Host("out/e.txt"), "old");
    std::filesystem::create_directories(Host("out/folder"));
    struct Case {
        int overwriteWithoutPrompt;
        const char* path;
        int answer; // 0: no box expected
        int result; // -1: unwound with GUARD_CANCEL
    } cases[] = {
        {1, "C:\\out\\e.txt", 0, 1},         {0, "C:\\out\\missing.txt", 0, 1},
        {0, "C:\\out\\e.txt", IDYES, 1},     {0, "C:\\out\\e.txt", IDNO, 0},
        {0, "C:\\out\\e.txt", IDCANCEL, -1}, {0, "C:\\out\\folder", IDNO, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ResetPlatform();
        sfx.overwriteWithoutPrompt = c.overwriteWithoutPrompt;
        lstrcpyA(sfx.memberName, c.path);
        if (c.answer) {
            hostwin::QueueMessageBoxAnswer(c.answer);
        }
        // Static because the lambda given to RunGuarded captures nothing yet must hand back its
        // value; it is reset to 99 so a value from an earlier case cannot pass.
        static int result;
        result = 99;
        int code = RunGuarded([] { result = ConfirmOverwrite(); });
        if (c.result < 0) {
            EXPECT_EQ(code, GUARD_CANCEL);
        } else {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(result, c.result);
        }
        if (c.answer) {
            ASSERT_EQ(hostwin::MessageBoxes().size(), 1u);
            const auto& box = hostwin::MessageBoxes()[0];
            EXPECT_EQ(box.text,
                      std::string("File ") + c.path + " already exists.  Overwrite file?");
            EXPECT_EQ(box.type, (UINT)MB_YESNOCANCEL);
            EXPECT_EQ(box.caption, "Mirvak Self-Extractor");
            EXPECT_STREQ(sfx.targetPathCopy, c.path);
        } else {
            EXPECT_TRUE(hostwin::MessageBoxes().empty());
        }
    }
}

TEST_F(TargetTest, TheVisibleMeterIsBroughtUpToDateBeforeThePrompt) {
    sfxtest::WriteHostFile(Host("out/e.txt"), "old");
    sfx.overwriteWithoutPrompt = 0;
    lstrcpyA(sfx.memberName, "C:\\out\\e.txt");
    for (int visible : {0, 1}) {
        for (u32 total : {0u, 1000000u}) {
            SCOPED_TRACE(::testing::Message() << visible << " " << total);
            ResetPlatform();
            HWND meter = hostwin::CreateTestWindow("Meter", sfx.mainDialog, IDC_METER);
            sfx.meterVisible = visible;
            sfxConfig.totalSize = total;
            // 262144 of 1000000 bytes is 262144 * 100 / 1000000 = 26.2, sent as position 26.
            sfx.bytesWritten = 262144;
            hostwin::QueueMessageBoxAnswer(IDNO);
            EXPECT_EQ(RunGuarded([] { ConfirmOverwrite(); }), 0);
            int positions = 0;
            for (const auto& m : hostwin::SentMessages()) {
                if (m.window == meter && m.message == MTM_SETPOS) {
                    positions++;
                    EXPECT_EQ(m.wParam, (WPARAM)26);
                }
            }
            // A position is sent only when the meter is visible and the total is nonzero, while
            // the repaint without erase happens whenever the meter is visible, even with a total
            // of 0.
            EXPECT_EQ(positions, visible && total ? 1 : 0);
            int repaints = 0;
            for (const auto& p : hostwin::PaintRequests()) {
                if (p.window == meter && !p.update) {
                    EXPECT_FALSE(p.erase);
                    repaints++;
                }
            }
            EXPECT_EQ(repaints, visible);
        }
    }
}

// --- Hostile names ------------------------------------------------------------------------

struct HostileCase {
    // The archive member name; codePage is set before the run, 0 for the cases without two-byte
    // characters.
    std::string name;
    int codePage;
    std::string box; // expected box text; "*" for whatever the platform does inside the folder
};

// Unlike TargetTest this fixture leaves sfx.extractionRunning as RoadTest sets it, and each case
// goes through Extract as a whole.
class HostileNameTest : public RoadTest {};

TEST_F(HostileNameTest, NothingIsCreatedOutsideTheUnzipFolder) {
    // The unzip folder sits between siblings, with files around it that must not change.
    std::filesystem::create_directories(Host("work/out"));
    std::filesystem::create_directories(Host("work/sibling"));
    sfxtest::WriteHostFile(Host("work/x"), "outside");
    sfxtest::WriteHostFile(Host("x"), "outside");
    // Repeats "../" up to 198 bytes, exactly 66 climbs, then adds "xx", giving a 200-byte climbing
    // name.
    const std::string longClimb = [] {
        std::string s;
        while (s.size() < 198) {
            s += "../";
        }
        return s.substr(0, 198) + "xx";
    }();
    // A 200-byte ordinary name; joined to C:\work\out it makes 212 bytes, within the 259-byte
    // limit, so it unzips with no box.
    const std::string longName = std::string(196, 'L') + ".txt";
    const std::vector<HostileCase> cases = {
        {"../x", 0, CreateFailed("../x")},
        {"..\\x", 0, CreateFailed("..\\x")},
        {"a/../../x", 0, CreateFailed("a/../../x")},
        {".../x", 0, CreateFailed(".../x")},
        {".. /x", 0, CreateFailed(".. /x")},
        {"sibling/../../sibling/x", 0, CreateFailed("sibling/../../sibling/x")},
        {"../", 0, FolderFailed("../")},
        {"a\\..\\..\\", 0, FolderFailed("a\\..\\..\\")},
        {longClimb, 0, CreateFailed(longClimb)},
        {longName, 0, ""},
        {"/x", 0, ""},
        {"\\x", 0, ""},
        // Joined after one dropped separator, two leading separators leave an empty component,
        // which names the unzip folder itself.
        {"//srv/x", 0, ""},
        {"\\\\srv\\x", 0, ""},
        {"//x/", 0, ""},
        // Devices: opened, they would take the data and leave no file.
        {"nul.txt", 0, CreateFailed("nul.txt")},
        {"sub/aux", 0, CreateFailed("sub/aux")},
        {"COM1/x.txt", 0, CreateFailed("COM1/x.txt")},
        {"lpt9/", 0, FolderFailed("lpt9/")},
        {"\x83\x5C/nul", 932, CreateFailed("\x83\x5C/nul")},
        // A drive prefix after the folder is an ordinary (if odd) name inside it; what the file
        // system makes of the ':' differs, but it stays inside.
        {"C:x", 0, "*"},
        {"C:/x", 0, "*"},
        {"C:\\x", 0, "*"},
        {"C:..\\x", 0, "*"},
        {"D:/x", 0, "*"},
        {"\x83\x5C../x", 932, "*"},
        {"\x83\x5C..\\..\\x", 932, CreateFailed("\x83\x5C..\\..\\x")},
        {"a\x83\x5C..\\..\x83\x5C..\\x", 932, "*"},
    };
    // The empty pkg.zip is written before the snapshot, so it counts among the paths already
    // present.
    sfxtest::WriteHostFile(Host("pkg.zip"), "");
    // Snapshot of every path under root; after each case, any path outside work/out must appear in
    // it.
    const std::set<std::string> before = TreeOf(root);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.name));
        ResetPlatform();
        hostwin::SetCodePage(c.codePage);
        // Each case gets its own top-level dialog as box owner after the platform reset.
        sfx.mainDialog = hostwin::CreateTestWindow("#32770", nullptr, 0);
        lstrcpyA(sfx.unzipFolder, "C:\\work\\out");
        // work/out is emptied for each case, so the emptiness check after a refusal sees only this
        // case's output.
        std::filesystem::remove_all(Host("work/out"));
        std::filesystem::create_directories(Host("work/out"));
        std::string content = "hostile " + c.name;
        ZipEntry e{c.name, content};
        // A trailing separator makes a folder member with no data, and only code page 0 names are
        // built this way.
        bool folder =
            !c.name.empty() && (c.name.back() == '/' || c.name.back() == '\\') && c.codePage == 0;
        if (folder) {
            e.data = "";
        }
        int result = Extract(BuildZip({e}));
        const auto& boxes = hostwin::MessageBoxes();
        EXPECT_LE(boxes.size(), 1u);
        if (c.box.empty()) {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(boxes.empty());
        } else if (c.box != "*") {
            EXPECT_EQ(result, GUARD_ABORT);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, c.box);
            EXPECT_EQ(TreeOf(Host("work/out")).size(), 0u) << "nothing made";
        }
        // Whatever happened, it happened inside C:\work\out.
        for (const auto& p : TreeOf(root)) {
            // rfind at position 0 tests whether the path starts with "work/out/".
            bool inside = p.rfind("work/out/", 0) == 0;
            EXPECT_TRUE(inside || before.count(p)) << "outside: " << p;
        }
        EXPECT_EQ(sfxtest::ReadHostFile(Host("work/x")), "outside");
        EXPECT_EQ(sfxtest::ReadHostFile(Host("x")), "outside");
        EXPECT_TRUE(TreeOf(Host("work/sibling")).empty());
        // The archive handle is closed and zeroed at the end of each case.
        _lclose(sfx.archiveFile);
        sfx.archiveFile = 0;
    }
}

} // namespace
