// Graphics services of the stand-in: device contexts and fonts as recorded objects, fixed text
// metrics (8 pixels a byte, 16 high) and a transcript of the text drawn.

#include "internal.h"

#include <map>

using namespace hostwin::detail;

namespace {

// State kept for each device context. A new context starts with a white background, black text,
// left/top alignment, opaque mode and the system font. The font field holds whichever handle
// SelectObject put there last, whether or not it is a font.
struct DeviceContext {
    COLORREF bkColor = RGB(255, 255, 255);
    COLORREF textColor = RGB(0, 0, 0);
    UINT align = TA_LEFT | TA_TOP;
    int bkMode = OPAQUE;
    HGDIOBJ font;
};

// All graphics state lives in one object, so ResetGdi can restore it with a single assignment.
// Handle counters start from separate bases and only grow until the next reset. The fonts map
// loses an entry on DeleteObject, but the created list keeps every LOGFONTA ever passed, in order.
struct GdiState {
    std::map<uintptr_t, DeviceContext> dcs;
    uintptr_t nextDc = 0x01010010;
    std::map<uintptr_t, LOGFONTA> fonts;
    uintptr_t nextFont = 0x0A0A0010;
    std::vector<LOGFONTA> created;
    std::vector<hostwin::TextOutRecord> textOuts;
    int logPixelsY = 96;
};

GdiState gs;

// This is the handle every new context starts with. It is never put in the fonts map, so
// DeleteObject on it returns FALSE and LiveGdiObjects does not count it.
const HGDIOBJ kSystemFont = (HGDIOBJ)(uintptr_t)0x018A0021;

// Returns a pointer into the std::map. Map nodes do not move, so the pointer stays valid until
// that context is erased.
DeviceContext* FindDc(HDC dc) {
    auto it = gs.dcs.find((uintptr_t)dc);
    return it == gs.dcs.end() ? nullptr : &it->second;
}

// operator[] default-constructs the entry before the font is set. The first two contexts after a
// reset are 0x01010010 and 0x01010014.
HDC NewDc() {
    HDC dc = (HDC)gs.nextDc;
    gs.nextDc += 4;
    gs.dcs[(uintptr_t)dc].font = kSystemFont;
    return dc;
}

// The Set* calls of a device context: store the new value, give back the old one, or the
// call's failure value for an unknown context.
template <typename T> T Exchange(HDC hdc, T DeviceContext::*field, T value, T failure) {
    DeviceContext* dc = FindDc(hdc);
    if (!dc)
        return failure;
    // Example: SetBkColor on a fresh context with RGB(0,0,255) stores 0x00FF0000 and returns
    // 0x00FFFFFF, the initial white.
    T previous = dc->*field;
    dc->*field = value;
    return previous;
}

} // namespace

namespace hostwin {

namespace detail {
// Clears all contexts, fonts and transcripts, and restarts both handle counters at their bases.
void ResetGdi() {
    gs = GdiState();
}
} // namespace detail

void SetLogPixelsY(int dpi) {
    gs.logPixelsY = dpi;
}
const std::vector<LOGFONTA>& CreatedFonts() {
    return gs.created;
}
const std::vector<TextOutRecord>& TextOuts() {
    return gs.textOuts;
}
int LiveDeviceContexts() {
    return (int)gs.dcs.size();
}
int LiveGdiObjects() {
    return (int)gs.fonts.size();
}

} // namespace hostwin

extern "C" {

HDC WINAPI GetDC(HWND) {
    return NewDc();
}

int WINAPI ReleaseDC(HWND, HDC hDC) {
    // ReleaseDC and DeleteDC both just erase the entry, so either one ends a context from GetDC or
    // CreateDCA. A second release of the same handle returns 0.
    return gs.dcs.erase((uintptr_t)hDC) ? 1 : 0;
}

HDC WINAPI CreateDCA(LPCSTR, LPCSTR, LPCSTR, const DEVMODEA*) {
    return NewDc();
}

// An unknown context answers 0 for every index. Only the LOGPIXELSY answer can be changed, through
// SetLogPixelsY. Any index not listed also answers 0.
int WINAPI GetDeviceCaps(HDC hdc, int index) {
    if (!FindDc(hdc))
        return 0;
    switch (index) {
    case LOGPIXELSY:
        return gs.logPixelsY;
    case LOGPIXELSX:
        return 96;
    case HORZRES:
        return 1024;
    case VERTRES:
        return 768;
    default:
        return 0;
    }
}

BOOL WINAPI DeleteDC(HDC hdc) {
    return gs.dcs.erase((uintptr_t)hdc) ? TRUE : FALSE;
}

// The LOGFONTA is copied twice: into the live map, which DeleteObject erases, and into the created
// list, which survives deletion.
HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lplf) {
    if (!lplf)
        return nullptr;
    HFONT font = (HFONT)gs.nextFont;
    gs.nextFont += 4;
    gs.fonts[(uintptr_t)font] = *lplf;
    gs.created.push_back(*lplf);
    return font;
}

// The object is not checked against the fonts map. The first selection on a context returns
// kSystemFont.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
    DeviceContext* dc = FindDc(hdc);
    if (!dc || !h)
        return nullptr;
    HGDIOBJ previous = dc->font;
    dc->font = h;
    return previous;
}

// Only font handles are tracked, so any other handle answers FALSE.
BOOL WINAPI DeleteObject(HGDIOBJ ho) {
    return gs.fonts.erase((uintptr_t)ho) ? TRUE : FALSE;
}

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
    return Exchange(hdc, &DeviceContext::bkColor, color, CLR_INVALID);
}

COLORREF WINAPI GetBkColor(HDC hdc) {
    DeviceContext* dc = FindDc(hdc);
    return dc ? dc->bkColor : CLR_INVALID;
}

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
    return Exchange(hdc, &DeviceContext::textColor, color, CLR_INVALID);
}

UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
    // GDI_ERROR becomes 0xFFFFFFFF as a UINT. That value is also what an unknown context returns
    // here.
    return Exchange(hdc, &DeviceContext::align, align, (UINT)GDI_ERROR);
}

int WINAPI SetBkMode(HDC hdc, int mode) {
    return Exchange(hdc, &DeviceContext::bkMode, mode, 0);
}

// The string is never read; only the byte count c matters. For example, c=5 gives 40 by 16, and
// c=0 gives 0 by 16.
BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR, int c, LPSIZE psizl) {
    if (!FindDc(hdc) || !psizl || c < 0)
        return FALSE;
    psizl->cx = 8 * c;
    psizl->cy = 16;
    return TRUE;
}

// The record captures the context's colors and alignment as they are at the time of the call. The
// background mode and the lpDx widths are not recorded.
BOOL WINAPI ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCSTR lpString,
                        UINT c, const INT*) {
    DeviceContext* dc = FindDc(hdc);
    if (!dc)
        return FALSE;
    hostwin::TextOutRecord record{};
    record.dc = hdc;
    record.x = x;
    record.y = y;
    record.options = options;
    record.hasRect = lprect != nullptr;
    if (lprect)
        record.rect = *lprect;
    // Exactly c bytes are copied, so embedded zero bytes stay in the text. A null string leaves
    // the text empty.
    if (lpString)
        record.text.assign(lpString, c);
    record.textColor = dc->textColor;
    record.bkColor = dc->bkColor;
    record.align = dc->align;
    gs.textOuts.push_back(record);
    return TRUE;
}

} // extern "C"
