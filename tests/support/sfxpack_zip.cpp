// Archive side of the packager: members from a folder, member records, traditional encryption,
// taking an existing ZIP file apart and laying an archive out at its final place.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <zlib.h>

#include "sfxpack_internal.h"

namespace sfxpack {
namespace {

// Record signatures, stored as little-endian 32-bit words: local header, central record, end
// record and data descriptor. The ZIP64 end locator is only looked for so that ZIP64 input can be
// refused.
constexpr uint32_t kSigLocal = 0x04034b50;
constexpr uint32_t kSigCentral = 0x02014b50;
constexpr uint32_t kSigEnd = 0x06054b50;
constexpr uint32_t kSigDescriptor = 0x08074b50;
constexpr uint32_t kSigZip64Locator = 0x07064b50;
// General-purpose flag bits. Bit 0 marks traditional encryption, and bit 3 says the CRC and sizes
// are repeated in a descriptor after the data.
constexpr uint16_t kFlagEncrypted = 0x1;
constexpr uint16_t kFlagDescriptor = 0x8;
constexpr uint16_t kDefaultDate = (0 << 9) | (1 << 5) | 1; // 1 Jan 1980

// A folder member is recognised only by a trailing slash or backslash, so an empty name is never a
// folder.
bool IsFolderName(const std::string& name) {
    return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

// Compresses the whole buffer in a single deflate call. windowBits -15 gives a raw stream with no
// zlib header or trailer, which is how ZIP method 8 stores data. The output is sized from
// deflateBound plus slack so that Z_FINISH can complete in one pass, and is then trimmed to
// total_out.
Bytes Deflate(const Bytes& data, int level) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw Error("zlib refused deflate level " + std::to_string(level));
    Bytes out(deflateBound(&z, data.size()) + 16);
    z.next_in = const_cast<uint8_t*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    // Any result other than Z_STREAM_END means the stream did not complete. It is thrown rather
    // than stored as truncated data.
    if (rc != Z_STREAM_END)
        throw Error("deflate did not finish");
    return out;
}

// Key state of the traditional ZIP cipher. The three keys start from the fixed values the format
// defines and advance once for every plaintext byte.
struct CipherKeys {
    uint32_t k0 = 0x12345678, k1 = 0x23456789, k2 = 0x34567890;

    static uint32_t CrcStep(uint32_t crc, uint8_t b) {
        // One byte of the reflected CRC-32 without the pre- and post-complement.
        crc ^= b;
        // (0u - (crc & 1)) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is XORed in only after a one bit is shifted out.
        for (int i = 0; i < 8; ++i)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        return crc;
    }
    // The order matters because each key feeds the next. Key 0 absorbs the plain byte, key 1 adds
    // key 0's low byte and takes a linear congruential step, and key 2 absorbs key 1's top byte.
    void Update(uint8_t plain) {
        k0 = CrcStep(k0, plain);
        k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
        k2 = CrcStep(k2, static_cast<uint8_t>(k1 >> 24));
    }
    // Reads the keystream byte from key 2 without changing any key. For a given position it must
    // therefore be taken before Update absorbs that position's byte.
    uint8_t Stream() const {
        uint32_t t = (k2 | 2) & 0xFFFF;
        return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
    }
};

// Packs hours into bits 11-15, minutes into bits 5-10 and halved seconds into bits 0-4. For
// example, 13:45:31 gives 13<<11 | 45<<5 | 15 = 0x6DAF, and the odd second is lost.
uint16_t DosTimeOf(const std::tm& t) {
    return static_cast<uint16_t>(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
}

// The year is stored as an offset from 1980 in seven bits, so only 1980 to 2107 fit. Earlier years
// fall back to the default date, and later ones are clamped to 2107.
uint16_t DosDateOf(const std::tm& t) {
    int year = t.tm_year + 1900;
    if (year < 1980)
        return kDefaultDate;
    if (year > 2107)
        year = 2107;
    return static_cast<uint16_t>((year - 1980) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
}

// Walks the tree depth first. Each folder is emitted as a slash-terminated member, immediately
// followed by its own contents. Subfolders of a level come before that level's files, and both
// groups are sorted by name, so the member order does not depend on directory iteration order.
// Entries that are neither folders nor regular files are skipped.
void WalkFolder(const std::filesystem::path& root, const std::string& prefix,
                const Options& options, std::vector<Member>& out) {
    std::vector<std::filesystem::path> folders, files;
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        if (entry.is_directory())
            folders.push_back(entry.path());
        else if (entry.is_regular_file())
            files.push_back(entry.path());
    }
    // Compares the byte strings of the last path component, so the order is case-sensitive.
    auto byName = [](const auto& a, const auto& b) {
        return a.filename().string() < b.filename().string();
    };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);

    // Takes the modification time as local time when both stat and localtime_r succeed.
    // options.dosTime and options.dosDate, when set, override their field independently. If stat
    // fails and no option is set, the member's fields are left untouched.
    auto stamp = [&](Member& m, const std::filesystem::path& p) {
        struct stat st {};
        std::tm local{};
        if (::stat(p.c_str(), &st) == 0 && localtime_r(&st.st_mtime, &local)) {
            m.dosTime = DosTimeOf(local);
            m.dosDate = DosDateOf(local);
        }
        if (options.dosTime)
            m.dosTime = options.dosTime;
        if (options.dosDate)
            m.dosDate = options.dosDate;
    };
    for (const auto& f : folders) {
        Member m;
        // The folder's name ends in '/' and becomes the prefix for everything beneath it, so
        // nested member names always use forward slashes.
        m.name = prefix + f.filename().string() + "/";
        stamp(m, f);
        out.push_back(m);
        WalkFolder(f, m.name, options, out);
    }
    for (const auto& f : files) {
        Member m;
        m.name = prefix + f.filename().string();
        // Each file's contents are read wholly into memory.
        m.data = ReadFileBytes(f.string());
        stamp(m, f);
        out.push_back(std::move(m));
    }
}

} // namespace

// Feeds zlib's crc32 in pieces of at most 2^30 bytes, because its length parameter is a uInt.
// Passing an earlier result as crc continues that running value.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc) {
    while (size > 0) {
        uInt chunk = static_cast<uInt>(std::min<size_t>(size, 1u << 30));
        crc = static_cast<uint32_t>(::crc32(crc, data, chunk));
        data += chunk;
        size -= chunk;
    }
    return crc;
}

// Builds the 12-byte traditional encryption header (eleven filler bytes, then the check byte) and
// prepends it to the data. Header and data are then encrypted in one pass, with the keys first
// primed by the password bytes. The output is exactly 12 bytes longer than the input.
Bytes EncryptData(const Bytes& data, const std::string& password, uint8_t checkByte,
                  uint32_t seed) {
    Bytes plain;
    // Eleven bytes that look random but repeat for the same seed, then the check byte.
    uint32_t state = seed * 2654435761u + 0x9E3779B9u;
    for (int i = 0; i < 11; ++i) {
        // Only bits 16-23 of each successive state are kept as a filler byte.
        state = state * 1103515245u + 12345u;
        plain.push_back(static_cast<uint8_t>(state >> 16));
    }
    plain.push_back(checkByte);
    AppendBytes(plain, data);

    CipherKeys keys;
    // Password bytes are taken as unsigned values. An empty password leaves the keys at their
    // initial constants.
    for (unsigned char c : password)
        keys.Update(c);
    Bytes out(plain.size());
    // Each byte is XORed with the stream byte before the keys absorb the plain byte. Decryption
    // has to mirror this order.
    for (size_t i = 0; i < plain.size(); ++i) {
        out[i] = plain[i] ^ keys.Stream();
        keys.Update(plain[i]);
    }
    return out;
}

// A path that is not a directory is rejected before the walk. An empty folder yields no members.
std::vector<Member> ReadFolder(const std::string& folder, const Options& options) {
    if (!std::filesystem::is_directory(folder))
        throw Error("not a folder: " + folder);
    std::vector<Member> out;
    WalkFolder(folder, "", options, out);
    return out;
}

// For each member, builds a local block (header, name, extra, payload and optional descriptor) and
// a central record whose disk and offset fields are left zero for LayOutArchive to fill in.
// Per-member settings of -1 or unset fall back to the options.
Archive MakeArchive(const std::vector<Member>& members, const Options& options) {
    Archive archive;
    archive.comment.assign(options.comment.begin(), options.comment.end());
    uint32_t index = 0;
    for (const Member& m : members) {
        const bool folder = IsFolderName(m.name);
        // A negative method means the default. Folders are then stored as method 0, and other
        // members use options.method.
        const int method = m.method >= 0 ? m.method : (folder ? 0 : options.method);
        // When the member does not choose, encryption is on for every non-folder member as soon as
        // a password is set.
        const bool encrypt = m.encrypt >= 0 ? m.encrypt != 0 : !options.password.empty() && !folder;
        const bool descriptor =
            m.dataDescriptor >= 0 ? m.dataDescriptor != 0 : options.dataDescriptors;
        const uint16_t time = m.dosTime ? *m.dosTime : options.dosTime ? *options.dosTime : 0;
        const uint16_t date = m.dosDate         ? *m.dosDate
                              : options.dosDate ? *options.dosDate
                                                : kDefaultDate;
        // This can only trigger when a member explicitly sets encrypt while no password is set.
        if (encrypt && options.password.empty())
            throw Error("member " + m.name + " is to be encrypted but no password is set");
        if (m.name.size() > 0xFFFF || m.extra.size() > 0xFFFF)
            throw Error("member name or extra field too long: " + m.name);
        // Keeps the data size clearly below 0xFFFFFFFF, which in a size field signals ZIP64.
        if (m.data.size() > 0xFFFFFFF0u)
            throw Error("member too large for an archive without ZIP64: " + m.name);

        // Only method 8 compresses. Every other method value stores m.data unchanged.
        Bytes payload = method == 8 ? Deflate(m.data, options.level) : m.data;
        // The CRC is computed over the uncompressed data, not over the compressed or encrypted
        // payload.
        const uint32_t crc = Crc32(m.data.data(), m.data.size());
        if (encrypt) {
            // The check byte: the time's high byte when a descriptor follows (a streaming
            // writer does not know the CRC up front), else the CRC's high byte.
            uint8_t check =
                descriptor ? static_cast<uint8_t>(time >> 8) : static_cast<uint8_t>(crc >> 24);
            // Each member gets its own seed, seed + 0x10001 × index, so the filler bytes differ
            // from member to member.
            payload =
                EncryptData(payload, options.password, check, options.seed + 0x10001u * index);
        }
        const uint16_t flag = (encrypt ? kFlagEncrypted : 0) | (descriptor ? kFlagDescriptor : 0);
        // Version needed is 2.0 for deflate, encryption or folders, and 1.0 otherwise.
        const uint16_t needed = (method == 8 || encrypt || folder) ? 20 : 10;
        // When encrypted, the compressed size includes the 12-byte encryption header.
        const uint32_t csize = static_cast<uint32_t>(payload.size());
        const uint32_t usize = static_cast<uint32_t>(m.data.size());

        ArchiveEntry e;
        e.uncompressedSize = usize;
        Bytes& l = e.local;
        Append32(l, kSigLocal);
        Append16(l, needed);
        Append16(l, flag);
        Append16(l, static_cast<uint16_t>(method));
        Append16(l, time);
        Append16(l, date);
        // The CRC and sizes are written in the local header even when a descriptor follows.
        Append32(l, crc);
        Append32(l, csize);
        Append32(l, usize);
        Append16(l, static_cast<uint32_t>(m.name.size()));
        Append16(l, static_cast<uint32_t>(m.extra.size()));
        l.insert(l.end(), m.name.begin(), m.name.end());
        AppendBytes(l, m.extra);
        AppendBytes(l, payload);
        // The descriptor is 16 bytes: its signature followed by a repeat of the CRC and both
        // sizes.
        if (descriptor) {
            Append32(l, kSigDescriptor);
            Append32(l, crc);
            Append32(l, csize);
            Append32(l, usize);
        }

        Bytes& c = e.central;
        Append32(c, kSigCentral);
        Append16(c, 20); // made by: FAT attributes, version 2.0
        Append16(c, needed);
        Append16(c, flag);
        Append16(c, static_cast<uint16_t>(method));
        Append16(c, time);
        Append16(c, date);
        Append32(c, crc);
        Append32(c, csize);
        Append32(c, usize);
        Append16(c, static_cast<uint32_t>(m.name.size()));
        Append16(c, static_cast<uint32_t>(m.extra.size()));
        Append16(c, 0);                    // comment length
        Append16(c, 0);                    // disk number, filled in by the layout
        Append16(c, 0);                    // internal attributes
        // The low byte of the external attributes uses the DOS form: 0x10 for a directory, 0x20
        // for the archive bit.
        Append32(c, folder ? 0x10 : 0x20); // directory or archive attribute
        Append32(c, 0);                    // local header offset, filled in by the layout
        c.insert(c.end(), m.name.begin(), m.name.end());
        AppendBytes(c, m.extra);

        archive.entries.push_back(std::move(e));
        ++index;
    }
    return archive;
}

// Splits an existing ZIP into per-member local and central blocks. It also keeps the bytes between
// the central directory and the end record, and the archive comment, so the archive can be laid
// out again elsewhere. ZIP64 and multi-disk input are rejected.
Archive ReadZip(const Bytes& zip) {
    if (zip.size() < 22)
        throw Error("not a ZIP file: too short for an end record");
    // The end record: the last signature whose comment reaches exactly to the end of the file.
    size_t end = std::string::npos;
    // The comment is at most 0xFFFF bytes, so the end record cannot start earlier than size - 22 -
    // 0xFFFF.
    size_t lowest = zip.size() >= 22 + 0xFFFF ? zip.size() - 22 - 0xFFFF : 0;
    // The post-decrement makes at run from size-22 down to lowest inclusive. A 22-byte file, for
    // example, checks only position 0.
    for (size_t at = zip.size() - 22 + 1; at-- > lowest;) {
        // Requiring the comment to reach exactly to the end of the file skips signature bytes that
        // happen to appear inside a comment.
        if (Get32(zip, at) == kSigEnd && at + 22 + Get16(zip, at + 20) == zip.size()) {
            end = at;
            break;
        }
    }
    if (end == std::string::npos)
        throw Error("not a ZIP file: no end of central directory record");
    // The ZIP64 locator is 20 bytes long and sits immediately before the end record.
    if (end >= 20 && Get32(zip, end - 20) == kSigZip64Locator)
        throw Error("ZIP64 archives are not supported");
    const uint16_t diskNumber = Get16(zip, end + 4), cdDisk = Get16(zip, end + 6);
    const uint16_t entriesOnDisk = Get16(zip, end + 8), entries = Get16(zip, end + 10);
    const uint32_t cdSize = Get32(zip, end + 12), cdOffset = Get32(zip, end + 16);
    // All-ones values in the end record mean the real values are held in ZIP64 records.
    if (entries == 0xFFFF || entriesOnDisk == 0xFFFF || cdSize == 0xFFFFFFFF ||
        cdOffset == 0xFFFFFFFF)
        throw Error("ZIP64 archives are not supported");
    if (diskNumber != 0 || cdDisk != 0 || entriesOnDisk != entries)
        throw Error("multi-disk archives cannot be wrapped");

    // Offsets may be relative to a prefix that precedes the archive in the file.
    uint64_t delta = 0;
    // If the stated offset does not land on a central signature, the directory is taken to end at
    // the end record. The offset correction is then delta = end - cdSize - cdOffset. For example,
    // with a 1000-byte prefix, cdOffset 500, cdSize 100 and end 1600, delta is 1000.
    if (entries > 0 && !(cdOffset + 4ull <= zip.size() && Get32(zip, cdOffset) == kSigCentral)) {
        if (end < uint64_t(cdSize) + cdOffset)
            throw Error("central directory not found");
        delta = end - cdSize - cdOffset;
    }

    // localAt is the absolute position of the local header, with delta already added.
    struct Item {
        uint64_t localAt;
        Bytes central;
    };
    std::vector<Item> items;
    size_t at = static_cast<size_t>(cdOffset + delta);
    for (uint32_t i = 0; i < entries; ++i) {
        // A central record has 46 fixed bytes followed by name, extra and comment, whose lengths
        // sit at offsets 28, 30 and 32.
        if (at + 46 > end || Get32(zip, at) != kSigCentral)
            throw Error("central directory record " + std::to_string(i) + " is damaged");
        const size_t len = 46 + Get16(zip, at + 28) + Get16(zip, at + 30) + Get16(zip, at + 32);
        if (at + len > end)
            throw Error("central directory record " + std::to_string(i) + " is cut short");
        // Offsets 20, 24 and 42 hold the compressed size, uncompressed size and local header
        // offset, and offset 34 holds the starting disk. All-ones in any of them means ZIP64.
        if (Get32(zip, at + 20) == 0xFFFFFFFF || Get32(zip, at + 24) == 0xFFFFFFFF ||
            Get32(zip, at + 42) == 0xFFFFFFFF || Get16(zip, at + 34) == 0xFFFF)
            throw Error("ZIP64 archives are not supported");
        // A ZIP64 extended information field anywhere in the extra field.
        for (size_t x = at + 46 + Get16(zip, at + 28), xe = x + Get16(zip, at + 30); x + 4 <= xe;
             x += 4 + Get16(zip, x + 2))
            if (Get16(zip, x) == 0x0001)
                throw Error("ZIP64 archives are not supported");
        // The central record is copied verbatim, including its comment.
        items.push_back(
            {Get32(zip, at + 42) + delta, Bytes(zip.begin() + at, zip.begin() + at + len)});
        at += len;
    }

    Archive archive;
    // The bytes between the last central record and the end record are kept so that the layout can
    // write them back.
    archive.afterCentral.assign(zip.begin() + at, zip.begin() + end);
    archive.comment.assign(zip.begin() + end + 22, zip.end());

    // Entries come out in the order of their data in the file, not the directory order. The sort
    // is stable, so records sharing a local offset keep their directory order.
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.localAt < b.localAt; });
    for (Item& item : items) {
        const Bytes& c = item.central;
        // The name is taken from the central record and is used only in error messages.
        const std::string name(c.begin() + 46, c.begin() + 46 + Get16(c, 28));
        const size_t l = static_cast<size_t>(item.localAt);
        if (l + 30 > zip.size() || Get32(zip, l) != kSigLocal)
            throw Error("local header of " + name + " not found");
        const uint16_t flag = Get16(zip, l + 6);
        // The local name and extra lengths may differ from the central ones, so the start of the
        // data is computed from the local header's own fields.
        const size_t nameLen = Get16(zip, l + 26), extraLen = Get16(zip, l + 28);
        for (size_t x = l + 30 + nameLen, xe = x + extraLen; x + 4 <= xe;
             x += 4 + Get16(zip, x + 2))
            if (Get16(zip, x) == 0x0001)
                throw Error("ZIP64 archives are not supported (member " + name + ")");
        // The CRC and sizes come from the central record, since the local header may hold zeros
        // when bit 3 is set.
        const uint32_t crc = Get32(c, 16), csize = Get32(c, 20), usize = Get32(c, 24);
        const size_t dataAt = l + 30 + nameLen + extraLen;
        if (dataAt + uint64_t(csize) > zip.size())
            throw Error("data of " + name + " runs past the end of the file");

        ArchiveEntry e;
        e.uncompressedSize = usize;
        e.central = std::move(item.central);
        // The local block covers the header through the end of the compressed data. Any descriptor
        // is added separately below.
        e.local.assign(zip.begin() + l, zip.begin() + dataAt + csize);
        if (flag & kFlagDescriptor) {
            // The stub takes CRC and sizes from the local header alone: complete it.
            Put32(e.local, 14, crc);
            Put32(e.local, 18, csize);
            Put32(e.local, 22, usize);
            // The stub passes over 16 bytes: a descriptor without its signature gets one.
            size_t d = dataAt + csize;
            // A descriptor with its signature is 16 bytes. A 12-byte one without the signature
            // gets the signature prepended, so every rewritten descriptor is 16 bytes.
            if (d + 16 <= zip.size() && Get32(zip, d) == kSigDescriptor) {
                e.local.insert(e.local.end(), zip.begin() + d, zip.begin() + d + 16);
            } else if (d + 12 <= zip.size()) {
                Append32(e.local, kSigDescriptor);
                e.local.insert(e.local.end(), zip.begin() + d, zip.begin() + d + 12);
            } else {
                throw Error("data descriptor of " + name + " is missing");
            }
        }
        archive.entries.push_back(std::move(e));
    }
    return archive;
}

// Sums the sizes in 64 bits but truncates to 32 bits on return, so totals beyond 4 GiB wrap.
uint32_t TotalSize(const Archive& archive) {
    uint64_t total = 0;
    for (const ArchiveEntry& e : archive.entries)
        total += e.uncompressedSize;
    return static_cast<uint32_t>(total);
}

// Writes the local blocks, then the central records patched with each local block's placement,
// then afterCentral and the end record. place maps a position in the output to a disk and offset.
// spanMarker prepends four bytes, which shifts every position by 4.
Bytes LayOutArchive(const Archive& archive, bool spanMarker,
                    const std::function<Placement(uint64_t)>& place, uint64_t* endRecordPos) {
    if (archive.entries.size() > 0xFFFF)
        throw Error("too many members for an archive without ZIP64");
    if (archive.comment.size() > 0xFFFF)
        throw Error("archive comment too long");
    Bytes out;
    if (spanMarker)
        Append32(out, kSigDescriptor);
    std::vector<uint64_t> localPos;
    for (const ArchiveEntry& e : archive.entries) {
        localPos.push_back(out.size());
        AppendBytes(out, e.local);
    }
    const uint64_t cdPos = out.size();
    std::vector<uint64_t> centralPos;
    for (size_t i = 0; i < archive.entries.size(); ++i) {
        centralPos.push_back(out.size());
        Bytes central = archive.entries[i].central;
        // Positions handed to place are relative to the start of out and include the span marker.
        const Placement p = place(localPos[i]);
        // Offsets 34 and 42 of a central record hold the starting disk and the local header
        // offset.
        Put16(central, 34, p.disk);
        Put32(central, 42, p.offset);
        AppendBytes(out, central);
    }
    const uint64_t cdSize = out.size() - cdPos;
    AppendBytes(out, archive.afterCentral);
    const uint64_t endPos = out.size();
    // The whole archive, up to the end of its comment, must fit 32-bit offsets.
    if (endPos + 22 + archive.comment.size() > 0xFFFFFFFFull)
        throw Error("archive too large for an archive without ZIP64");
    // The end record names both the disk it sits on and the disk where the central directory
    // starts.
    const Placement endAt = place(endPos), cdAt = place(cdPos);
    uint32_t onDisk = 0;
    for (uint64_t at : centralPos) // a central record counts on the disk where it starts
        if (place(at).disk == endAt.disk)
            ++onDisk;
    Append32(out, kSigEnd);
    Append16(out, endAt.disk);
    Append16(out, cdAt.disk);
    // With a single-disk placement every record lands on the end record's disk, so this count
    // equals the total.
    Append16(out, onDisk);
    Append16(out, static_cast<uint32_t>(archive.entries.size()));
    Append32(out, static_cast<uint32_t>(cdSize));
    Append32(out, cdAt.offset);
    Append16(out, static_cast<uint32_t>(archive.comment.size()));
    AppendBytes(out, archive.comment);
    if (endRecordPos)
        *endRecordPos = endPos;
    return out;
}

// Lays the archive out on one disk, with every position shifted by base, the point where the
// archive starts in the final file. With base 0x8000, for example, the first local header is
// recorded at 0x8000.
Bytes ArchiveBytes(const Archive& archive, uint32_t base, uint32_t* endRecordOffset) {
    uint64_t endPos = 0;
    Bytes out = LayOutArchive(
        archive, false,
        [base](uint64_t pos) {
            // The sum is checked in 64 bits before narrowing, so an offset past 4 GiB is rejected
            // instead of wrapping.
            if (base + pos > 0xFFFFFFFFull)
                throw Error("package too large for an archive without ZIP64");
            return Placement{0, static_cast<uint32_t>(base + pos)};
        },
        &endPos);
    if (endRecordOffset)
        *endRecordOffset = static_cast<uint32_t>(base + endPos);
    return out;
}

// Reads the whole file as raw bytes. An empty file gives an empty buffer.
Bytes ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Error("cannot open " + path);
    Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reaching end of file is normal here; only badbit counts as a read error.
    if (in.bad())
        throw Error("cannot read " + path);
    return data;
}

// Creates or truncates the file. Failures to open, write or close all show up in the stream state
// checked after close.
void WriteFileBytes(const std::string& path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
    out.close();
    if (!out)
        throw Error("cannot write " + path);
}

} // namespace sfxpack
