// Shared set-up for host tests of the user interface: the engine fixture plus a main dialog
// built from stand-in windows with the controls of the real template, a check box that keeps
// its state, and a meter of the registered class.
#pragma once

#include <zlib.h>

#include <map>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "road_zip.h"
#include "ui/ui.h"

namespace sfxtest {

// A ZIP archive of stored members, as a packer would append it.
struct ZipMember {
    std::string name;
    std::string data;
};

inline std::string MakeStoredZip(const std::vector<ZipMember>& members) {
    std::vector<roadtest::ZipEntry> entries;
    for (const auto& m : members) {
        entries.emplace_back(m.name, m.data);
    }
    return roadtest::BuildZip(entries);
}

class MainDialogTest : public EngineTest {
  protected:
    HWND dialog = nullptr;
    std::map<int, HWND> controls;
    int checkState = 0;

    void SetUp() override {
        EngineTest::SetUp();
        RegisterMeterClass(sfx.instance);
        dialog = hostwin::CreateTestWindow("#32770", nullptr, 0);
        RECT frame = {0, 0, 400, 200};
        hostwin::SetWindowRect(dialog, frame);
        const struct {
            int id;
            const char* className;
            const char* text;
        } items[] = {
            {IDC_PROMPT_TEXT, "Static", ""},     {IDC_FOLDER_LABEL, "Static", "Unzip to &folder: "},
            {IDC_FOLDER_EDIT, "Edit", ""},       {IDC_BROWSE_BUTTON, "Button", "&Browse..."},
            {IDC_OVERWRITE_CHECK, "Button", ""}, {IDOK, "Button", "&Unzip"},
            {IDC_RUN_BUTTON, "Button", ""},      {IDCANCEL, "Button", "&Close"},
            {IDC_ABOUT_BUTTON, "Button", ""},    {IDC_HELP_BUTTON, "Button", ""},
            {IDC_STATUS_TEXT, "Static", ""},     {IDC_METER, "meter", ""},
        };
        for (const auto& item : items) {
            controls[item.id] =
                hostwin::CreateTestWindow(item.className, dialog, item.id, item.text);
        }
        hostwin::SetWindowHandler(controls[IDC_OVERWRITE_CHECK],
                                  [this](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
                                      if (message == BM_SETCHECK) {
                                          checkState = (int)wParam;
                                      }
                                      return message == BM_GETCHECK ? checkState : 0;
                                  });
        // The real meter starts at range 100 and position 50.
        MeterWindowProc(controls[IDC_METER], WM_CREATE, 0, 0);
        // The shell's entries as the main routine looks them up.
        HMODULE shell = LoadLibraryA("shell32.dll");
        sfx.shellBrowseForFolder = GetProcAddress(shell, "SHBrowseForFolderA");
        sfx.shellGetMalloc = GetProcAddress(shell, "SHGetMalloc");
        sfx.shellGetPathFromIdList = GetProcAddress(shell, "SHGetPathFromIDListA");
    }

    // Runs the set-up as the dialog manager would.
    void InitDialog() { ASSERT_EQ(MainDialogProc(dialog, WM_INITDIALOG, 0, 0), TRUE); }

    INT_PTR Command(WPARAM wParam) { return MainDialogProc(dialog, WM_COMMAND, wParam, 0); }

    // Puts an archive in C:\pkg.zip and opens it as the stub opens its own file.
    void UseArchive(const std::string& archive) {
        // As after start-up: signatures assembled and the start-up guard in the slot.
        AssembleRecordSignatures();
        sfx.startupGuardArmed = 1;
        WriteHostFile(Host("pkg.zip"), archive);
        sfx.archiveFile = _lopen("C:\\pkg.zip", OF_READ);
        ASSERT_NE(sfx.archiveFile, HFILE_ERROR);
        sfxConfig.archiveStart = 0;
        sfxConfig.totalSize = 0;
    }

    std::vector<hostwin::SentMessage> SentTo(HWND window, UINT message) const {
        std::vector<hostwin::SentMessage> found;
        for (const auto& sent : hostwin::SentMessages()) {
            if (sent.window == window && sent.message == message) {
                found.push_back(sent);
            }
        }
        return found;
    }

    bool Ended(INT_PTR result) const {
        for (const auto& ended : hostwin::EndedDialogs()) {
            if (ended.dialog == dialog && ended.result == result) {
                return true;
            }
        }
        return false;
    }
};

} // namespace sfxtest
