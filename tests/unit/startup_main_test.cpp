// The process entry and the main routine: its order, its exits and what it leaves behind.
#include "startup_fixture.h"

#include "ui/ui.h"

using namespace startuptest;

namespace {

// Box text shown with MB_ICONERROR when the completeness marker in the record is zero; SetUp
// zeroes the record after its signature, so a stub that was never patched ends here.
const char* const INCOMPLETE =
    "This is an incomplete self-extractor;\nplease re-create the file and try again.";
// Box text shown with MB_OK when the version gate refuses the system, before the completeness
// check is reached.
const char* const OLD_WINDOWS =
    "This 32-bit self-extracting Zip file requires Windows 95, 98, NT, or 2000.";

// Builds a text header as five NUL-terminated fields in order: folder, a reserved word, prompt,
// caption and info. For example, Header("C:\\Header", "", "", "") gives
// "C:\\Header\0reserved\0\0\0\0". The folder becomes the default unzip folder, the prompt is the
// start-up box, the caption is used only under SFXF_CUSTOM_CAPTION, and the info is what -info
// shows.
std::string Header(const std::string& folder, const std::string& prompt, const std::string& caption,
                   const std::string& info) {
    // Appending '\0' as a char keeps the NUL in the std::string; a "\0" literal would add nothing,
    // because it is read as an empty C string.
    return folder + '\0' + std::string("reserved") + '\0' + prompt + '\0' + caption + '\0' + info +
           '\0';
}

// Runs the main routine against a package file and replaces the dialog box with a hook that
// records what the dialog would have seen.
class MainTest : public StartupTest {
  protected:
    // Passed as the HINSTANCE, so the main routine reads its PE headers from these HEADERS_SIZE
    // bytes; AlteredExecutableHeaderEndsSilently flips bytes here without touching the file.
    std::string image; // the running image's headers, as the loader mapped them
    int dialogsRun = 0;
    std::string dialogTemplate;
    // Stays -1 when the dialog never ran; otherwise it holds sfx.unattended at the moment the
    // dialog started.
    int unattendedInDialog = -1;
    std::string folderInDialog;

    void SetUp() override {
        StartupTest::SetUp();
        dialogsRun = 0;
        unattendedInDialog = -1;
        image = MakeStub().substr(0, HEADERS_SIZE);
        // The hook checks that the dialog has no owner, uses MainDialogProc and gets a zero init
        // parameter. It copies MAIN_TEMPLATE_SIZE bytes of the template while the block is still
        // alive, and returns 1.
        hostwin::OnDialogBox([this](const void* t, HWND owner, DLGPROC proc, LPARAM init) {
            ++dialogsRun;
            dialogTemplate.assign((const char*)t, MAIN_TEMPLATE_SIZE);
            EXPECT_EQ(owner, nullptr);
            EXPECT_EQ(proc, &MainDialogProc);
            EXPECT_EQ(init, 0);
            unattendedInDialog = sfx.unattended;
            folderInDialog = sfx.unzipFolder;
            return INT_PTR(1);
        });
    }

    // Writes the package and runs the main routine with the arguments.
    int Run(const Package& p, const std::string& arguments) {
        // The arguments are copied into a mutable string because the switch word is upper-cased in
        // place.
        WriteExe(p.bytes);
        std::string args = arguments;
        return StubMain((HINSTANCE)image.data(), nullptr, &args[0], 0);
    }

    // Empty archive with an optional text header; SetConfig gives the builder's checksum and a
    // completeness marker of 1, so validation passes unless a test spoils it.
    Package Ready(u32 flags, const std::string& header = "") {
        Package p = MakePackage(header, EmptyArchive());
        SetConfig(p, flags, true);
        return p;
    }

    // Checks that exactly one message box was shown and returns the last one.
    const hostwin::MessageBoxRecord& OnlyBox() {
        EXPECT_EQ(hostwin::MessageBoxes().size(), 1u);
        return hostwin::MessageBoxes().back();
    }
};

// With no package patched in, the only result is the incomplete box, with no owner and no dialog;
// the routine still returns 0.
TEST_F(MainTest, BareStubStopsAtTheCompletenessMarker) {
    WriteExe(MakeStub());
    std::string args = "";
    EXPECT_EQ(StubMain((HINSTANCE)image.data(), nullptr, &args[0], 0), 0);
    const auto& box = OnlyBox();
    EXPECT_EQ(box.text, INCOMPLETE);
    EXPECT_EQ(box.caption, "Mirvak Self-Extractor");
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.type, UINT(MB_ICONERROR));
    EXPECT_EQ(dialogsRun, 0);
}

TEST_F(MainTest, PreparationBeforeThePackage) {
    SfxState seen{};
    // Copies the whole state at dialog time, so it can be compared with the state that clean-up
    // leaves afterwards.
    hostwin::OnDialogBox([&](const void*, HWND, DLGPROC, LPARAM) -> INT_PTR {
        ++dialogsRun;
        seen = sfx;
        return 1;
    });
    // Started from another folder: the executable's drive root must become current.
    std::filesystem::create_directories(root + "/elsewhere");
    // The current folder starts elsewhere; after the run it must be C:\, the folder of
    // C:\setup.exe.
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\elsewhere"));
    EXPECT_EQ(Run(Ready(0), ""), 0);
    // Libraries are looked for in the system folder only.
    EXPECT_EQ(hostwin::DllDirectoryCalls(), std::vector<DWORD>{0x800});
    // When the default-directories call exists, SetDllDirectoryA is not called at all.
    EXPECT_TRUE(hostwin::SetDllDirectoryCalls().empty());
    EXPECT_EQ(seen.instance, (HINSTANCE)image.data());
    EXPECT_NE(seen.waitCursor, nullptr);
    EXPECT_NE(seen.arrowCursor, nullptr);
    EXPECT_NE(seen.waitCursor, seen.arrowCursor);
    EXPECT_NE(seen.shellLibrary, nullptr);
    EXPECT_NE(seen.shellBrowseForFolder, nullptr);
    EXPECT_NE(seen.shellGetMalloc, nullptr);
    EXPECT_NE(seen.shellGetPathFromIdList, nullptr);
    EXPECT_NE(seen.customCaption, nullptr);
    EXPECT_NE(seen.buildInfo, nullptr);
    EXPECT_NE(seen.scratchMessage, nullptr);
    // The start-up guard is still armed while the dialog runs.
    EXPECT_EQ(seen.startupGuardArmed, 1);
    // Clean-up freed the text blocks and the shell library.
    EXPECT_EQ(sfx.customCaption, nullptr);
    EXPECT_EQ(sfx.shellLibrary, nullptr);
    // The own path is unchanged because C:\setup.exe already has its long form.
    EXPECT_STREQ(sfx.ownPath, "C:\\setup.exe");
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof folder, folder);
    EXPECT_STREQ(folder, "C:\\");
    EXPECT_EQ(dialogsRun, 1);
}

// Without SetDefaultDllDirectories, the routine falls back to one SetDllDirectoryA("") call. A
// missing shell32 leaves the shell entry points null, yet the dialog still runs.
TEST_F(MainTest, StartsWhereTheSystemLacksTheLibrarySearchCall) {
    hostwin::SetProcAvailable("kernel32.dll", "SetDefaultDllDirectories", false);
    hostwin::SetLibraryAvailable("shell32.dll", false);
    EXPECT_EQ(Run(Ready(0), ""), 0);
    EXPECT_TRUE(hostwin::DllDirectoryCalls().empty());
    // The current folder leaves the search at least.
    EXPECT_EQ(hostwin::SetDllDirectoryCalls(), (std::vector<std::optional<std::string>>{""}));
    EXPECT_EQ(sfx.shellLibrary, nullptr);
    EXPECT_EQ(sfx.shellBrowseForFolder, nullptr);
    EXPECT_EQ(dialogsRun, 1);
}

// With neither search call available, nothing is recorded and start-up still reaches the dialog.
TEST_F(MainTest, StartsWhereTheSystemLacksBothLibrarySearchCalls) {
    hostwin::SetProcAvailable("kernel32.dll", "SetDefaultDllDirectories", false);
    hostwin::SetProcAvailable("kernel32.dll", "SetDllDirectoryA", false);
    EXPECT_EQ(Run(Ready(0), ""), 0);
    EXPECT_TRUE(hostwin::DllDirectoryCalls().empty());
    EXPECT_TRUE(hostwin::SetDllDirectoryCalls().empty());
    EXPECT_EQ(dialogsRun, 1);
}

// The module name is upper-case on disk as Setup.exe: only the last component takes its stored
// case, the folder keeps the case it was given, and that folder becomes current.
TEST_F(MainTest, ExecutableFolderAndLongNameBecomeCurrent) {
    std::filesystem::create_directories(root + "/Some Dir");
    hostwin::SetModuleFileName("C:\\SOME DIR\\SETUP.EXE");
    Package p = Ready(0);
    WriteHostFile(root + "/Some Dir/Setup.exe", p.bytes);
    std::string args;
    EXPECT_EQ(StubMain((HINSTANCE)image.data(), nullptr, &args[0], 0), 0);
    EXPECT_STREQ(sfx.ownPath, "C:\\SOME DIR\\Setup.exe");
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof folder, folder);
    EXPECT_STRCASEEQ(folder, "C:\\Some Dir");
}

// Only the low byte of the version decides: 3 is refused and 4 or 10 is accepted, whatever the
// high bit or the second byte holds (0x00000A03 is refused). The marker is zeroed, so an accepted
// system shows the incomplete box, which shows that the gate comes first.
TEST_F(MainTest, VersionGate) {
    struct Case {
        DWORD version;
        bool refused;
    } cases[] = {
        {0x00000003, true},  {0x80000003, true},  {0x00000A03, true},
        {0x00000004, false}, {0x80000004, false}, {0x0000000A, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // Each case gets a fresh state, drive and executable; TearDown also frees what the
        // previous run's early exit left allocated.
        TearDown();
        SetUp();
        hostwin::SetVersion(c.version);
        Package p = Ready(0);
        sfxConfig.completeMarker = 0;
        EXPECT_EQ(Run(p, ""), 0);
        const auto& box = OnlyBox();
        EXPECT_EQ(box.text, c.refused ? OLD_WINDOWS : INCOMPLETE);
        EXPECT_EQ(box.type, UINT(c.refused ? MB_OK : MB_ICONERROR));
        EXPECT_EQ(box.owner, nullptr);
        EXPECT_EQ(box.caption, "Mirvak Self-Extractor");
    }
}

// Version 3 and a zero marker are both set, so a shown info text proves that -info is checked
// before either. The match is case-sensitive and only for '-': "-INFO" and "/info" fall through to
// the version box.
TEST_F(MainTest, InfoSwitch) {
    struct Case {
        const char* arguments;
        bool shown;
    } cases[] = {
        {"-info", true},  {" -auto -info", true}, {"x-infox", true},
        {"-INFO", false}, {"/info", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        TearDown();
        SetUp();
        // Shown before the version gate and the completeness marker.
        hostwin::SetVersion(3);
        Package p = Ready(0, Header("", "", "", "Built on a Tuesday"));
        sfxConfig.completeMarker = 0;
        EXPECT_EQ(Run(p, c.arguments), 0);
        const auto& box = OnlyBox();
        EXPECT_EQ(box.text, c.shown ? "Built on a Tuesday" : OLD_WINDOWS);
        EXPECT_EQ(box.type, UINT(MB_OK));
        EXPECT_EQ(box.owner, nullptr);
    }
}

// With no text header, -info still shows one box, empty, and the dialog never runs.
TEST_F(MainTest, InfoWithoutHeaderShowsAnEmptyBox) {
    EXPECT_EQ(Run(Ready(0), "-info"), 0);
    EXPECT_EQ(OnlyBox().text, "");
    EXPECT_EQ(dialogsRun, 0);
}

// Flipping a byte just before the record changes the package checksum, so the corruption message
// wins: validation runs before -info is honoured.
TEST_F(MainTest, InfoOnlyAfterValidation) {
    Package p = Ready(0, Header("", "", "", "info"));
    p.bytes[RECORD_AT - 1] ^= 1;
    EXPECT_EQ(Run(p, "-info"), 0);
    EXPECT_EQ(OnlyBox().text, HEADER_CORRUPT_TEXT);
    EXPECT_EQ(dialogsRun, 0);
}

// The checksum runs from the section table, and the mapped headers are also compared. Changing the
// entry point, the section table or the MZ signature ends with no box at all; a change in the
// image base's upper half is tolerated and reaches the incomplete box.
TEST_F(MainTest, AlteredExecutableHeaderEndsSilently) {
    struct Case {
        const char* what;
        u32 at;
        bool passes;
    } cases[] = {
        {"entry point", OPTIONAL_AT + 16, false},
        {"section table", SECTION_TABLE_AT + 2, false},
        {"DOS signature", 0, false},
        {"image base, which the loader rewrites", OPTIONAL_AT + 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Package p = Ready(SFXF_CRC_FROM_SECTION_TABLE);
        sfxConfig.completeMarker = 0;
        // Only the mapped copy is altered; the file on disk keeps the bytes its checksum was built
        // from.
        image[c.at] ^= 0x10;
        EXPECT_EQ(Run(p, ""), 0);
        if (c.passes) {
            EXPECT_EQ(OnlyBox().text, INCOMPLETE);
        } else {
            EXPECT_TRUE(hostwin::MessageBoxes().empty());
        }
    }
}

// No flag gives MB_OK; the choice flag gives MB_YESNO, or MB_OKCANCEL with the OK/Cancel flag,
// which alone does nothing. The box is always task-modal and ownerless, and only IDOK or IDYES
// goes on. The caption from the header is used only under the custom-caption flag and when it is
// not empty.
TEST_F(MainTest, StartupPrompt) {
    const u32 choice = SFXF_PROMPT_CHOICE, okCancel = SFXF_PROMPT_OKCANCEL,
              custom = SFXF_CUSTOM_CAPTION;
    struct Case {
        u32 flags;
        const char* caption;
        int answer;
        UINT buttons;
        const char* title;
        bool goesOn;
    } cases[] = {
        {0, "Custom", IDOK, MB_OK, "Mirvak Self-Extractor", true},
        {0, "Custom", IDCANCEL, MB_OK, "Mirvak Self-Extractor", false},
        {choice, "", IDYES, MB_YESNO, "Mirvak Self-Extractor", true},
        {choice, "", IDNO, MB_YESNO, "Mirvak Self-Extractor", false},
        {choice | okCancel, "", IDOK, MB_OKCANCEL, "Mirvak Self-Extractor", true},
        {choice | okCancel, "", IDCANCEL, MB_OKCANCEL, "Mirvak Self-Extractor", false},
        {okCancel, "", IDOK, MB_OK, "Mirvak Self-Extractor", true},
        {custom, "Custom", IDOK, MB_OK, "Custom", true},
        {custom, "", IDOK, MB_OK, "Mirvak Self-Extractor", true},
        {custom | choice, "Custom", IDNO, MB_YESNO, "Custom", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.flags) + " answer " + std::to_string(c.answer));
        TearDown();
        SetUp();
        hostwin::QueueMessageBoxAnswer(c.answer);
        EXPECT_EQ(Run(Ready(c.flags, Header("", "Ready to go?", c.caption, "")), ""), 0);
        const auto& box = OnlyBox();
        EXPECT_EQ(box.text, "Ready to go?");
        EXPECT_EQ(box.caption, c.title);
        EXPECT_EQ(box.owner, nullptr);
        EXPECT_EQ(box.type, UINT(MB_TASKMODAL | c.buttons));
        EXPECT_EQ(dialogsRun, c.goesOn ? 1 : 0);
        // Once the prompt is answered yes, its text has been freed and the pointer cleared.
        if (c.goesOn)
            EXPECT_EQ(sfx.startupPrompt, nullptr);
    }
}

// An empty prompt shows no box even under the choice flag, and start-up goes on.
TEST_F(MainTest, EmptyPromptShowsNothing) {
    EXPECT_EQ(Run(Ready(SFXF_PROMPT_CHOICE, Header("", "", "Custom", "")), ""), 0);
    EXPECT_TRUE(hostwin::MessageBoxes().empty());
    EXPECT_EQ(dialogsRun, 1);
}

// The flag sets the unattended default, and -auto or -noauto on the command line then overrides
// it. The header's folder is the default, and only "-auto D:\\Line" replaces it; both values are
// read as the dialog starts.
TEST_F(MainTest, UnattendedFromFlagsAndCommandLine) {
    struct Case {
        u32 flags;
        const char* arguments;
        int unattended;
        const char* folder;
    } cases[] = {
        {SFXF_UNATTENDED_DEFAULT, "", 1, "C:\\Header"},
        {SFXF_UNATTENDED_DEFAULT, " -noauto", 0, "C:\\Header"},
        {0, "", 0, "C:\\Header"},
        {0, " -auto", 1, "C:\\Header"},
        {0, " -auto D:\\Line", 1, "D:\\Line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        TearDown();
        SetUp();
        EXPECT_EQ(Run(Ready(c.flags, Header("C:\\Header", "", "", "")), c.arguments), 0);
        EXPECT_EQ(dialogsRun, 1);
        EXPECT_EQ(unattendedInDialog, c.unattended);
        EXPECT_EQ(folderInDialog, c.folder);
    }
}

// The overwrite and password flags map to overwriteWithoutPrompt and passwordNeeded. The dialog's
// template equals the slice of the inflated message table at the template's offset, and after
// clean-up no handle is left open.
TEST_F(MainTest, OptionsAndDialogTemplate) {
    EXPECT_EQ(Run(Ready(SFXF_OVERWRITE_DEFAULT | SFXF_ASK_PASSWORD), ""), 0);
    EXPECT_EQ(sfx.overwriteWithoutPrompt, 1);
    EXPECT_EQ(sfx.passwordNeeded, 1);
    ASSERT_EQ(dialogsRun, 1);
    // Clean-up closed the package and freed the table; the dialog saw the template's copy.
    EXPECT_EQ(hostwin::OpenHandleCount(), 0);
    EXPECT_EQ(sfx.messageTable, nullptr);
    EXPECT_EQ(sfx.archiveFile, 0);
    EXPECT_EQ(dialogTemplate.size(), (size_t)MAIN_TEMPLATE_SIZE);
    EXPECT_EQ(dialogTemplate, ReferenceTable().substr(MESSAGE_OFFSETS[MSG_MAIN_DIALOG_TEMPLATE],
                                                      MAIN_TEMPLATE_SIZE));

    // A fresh run without those flags leaves both options at zero.
    TearDown();
    SetUp();
    EXPECT_EQ(Run(Ready(0), ""), 0);
    EXPECT_EQ(sfx.overwriteWithoutPrompt, 0);
    EXPECT_EQ(sfx.passwordNeeded, 0);
}

// The template's block fails after the prompt, so the dialog is skipped, yet the package is
// closed, the table and blocks are freed and no library stays loaded.
TEST_F(MainTest, TemplateBlockThatCannotBeAllocatedSkipsTheDialogButCleansUp) {
    // The prompt is the last thing before the dialog's block: fail the next allocation there.
    hostwin::OnMessageBox([](const hostwin::MessageBoxRecord&) {
        hostwin::FailAllocation(1);
        return 0;
    });
    EXPECT_EQ(Run(Ready(0, Header("", "Ready to go?", "", "")), ""), 0);
    EXPECT_EQ(OnlyBox().text, "Ready to go?");
    EXPECT_EQ(dialogsRun, 0);
    EXPECT_EQ(hostwin::OpenHandleCount(), 0);
    EXPECT_EQ(sfx.archiveFile, 0);
    EXPECT_EQ(sfx.messageTable, nullptr);
    EXPECT_EQ(sfx.scratchMessage, nullptr);
    EXPECT_EQ(sfx.shellLibrary, nullptr);
    EXPECT_EQ(hostwin::LoadedLibraryCount(), 0);
}

// An end record offset that is one byte off shows the damaged-archive text; this exit skips
// clean-up, so the archive handle stays open.
TEST_F(MainTest, DamagedPackageEndsWithoutCleanUp) {
    Package p = Ready(0);
    sfxConfig.endRecordOffset += 1;
    EXPECT_EQ(Run(p, ""), 0);
    EXPECT_EQ(OnlyBox().text,
              "Zip file is damaged, truncated, or has been changed since it was created.   If "
              "you downloaded this file, try downloading again.");
    EXPECT_EQ(dialogsRun, 0);
    // No clean-up: the package stays open until the process ends.
    EXPECT_NE(sfx.archiveFile, 0);
}

// The first allocation, for the text blocks, fails: the routine shows the out-of-memory text
// before it opens the package.
TEST_F(MainTest, TextBlocksThatCannotBeAllocated) {
    hostwin::FailAllocation(1);
    EXPECT_EQ(Run(Ready(0), ""), 0);
    EXPECT_EQ(OnlyBox().text, NOT_ENOUGH_MEMORY_TEXT);
    EXPECT_EQ(dialogsRun, 0);
    EXPECT_EQ(sfx.archiveFile, 0);
}

// FatalError from inside the dialog ends the process with code 0 and shows its box owned by the
// main dialog window.
TEST_F(MainTest, FatalErrorWhileTheDialogWaitsEndsTheProcess) {
    void* heldTemplate = nullptr;
    hostwin::OnDialogBox([&](const void* t, HWND, DLGPROC, LPARAM) -> INT_PTR {
        heldTemplate = const_cast<void*>(t);
        sfx.mainDialog = hostwin::CreateTestWindow("#32770", nullptr, 0);
        FatalError(NO_MEMORY_FOR_RESOURCES_TEXT);
    });
    Package p = Ready(0);
    WriteExe(p.bytes);
    std::string args;
    UINT exitCode = 99;
    // hostwin reports the process ending as a ProcessExit exception, which carries the exit code.
    try {
        StubMain((HINSTANCE)image.data(), nullptr, &args[0], 0);
    } catch (const hostwin::ProcessExit& exit) {
        exitCode = exit.code;
    }
    EXPECT_EQ(exitCode, 0u);
    ASSERT_EQ(hostwin::MessageBoxes().size(), 1u);
    EXPECT_EQ(hostwin::MessageBoxes()[0].text, NO_MEMORY_FOR_RESOURCES_TEXT);
    EXPECT_EQ(hostwin::MessageBoxes()[0].owner, sfx.mainDialog);
    ASSERT_NE(heldTemplate, nullptr);
    // The process ending skipped clean-up, so the template block the dialog held is freed here.
    FreeGlobalBlock(heldTemplate);
}

} // namespace
