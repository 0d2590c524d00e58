// Test packager: turns a built stub and a folder, a member list or an existing ZIP file into a
// self-extractor (or a spanned set of disks) for the tests. Plain host C++; every failure
// throws sfxpack::Error with a message that says what is wrong.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sfxpack {

using Bytes = std::vector<uint8_t>;

struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The configuration record in the stub's data, found by its signature.
constexpr size_t kConfigSize = 44;
extern const uint8_t kConfigSignature[8];

// Option bits of the record's flags word.
enum : uint32_t {
    kOverwriteDefault = 0x2,
    kCustomCaption = 0x10,
    kAskPassword = 0x100,
    kUnattendedDefault = 0x200,
    kCrcFromSectionTable = 0x800,
    kSpanned = 0x1000,
    kSpannedExeNames = 0x8000,
    kTitleFromCaption = 0x40000,
    kPromptChoice = 0x80000,
    kPromptOkCancel = 0x100000,
};

// The record's fields after the signature.
struct Config {
    uint32_t packageCrc = 0;
    uint32_t archiveStart = 0;
    uint32_t textHeaderOffset = 0;
    uint32_t endRecordOffset = 0;
    uint32_t totalSize = 0;
    uint32_t flags = 0;
    std::array<uint8_t, 10> reserved{};
    int16_t completeMarker = 0;
};

// The five strings of the text header, written NUL-terminated in this order.
struct TextHeader {
    std::string folder;
    std::string second;
    std::string prompt;
    std::string caption;
    std::string buildInfo;
};

// One member to build. A name ending in '/' is a folder member. Names are stored exactly as
// given ("../x", "" and names with '\' included), so hostile archives can be built.
struct Member {
    std::string name;
    Bytes data;
    int method = -1;         // 0 stored, 8 deflated, any other value stored under that number;
                             // -1 takes Options::method
    int encrypt = -1;        // 1 or 0; -1: file members are encrypted when a password is set
    int dataDescriptor = -1; // 1 or 0; -1 takes Options::dataDescriptors
    std::optional<uint16_t> dosTime, dosDate; // unset: Options' values, else 1 Jan 1980 0:00
    Bytes extra; // extra field, in the local and the central header alike
};

struct Options {
    // Configuration record.
    uint32_t flags = 0;
    int16_t completeMarker = 1;
    std::array<uint8_t, 10> reserved{};
    std::optional<uint32_t> packageCrc;       // unset: computed as the stub checks it; 0 skips
    std::optional<uint32_t> endRecordOffset;  // unset: where the end record lies
    std::optional<uint32_t> totalSize;        // unset: sum of the members' uncompressed sizes
    std::optional<uint32_t> archiveStart;     // unset: where the archive lies
    std::optional<uint32_t> textHeaderOffset; // unset: where the text header lies (0 if none)

    // Text header: the five strings, raw bytes in their place, or none at all.
    bool withTextHeader = true;
    TextHeader text;
    std::optional<Bytes> rawTextHeader;

    // Members that the packager builds (folder input or a member list).
    int method = 8;       // 0 stored or 8 deflated
    int level = 6;        // zlib level for deflated members
    std::string password; // encrypts file members when not empty
    uint32_t seed = 1;    // makes the encryption headers reproducible
    bool dataDescriptors = false;
    std::optional<uint16_t> dosTime, dosDate; // for every member; folder input defaults to
                                              // the files' modification times
    std::string comment;                      // archive comment

    // Spanned sets: bytes of the archive on each disk, the last value repeating.
    std::vector<uint32_t> diskSizes;
};

// One member as it goes into the package: its local record (header, name, extra field, data,
// descriptor) and its central record; offsets are filled in when the archive is laid out.
struct ArchiveEntry {
    Bytes local;
    Bytes central;
    uint32_t uncompressedSize = 0;
};

struct Archive {
    std::vector<ArchiveEntry> entries;
    Bytes afterCentral; // a digital signature record between the central directory and the end
    Bytes comment;
};

// Where things landed in a package.
struct PackageInfo {
    size_t configOffset = 0;    // file offset of the record's signature
    uint32_t sectionOffset = 0; // file offset of the section's raw data (0: no section)
    uint32_t sectionSize = 0;
    Config config; // as written
};

struct DiskFile {
    std::string name;
    Bytes data;
};

struct Disk {
    std::string label; // "PKBACK# 001" ...
    std::vector<DiskFile> files;
};

// Members.
std::vector<Member> ReadFolder(const std::string& folder, const Options& options);
Archive MakeArchive(const std::vector<Member>& members, const Options& options);
Archive ReadZip(const Bytes& zip); // takes an existing ZIP-64-free archive apart
Bytes ArchiveBytes(const Archive& archive, uint32_t base = 0, uint32_t* endRecordOffset = nullptr);
uint32_t TotalSize(const Archive& archive);

// Single-file self-extractor.
Bytes BuildPackage(const Bytes& stub, const Archive& archive, const Options& options,
                   PackageInfo* info = nullptr);

// Spanned set. exeName is the executable's name on disk 1 (its archive files take its name up
// to the last '.' followed by ".ZIP", or ".EXE" under kSpannedExeNames).
std::vector<Disk> BuildSpannedSet(const Bytes& stub, const Archive& archive, const Options& options,
                                  const std::string& exeName, PackageInfo* info = nullptr);
// Writes disk1/, disk2/ ... under folder, each with a ".windows-label" file.
void WriteSpannedSet(const std::string& folder, const std::vector<Disk>& disks);

// Record and checksum helpers, also for tests that damage or re-patch packages.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0);
size_t FindConfig(const Bytes& file); // the only occurrence of the signature, else Error
Config ReadConfig(const Bytes& file);
void WriteConfig(Bytes& file, const Config& config);
// The CRC-32 that the stub expects in packageCrc: over [start, archiveStart) where start is
// 0, or the PE header's offset + 248 under kCrcFromSectionTable, with the four bytes after the
// first occurrence of the signature taken as zero.
uint32_t ComputePackageCrc(const Bytes& file, uint32_t archiveStart, uint32_t flags);

// Traditional encryption of a member's data (header included), for building hostile archives.
Bytes EncryptData(const Bytes& data, const std::string& password, uint8_t checkByte, uint32_t seed);

Bytes ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const Bytes& data);

} // namespace sfxpack
