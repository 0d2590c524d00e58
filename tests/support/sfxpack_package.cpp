// Package side of the packager: the "_mirvak_" PE section, the text header, the configuration
// record and its checksum, single-file packages and spanned sets.
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "sfxpack_internal.h"

namespace sfxpack {

// The eight bytes that FindConfig requires to occur exactly once in the file and that
// ComputePackageCrc looks for below the archive start; the 44-byte record begins with them.
const uint8_t kConfigSignature[8] = {'V', 'Q', 'J', 0x01, 's', 'f', 'x', 0x02};

namespace {

// Size of one PE section header; the new header goes into the slot right after the last existing
// one.
constexpr size_t kSectionHeaderSize = 40;
constexpr uint32_t kSectionCharacteristics = 0x40000040; // initialised data, readable
// 4 bytes of PE signature, 20 of file header and 224 of a 32-bit optional header: the section
// table's distance from the PE header when the optional header has that size.
constexpr uint32_t kCrcSectionTableDelta = 248; // PE signature, file header, 32-bit optional header

// The fields of a PE image that adding a section touches.
struct PeImage {
    // Offset of the PE signature, read from offset 60 of the MZ header.
    uint32_t peOffset;
    uint32_t optionalOffset;
    // File offset of the first section header, right after the optional header.
    uint32_t sectionTable;
    uint16_t sections;
    uint32_t fileAlignment;
    uint32_t sectionAlignment;
    uint32_t sizeOfHeaders;
};

// Reads the PE fields that AppendSection needs and refuses stubs it cannot extend: no MZ or PE
// signature, an unknown optional header magic, a zero alignment, a certificate table, or a section
// table past the end.
PeImage ParsePe(const Bytes& file) {
    if (file.size() < 64 || file[0] != 'M' || file[1] != 'Z')
        throw Error("stub is not an executable: no MZ header");
    PeImage pe{};
    pe.peOffset = Get32(file, 60);
    // 0x00004550 is the PE signature read little-endian; the 24 bytes cover it and the 20-byte
    // file header.
    if (uint64_t(pe.peOffset) + 24 > file.size() || Get32(file, pe.peOffset) != 0x00004550)
        throw Error("stub is not a PE executable: no PE signature");
    pe.sections = Get16(file, pe.peOffset + 6);
    const uint16_t optionalSize = Get16(file, pe.peOffset + 20);
    pe.optionalOffset = pe.peOffset + 24;
    const uint16_t magic = Get16(file, pe.optionalOffset);
    // 0x10b marks a PE32 and 0x20b a PE32+ optional header; both keep the alignments and
    // SizeOfHeaders at the offsets read below.
    if (magic != 0x10b && magic != 0x20b)
        throw Error("stub has an unknown optional header magic");
    pe.sectionAlignment = Get32(file, pe.optionalOffset + 32);
    pe.fileAlignment = Get32(file, pe.optionalOffset + 36);
    pe.sizeOfHeaders = Get32(file, pe.optionalOffset + 60);
    pe.sectionTable = pe.optionalOffset + optionalSize;
    if (pe.fileAlignment == 0 || pe.sectionAlignment == 0)
        throw Error("stub has a zero alignment in its optional header");
    // An attached signature would no longer cover the file.
    const uint32_t dirs = pe.optionalOffset + (magic == 0x10b ? 96 : 112);
    // NumberOfRvaAndSizes sits 4 bytes before the data directories; directory 4, the certificate
    // table, exists only when it counts more than 4, and its size word is at dirs + 36.
    const uint32_t dirCount = Get32(file, pe.optionalOffset + (magic == 0x10b ? 92 : 108));
    if (dirCount > 4 && Get32(file, dirs + 4 * 8 + 4) != 0)
        throw Error("stub carries a certificate table; sign after packaging instead");
    // The 64-bit sum keeps a huge table offset or section count from wrapping.
    if (uint64_t(pe.sectionTable) + kSectionHeaderSize * pe.sections > file.size())
        throw Error("stub's section table runs past the end of the file");
    return pe;
}

// Appends a section named "_mirvak_" holding content at the file-aligned end of the file and
// returns the file offset of its raw data. The caller pads content to a multiple of the file
// alignment, so the file ends where the section does.
uint32_t AppendSection(Bytes& file, const PeImage& pe, const Bytes& content) {
    const uint32_t header = pe.sectionTable + kSectionHeaderSize * pe.sections;
    uint64_t firstRaw = pe.sizeOfHeaders;
    uint64_t imageEnd = 0;
    // firstRaw ends as the lowest raw data offset of any section with data, or SizeOfHeaders if
    // that is lower; imageEnd as the end of the highest virtual range, using the larger of virtual
    // and raw size.
    for (uint16_t i = 0; i < pe.sections; ++i) {
        const uint32_t s = pe.sectionTable + kSectionHeaderSize * i;
        const uint32_t vsize = Get32(file, s + 8), va = Get32(file, s + 12);
        const uint32_t rawSize = Get32(file, s + 16), raw = Get32(file, s + 20);
        if (rawSize != 0 && raw != 0 && raw < firstRaw)
            firstRaw = raw;
        imageEnd = std::max<uint64_t>(imageEnd, uint64_t(va) + std::max(vsize, rawSize));
    }
    // The new header must end before the first section data, or it would overwrite it.
    if (header + kSectionHeaderSize > firstRaw)
        throw Error("no room for another section header in the stub's headers (section table "
                    "ends at " +
                    std::to_string(header) + ", first section data at " + std::to_string(firstRaw) +
                    ")");
    // Requires the slot to hold zeros, so nothing stored there is overwritten.
    for (size_t i = header; i < header + kSectionHeaderSize; ++i)
        if (file[i] != 0)
            throw Error("the bytes after the stub's section table are in use");
    if (content.size() % pe.fileAlignment != 0)
        throw Error("section content is not a multiple of the file alignment");

    // Raw data starts at the file size rounded up to the file alignment, e.g. 0x1234 with
    // alignment 0x200 gives 0x1400; the resize below zero-fills the gap.
    const uint64_t raw = AlignUp(file.size(), pe.fileAlignment);
    // The virtual address follows the last section, rounded up to the section alignment.
    const uint64_t va = AlignUp(imageEnd, pe.sectionAlignment);
    if (raw + content.size() > 0xFFFFFFFFull || va + content.size() > 0xFFFFFFFFull)
        throw Error("package too large");
    file.resize(static_cast<size_t>(raw), 0);
    AppendBytes(file, content);

    const char name[8] = {'_', 'm', 'i', 'r', 'v', 'a', 'k', '_'};
    std::copy(name, name + 8, file.begin() + header);
    // VirtualSize equals SizeOfRawData because the content is already a multiple of the file
    // alignment.
    Put32(file, header + 8, static_cast<uint32_t>(content.size())); // VirtualSize
    Put32(file, header + 12, static_cast<uint32_t>(va));
    Put32(file, header + 16, static_cast<uint32_t>(content.size())); // SizeOfRawData
    Put32(file, header + 20, static_cast<uint32_t>(raw));
    Put32(file, header + 36, kSectionCharacteristics);
    // Raises NumberOfSections, then sets SizeOfImage (optional header + 56) to cover the new range
    // and adds the content to SizeOfInitializedData (optional header + 8).
    Put16(file, pe.peOffset + 6, pe.sections + 1u);
    Put32(file, pe.optionalOffset + 56,
          static_cast<uint32_t>(AlignUp(va + content.size(), pe.sectionAlignment)));
    Put32(file, pe.optionalOffset + 8,
          Get32(file, pe.optionalOffset + 8) + static_cast<uint32_t>(content.size()));
    return static_cast<uint32_t>(raw);
}

// rawTextHeader wins even when withTextHeader is false; otherwise each of the five strings gets a
// NUL, so five empty strings give five zero bytes, and no text header gives an empty result.
Bytes TextHeaderBytes(const Options& options) {
    if (options.rawTextHeader)
        return *options.rawTextHeader;
    Bytes out;
    if (!options.withTextHeader)
        return out;
    const TextHeader& t = options.text;
    for (const std::string* s : {&t.folder, &t.second, &t.prompt, &t.caption, &t.buildInfo}) {
        out.insert(out.end(), s->begin(), s->end());
        out.push_back(0);
    }
    return out;
}

// The section's content: zeros in front so that its size is a multiple of the file alignment
// (the archive must end the file, where ZIP readers look for its end record), then the text
// header, then what belongs at the archive start.
struct SectionPlan {
    Bytes content;
    uint32_t textOffset = 0; // file offsets, once the section's raw offset is known
    uint32_t archiveStart = 0;
};

SectionPlan PlanSection(const Bytes& stub, const PeImage& pe, const Bytes& text,
                        size_t archivePart) {
    SectionPlan plan;
    // The same rounding AppendSection uses, so the offsets planned here match where the section
    // lands.
    const uint64_t raw = AlignUp(stub.size(), pe.fileAlignment);
    const size_t used = text.size() + archivePart;
    // Pads so that text plus archive share end on an alignment boundary: with alignment 512 and
    // 700 bytes used, 700 % 512 = 188 and pad = 324, making 1024; the outer % makes pad 0 when
    // used is already a multiple.
    const size_t pad = (pe.fileAlignment - used % pe.fileAlignment) % pe.fileAlignment;
    plan.textOffset = static_cast<uint32_t>(raw + pad);
    plan.archiveStart = static_cast<uint32_t>(raw + pad + text.size());
    // The content holds only the padding and the text; the caller appends the archive share.
    plan.content.assign(pad, 0);
    AppendBytes(plan.content, text);
    return plan;
}

// Writes the record (unless options override fields) and the checksum, computed last, and
// tells the caller where things landed.
void Finish(Bytes& file, const Options& options, uint32_t flags, const SectionPlan& plan,
            bool withText, uint32_t raw, uint32_t endRecordOffset, uint32_t totalSize,
            PackageInfo* info) {
    Config c;
    c.flags = flags;
    // An override is used whenever set, even to 0; an archiveStart of 0 then needs an explicit
    // packageCrc, because ComputePackageCrc rejects it.
    c.archiveStart = options.archiveStart ? *options.archiveStart : plan.archiveStart;
    c.textHeaderOffset = options.textHeaderOffset ? *options.textHeaderOffset
                         : withText               ? plan.textOffset
                                                  : 0;
    c.endRecordOffset = options.endRecordOffset ? *options.endRecordOffset : endRecordOffset;
    c.totalSize = options.totalSize ? *options.totalSize : totalSize;
    c.reserved = options.reserved;
    c.completeMarker = options.completeMarker;
    // The record is written first with every final field and a zero checksum, because the CRC
    // covers the record; it is then written again with the checksum.
    c.packageCrc = 0;
    // WriteConfig finds the record anew in the finished file, so a copy of the signature in the
    // text header or archive makes it throw.
    WriteConfig(file, c);
    c.packageCrc =
        options.packageCrc ? *options.packageCrc : ComputePackageCrc(file, c.archiveStart, c.flags);
    WriteConfig(file, c);
    if (info) {
        info->configOffset = FindConfig(file);
        info->sectionOffset = raw;
        info->sectionSize = static_cast<uint32_t>(plan.content.size());
        info->config = c;
    }
}

} // namespace

// Searching again from first + 1 also catches an occurrence overlapping the first; the record must
// fit its 44 bytes before the end.
size_t FindConfig(const Bytes& file) {
    const uint8_t* s = kConfigSignature;
    auto first = std::search(file.begin(), file.end(), s, s + 8);
    if (first == file.end())
        throw Error("the stub holds no configuration record (signature not found)");
    if (std::search(first + 1, file.end(), s, s + 8) != file.end())
        throw Error("the configuration record's signature occurs more than once in the stub");
    const size_t at = static_cast<size_t>(first - file.begin());
    if (at + kConfigSize > file.size())
        throw Error("the configuration record is cut off by the end of the file");
    return at;
}

// Layout after the 8-byte signature: six 32-bit little-endian words at 8 to 28, ten reserved bytes
// at 32 and the 16-bit marker at 42, 44 bytes in all.
Config ReadConfig(const Bytes& file) {
    const size_t at = FindConfig(file);
    Config c;
    c.packageCrc = Get32(file, at + 8);
    c.archiveStart = Get32(file, at + 12);
    c.textHeaderOffset = Get32(file, at + 16);
    c.endRecordOffset = Get32(file, at + 20);
    c.totalSize = Get32(file, at + 24);
    c.flags = Get32(file, at + 28);
    std::copy(file.begin() + at + 32, file.begin() + at + 42, c.reserved.begin());
    c.completeMarker = static_cast<int16_t>(Get16(file, at + 42));
    return c;
}

// Overwrites every field after the signature in place; FindConfig's checks apply, so the record
// must occur once and fit.
void WriteConfig(Bytes& file, const Config& c) {
    const size_t at = FindConfig(file);
    Put32(file, at + 8, c.packageCrc);
    Put32(file, at + 12, c.archiveStart);
    Put32(file, at + 16, c.textHeaderOffset);
    Put32(file, at + 20, c.endRecordOffset);
    Put32(file, at + 24, c.totalSize);
    Put32(file, at + 28, c.flags);
    std::copy(c.reserved.begin(), c.reserved.end(), file.begin() + at + 32);
    Put16(file, at + 42, static_cast<uint16_t>(c.completeMarker));
}

// Works on a copy of the bytes below archiveStart, so the file itself keeps its stored CRC.
uint32_t ComputePackageCrc(const Bytes& file, uint32_t archiveStart, uint32_t flags) {
    if (archiveStart == 0 || archiveStart > file.size())
        throw Error("archive start " + std::to_string(archiveStart) + " is outside the file");
    Bytes block(file.begin(), file.begin() + archiveStart);
    const uint8_t* s = kConfigSignature;
    auto sig = std::search(block.begin(), block.end(), s, s + 8);
    if (sig == block.end())
        throw Error("no configuration record below the archive start");
    // Zeros only the packageCrc word after the first signature, stopping at the block's end if the
    // signature sits close to it.
    for (auto p = sig + 8; p != block.end() && p != sig + 12; ++p)
        *p = 0;
    size_t start = 0;
    if (flags & kCrcFromSectionTable) {
        if (block.size() < 64)
            throw Error("file too short to hold the PE header's offset");
        // With a PE header offset of 0x80, the CRC starts at 0x80 + 248 = 0x178.
        start = uint64_t(Get32(block, 60)) + kCrcSectionTableDelta;
        if (start >= block.size())
            throw Error("section table does not lie below the archive start");
    }
    return Crc32(block.data() + start, block.size() - start);
}

Bytes BuildPackage(const Bytes& stub, const Archive& archive, const Options& options,
                   PackageInfo* info) {
    const PeImage pe = ParsePe(stub);
    const Bytes text = TextHeaderBytes(options);
    // Serialised once at base 0 only for its size, to plan the padding, then again at the archive
    // start so its offsets are file offsets; both runs must give the same length, which the check
    // below relies on.
    const size_t archiveSize = ArchiveBytes(archive).size();
    SectionPlan plan = PlanSection(stub, pe, text, archiveSize);
    uint32_t endRecord = 0;
    AppendBytes(plan.content, ArchiveBytes(archive, plan.archiveStart, &endRecord));

    Bytes file = stub;
    const uint32_t raw = AppendSection(file, pe, plan.content);
    // Confirms the archive is the last thing in the file, where readers look for the end record.
    if (file.size() != plan.archiveStart + archiveSize)
        throw Error("internal: archive does not end the file");
    Finish(file, options, options.flags, plan, !text.empty(), raw, endRecord, TotalSize(archive),
           info);
    return file;
}

std::vector<Disk> BuildSpannedSet(const Bytes& stub, const Archive& archive, const Options& options,
                                  const std::string& exeName, PackageInfo* info) {
    if (options.diskSizes.empty())
        throw Error("a spanned set needs a disk size");
    for (uint32_t size : options.diskSizes)
        if (size == 0)
            throw Error("disk sizes must not be 0");
    // Spanned sets always carry kSpanned, whatever options.flags holds.
    const uint32_t flags = options.flags | kSpanned;
    const bool exeNames = flags & kSpannedExeNames;
    const size_t dot = exeName.rfind('.');
    // "SETUP.EXE" gives stem "SETUP" and archive files "SETUP.ZIP", or "SETUP.EXE" under
    // kSpannedExeNames; a name without '.' is used whole, "setup" giving "setup.ZIP".
    const std::string stem = dot == std::string::npos ? exeName : exeName.substr(0, dot);
    const std::string partName = stem + (exeNames ? ".EXE" : ".ZIP");
    // Under ".ZIP" names the first disk holds both files, so an executable named like "A.ZIP"
    // would collide; under ".EXE" names it holds only the executable.
    if (!exeNames && partName == exeName)
        throw Error("the executable and its archive files would share the name " + exeName);

    const PeImage pe = ParsePe(stub);
    const Bytes text = TextHeaderBytes(options);
    // The last size repeats: sizes {1000, 1440} give 1000 for the first disk and 1440 for every
    // later one.
    auto diskSize = [&](size_t d) {
        return options.diskSizes[std::min(d, options.diskSizes.size() - 1)];
    };
    // The stream's length does not depend on where its records land.
    const size_t streamSize = LayOutArchive(
                                  archive, true,
                                  [](uint64_t) {
                                      return Placement{0, 0};
                                  },
                                  nullptr)
                                  .size();
    // Under ".EXE" names the first disk's share, capped at the stream's length, goes into the
    // section and enters the padding plan; otherwise the section carries no archive bytes.
    const size_t firstPart = exeNames ? std::min<size_t>(diskSize(0), streamSize) : 0;

    // With ".EXE" names the first disk's share of the archive lives in the section after the
    // text header; with ".ZIP" names the section holds the text header alone, and without a
    // text header there is no section: the archive start is then the end of the stub.
    SectionPlan plan;
    if (exeNames || !text.empty())
        plan = PlanSection(stub, pe, text, firstPart);
    else
        plan.archiveStart = static_cast<uint32_t>(stub.size());

    // Disk boundaries in the archive stream; positions map to (disk, offset in that disk's file).
    const uint32_t firstBase = exeNames ? plan.archiveStart : 0;
    // Walks the disks from the first until pos falls inside one: with sizes {1000} and ".ZIP"
    // names, pos 2500 lands on disk index 2 at offset 500. Offsets on the first disk are shifted
    // by firstBase when that share sits inside the executable; the index stops at 0xFFFE.
    auto place = [&](uint64_t pos) {
        uint64_t start = 0;
        for (size_t d = 0;; ++d) {
            if (pos < start + diskSize(d) || d >= 0xFFFE) {
                const uint64_t offset = pos - start + (d == 0 ? firstBase : 0);
                if (offset > 0xFFFFFFFFull)
                    throw Error("disk too large");
                return Placement{static_cast<uint16_t>(d), static_cast<uint32_t>(offset)};
            }
            start += diskSize(d);
        }
    };
    uint64_t endPos = 0;
    const Bytes stream = LayOutArchive(archive, true, place, &endPos);

    // Cut the stream into the disks' shares.
    std::vector<Bytes> parts;
    // Cuts with the same diskSize values that place uses, so each record lies in the part its
    // central entry names.
    for (size_t pos = 0, d = 0; pos < stream.size(); ++d) {
        const size_t n = std::min<size_t>(diskSize(d), stream.size() - pos);
        parts.emplace_back(stream.begin() + pos, stream.begin() + pos + n);
        pos += n;
    }
    // Labels number disks with three digits.
    if (parts.size() > 999)
        throw Error("more than 999 disks");

    Bytes exe = stub;
    uint32_t raw = 0;
    if (exeNames)
        AppendBytes(plan.content, parts[0]);
    // raw stays 0 when nothing is appended, which PackageInfo reports as no section.
    if (!plan.content.empty())
        raw = AppendSection(exe, pe, plan.content);
    // The end record offset passed is its offset inside its own disk's file, not its position in
    // the stream.
    Finish(exe, options, flags, plan, !text.empty(), raw, place(endPos).offset, TotalSize(archive),
           info);
    std::vector<Disk> disks(parts.size());
    for (size_t d = 0; d < parts.size(); ++d) {
        char label[16];
        // Numbers from 1 with three digits, "PKBACK# 001" for the first disk.
        std::snprintf(label, sizeof label, "PKBACK# %03u", static_cast<unsigned>(d + 1));
        disks[d].label = label;
        // The first disk always holds the executable; with ".ZIP" names it also holds the first
        // archive part, and each later disk holds one part under partName.
        if (d == 0) {
            disks[d].files.push_back({exeName, exe});
            if (!exeNames)
                disks[d].files.push_back({partName, parts[0]});
        } else {
            disks[d].files.push_back({partName, parts[d]});
        }
    }
    return disks;
}

// Creates folder/disk1, disk2 and so on, writes each label without a terminator into
// ".windows-label", then the disk's files under their names.
void WriteSpannedSet(const std::string& folder, const std::vector<Disk>& disks) {
    namespace fs = std::filesystem;
    for (size_t d = 0; d < disks.size(); ++d) {
        const fs::path dir = fs::path(folder) / ("disk" + std::to_string(d + 1));
        fs::create_directories(dir);
        const std::string& label = disks[d].label;
        WriteFileBytes((dir / ".windows-label").string(), Bytes(label.begin(), label.end()));
        for (const DiskFile& f : disks[d].files)
            WriteFileBytes((dir / f.name).string(), f.data);
    }
}

} // namespace sfxpack
