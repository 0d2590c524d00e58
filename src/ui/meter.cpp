// The Meter control: a progress bar that keeps its range and position in its window words and
// paints the name of the file being unzipped across the bar, inverted where the bar is filled.
#include "ui.h"
#include "engine/engine.h"

enum {
    METER_WORD_RANGE = 0,
    METER_WORD_POSITION = 2,
    METER_EXTRA_BYTES = 4,
    METER_TEXT_SIZE = 100,
};

static const char METER_CLASS_NAME[] = "Meter";
static const char METER_FONT_FACE[] = "MS Shell Dlg";

void RegisterMeterClass(HINSTANCE instance) {
    WNDCLASSA meterClass;
    FillBytes(&meterClass, 0, sizeof(meterClass));
    meterClass.style = CS_HREDRAW | CS_VREDRAW;
    meterClass.lpfnWndProc = MeterWindowProc;
    meterClass.cbWndExtra = METER_EXTRA_BYTES;
    meterClass.hInstance = instance;
    meterClass.hCursor = LoadCursorA(0, IDC_ARROW);
    // No background brush: every paint covers the whole client area itself.
    meterClass.lpszClassName = METER_CLASS_NAME;
    RegisterClassA(&meterClass);
}

HFONT SelectMeterFont(HDC dc, HFONT previous, int create) {
    if (!create) {
        HGDIOBJ replaced = SelectObject(dc, previous);
        if (replaced) {
            DeleteObject(replaced);
        }
        return 0;
    }
    // An 8-point font at the display's resolution, made afresh for each paint so that a change
    // of the display settings shows at once.
    HDC display = CreateDCA("DISPLAY", 0, 0, 0);
    int pixelsPerInch = display ? GetDeviceCaps(display, LOGPIXELSY) : 0;
    LOGFONTA logicalFont;
    FillBytes(&logicalFont, 0, sizeof(logicalFont));
    lstrcpyA(logicalFont.lfFaceName, METER_FONT_FACE);
    logicalFont.lfHeight = -(pixelsPerInch * 8) / 72;
    HFONT font = CreateFontIndirectA(&logicalFont);
    if (display) {
        DeleteDC(display);
    }
    if (!font) {
        return 0;
    }
    HFONT before = (HFONT)SelectObject(dc, font);
    if (!before) {
        // Not selected: the restore would not find it to delete.
        DeleteObject(font);
    }
    return before;
}

static void PaintMeter(HWND window) {
    int range = (int)SendMessageA(window, MTM_GETRANGE, 0, 0);
    int position = (int)SendMessageA(window, MTM_GETPOS, 0, 0);
    if (range == 0) {
        range = 1;
        position = 0;
    }
    char text[METER_TEXT_SIZE];
    FormatUnzippingText(text, METER_TEXT_SIZE);
    int length = lstrlenA(text);

    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    HFONT previousFont = SelectMeterFont(dc, 0, 1);
    COLORREF light = GetSysColor(COLOR_HIGHLIGHTTEXT);
    COLORREF dark = GetSysColor(COLOR_HIGHLIGHT);
    SetTextAlign(dc, TA_CENTER | TA_TOP);
    // The filled part: highlight text on the highlight colour.
    SetBkColor(dc, dark);
    SetTextColor(dc, light);

    RECT part;
    GetClientRect(window, &part);
    int width = part.right;
    int height = part.bottom;
    part.right = position * width / range;

    SIZE extent;
    int measured = GetTextExtentPoint32A(dc, "X", 1, &extent);
    int textHeight = measured ? extent.cy : 0;
    int x = width / 2;
    // Unsigned on purpose: a bar lower than the text puts the text far below, out of sight.
    int y = (int)((u32)(height - textHeight) / 4);
    if (measured) {
        ExtTextOutA(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &part, text, (UINT)length, 0);
    }

    // The rest: the same colours swapped.
    part.left = part.right;
    part.right = width;
    SetBkColor(dc, light);
    SetTextColor(dc, dark);
    ExtTextOutA(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &part, text, (UINT)length, 0);

    SelectMeterFont(dc, previousFont, 0);
    EndPaint(window, &paint);
}

// Stores a range or position word and repaints a visible meter before returning.
static void StoreMeterWord(HWND window, int index, WPARAM value) {
    SetWindowWord(window, index, (WORD)value);
    InvalidateRect(window, 0, FALSE);
    UpdateWindow(window);
}

LRESULT CALLBACK MeterWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        SendMessageA(window, MTM_SETRANGE, 100, 0);
        SendMessageA(window, MTM_SETPOS, 50, 0);
        return 0;
    case WM_PAINT:
        PaintMeter(window);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case MTM_SETRANGE:
        StoreMeterWord(window, METER_WORD_RANGE, wParam);
        return 0;
    case MTM_GETRANGE:
        return (u16)GetWindowWord(window, METER_WORD_RANGE);
    case MTM_SETPOS:
        StoreMeterWord(window, METER_WORD_POSITION, wParam);
        return 0;
    case MTM_GETPOS:
        return (u16)GetWindowWord(window, METER_WORD_POSITION);
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}
