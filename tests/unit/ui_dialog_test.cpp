// The main dialog: set-up, its commands, the Unzip command around a real run, and the timer
// that reveals the meter.
#include <filesystem>

#include "ui_fixture.h"

using sfxtest::MainDialogTest;

namespace {

// Names of up to 24 bytes appear in the prompt; 25 or more are replaced by a generic phrase, while
// the title always carries the name.
TEST_F(MainDialogTest, SetUpNamesTheFileInPromptAndTitle) {
    const struct {
        std::string name;
        bool namedInPrompt;
    } cases[] = {
        {std::string(20, 'a') + ".exe", true},  // 24 bytes
        {std::string(21, 'b') + ".exe", false}, // 25 bytes
    };
    for (const auto& c : cases) {
        // Only the part after the last backslash is shown.
        lstrcpyA(sfx.ownPath, ("C:\\dl\\" + c.name).c_str());
        InitDialog();
        std::string named = c.namedInPrompt ? c.name : "this self-extractor file";
        EXPECT_EQ(hostwin::WindowText(controls[IDC_PROMPT_TEXT]),
                  "To unzip all files in " + named +
                      " to the specified folder press the Unzip button.");
        EXPECT_EQ(hostwin::WindowText(dialog), "Mirvak Self-Extractor - " + c.name);
    }
}

// With SFXF_TITLE_FROM_CAPTION the title is the caption, or "Setup" when the caption is empty;
// without the flag it is the fixed title plus the file name.
TEST_F(MainDialogTest, TitleFromCustomCaption) {
    char caption[CUSTOM_CAPTION_SIZE] = "";
    sfx.customCaption = caption;
    sfxConfig.flags = SFXF_TITLE_FROM_CAPTION;
    InitDialog();
    EXPECT_EQ(hostwin::WindowText(dialog), "Setup");
    // The caption buffer is read again at each set-up through the pointer set above.
    lstrcpyA(caption, "Install Widgets");
    InitDialog();
    EXPECT_EQ(hostwin::WindowText(dialog), "Install Widgets");
    sfxConfig.flags = 0;
    InitDialog();
    EXPECT_EQ(hostwin::WindowText(dialog), "Mirvak Self-Extractor - setup.exe");
}

TEST_F(MainDialogTest, SetUpShowsTheFolderAndPrepares) {
    std::filesystem::create_directories(Host("pkg"));
    SetCurrentDirectoryA("C:\\pkg");
    hostwin::SetEnvironment("TMP", "C:\\tmp\\");
    // "." expands to the current folder, ".\" and a relative name stay as typed, and an empty
    // folder takes TMP with its trailing backslash dropped.
    const struct {
        const char* folder;
        const char* shown;
    } cases[] = {
        {".", "C:\\pkg"},
        {".\\", ".\\"},
        {"out", "out"},
        {"", "C:\\tmp"},
    };
    for (const auto& c : cases) {
        lstrcpyA(sfx.unzipFolder, c.folder);
        InitDialog();
        EXPECT_EQ(hostwin::WindowText(controls[IDC_FOLDER_EDIT]), c.shown) << c.folder;
        // The shown folder also replaces sfx.unzipFolder.
        EXPECT_STREQ(sfx.unzipFolder, c.shown);
    }
    EXPECT_EQ(sfx.mainDialog, dialog);
    EXPECT_FALSE(hostwin::IsVisible(controls[IDC_METER]));
    EXPECT_EQ(hostwin::WindowText(controls[IDC_STATUS_TEXT]), "");
    auto limits = SentTo(controls[IDC_FOLDER_EDIT], EM_LIMITTEXT);
    ASSERT_FALSE(limits.empty());
    // The last limit sent caps the edit at 260 characters.
    EXPECT_EQ(limits.back().wParam, 260u);
    EXPECT_EQ(hostwin::ForegroundWindow(), dialog);
    EXPECT_EQ(hostwin::ActiveWindow(), dialog);
    EXPECT_NE(GetDlgItem(dialog, IDC_BROWSE_BUTTON), nullptr);
    // Centred: 400 x 200 on the stand-in's screen.
    RECT frame;
    GetWindowRect(dialog, &frame);
    // Left is (screen width - 400) / 2 and top is (screen height - 200) / 2.
    EXPECT_EQ(frame.left, (GetSystemMetrics(SM_CXSCREEN) - 400) / 2);
    EXPECT_EQ(frame.top, (GetSystemMetrics(SM_CYSCREEN) - 200) / 2);
    // Nothing posted when not unattended.
    for (const auto& sent : hostwin::SentMessages()) {
        EXPECT_FALSE(sent.posted && sent.message == WM_COMMAND);
    }
}

// With no TMP, TEMP or Windows folder the edit stays empty, without the shell allocator the Browse
// button is gone, set-up clears extractionRunning, and the check box mirrors
// overwriteWithoutPrompt.
TEST_F(MainDialogTest, SetUpCheckBoxNoDefaultFolderAndNoBrowse) {
    hostwin::SetWindowsDirectory("C:\\missing"); // no TMP, TEMP, nor a Windows folder
    sfx.overwriteWithoutPrompt = 0;
    sfx.shellGetMalloc = nullptr;
    sfx.extractionRunning = 1;
    InitDialog();
    EXPECT_EQ(checkState, 0);
    EXPECT_EQ(hostwin::WindowText(controls[IDC_FOLDER_EDIT]), "");
    EXPECT_EQ(GetDlgItem(dialog, IDC_BROWSE_BUTTON), nullptr);
    EXPECT_EQ(sfx.extractionRunning, 0);
    // The Browse command does nothing without the shell.
    EXPECT_EQ(Command(IDC_BROWSE_BUTTON), FALSE);
    EXPECT_TRUE(hostwin::BrowseCalls().empty());
    sfx.overwriteWithoutPrompt = 1;
    InitDialog();
    EXPECT_EQ(checkState, 1);
}

// A command counts only when the high word of wParam is zero: IDCANCEL with notification 1 and the
// unknown id 999 do nothing.
TEST_F(MainDialogTest, CommandsCountOnlyWithNotificationZero) {
    InitDialog();
    EXPECT_EQ(Command(MAKEWPARAM(IDCANCEL, 1)), FALSE);
    EXPECT_EQ(Command(999), FALSE);
    EXPECT_TRUE(hostwin::EndedDialogs().empty());
    EXPECT_TRUE(hostwin::MessageBoxes().empty());

    EXPECT_EQ(Command(IDC_ABOUT_BUTTON), FALSE);
    ASSERT_EQ(hostwin::MessageBoxes().size(), 1u);
    // About shows the table's text with the dialog as owner.
    EXPECT_EQ(hostwin::MessageBoxes()[0].text, GetMessageText(MSG_ABOUT));
    EXPECT_EQ(hostwin::MessageBoxes()[0].type, (UINT)MB_OK);
    EXPECT_EQ(hostwin::MessageBoxes()[0].owner, dialog);

    EXPECT_EQ(Command(IDC_HELP_BUTTON), FALSE);
    ASSERT_EQ(hostwin::MessageBoxes().size(), 2u);
    // Help's text begins with the file name.
    EXPECT_EQ(hostwin::MessageBoxes()[1].text.find("To unzip all files in setup.exe press"), 0u);

    // Close returns TRUE and ends the dialog with 1.
    EXPECT_EQ(Command(IDCANCEL), TRUE);
    ASSERT_EQ(hostwin::EndedDialogs().size(), 1u);
    EXPECT_TRUE(Ended(1));
    // Other messages are left to the dialog manager.
    EXPECT_EQ(MainDialogProc(dialog, WM_PAINT, 0, 0), FALSE);
    // A timer id other than the meter-reveal timer is not handled.
    EXPECT_EQ(MainDialogProc(dialog, WM_TIMER, 70, 0), FALSE);
}

// The command line comes from the registry value; a WinExec result of 2 is a failure and leaves
// the dialog open, while 33, above 31, counts as started and ends it.
TEST_F(MainDialogTest, RunEndsTheDialogOnlyWhenStarted) {
    InitDialog();
    hostwin::SetRegistryValue("mirvak\\shell\\open\\command", "m.exe %1");
    hostwin::SetWinExecResult(2);
    EXPECT_EQ(Command(IDC_RUN_BUTTON), FALSE);
    EXPECT_TRUE(hostwin::EndedDialogs().empty());
    hostwin::SetWinExecResult(33);
    EXPECT_EQ(Command(IDC_RUN_BUTTON), FALSE);
    EXPECT_TRUE(Ended(1));
    // Both attempts launched the command.
    EXPECT_EQ(hostwin::LaunchedCommands().size(), 2u);
}

// Whether a folder is chosen or not, the item list is freed and the shell allocator released.
TEST_F(MainDialogTest, BrowseShowsTheChosenFolderAndGivesBackTheShellsMemory) {
    lstrcpyA(sfx.unzipFolder, "C:\\before");
    InitDialog();
    bool choose = true;
    hostwin::OnBrowseForFolder([&](const hostwin::BrowseRecord&, std::string& path) {
        path = "C:\\picked";
        return choose;
    });
    Command(IDC_BROWSE_BUTTON);
    ASSERT_EQ(hostwin::BrowseCalls().size(), 1u);
    EXPECT_EQ(hostwin::BrowseCalls()[0].owner, dialog);
    EXPECT_EQ(hostwin::BrowseCalls()[0].title, "Unzip to Folder:");
    EXPECT_EQ(hostwin::BrowseCalls()[0].flags, 9u);
    // The chosen path replaces the edit text.
    EXPECT_EQ(hostwin::WindowText(controls[IDC_FOLDER_EDIT]), "C:\\picked");
    EXPECT_EQ(hostwin::LiveItemLists(), 0);
    EXPECT_EQ(hostwin::ShellAllocatorReferences(), 0);

    choose = false; // cancelled: the edit keeps its text
    SetWindowTextA(controls[IDC_FOLDER_EDIT], "C:\\typed");
    Command(IDC_BROWSE_BUTTON);
    EXPECT_EQ(hostwin::BrowseCalls().size(), 2u);
    EXPECT_EQ(hostwin::WindowText(controls[IDC_FOLDER_EDIT]), "C:\\typed");
    EXPECT_EQ(hostwin::ShellAllocatorReferences(), 0);
}

// Unattended set-up posts an Unzip command; with no folder available that Unzip then fails with an
// error box.
TEST_F(MainDialogTest, UnattendedPostsUnzipAndEmptyFolderWaits) {
    hostwin::SetWindowsDirectory("C:\\missing");
    sfx.unattended = 1;
    InitDialog();
    auto posted = SentTo(dialog, WM_COMMAND);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_TRUE(posted[0].posted);
    EXPECT_EQ(posted[0].wParam, (WPARAM)IDOK);

    // With the box unchecked, the overwrite setting is taken from it even though the folder check
    // stops the run.
    checkState = 0;
    EXPECT_EQ(Command(IDOK), FALSE);
    ASSERT_EQ(hostwin::MessageBoxes().size(), 1u);
    EXPECT_EQ(hostwin::MessageBoxes()[0].text, "No folder specified.");
    EXPECT_EQ(hostwin::MessageBoxes()[0].type, (UINT)(MB_OK | MB_ICONERROR));
    // Unzip is enabled again after the refusal.
    EXPECT_TRUE(hostwin::IsEnabled(controls[IDOK]));
    EXPECT_EQ(sfx.overwriteWithoutPrompt, 0); // read before the folder check
    EXPECT_TRUE(hostwin::EndedDialogs().empty());
    // Close is the default button from now on.
    auto defaults = SentTo(dialog, DM_SETDEFID);
    ASSERT_EQ(defaults.size(), 1u);
    EXPECT_EQ(defaults[0].wParam, (WPARAM)IDCANCEL);
    auto styles = SentTo(controls[IDCANCEL], BM_SETSTYLE);
    ASSERT_EQ(styles.size(), 1u);
    EXPECT_EQ(styles[0].wParam, (WPARAM)BS_DEFPUSHBUTTON);
    EXPECT_EQ(SentTo(controls[IDOK], BM_SETSTYLE).at(0).wParam, (WPARAM)BS_PUSHBUTTON);
}

// While extractionRunning is set, Unzip, Close and Run return without side effects; once it is
// cleared Close ends the dialog.
TEST_F(MainDialogTest, CommandsDuringARunNeitherRunAgainNorEndTheDialog) {
    lstrcpyA(sfx.unzipFolder, "C:\\out");
    InitDialog();
    hostwin::SetRegistryValue("mirvak\\shell\\open\\command", "m.exe %1");
    sfx.extractionRunning = 1; // as when the pump dispatches a posted command mid-run
    hostwin::ClearSentMessages();
    EXPECT_EQ(Command(IDOK), FALSE);
    // Unzip during a run sends nothing, not even a message to disable itself.
    EXPECT_TRUE(hostwin::SentMessages().empty());
    EXPECT_TRUE(hostwin::MessageBoxes().empty());
    EXPECT_TRUE(hostwin::TimerCalls().empty());
    // Close and Run end the dialog, which must not happen under the run.
    EXPECT_EQ(Command(IDCANCEL), TRUE);
    EXPECT_EQ(Command(IDC_RUN_BUTTON), FALSE);
    EXPECT_TRUE(hostwin::EndedDialogs().empty());
    EXPECT_TRUE(hostwin::LaunchedCommands().empty());
    sfx.extractionRunning = 0;
    EXPECT_EQ(Command(IDCANCEL), TRUE);
    EXPECT_TRUE(Ended(1));
}

TEST_F(MainDialogTest, UnzipKeepsTheKeyboardFocusOnAnEnabledButton) {
    UseArchive(sfxtest::MakeStoredZip({{"a.txt", "alpha"}}));
    lstrcpyA(sfx.unzipFolder, "C:\\out");
    InitDialog();
    HWND focusAtBox = nullptr;
    hostwin::OnMessageBox([&](const hostwin::MessageBoxRecord&) {
        focusAtBox = GetFocus();
        return 0;
    });
    SetFocus(controls[IDOK]); // as a click on Unzip leaves it
    // Unzip disables its own button, so the focus must move to Close during the run and come back
    // afterwards.
    EXPECT_EQ(Command(IDOK), FALSE);
    // While Unzip is disabled the focus is on Close; after the run it is back on Unzip.
    EXPECT_EQ(focusAtBox, controls[IDCANCEL]);
    EXPECT_EQ(GetFocus(), controls[IDOK]);
    EXPECT_TRUE(hostwin::IsEnabled(controls[IDOK]));

    // No folder, no run: the focus stays on Close, the default button.
    SetWindowTextA(controls[IDC_FOLDER_EDIT], "");
    EXPECT_EQ(Command(IDOK), FALSE);
    EXPECT_EQ(hostwin::MessageBoxes().back().text, "No folder specified.");
    EXPECT_EQ(GetFocus(), controls[IDCANCEL]);
}

// A password dialog answering 0 abandons the request: Unzip returns TRUE, its button is enabled
// again, the status stays empty and the folder is never created.
TEST_F(MainDialogTest, CancelledPasswordAbandonsTheRequest) {
    lstrcpyA(sfx.unzipFolder, "C:\\out");
    InitDialog();
    sfx.passwordNeeded = 1;
    hostwin::OnDialogBox([](const void*, HWND, DLGPROC, LPARAM) -> INT_PTR { return 0; });
    EXPECT_EQ(Command(IDOK), TRUE);
    EXPECT_TRUE(hostwin::IsEnabled(controls[IDOK]));
    EXPECT_EQ(hostwin::WindowText(controls[IDC_STATUS_TEXT]), "");
    EXPECT_TRUE(hostwin::MessageBoxes().empty());
    EXPECT_FALSE(std::filesystem::exists(Host("out")));
}

TEST_F(MainDialogTest, UnzipRunsAndReportsTheCount) {
    // Three stored members, one in a subfolder and one empty.
    UseArchive(sfxtest::MakeStoredZip({{"a.txt", "alpha"}, {"sub/b.txt", "beta"}, {"e", ""}}));
    lstrcpyA(sfx.unzipFolder, "C:\\out");
    InitDialog();
    hostwin::ClearSentMessages();
    // With the box checked, overwriteWithoutPrompt becomes 1 for the run.
    checkState = 1;
    // Preset counters show the run resets them: the report says 3, not 12, and bytesWritten ends
    // at 0.
    sfx.bytesWritten = 77;
    sfx.filesUnzipped = 9;
    size_t paintsBefore = hostwin::PaintRequests().size();
    EXPECT_EQ(Command(IDOK), FALSE);
    EXPECT_EQ(sfxtest::ReadHostFile(Host("out/a.txt")), "alpha");
    EXPECT_EQ(sfxtest::ReadHostFile(Host("out/sub/b.txt")), "beta");
    EXPECT_TRUE(std::filesystem::exists(Host("out/e")));
    EXPECT_EQ(sfx.overwriteWithoutPrompt, 1);
    EXPECT_EQ(hostwin::WindowText(controls[IDC_STATUS_TEXT]), "3 file(s) unzipped successfully");
    ASSERT_EQ(hostwin::MessageBoxes().size(), 1u);
    EXPECT_EQ(hostwin::MessageBoxes()[0].text, "3 file(s) unzipped successfully");
    EXPECT_EQ(hostwin::MessageBoxes()[0].type, (UINT)MB_OK);
    EXPECT_EQ(hostwin::MessageBoxes()[0].owner, dialog);
    EXPECT_TRUE(hostwin::IsEnabled(controls[IDOK]));
    EXPECT_TRUE(hostwin::EndedDialogs().empty());
    EXPECT_TRUE(hostwin::IsVisible(controls[IDC_STATUS_TEXT]));
    EXPECT_FALSE(hostwin::IsVisible(controls[IDC_METER]));
    EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_METER, MTM_GETPOS, 0, 0), 100);
    EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_METER, MTM_GETRANGE, 0, 0), 100);
    EXPECT_EQ(sfx.bytesWritten, 0u); // zeroed before the run; no full block was written
    // The meter is prepared with position 0 and range 100, and set to 100 after the run.
    std::vector<std::pair<UINT, WPARAM>> meterSettings;
    // Only position and range messages to the meter are collected, in the order sent.
    for (const auto& sent : hostwin::SentMessages()) {
        if (sent.window == controls[IDC_METER] &&
            (sent.message == MTM_SETPOS || sent.message == MTM_SETRANGE)) {
            meterSettings.push_back({sent.message, sent.wParam});
        }
    }
    const std::vector<std::pair<UINT, WPARAM>> expected = {
        {MTM_SETPOS, 0}, {MTM_SETRANGE, 100}, {MTM_SETPOS, 100}};
    EXPECT_EQ(meterSettings, expected);
    // After the run the dialog repaints at once, twice: invalidated without erasing, updated.
    std::vector<std::pair<bool, bool>> dialogPaints; // (update, erase)
    // Paint requests from before the run are skipped.
    for (size_t i = paintsBefore; i < hostwin::PaintRequests().size(); i++) {
        const auto& request = hostwin::PaintRequests()[i];
        if (request.window == dialog)
            dialogPaints.push_back({request.update, request.erase});
    }
    const std::vector<std::pair<bool, bool>> twice = {
        {false, false}, {true, false}, {false, false}, {true, false}};
    EXPECT_EQ(dialogPaints, twice);

    // A second Unzip runs the whole archive again into the folder then in the edit.
    SetWindowTextA(controls[IDC_FOLDER_EDIT], "C:\\again");
    EXPECT_EQ(Command(IDOK), FALSE);
    EXPECT_EQ(sfxtest::ReadHostFile(Host("again/sub/b.txt")), "beta");
    EXPECT_EQ(hostwin::MessageBoxes().size(), 2u);
}

// Unattended, a success posts Close instead of showing a box; a failed run ends the dialog with 1
// after the engine's own box.
TEST_F(MainDialogTest, UnattendedSuccessClosesAndFailureEnds) {
    UseArchive(sfxtest::MakeStoredZip({{"a.txt", "alpha"}}));
    lstrcpyA(sfx.unzipFolder, "C:\\out");
    sfx.unattended = 1;
    InitDialog();
    hostwin::ClearSentMessages();
    EXPECT_EQ(Command(IDOK), FALSE);
    EXPECT_TRUE(hostwin::MessageBoxes().empty());
    auto posted = SentTo(dialog, WM_COMMAND);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].wParam, (WPARAM)IDCANCEL);
    EXPECT_TRUE(posted[0].posted);
    EXPECT_EQ(hostwin::WindowText(controls[IDC_STATUS_TEXT]), "1 file(s) unzipped successfully");

    // A damaged member: the run fails with its box, the dialog says so and ends.
    std::string damaged = sfxtest::MakeStoredZip({{"c.txt", "gamma"}});
    // Offset 14 of a local file header is its CRC-32, so the stored data no longer matches.
    damaged[14] ^= 0x55; // the local header's CRC-32
    // The earlier archive handle is closed before the next archive takes its place.
    _lclose(sfx.archiveFile);
    UseArchive(damaged);
    EXPECT_EQ(Command(IDOK), FALSE);
    EXPECT_EQ(hostwin::WindowText(controls[IDC_STATUS_TEXT]), "Unzip Aborted");
    EXPECT_TRUE(Ended(1));
    EXPECT_TRUE(hostwin::IsEnabled(controls[IDOK]));
    EXPECT_EQ(hostwin::MessageBoxes().size(), 1u); // the engine's own box only
}

// The meter appears before the run when the end-record offset, read as signed, is at least
// 0x80000, or when the reveal timer cannot be set; otherwise a 500 ms reveal timer is started.
TEST_F(MainDialogTest, MeterShownAtOnceOnlyForLargeArchivesOrWithoutATimer) {
    UseArchive(sfxtest::MakeStoredZip({{"a.txt", "alpha"}}));
    lstrcpyA(sfx.unzipFolder, "C:\\out");
    InitDialog();
    sfxConfig.totalSize = 5;
    // The meter's visibility when the run ends, seen as the dialog sets it to 100.
    bool visibleAtEnd = false;
    bool statusVisibleAtEnd = true;
    HWND meter = controls[IDC_METER];
    // The meter's handler records both controls' visibility when it receives position 100, which
    // the dialog sends after the run.
    hostwin::SetWindowHandler(meter, [&](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message == MTM_SETPOS && wParam == 100) {
            visibleAtEnd = hostwin::IsVisible(meter);
            statusVisibleAtEnd = hostwin::IsVisible(controls[IDC_STATUS_TEXT]);
        }
        return 0;
    });
    const struct {
        u32 endRecordOffset;
        bool timerFails;
        bool atOnce;
    } cases[] = {
        {0x7FFFF, false, false},
        {0x80000, false, true},
        {0xFFFFFFFF, false, false}, // taken as signed: negative
        {0, true, true},
    };
    for (const auto& c : cases) {
        sfxConfig.endRecordOffset = c.endRecordOffset;
        hostwin::SetTimerFails(c.timerFails);
        size_t timerCalls = hostwin::TimerCalls().size();
        Command(IDOK);
        // 0x7FFFF is below the threshold and 0x80000 reaches it; 0xFFFFFFFF reads as -1 and stays
        // below.
        EXPECT_EQ(visibleAtEnd, c.atOnce) << std::hex << c.endRecordOffset;
        EXPECT_EQ(statusVisibleAtEnd, !c.atOnce);
        // After every run the meter is hidden again, the status shown and the timer gone.
        EXPECT_FALSE(hostwin::IsVisible(meter));
        EXPECT_TRUE(hostwin::IsVisible(controls[IDC_STATUS_TEXT]));
        EXPECT_FALSE(hostwin::TimerActive(dialog, IDT_METER_REVEAL));
        bool timerSet = false;
        for (size_t i = timerCalls; i < hostwin::TimerCalls().size(); i++) {
            const auto& call = hostwin::TimerCalls()[i];
            if (!call.kill) {
                timerSet = true;
                EXPECT_EQ(call.id, (UINT_PTR)IDT_METER_REVEAL);
                EXPECT_EQ(call.elapse, 500u);
            }
        }
        EXPECT_EQ(timerSet, !c.atOnce); // a timer that could not be set is no timer
        EXPECT_EQ(sfx.revealTimer, 0u);
    }
}

// A spanned set shows the meter before the run asks for its first disk (here the user gives up
// at that prompt), and no reveal timer is started.
TEST_F(MainDialogTest, SpannedSetShowsTheMeterAtOnce) {
    lstrcpyA(sfx.unzipFolder, "C:\\out");
    InitDialog();
    // Both the record flag and the open's spanned state are set.
    sfxConfig.flags = SFXF_SPANNED;
    sfx.spanned = 1;
    HWND meter = controls[IDC_METER];
    bool visibleAtPrompt = false;
    bool statusVisibleAtPrompt = true;
    hostwin::OnMessageBox([&](const hostwin::MessageBoxRecord&) {
        visibleAtPrompt = hostwin::IsVisible(meter);
        statusVisibleAtPrompt = hostwin::IsVisible(controls[IDC_STATUS_TEXT]);
        // IDABORT answers the first-disk prompt and ends the run.
        return IDABORT;
    });
    size_t timerCalls = hostwin::TimerCalls().size();
    Command(IDOK);
    ASSERT_EQ(hostwin::MessageBoxes().size(), 1u);
    EXPECT_TRUE(visibleAtPrompt);
    EXPECT_FALSE(statusVisibleAtPrompt);
    EXPECT_EQ(hostwin::TimerCalls().size(), timerCalls);
    EXPECT_EQ(hostwin::WindowText(controls[IDC_STATUS_TEXT]), "Unzip Aborted");
}

// Inputs for one reveal tick and whether the meter should appear.
struct TickCase {
    int running;
    u32 written;
    u32 total;
    bool revealed;
};

// The first tick reveals the meter only while a run is going and written < total / 3 in integer
// division: 99 < 300 / 3 = 100 reveals and 100 does not; total 2 gives 0, and 0 < 0 fails;
// 0xFFFFFFFF / 3 = 0x55555555, so 0x55555554 reveals without overflow.
TEST_F(MainDialogTest, FirstTickRevealsTheMeterOnlyEarlyInALongRun) {
    InitDialog();
    const TickCase cases[] = {
        {1, 99, 300, true}, {1, 100, 300, false}, {1, 0, 0, false},
        {1, 0, 2, false},   {0, 0, 300, false},   {1, 0x55555554, 0xFFFFFFFF, true},
    };
    for (const auto& c : cases) {
        // Each case restores a hidden meter, a visible status and a fresh timer.
        ShowWindow(controls[IDC_METER], SW_HIDE);
        ShowWindow(controls[IDC_STATUS_TEXT], SW_SHOW);
        sfx.meterVisible = 0;
        sfx.revealTimer = SetTimer(dialog, IDT_METER_REVEAL, 500, nullptr);
        sfx.extractionRunning = c.running;
        sfx.bytesWritten = c.written;
        sfxConfig.totalSize = c.total;
        EXPECT_EQ(MainDialogProc(dialog, WM_TIMER, IDT_METER_REVEAL, 0), FALSE);
        EXPECT_FALSE(hostwin::TimerActive(dialog, IDT_METER_REVEAL)); // the first tick decides
        EXPECT_EQ(sfx.revealTimer, 0u);
        EXPECT_EQ(hostwin::IsVisible(controls[IDC_METER]), c.revealed) << c.written;
        EXPECT_EQ(hostwin::IsVisible(controls[IDC_STATUS_TEXT]), !c.revealed);
        EXPECT_EQ(sfx.meterVisible, c.revealed ? 1 : 0);
    }
}

// While a box is the dialog's last active popup the tick changes nothing and the timer stays; the
// next tick without a popup reveals the meter and kills the timer.
TEST_F(MainDialogTest, TickIgnoredWhileABoxIsUp) {
    InitDialog();
    // A #32770 window plays the box that is up.
    HWND box = hostwin::CreateTestWindow("#32770", nullptr, 0);
    hostwin::SetLastActivePopup(dialog, box);
    sfx.revealTimer = SetTimer(dialog, IDT_METER_REVEAL, 500, nullptr);
    sfx.extractionRunning = 1;
    sfxConfig.totalSize = 300;
    MainDialogProc(dialog, WM_TIMER, IDT_METER_REVEAL, 0);
    EXPECT_TRUE(hostwin::TimerActive(dialog, IDT_METER_REVEAL));
    EXPECT_FALSE(hostwin::IsVisible(controls[IDC_METER]));
    hostwin::SetLastActivePopup(dialog, nullptr);
    MainDialogProc(dialog, WM_TIMER, IDT_METER_REVEAL, 0);
    EXPECT_FALSE(hostwin::TimerActive(dialog, IDT_METER_REVEAL));
    EXPECT_TRUE(hostwin::IsVisible(controls[IDC_METER]));
}

// With both controls destroyed the run still extracts and reports, meterVisible stays 0 even at an
// offset that would show the meter at once, and no paint request goes to a null window.
TEST_F(MainDialogTest, WithoutMeterOrStatusControlsTheRunStillReports) {
    UseArchive(sfxtest::MakeStoredZip({{"a.txt", "alpha"}}));
    lstrcpyA(sfx.unzipFolder, "C:\\out");
    hostwin::DestroyTestWindow(controls[IDC_METER]);
    hostwin::DestroyTestWindow(controls[IDC_STATUS_TEXT]);
    InitDialog();
    sfxConfig.endRecordOffset = 0x80000;
    EXPECT_EQ(Command(IDOK), FALSE);
    EXPECT_EQ(sfx.meterVisible, 0);
    EXPECT_EQ(sfxtest::ReadHostFile(Host("out/a.txt")), "alpha");
    ASSERT_EQ(hostwin::MessageBoxes().size(), 1u);
    EXPECT_EQ(hostwin::MessageBoxes()[0].text, "1 file(s) unzipped successfully");
    for (const auto& request : hostwin::PaintRequests()) {
        EXPECT_NE(request.window, nullptr); // a null window would repaint the whole screen
    }
    sfx.extractionRunning = 1;
    MainDialogProc(dialog, WM_TIMER, IDT_METER_REVEAL, 0); // no meter: nothing to reveal
    EXPECT_EQ(sfx.meterVisible, 0);
}

} // namespace
