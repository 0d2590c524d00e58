// The status line text during a run and the abortable message pump.
#include "road_zip.h"
#include "ui/ui.h"

using namespace roadtest;

namespace {

// Fixture that adds a static control with the IDC_STATUS_TEXT id under the main dialog, so
// ShowUnzippingStatus has a window whose text and paint requests can be read back.
class StatusTest : public RoadTest {
  protected:
    HWND status = nullptr;
    void SetUp() override {
        RoadTest::SetUp();
        status = hostwin::CreateTestWindow("Static", sfx.mainDialog, IDC_STATUS_TEXT);
    }
};

// The shown name is whatever follows the last '\' or '/' of sfx.targetPathCopy, or the whole path
// when there is none. Capacity counts the terminator, so 12 keeps "Unzipping " plus one byte, 11
// characters in all. Under code page 932, capacity 14 leaves room for 13 bytes, but the thirteenth
// would be the first half of the second two-byte pair, so only one pair is kept; 15 fits both.
// Capacity 1 leaves just the terminator.
TEST_F(StatusTest, FormatUnzippingTextCutsWholeCharacters) {
    struct Case {
        const char* path;
        int codePage;
        int capacity;
        std::string text;
    } cases[] = {
        {"C:\\out\\a\\file.txt", 0, 100, "Unzipping file.txt"},
        {"C:/out/b.txt", 0, 100, "Unzipping b.txt"},
        {"noseparator.txt", 0, 100, "Unzipping noseparator.txt"},
        {"C:\\out\\file.txt", 0, 12, "Unzipping f"},
        {"C:\\out\\\x83\x5C\x83\x5C", 932, 14, "Unzipping \x83\x5C"}, // never half a character
        {"C:\\out\\\x83\x5C\x83\x5C", 932, 15, "Unzipping \x83\x5C\x83\x5C"},
        {"C:\\out\\x", 0, 1, ""},
    };
    for (const auto& c : cases) {
        hostwin::SetCodePage(c.codePage);
        lstrcpyA(sfx.targetPathCopy, c.path);
        char buffer[300];
        // Filling with 'Z' lets the check below catch any byte written at index capacity, one past
        // the allowed range.
        memset(buffer, 'Z', sizeof buffer);
        FormatUnzippingText(buffer, c.capacity);
        EXPECT_EQ(std::string(buffer), c.text) << c.path << " " << c.capacity;
        EXPECT_EQ(buffer[c.capacity], 'Z') << "nothing written past the capacity";
    }
}

TEST_F(StatusTest, ShowUnzippingStatusOnlyWhileTheMeterIsHidden) {
    // With 250 name bytes the full line is 260 bytes, so any cut to a smaller buffer would show in
    // the comparison.
    std::string longName(250, 'n');
    lstrcpyA(sfx.targetPathCopy, ("C:\\" + longName).c_str());
    // While the meter is visible the status text is left as it was, here empty.
    sfx.meterVisible = 1;
    ShowUnzippingStatus();
    EXPECT_EQ(hostwin::WindowText(status), "");
    sfx.meterVisible = 0;
    ShowUnzippingStatus();
    EXPECT_EQ(hostwin::WindowText(status), "Unzipping " + longName); // never cut
    // The text change is followed by a paint request for the status control that does not erase
    // the background.
    ASSERT_FALSE(hostwin::PaintRequests().empty());
    EXPECT_EQ(hostwin::PaintRequests().back().window, status);
    EXPECT_FALSE(hostwin::PaintRequests().back().erase);
}

// Builds a queued message with only the window, message number and lParam set; wParam, time and
// point stay zero.
MSG Message(HWND window, UINT number, LPARAM lParam = 0) {
    MSG m{};
    m.hwnd = window;
    m.message = number;
    m.lParam = lParam;
    return m;
}

// Clicks and keys sent to the dialog or to a direct child ask the abort question. The same traffic
// sent to another top-level window, or to a grandchild such as nested, is dropped with no box and
// no dispatch. WM_MOUSEMOVE is dropped too, as is a WM_CHAR to the button with lParam 0, while one
// to the dialog with the top lParam bit set asks.
TEST_F(StatusTest, PumpAsksOnlyForInputAimedAtTheDialog) {
    HWND button = hostwin::CreateTestWindow("Button", sfx.mainDialog, 1);
    HWND nested = hostwin::CreateTestWindow("Static", button, 7);
    HWND other = hostwin::CreateTestWindow("#32770", nullptr, 0);
    // A marker handle, checked after the first batch as the last cursor the pump set.
    sfx.waitCursor = (HCURSOR)0x33;
    // With nothing queued the pump returns 0 and shows no box.
    EXPECT_EQ(PumpMessagesAskAbort(), 0); // empty queue
    hostwin::QueueInputMessage(Message(other, WM_KEYDOWN));
    hostwin::QueueInputMessage(Message(nested, WM_LBUTTONDOWN));
    hostwin::QueueInputMessage(Message(button, WM_CHAR, 0));
    hostwin::QueueInputMessage(Message(button, WM_MOUSEMOVE));
    hostwin::QueueInputMessage(Message(sfx.mainDialog, WM_TIMER));
    hostwin::QueueInputMessage(Message(button, WM_KEYUP));
    hostwin::QueueInputMessage(Message(button, WM_RBUTTONDOWN));
    hostwin::QueueInputMessage(Message(button, WM_SYSKEYDOWN));
    EXPECT_EQ(PumpMessagesAskAbort(), 0);
    EXPECT_TRUE(hostwin::MessageBoxes().empty());
    // Everything that is not input, cursor traffic or a bare character goes through
    // translation and dispatch, in queue order.
    const UINT passed[] = {WM_TIMER, WM_KEYUP, WM_RBUTTONDOWN, WM_SYSKEYDOWN};
    ASSERT_EQ(hostwin::DispatchedMessages().size(), 4u);
    ASSERT_EQ(hostwin::TranslatedMessages().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(hostwin::DispatchedMessages()[i].message, passed[i]);
        EXPECT_EQ(hostwin::TranslatedMessages()[i].message, passed[i]);
    }
    EXPECT_EQ(hostwin::CursorHistory().back(), (HCURSOR)0x33);

    const UINT asking[] = {WM_KEYDOWN,         WM_VKEYTOITEM,  WM_NCLBUTTONDOWN,
                           WM_NCLBUTTONDBLCLK, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK};
    for (UINT number : asking) {
        hostwin::QueueInputMessage(Message(button, number));
    }
    hostwin::QueueInputMessage(Message(sfx.mainDialog, WM_CHAR, (LPARAM)0x80000000u));
    // Seven calls, each with one queued answer: the six No answers give 0 and the final Yes gives
    // 1, so a No lets the run go on.
    for (size_t i = 0; i < 7; ++i) {
        hostwin::QueueMessageBoxAnswer(i == 6 ? IDYES : IDNO);
        EXPECT_EQ(PumpMessagesAskAbort(), i == 6 ? 1 : 0) << i;
    }
    ASSERT_EQ(hostwin::MessageBoxes().size(), 7u);
    for (const auto& box : hostwin::MessageBoxes()) {
        EXPECT_EQ(box.text, "Abort unzip operation?");
        EXPECT_EQ(box.owner, sfx.mainDialog);
        // Every box has the same question text and type and is owned by the main dialog.
        EXPECT_EQ(box.type, (UINT)0x124);
    }
    EXPECT_EQ(hostwin::DispatchedMessages().size(), 4u); // input is never dispatched
}

TEST_F(StatusTest, PumpAsksAtACloseRequest) {
    // Alt+F4, Close on the system menu and WM_CLOSE reach the dialog as the Close command that
    // the dialog manager posts; other commands, and a Close meant for another window, go on.
    HWND other = hostwin::CreateTestWindow("#32770", nullptr, 0);
    auto command = [](HWND window, WPARAM id) {
        MSG m = Message(window, WM_COMMAND);
        m.wParam = id;
        return m;
    };
    hostwin::QueueInputMessage(command(sfx.mainDialog, IDC_HELP_BUTTON));
    hostwin::QueueInputMessage(command(other, IDCANCEL));
    // Two close commands for the dialog: the No answer keeps the run going and the pump returns 0;
    // the later Yes returns 1.
    hostwin::QueueInputMessage(command(sfx.mainDialog, IDCANCEL));
    hostwin::QueueInputMessage(command(sfx.mainDialog, IDCANCEL));
    hostwin::QueueMessageBoxAnswer(IDNO);
    EXPECT_EQ(PumpMessagesAskAbort(), 0); // No: the run goes on
    hostwin::QueueMessageBoxAnswer(IDYES);
    EXPECT_EQ(PumpMessagesAskAbort(), 1);
    ASSERT_EQ(hostwin::MessageBoxes().size(), 2u);
    for (const auto& box : hostwin::MessageBoxes()) {
        EXPECT_EQ(box.text, "Abort unzip operation?");
        EXPECT_EQ(box.type, (UINT)0x124);
    }
    // The help command and the IDCANCEL meant for other are dispatched in queue order; neither
    // close command for the dialog is.
    ASSERT_EQ(hostwin::DispatchedMessages().size(), 2u);
    EXPECT_EQ(hostwin::DispatchedMessages()[0].wParam, (WPARAM)IDC_HELP_BUTTON);
    EXPECT_EQ(hostwin::DispatchedMessages()[1].hwnd, other);
}

} // namespace
