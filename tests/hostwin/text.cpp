// Text services of the stand-in: lstr*A, character walking and case under the active ANSI code
// page, the OEM-to-ANSI conversion and wsprintfA.

#include "internal.h"

#include <stdarg.h>

using namespace hostwin::detail;

namespace {

int codePage = 0;

// OEM-to-ANSI conversion under the single-byte code page: bytes below 0x80 are the same in both;
// a few OEM letters map to their ANSI places (0x81 u-umlaut -> 0xFC, 0x82 e-acute -> 0xE9 and
// so on) and every other high byte becomes '?', so a test sees whether the conversion ran. Under
// code page 932 OEM and ANSI are the same code page and nothing changes.
unsigned char OemToAnsi(unsigned char c) {
    static const unsigned char pairs[][2] = {
        {0x80, 0xC7}, {0x81, 0xFC}, {0x82, 0xE9}, {0x83, 0xE2}, {0x84, 0xE4}, {0x85, 0xE0},
        {0x86, 0xE5}, {0x87, 0xE7}, {0x88, 0xEA}, {0x89, 0xEB}, {0x8A, 0xE8}, {0x8B, 0xEF},
        {0x8C, 0xEE}, {0x8D, 0xEC}, {0x8E, 0xC4}, {0x8F, 0xC5}, {0x90, 0xC9}, {0x93, 0xF4},
        {0x94, 0xF6}, {0x95, 0xF2}, {0x96, 0xFB}, {0x97, 0xF9}, {0x99, 0xD6}, {0x9A, 0xDC},
        {0xA0, 0xE1}, {0xA1, 0xED}, {0xA2, 0xF3}, {0xA3, 0xFA}, {0xA4, 0xF1}, {0xA5, 0xD1},
        {0xE1, 0xDF},
    };
    if (c < 0x80 || codePage == 932)
        return c;
    for (const auto& pair : pairs)
        if (pair[0] == c)
            return pair[1];
    return '?';
}

// Output of wsprintfA, bounded like the real one: 1024 bytes with the terminator.
struct Output {
    char* buffer;
    int length = 0;
    static const int kLimit = 1023;
    void Put(char c) {
        if (length < kLimit)
            buffer[length++] = c;
    }
    void Pad(int count, char c) {
        for (int i = 0; i < count; i++)
            Put(c);
    }
};

} // namespace

namespace hostwin {

namespace detail {

void ResetText() {
    codePage = 0;
}

int CodePage() {
    return codePage;
}

bool IsLeadByte(unsigned char c) {
    return codePage == 932 && ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC));
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? (char)(c + 32) : c;
}

std::string LowerAscii(const std::string& text) {
    std::string lower = text;
    for (char& c : lower)
        c = LowerAscii(c);
    return lower;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && LowerAscii(a) == LowerAscii(b);
}

} // namespace detail

void SetCodePage(int page) {
    codePage = page;
}

} // namespace hostwin

extern "C" {

LPSTR WINAPI lstrcpyA(LPSTR lpString1, LPCSTR lpString2) {
    if (!lpString1 || !lpString2)
        return nullptr;
    char* d = lpString1;
    while ((*d++ = *lpString2++) != 0) {
    }
    return lpString1;
}

LPSTR WINAPI lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength) {
    if (!lpString1 || !lpString2 || iMaxLength <= 0)
        return iMaxLength == 0 ? lpString1 : nullptr;
    int i = 0;
    for (; i < iMaxLength - 1 && lpString2[i]; i++)
        lpString1[i] = lpString2[i];
    lpString1[i] = 0;
    return lpString1;
}

LPSTR WINAPI lstrcatA(LPSTR lpString1, LPCSTR lpString2) {
    if (!lpString1 || !lpString2)
        return nullptr;
    lstrcpyA(lpString1 + lstrlenA(lpString1), lpString2);
    return lpString1;
}

int WINAPI lstrlenA(LPCSTR lpString) {
    if (!lpString)
        return 0;
    int n = 0;
    while (lpString[n])
        n++;
    return n;
}

int WINAPI lstrcmpA(LPCSTR a, LPCSTR b) {
    if (!a || !b)
        return a ? 1 : b ? -1 : 0;
    while (*a && *a == *b)
        a++, b++;
    int d = (unsigned char)*a - (unsigned char)*b;
    return d < 0 ? -1 : d > 0;
}

int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b) {
    if (!a || !b)
        return a ? 1 : b ? -1 : 0;
    while (*a && LowerAscii(*a) == LowerAscii(*b))
        a++, b++;
    int d = (unsigned char)LowerAscii(*a) - (unsigned char)LowerAscii(*b);
    return d < 0 ? -1 : d > 0;
}

LPSTR WINAPI CharNextA(LPCSTR lpsz) {
    if (!*lpsz)
        return (LPSTR)lpsz;
    if (IsLeadByte((unsigned char)lpsz[0]) && lpsz[1])
        return (LPSTR)lpsz + 2;
    return (LPSTR)lpsz + 1;
}

DWORD WINAPI CharUpperBuffA(LPSTR lpsz, DWORD cchLength) {
    for (DWORD i = 0; i < cchLength; i++) {
        unsigned char c = (unsigned char)lpsz[i];
        if (IsLeadByte(c) && i + 1 < cchLength) {
            i++; // the trail byte is not a letter of its own
            continue;
        }
        if (c >= 'a' && c <= 'z')
            lpsz[i] = (char)(c - 32);
    }
    return cchLength;
}

BOOL WINAPI OemToCharBuffA(LPCSTR lpszSrc, LPSTR lpszDst, DWORD cchDstLength) {
    if (!lpszSrc || !lpszDst)
        return FALSE;
    for (DWORD i = 0; i < cchDstLength; i++)
        lpszDst[i] = (char)OemToAnsi((unsigned char)lpszSrc[i]);
    return TRUE;
}

// The subset of the format language that the real wsprintfA has and the stub uses: flags '-',
// '0' and '#', a width, a precision, the size prefixes 'l' and 'h' (long is 32 bits on
// Windows) and the types c, d, i, u, x, X, s and %%.
int WINAPIV wsprintfA(LPSTR buffer, LPCSTR format, ...) {
    va_list args;
    va_start(args, format);
    Output out{buffer};
    for (const char* f = format; *f; f++) {
        if (*f != '%') {
            out.Put(*f);
            continue;
        }
        f++;
        bool left = false, zero = false, alt = false;
        for (;; f++) {
            if (*f == '-')
                left = true;
            else if (*f == '0')
                zero = true;
            else if (*f == '#')
                alt = true;
            else
                break;
        }
        int width = 0;
        while (*f >= '0' && *f <= '9')
            width = width * 10 + (*f++ - '0');
        int precision = -1;
        if (*f == '.') {
            precision = 0;
            f++;
            while (*f >= '0' && *f <= '9')
                precision = precision * 10 + (*f++ - '0');
        }
        bool shortArg = false;
        if (*f == 'l' || *f == 'L') {
            f++;
        } else if (*f == 'h') {
            shortArg = true;
            f++;
        }
        char type = *f;
        if (!type)
            break;
        char digits[40];
        int count = 0;
        const char* prefix = "";
        bool negative = false;
        switch (type) {
        case 'd':
        case 'i': {
            int value = va_arg(args, int);
            if (shortArg)
                value = (short)value;
            unsigned magnitude = value < 0 ? 0u - (unsigned)value : (unsigned)value;
            negative = value < 0;
            do {
                digits[count++] = (char)('0' + magnitude % 10);
                magnitude /= 10;
            } while (magnitude);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            unsigned value = va_arg(args, unsigned);
            if (shortArg)
                value &= 0xFFFF;
            unsigned base = type == 'u' ? 10 : 16;
            const char* set = type == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
            if (alt && type != 'u' && value)
                prefix = type == 'X' ? "0X" : "0x";
            do {
                digits[count++] = set[value % base];
                value /= base;
            } while (value);
            break;
        }
        case 'c': {
            char c = (char)va_arg(args, int);
            int pad = width > 1 ? width - 1 : 0;
            if (!left)
                out.Pad(pad, zero ? '0' : ' ');
            out.Put(c);
            if (left)
                out.Pad(pad, ' ');
            continue;
        }
        case 's': {
            const char* s = va_arg(args, const char*);
            if (!s)
                s = "(null)";
            int len = lstrlenA(s);
            if (precision >= 0 && len > precision)
                len = precision;
            int pad = width > len ? width - len : 0;
            if (!left)
                out.Pad(pad, zero ? '0' : ' ');
            for (int i = 0; i < len; i++)
                out.Put(s[i]);
            if (left)
                out.Pad(pad, ' ');
            continue;
        }
        default:
            // Unknown types print themselves, '%' included.
            out.Put(type);
            continue;
        }
        if (precision >= 0)
            while (count < precision && count < (int)sizeof digits)
                digits[count++] = '0';
        int prefixLength = lstrlenA(prefix) + (negative ? 1 : 0);
        int pad = width > count + prefixLength ? width - count - prefixLength : 0;
        if (!left && !zero)
            out.Pad(pad, ' ');
        if (negative)
            out.Put('-');
        for (const char* p = prefix; *p; p++)
            out.Put(*p);
        if (!left && zero)
            out.Pad(pad, '0');
        while (count)
            out.Put(digits[--count]);
        if (left)
            out.Pad(pad, ' ');
    }
    va_end(args);
    buffer[out.length] = 0;
    return out.length;
}

} // extern "C"
