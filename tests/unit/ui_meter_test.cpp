// The Meter control: its class, its range and position words, and its painting.
#include "ui_fixture.h"

using sfxtest::EngineTest;

namespace {

// Registers the class and creates a meter under a dialog with IDC_METER. WM_CREATE is sent by
// hand, giving range 100 and position 50 before each test.
class MeterTest : public EngineTest {
  protected:
    HWND meter = nullptr;

    void SetUp() override {
        EngineTest::SetUp();
        RegisterMeterClass(sfx.instance);
        sfx.mainDialog = hostwin::CreateTestWindow("#32770", nullptr, 0);
        meter = hostwin::CreateTestWindow("meter", sfx.mainDialog, IDC_METER);
        MeterWindowProc(meter, WM_CREATE, 0, 0);
    }

    // Sends with lParam 0, which is all the meter's own messages use.
    LRESULT Send(UINT message, WPARAM wParam) { return MeterWindowProc(meter, message, wParam, 0); }

    // Paints a bar of the given size and returns its two text outputs.
    std::vector<hostwin::TextOutRecord> Paint(int width, int height) {
        // Only the text outputs added by this paint are returned, because the record keeps every
        // earlier one.
        RECT frame = {0, 0, width, height};
        hostwin::SetWindowRect(meter, frame);
        size_t before = hostwin::TextOuts().size();
        EXPECT_EQ(Send(WM_PAINT, 0), 0);
        return std::vector<hostwin::TextOutRecord>(hostwin::TextOuts().begin() + (long)before,
                                                   hostwin::TextOuts().end());
    }
};

TEST_F(MeterTest, ClassAndNewMeter) {
    EXPECT_TRUE(hostwin::ClassRegistered("Meter"));
    EXPECT_EQ(Send(MTM_GETRANGE, 0), 100);
    EXPECT_EQ(Send(MTM_GETPOS, 0), 50);
    // The meter answers as a static control to the dialog manager's code query.
    EXPECT_EQ(Send(WM_GETDLGCODE, 0), DLGC_STATIC);
    // The dialog reaches the meter by its id, through the class procedure.
    EXPECT_EQ(SendDlgItemMessageA(sfx.mainDialog, IDC_METER, MTM_GETPOS, 0, 0), 50);
}

TEST_F(MeterTest, OtherMessagesReachTheDefaultProcedureIntact) {
    // Text messages carry both parameters; the default procedure answers them for the window.
    EXPECT_EQ(MeterWindowProc(meter, WM_SETTEXT, 0, (LPARAM) "abcdef"), TRUE);
    EXPECT_EQ(hostwin::WindowText(meter), "abcdef");
    char text[8] = "xxxxxxx";
    EXPECT_EQ(MeterWindowProc(meter, WM_GETTEXT, 4, (LPARAM)text), 3);
    EXPECT_STREQ(text, "abc");
    // Range and position are untouched by them.
    EXPECT_EQ(Send(MTM_GETRANGE, 0), 100);
    EXPECT_EQ(Send(MTM_GETPOS, 0), 50);
}

// Set values keep only their low 16 bits and read back unsigned: 0x12345 reads 0x2345, and 0xFFFF
// reads 65535, not -1. Each set makes two paint requests: an invalidation without erase, then an
// immediate update.
TEST_F(MeterTest, WordsKeepTheLow16BitsAndRepaintAtOnce) {
    const struct {
        UINT set, get;
        WPARAM value;
        LRESULT expected;
    } cases[] = {
        {MTM_SETRANGE, MTM_GETRANGE, 0x12345, 0x2345}, {MTM_SETPOS, MTM_GETPOS, 0x12345, 0x2345},
        {MTM_SETRANGE, MTM_GETRANGE, 0xFFFF, 65535}, // never negative
        {MTM_SETPOS, MTM_GETPOS, 0xFFFF, 65535},       {MTM_SETPOS, MTM_GETPOS, 0, 0},
    };
    for (const auto& c : cases) {
        size_t before = hostwin::PaintRequests().size();
        EXPECT_EQ(Send(c.set, c.value), 0);
        EXPECT_EQ(Send(c.get, 0), c.expected);
        const auto& requests = hostwin::PaintRequests();
        ASSERT_EQ(requests.size(), before + 2);
        EXPECT_EQ(requests[before].window, meter);
        EXPECT_FALSE(requests[before].update);
        EXPECT_FALSE(requests[before].erase);
        EXPECT_EQ(requests[before + 1].window, meter);
        EXPECT_TRUE(requests[before + 1].update);
    }
}

// The split is width*position/range in integers: 217*50/100 gives 108, and 200*1/3 gives 66. A
// position past the range goes past the bar (300 of 200), and range 0 gives 0.
TEST_F(MeterTest, SplitsTheBarAtPositionOverRange) {
    const struct {
        int range, position, width, split;
    } cases[] = {
        {100, 50, 217, 108},  {100, 0, 200, 0}, {100, 100, 200, 200},
        {100, 150, 200, 300}, {0, 70, 200, 0},  {3, 1, 200, 66},
    };
    const COLORREF light = GetSysColor(COLOR_HIGHLIGHTTEXT);
    const COLORREF dark = GetSysColor(COLOR_HIGHLIGHT);
    for (const auto& c : cases) {
        Send(MTM_SETRANGE, (WPARAM)c.range);
        Send(MTM_SETPOS, (WPARAM)c.position);
        auto outs = Paint(c.width, 20);
        ASSERT_EQ(outs.size(), 2u);
        // Filled part first, highlight text on highlight; then the rest, colours swapped.
        EXPECT_EQ(outs[0].rect.left, 0);
        EXPECT_EQ(outs[0].rect.right, c.split) << c.range << " " << c.position;
        EXPECT_EQ(outs[0].bkColor, dark);
        EXPECT_EQ(outs[0].textColor, light);
        EXPECT_EQ(outs[1].rect.left, c.split);
        EXPECT_EQ(outs[1].rect.right, c.width);
        EXPECT_EQ(outs[1].bkColor, light);
        EXPECT_EQ(outs[1].textColor, dark);
        for (const auto& out : outs) {
            EXPECT_EQ(out.options, (UINT)(ETO_OPAQUE | ETO_CLIPPED));
            EXPECT_EQ(out.rect.top, 0);
            EXPECT_EQ(out.rect.bottom, 20);
            EXPECT_EQ(out.x, c.width / 2);
            // The text sits a quarter of the spare height down: (20-16)/4 is 1.
            EXPECT_EQ(out.y, (20 - 16) / 4); // the stand-in's text is 16 pixels high
            EXPECT_EQ(out.align & TA_CENTER, (UINT)TA_CENTER);
        }
    }
}

// The text is "Unzipping " plus the part after the last backslash, cut to 99 bytes: 10 for the
// prefix plus 89 of the name.
TEST_F(MeterTest, TextNamesTheFileAndIsCutAt99Bytes) {
    auto outs = Paint(200, 20);
    ASSERT_EQ(outs.size(), 2u);
    // With no target path copied yet, only the prefix is drawn.
    EXPECT_EQ(outs[0].text, "Unzipping "); // before any member
    EXPECT_EQ(outs[1].text, "Unzipping ");

    lstrcpyA(sfx.targetPathCopy, "C:\\out\\docs\\readme.txt");
    outs = Paint(200, 20);
    EXPECT_EQ(outs[1].text, "Unzipping readme.txt");

    std::string longName(150, 'n');
    lstrcpyA(sfx.targetPathCopy, ("C:\\out\\" + longName).c_str());
    outs = Paint(200, 20);
    EXPECT_EQ(outs[1].text, "Unzipping " + std::string(89, 'n'));
}

// The spare height 10-16 is taken unsigned, so the quotient is a very large y that lands far below
// a 10-pixel bar.
TEST_F(MeterTest, BarLowerThanItsTextPutsTheTextOutOfSight) {
    auto outs = Paint(200, 10);
    ASSERT_EQ(outs.size(), 2u);
    EXPECT_EQ((u32)outs[1].y, (u32)(10 - 16) / 4);
    EXPECT_GT(outs[1].y, 10);
}

// The height is minus 8 points scaled by dpi/72 and truncated: 96 gives 10.67, which becomes -10,
// and 120 gives -13. Each paint must leave the live DC and GDI object counts as it found them.
TEST_F(MeterTest, FontIsEightPointAndEveryPaintGivesBackWhatItTook) {
    const struct {
        int dpi;
        LONG height;
    } cases[] = {{96, -10}, {120, -13}, {144, -16}, {72, -8}};
    for (const auto& c : cases) {
        hostwin::SetLogPixelsY(c.dpi);
        int dcs = hostwin::LiveDeviceContexts();
        int objects = hostwin::LiveGdiObjects();
        Paint(100, 20);
        ASSERT_FALSE(hostwin::CreatedFonts().empty());
        const LOGFONTA& font = hostwin::CreatedFonts().back();
        EXPECT_EQ(font.lfHeight, c.height) << c.dpi;
        EXPECT_STREQ(font.lfFaceName, "MS Shell Dlg");
        EXPECT_EQ(font.lfWeight, 0);
        EXPECT_EQ(font.lfCharSet, 0);
        EXPECT_EQ(hostwin::LiveDeviceContexts(), dcs);
        EXPECT_EQ(hostwin::LiveGdiObjects(), objects);
    }
}

} // namespace
