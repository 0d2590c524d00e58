// File services of the stand-in: Windows paths mapped onto host folders, the 16-bit-compatible
// _l* calls over POSIX descriptors, folders, drives, volume labels and file times.

#include "internal.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>
#include <vector>

using namespace hostwin::detail;

namespace {

struct WinPath {
    std::string root; // "C:" or "\\srv\share"
    std::vector<std::string> parts;
    bool endsInSeparator = false; // names a folder only by its separator: lookups fail
    bool invalid = false;         // a name no file can have ("..." before a separator)
    bool device = false;          // the last name is a device's (NUL, COM1, ...)
};

struct OpenFile {
    int fd;
    std::string hostPath;
    std::string pending; // coalesced writes not yet handed to the host
    std::string ahead;   // bytes read ahead from the host and not yet handed out
    size_t aheadPos = 0;
    off_t aheadStart = 0; // file position of ahead[0]
};

struct DriveInfo {
    std::string hostFolder;
    bool mapped = false;
    UINT type = DRIVE_FIXED;
    std::string label;
    bool hasLabel = false;
};

struct FileState {
    std::map<char, DriveInfo> drives;             // by upper-case letter
    std::map<std::string, std::string> uncShares; // lower-case "srv\share" -> host folder
    WinPath current{"C:", {}};
    std::map<int, OpenFile> open;
    std::map<int, int> closeCounts;
    int nextHandle = 3;
    std::set<uintptr_t> findHandles;
    uintptr_t nextFind = 0x4000;
    std::map<std::string, hostwin::FileTimes> times;
    int failRead = 0, failWrite = 0, shortWrite = 0;
    bool coalesceWrites = false;
};

FileState fs;

bool IsSep(char c) {
    return c == '\\' || c == '/';
}

// Splits at separators by characters of the code page: a trail byte 0x5C is no separator.
std::vector<std::string> SplitComponents(const std::string& text, bool& endsInSeparator) {
    std::vector<std::string> parts(1);
    endsInSeparator = false;
    for (size_t i = 0; i < text.size(); i++) {
        if (IsLeadByte((unsigned char)text[i]) && i + 1 < text.size()) {
            parts.back() += text.substr(i, 2);
            i++;
            endsInSeparator = false;
        } else if (IsSep(text[i])) {
            parts.emplace_back();
            endsInSeparator = true;
        } else {
            parts.back() += text[i];
            endsInSeparator = false;
        }
    }
    return parts;
}

// Windows opens a device for a last name whose part before its first '.' or ':', without the
// blanks at its end, is one of these (in any case), whatever folder precedes it.
bool IsDeviceName(const std::string& name) {
    size_t stem = 0;
    while (stem < name.size() && name[stem] != '.' && name[stem] != ':')
        stem += IsLeadByte((unsigned char)name[stem]) ? 2 : 1;
    std::string base = LowerAscii(name.substr(0, std::min(stem, name.size())));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    static const char* const devices[] = {"con", "prn", "aux", "nul", "conin$", "conout$"};
    for (const char* device : devices)
        if (base == device)
            return true;
    return base.size() == 4 && (base.compare(0, 3, "com") == 0 || base.compare(0, 3, "lpt") == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

// Windows' normalisation of the names after the root: "." goes, ".." takes the name before
// it away (never the root), a name followed by a separator loses one period at its end, and
// only the last name loses all the periods and blanks at its end.
void AppendComponents(WinPath& path, const std::string& rest) {
    bool endsInSeparator;
    std::vector<std::string> parts = SplitComponents(rest, endsInSeparator);
    for (size_t i = 0; i < parts.size(); i++) {
        std::string part = parts[i];
        bool last = i + 1 == parts.size();
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!path.parts.empty())
                path.parts.pop_back();
            continue;
        }
        if (!last) {
            if (part.back() == '.')
                part.pop_back();
        } else {
            while (!part.empty() && (part.back() == '.' || part.back() == ' '))
                part.pop_back();
            if (part.empty()) {
                endsInSeparator = true;
                continue;
            }
        }
        // What is left of "..." before a separator is a name that no file system holds.
        if (part == "." || part == "..")
            path.invalid = true;
        path.parts.push_back(part);
    }
    path.endsInSeparator = endsInSeparator;
}

bool ParseWindowsPath(const std::string& path, WinPath& out) {
    if (path.empty())
        return false;
    out = WinPath();
    if (path.size() >= 2 && IsSep(path[0]) && IsSep(path[1])) {
        bool unused;
        std::vector<std::string> parts = SplitComponents(path.substr(2), unused);
        if (parts.size() < 2 || parts[0].empty() || parts[1].empty())
            return false;
        out.root = "\\\\" + parts[0] + "\\" + parts[1];
        size_t restStart = 2 + parts[0].size() + 1 + parts[1].size() + 1;
        if (restStart <= path.size())
            AppendComponents(out, path.substr(restStart));
        // Device names are a matter of drive paths only.
        return true;
    }
    unsigned char c0 = (unsigned char)path[0];
    if (path.size() >= 2 && path[1] == ':' &&
        ((c0 >= 'A' && c0 <= 'Z') || (c0 >= 'a' && c0 <= 'z'))) {
        out.root = std::string(1, (char)(c0 & ~0x20)) + ":";
        if (path.size() >= 3 && IsSep(path[2])) {
            AppendComponents(out, path.substr(3));
        } else {
            // "C:name" is relative to the drive's current folder, which is ours when the
            // current folder lies on that drive and its root otherwise.
            if (EqualNoCase(fs.current.root, out.root))
                out.parts = fs.current.parts;
            AppendComponents(out, path.substr(2));
        }
    } else {
        out.root = fs.current.root;
        if (IsSep(path[0])) {
            AppendComponents(out, path.substr(1));
        } else {
            out.parts = fs.current.parts;
            AppendComponents(out, path);
        }
    }
    out.device = !out.endsInSeparator && !out.parts.empty() && IsDeviceName(out.parts.back());
    return true;
}

std::string FormatWindowsPath(const WinPath& path) {
    std::string text = path.root;
    if (path.parts.empty())
        return text + "\\";
    for (const std::string& part : path.parts)
        text += "\\" + part;
    return text;
}

bool RootHostFolder(const std::string& root, std::string& host) {
    if (root.size() == 2 && root[1] == ':') {
        auto it = fs.drives.find(root[0]);
        if (it == fs.drives.end() || !it->second.mapped)
            return false;
        host = it->second.hostFolder;
        return true;
    }
    auto it = fs.uncShares.find(LowerAscii(root.substr(2)));
    if (it == fs.uncShares.end())
        return false;
    host = it->second;
    return true;
}

bool Exists(const std::string& hostPath) {
    struct stat st;
    return lstat(hostPath.c_str(), &st) == 0;
}

// The parts of the short (8.3) alias that Windows gives a name that is no short name itself:
// its base without blanks and periods and up to three characters of its last extension,
// upper-cased, with the characters that short names may not hold as '_'. False for a short name.
bool ShortAliasParts(const std::string& name, std::string& base, std::string& extension) {
    size_t dot = name.rfind('.');
    std::string stem = name.substr(0, dot);
    std::string last = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (!stem.empty() && stem.size() <= 8 && last.size() <= 3 &&
        stem.find('.') == std::string::npos && name.find_first_of(" +,;=[]") == std::string::npos)
        return false;
    auto shortChars = [](const std::string& text, size_t most) {
        std::string out;
        for (char c : text) {
            if (out.size() == most)
                break;
            if (c == ' ' || c == '.')
                continue;
            out += strchr("+,;=[]", c) ? '_' : c >= 'a' && c <= 'z' ? (char)(c - 32) : c;
        }
        return out;
    };
    base = shortChars(stem, std::string::npos);
    extension = shortChars(last, 3);
    return true;
}

// The entry of `dir` whose short alias is `alias`, or "". The alias is the first six characters
// of the base, '~' and a number that counts the entries sharing them and the extension (here in
// the order of their names), then the extension.
std::string NameOfShortAlias(const std::string& dir, const std::string& alias) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (struct dirent* e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    std::map<std::string, int> sharing;
    for (const std::string& name : names) {
        std::string base, extension;
        if (!ShortAliasParts(name, base, extension))
            continue;
        std::string number = std::to_string(++sharing[base.substr(0, 6) + "." + extension]);
        std::string candidate = base.substr(0, 7 - number.size()) + "~" + number;
        if (!extension.empty())
            candidate += "." + extension;
        if (EqualNoCase(candidate, alias))
            return name;
    }
    return std::string();
}

// Host name in folder `dir` for `name`: the exact name when it exists, else the first entry that
// matches it case-insensitively, else the entry whose short alias it is, else the name itself
// (for a file about to be created).
std::string ResolveName(const std::string& dir, const std::string& name) {
    if (Exists(dir + "/" + name))
        return name;
    if (DIR* d = opendir(dir.c_str())) {
        while (struct dirent* e = readdir(d)) {
            if (EqualNoCase(e->d_name, name)) {
                std::string found = e->d_name;
                closedir(d);
                return found;
            }
        }
        closedir(d);
    }
    // Every short alias holds a '~'; other names need no second look.
    std::string aliased = name.find('~') != std::string::npos ? NameOfShortAlias(dir, name) : "";
    return aliased.empty() ? name : aliased;
}

bool MapPath(const WinPath& path, std::string& host) {
    if (path.invalid || path.device || !RootHostFolder(path.root, host))
        return false;
    for (const std::string& part : path.parts)
        host += "/" + ResolveName(host, part);
    return true;
}

bool MapWindowsPath(LPCSTR path, std::string& host) {
    WinPath parsed;
    if (!path || !ParseWindowsPath(path, parsed) || !MapPath(parsed, host)) {
        SetError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return true;
}

HFILE AddOpen(int fd, const std::string& hostPath);

bool NamesDevice(LPCSTR path) {
    WinPath parsed;
    return path && ParseWindowsPath(path, parsed) && parsed.device;
}

// The tests run as root, who may write anywhere; the stand-in refuses writes as Windows does
// for an ordinary user: no file without its owner's write permission is replaced or opened for
// writing, and nothing is created in a folder without it.
bool WriteRefused(const std::string& hostPath) {
    struct stat st;
    if (stat(hostPath.c_str(), &st) == 0)
        return !(st.st_mode & S_IWUSR);
    std::string folder = hostPath.substr(0, hostPath.rfind('/'));
    return stat(folder.c_str(), &st) == 0 && !(st.st_mode & S_IWUSR);
}

// A device opens as a sink: writes go nowhere and succeed, reads find nothing.
HFILE OpenDevice() {
    int fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        SetError(ERROR_FILE_NOT_FOUND);
        return HFILE_ERROR;
    }
    return AddOpen(fd, std::string());
}

// Root letter of "X:\", "X:" or a null root (the current folder's drive).
bool DriveOfRoot(LPCSTR root, char& letter) {
    std::string text = root ? root : fs.current.root + "\\";
    if (text.size() < 2 || text[1] != ':')
        return false;
    unsigned char c = (unsigned char)text[0];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
        return false;
    if (text.size() > 3 || (text.size() == 3 && !IsSep(text[2])))
        return false;
    letter = (char)(c & ~0x20);
    return true;
}

bool TakeInjected(int& counter) {
    if (counter <= 0)
        return false;
    return --counter == 0;
}

OpenFile* FindOpen(HFILE handle) {
    auto it = fs.open.find(handle);
    return it == fs.open.end() ? nullptr : &it->second;
}

bool WriteAll(int fd, const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += (size_t)n;
    }
    return true;
}

// Hands coalesced writes to the host before anything that reads, moves or dates the file, and
// gives back bytes read ahead, so that the host file's position is the caller's again.
bool FlushPending(OpenFile* file) {
    if (file->aheadPos < file->ahead.size()) {
        lseek(file->fd, -(off_t)(file->ahead.size() - file->aheadPos), SEEK_CUR);
    }
    file->ahead.clear();
    file->aheadPos = 0;
    if (file->pending.empty())
        return true;
    bool ok = WriteAll(file->fd, file->pending.data(), file->pending.size());
    file->pending.clear();
    return ok;
}

// With coalescing on, reads are served from 64 KB host reads.
UINT ReadAhead(OpenFile* file, char* buffer, UINT size) {
    UINT done = 0;
    while (done < size) {
        if (file->aheadPos == file->ahead.size()) {
            file->aheadStart = lseek(file->fd, 0, SEEK_CUR);
            file->ahead.resize(65536);
            ssize_t n = read(file->fd, &file->ahead[0], file->ahead.size());
            if (n < 0 && errno == EINTR)
                continue;
            file->ahead.resize(n > 0 ? (size_t)n : 0);
            file->aheadPos = 0;
            if (n < 0)
                return (UINT)HFILE_ERROR;
            if (n == 0)
                break;
        }
        size_t piece = std::min((size_t)(size - done), file->ahead.size() - file->aheadPos);
        memcpy(buffer + done, file->ahead.data() + file->aheadPos, piece);
        file->aheadPos += piece;
        done += (UINT)piece;
    }
    return done;
}

HFILE AddOpen(int fd, const std::string& hostPath) {
    HFILE handle = fs.nextHandle++;
    fs.open[handle] = OpenFile{fd, hostPath, {}, {}};
    return handle;
}

const unsigned long long kUnixEpochTicks = 116444736000000000ULL; // 1970-01-01 as a FILETIME

unsigned long long Ticks(const FILETIME& ft) {
    return ((unsigned long long)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
}

FILETIME FromTicks(unsigned long long ticks) {
    FILETIME ft;
    ft.dwLowDateTime = (DWORD)ticks;
    ft.dwHighDateTime = (DWORD)(ticks >> 32);
    return ft;
}

struct timespec ToTimespec(const FILETIME* ft) {
    struct timespec ts;
    if (!ft) {
        ts.tv_sec = 0;
        ts.tv_nsec = UTIME_OMIT;
        return ts;
    }
    long long rel = (long long)(Ticks(*ft) - kUnixEpochTicks);
    long long sec = rel / 10000000, rem = rel % 10000000;
    if (rem < 0) {
        rem += 10000000;
        sec--;
    }
    ts.tv_sec = (time_t)sec;
    ts.tv_nsec = (long)(rem * 100);
    return ts;
}

FILETIME FromTimespec(const struct timespec& ts) {
    return FromTicks(kUnixEpochTicks +
                     (unsigned long long)((long long)ts.tv_sec * 10000000 + ts.tv_nsec / 100));
}

// Days from 1601-01-01 to year/month/day of the proleptic Gregorian calendar.
long long DaysFrom1601(int year, int month, int day) {
    static const int cumulative[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    long long y = year - 1601;
    long long days = y * 365 + y / 4 - y / 100 + y / 400;
    days += cumulative[month - 1] + day - 1;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (leap && month > 2)
        days++;
    return days;
}

int DaysInMonth(int year, int month) {
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : lengths[month - 1];
}

} // namespace

namespace hostwin {

namespace detail {
void ResetFiles() {
    for (auto& entry : fs.open)
        close(entry.second.fd);
    fs = FileState();
}
} // namespace detail

void MapDrive(char letter, const std::string& hostFolder) {
    DriveInfo& d = fs.drives[(char)(letter & ~0x20)];
    d.hostFolder = hostFolder;
    d.mapped = true;
}

void MapUnc(const std::string& serverShare, const std::string& hostFolder) {
    std::string key = serverShare;
    for (char& c : key)
        if (c == '/')
            c = '\\';
    while (!key.empty() && key[0] == '\\')
        key.erase(0, 1);
    fs.uncShares[LowerAscii(key)] = hostFolder;
}

void SetDriveType(char letter, UINT type) {
    fs.drives[(char)(letter & ~0x20)].type = type;
}

void SetVolumeLabel(char letter, const std::string& label, bool hasLabel) {
    DriveInfo& d = fs.drives[(char)(letter & ~0x20)];
    d.label = label;
    d.hasLabel = hasLabel;
}

std::string HostPath(const std::string& windowsPath) {
    std::string host;
    return MapWindowsPath(windowsPath.c_str(), host) ? host : std::string();
}

FileTimes GetFileTimes(const std::string& hostPath) {
    auto it = fs.times.find(hostPath);
    return it == fs.times.end() ? FileTimes() : it->second;
}

int CloseCount(HFILE handle) {
    auto it = fs.closeCounts.find(handle);
    return it == fs.closeCounts.end() ? 0 : it->second;
}

int OpenHandleCount() {
    return (int)fs.open.size();
}

void FailRead(int nth) {
    fs.failRead = nth;
}
void FailWrite(int nth) {
    fs.failWrite = nth;
}
void ShortWrite(int nth) {
    fs.shortWrite = nth;
}

void SetWriteCoalescing(bool on) {
    fs.coalesceWrites = on;
}

} // namespace hostwin

extern "C" {

HFILE WINAPI _lopen(LPCSTR lpPathName, int iReadWrite) {
    if (NamesDevice(lpPathName))
        return OpenDevice();
    std::string host;
    if (!MapWindowsPath(lpPathName, host))
        return HFILE_ERROR;
    int access = iReadWrite & 3;
    int flags = access == OF_WRITE ? O_WRONLY : access == OF_READWRITE ? O_RDWR : O_RDONLY;
    if (flags != O_RDONLY && Exists(host) && WriteRefused(host)) {
        SetError(ERROR_ACCESS_DENIED);
        return HFILE_ERROR;
    }
    int fd = open(host.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        SetError(ERROR_FILE_NOT_FOUND);
        return HFILE_ERROR;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        SetError(ERROR_ACCESS_DENIED);
        return HFILE_ERROR;
    }
    return AddOpen(fd, host);
}

HFILE WINAPI _lcreat(LPCSTR lpPathName, int iAttribute) {
    if (NamesDevice(lpPathName))
        return OpenDevice();
    WinPath parsed;
    std::string host;
    if (lpPathName && ParseWindowsPath(lpPathName, parsed) && parsed.endsInSeparator) {
        SetError(ERROR_PATH_NOT_FOUND); // a folder's name, not a file's
        return HFILE_ERROR;
    }
    if (!MapWindowsPath(lpPathName, host))
        return HFILE_ERROR;
    struct stat st;
    if ((stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) || WriteRefused(host)) {
        SetError(ERROR_ACCESS_DENIED);
        return HFILE_ERROR;
    }
    int fd = open(host.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        SetError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
        return HFILE_ERROR;
    }
    if (iAttribute & FILE_ATTRIBUTE_READONLY)
        fchmod(fd, 0444);
    return AddOpen(fd, host);
}

UINT WINAPI _lread(HFILE hFile, LPVOID lpBuffer, UINT uBytes) {
    OpenFile* file = FindOpen(hFile);
    if (!file || TakeInjected(fs.failRead)) {
        SetError(ERROR_INVALID_HANDLE);
        return (UINT)HFILE_ERROR;
    }
    if (fs.coalesceWrites) {
        if (!file->pending.empty()) {
            FlushPending(file);
        }
        return ReadAhead(file, (char*)lpBuffer, uBytes);
    }
    if (!FlushPending(file)) {
        SetError(ERROR_INVALID_HANDLE);
        return (UINT)HFILE_ERROR;
    }
    UINT done = 0;
    while (done < uBytes) {
        ssize_t n = read(file->fd, (char*)lpBuffer + done, uBytes - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return (UINT)HFILE_ERROR;
        }
        if (n == 0)
            break;
        done += (UINT)n;
    }
    return done;
}

UINT WINAPI _lwrite(HFILE hFile, LPCCH lpBuffer, UINT uBytes) {
    OpenFile* file = FindOpen(hFile);
    if (!file) {
        SetError(ERROR_INVALID_HANDLE);
        return (UINT)HFILE_ERROR;
    }
    bool fail = TakeInjected(fs.failWrite);
    bool shortBy1 = TakeInjected(fs.shortWrite);
    if (fail)
        return 0;
    if (uBytes == 0) {
        // A write of no bytes sets the end of the file at the current position.
        if (!FlushPending(file))
            return (UINT)HFILE_ERROR;
        off_t pos = lseek(file->fd, 0, SEEK_CUR);
        if (pos < 0 || ftruncate(file->fd, pos) != 0)
            return (UINT)HFILE_ERROR;
        return 0;
    }
    UINT want = shortBy1 ? uBytes - 1 : uBytes;
    if (fs.coalesceWrites && !shortBy1) {
        // Small writes gather into larger host writes, as a system file cache absorbs them.
        if (!file->ahead.empty())
            FlushPending(file);
        file->pending.append(lpBuffer, uBytes);
        if (file->pending.size() >= 65536 && !FlushPending(file))
            return (UINT)HFILE_ERROR;
        return uBytes;
    }
    if (!FlushPending(file))
        return (UINT)HFILE_ERROR;
    UINT done = 0;
    while (done < want) {
        ssize_t n = write(file->fd, lpBuffer + done, want - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return (UINT)HFILE_ERROR;
        }
        done += (UINT)n;
    }
    return done;
}

LONG WINAPI _llseek(HFILE hFile, LONG lOffset, int iOrigin) {
    OpenFile* file = FindOpen(hFile);
    int whence = iOrigin == FILE_BEGIN     ? SEEK_SET
                 : iOrigin == FILE_CURRENT ? SEEK_CUR
                 : iOrigin == FILE_END     ? SEEK_END
                                           : -1;
    if (file && whence != SEEK_END && file->pending.empty() && !file->ahead.empty()) {
        // A move that stays inside the bytes read ahead needs no host call.
        off_t aheadStart = file->aheadStart;
        off_t hostPos = aheadStart + (off_t)file->ahead.size();
        off_t here = aheadStart + (off_t)file->aheadPos;
        off_t target = whence == SEEK_SET ? (off_t)lOffset : here + lOffset;
        if (target >= aheadStart && target <= hostPos && target <= 0x7FFFFFFF) {
            file->aheadPos = (size_t)(target - aheadStart);
            return (LONG)target;
        }
    }
    if (!file || whence < 0 || !FlushPending(file)) {
        SetError(ERROR_INVALID_HANDLE);
        return HFILE_ERROR;
    }
    off_t pos = lseek(file->fd, (off_t)lOffset, whence);
    if (pos < 0 || pos > 0x7FFFFFFF)
        return HFILE_ERROR;
    return (LONG)pos;
}

HFILE WINAPI _lclose(HFILE hFile) {
    fs.closeCounts[hFile]++;
    OpenFile* file = FindOpen(hFile);
    if (!file) {
        SetError(ERROR_INVALID_HANDLE);
        return HFILE_ERROR;
    }
    FlushPending(file);
    close(file->fd);
    fs.open.erase(hFile);
    return 0;
}

HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
    WinPath parsed;
    // A path that ends in a separator names no entry to find.
    if (!lpFileName || !ParseWindowsPath(lpFileName, parsed) || parsed.endsInSeparator ||
        parsed.parts.empty()) {
        SetError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::string pattern = parsed.parts.back();
    parsed.parts.pop_back();
    bool device = parsed.device;
    parsed.device = false;
    std::string dir;
    if (!device && !MapPath(parsed, dir)) {
        SetError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::string name;
    struct stat st {};
    if (device) {
        // A device is found wherever it is asked for, as a plain entry of its own name.
        name = pattern;
    } else if (pattern.find_first_of("*?") == std::string::npos) {
        name = ResolveName(dir, pattern);
        if (!Exists(dir + "/" + name))
            name.clear();
    } else if (DIR* d = opendir(dir.c_str())) {
        while (struct dirent* e = readdir(d)) {
            if (fnmatch(pattern.c_str(), e->d_name, FNM_CASEFOLD) == 0) {
                name = e->d_name;
                break;
            }
        }
        closedir(d);
    }
    if (name.empty() || (!device && stat((dir + "/" + name).c_str(), &st) != 0)) {
        SetError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    WIN32_FIND_DATAA data{};
    data.dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (!device && !(st.st_mode & S_IWUSR))
        data.dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
    data.ftCreationTime = FromTimespec(st.st_mtim);
    data.ftLastAccessTime = FromTimespec(st.st_atim);
    data.ftLastWriteTime = FromTimespec(st.st_mtim);
    if (!S_ISDIR(st.st_mode)) {
        data.nFileSizeHigh = (DWORD)((unsigned long long)st.st_size >> 32);
        data.nFileSizeLow = (DWORD)st.st_size;
    }
    size_t n = name.size() < MAX_PATH - 1 ? name.size() : MAX_PATH - 1;
    name.copy(data.cFileName, n);
    *lpFindFileData = data;
    uintptr_t handle = fs.nextFind;
    fs.nextFind += 4;
    fs.findHandles.insert(handle);
    return (HANDLE)handle;
}

BOOL WINAPI FindClose(HANDLE hFindFile) {
    if (!fs.findHandles.erase((uintptr_t)hFindFile)) {
        SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES) {
    if (NamesDevice(lpPathName)) {
        SetError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::string host;
    if (!MapWindowsPath(lpPathName, host))
        return FALSE;
    if (!Exists(host) && WriteRefused(host)) {
        SetError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (mkdir(host.c_str(), 0777) != 0) {
        SetError(errno == EEXIST ? ERROR_ALREADY_EXISTS : ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer) {
    std::string text = FormatWindowsPath(fs.current);
    if (nBufferLength <= text.size())
        return (DWORD)text.size() + 1;
    text.copy(lpBuffer, text.size());
    lpBuffer[text.size()] = 0;
    return (DWORD)text.size();
}

BOOL WINAPI SetCurrentDirectoryA(LPCSTR lpPathName) {
    WinPath parsed;
    std::string host;
    struct stat st;
    if (!lpPathName || !ParseWindowsPath(lpPathName, parsed) || !MapPath(parsed, host) ||
        stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    // Keep the case of the names on disk, as Windows does.
    WinPath actual{parsed.root, {}};
    std::string walk;
    RootHostFolder(parsed.root, walk);
    for (const std::string& part : parsed.parts) {
        std::string name = ResolveName(walk, part);
        walk += "/" + name;
        actual.parts.push_back(name);
    }
    fs.current = actual;
    return TRUE;
}

UINT WINAPI GetDriveTypeA(LPCSTR lpRootPathName) {
    char letter;
    if (lpRootPathName && IsSep(lpRootPathName[0]) && IsSep(lpRootPathName[1])) {
        WinPath parsed;
        std::string host;
        if (ParseWindowsPath(lpRootPathName, parsed) && parsed.parts.empty() &&
            RootHostFolder(parsed.root, host))
            return DRIVE_REMOTE;
        return DRIVE_NO_ROOT_DIR;
    }
    if (!DriveOfRoot(lpRootPathName, letter))
        return DRIVE_NO_ROOT_DIR;
    auto it = fs.drives.find(letter);
    if (it == fs.drives.end() || !it->second.mapped)
        return DRIVE_NO_ROOT_DIR;
    return it->second.type;
}

BOOL WINAPI GetVolumeInformationA(LPCSTR lpRootPathName, LPSTR lpVolumeNameBuffer,
                                  DWORD nVolumeNameSize, LPDWORD lpVolumeSerialNumber,
                                  LPDWORD lpMaximumComponentLength, LPDWORD lpFileSystemFlags,
                                  LPSTR lpFileSystemNameBuffer, DWORD nFileSystemNameSize) {
    char letter;
    if (!DriveOfRoot(lpRootPathName, letter)) {
        SetError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    auto it = fs.drives.find(letter);
    if (it == fs.drives.end() || !it->second.mapped || !it->second.hasLabel) {
        SetError(ERROR_NOT_READY);
        return FALSE;
    }
    const std::string& label = it->second.label;
    static const char fsName[] = "FAT";
    if ((lpVolumeNameBuffer && nVolumeNameSize <= label.size()) ||
        (lpFileSystemNameBuffer && nFileSystemNameSize < sizeof fsName)) {
        SetError(ERROR_BAD_LENGTH);
        return FALSE;
    }
    if (lpVolumeNameBuffer) {
        label.copy(lpVolumeNameBuffer, label.size());
        lpVolumeNameBuffer[label.size()] = 0;
    }
    if (lpVolumeSerialNumber)
        *lpVolumeSerialNumber = 0x1234ABCD;
    if (lpMaximumComponentLength)
        *lpMaximumComponentLength = 255;
    if (lpFileSystemFlags)
        *lpFileSystemFlags = 0;
    if (lpFileSystemNameBuffer)
        lstrcpyA(lpFileSystemNameBuffer, fsName);
    return TRUE;
}

BOOL WINAPI DosDateTimeToFileTime(WORD wFatDate, WORD wFatTime, LPFILETIME lpFileTime) {
    int day = wFatDate & 0x1F, month = (wFatDate >> 5) & 0x0F, year = 1980 + (wFatDate >> 9);
    int seconds = (wFatTime & 0x1F) * 2, minutes = (wFatTime >> 5) & 0x3F, hours = wFatTime >> 11;
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hours > 23 ||
        minutes > 59 || seconds > 59) {
        SetError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    long long secs =
        DaysFrom1601(year, month, day) * 86400LL + hours * 3600 + minutes * 60 + seconds;
    *lpFileTime = FromTicks((unsigned long long)secs * 10000000ULL);
    return TRUE;
}

BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime) {
    long long offset = (long long)LocalOffsetMinutes() * 60 * 10000000LL;
    *lpFileTime = FromTicks(Ticks(*lpLocalFileTime) - (unsigned long long)offset);
    return TRUE;
}

BOOL WINAPI SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime,
                        const FILETIME* lpLastAccessTime, const FILETIME* lpLastWriteTime) {
    OpenFile* file = FindOpen((HFILE)(intptr_t)hFile);
    if (!file) {
        SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    FlushPending(file);
    if (file->hostPath.empty())
        return TRUE; // a device keeps no times
    hostwin::FileTimes& t = fs.times[file->hostPath];
    t.set = true;
    if (lpCreationTime)
        t.creation = *lpCreationTime;
    if (lpLastAccessTime)
        t.access = *lpLastAccessTime;
    if (lpLastWriteTime)
        t.write = *lpLastWriteTime;
    struct timespec ts[2] = {ToTimespec(lpLastAccessTime), ToTimespec(lpLastWriteTime)};
    futimens(file->fd, ts);
    return TRUE;
}

} // extern "C"
