// Test-side archive writer for the extraction road: hand-made ZIP bytes with every field under
// the test's control (sizes, flags, methods, times, encryption, descriptors, trailing records),
// plus the set-up that points the engine at such bytes as its archive file.
#pragma once

#include "engine_fixture.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>

namespace roadtest {

inline u32 ZipCrc(const std::string& data) {
    return (u32)crc32(0, (const Bytef*)data.data(), (uInt)data.size());
}

inline std::string RawDeflate(const std::string& data) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, data.size()) + 16, '\0');
    z.next_in = (Bytef*)data.data();
    z.avail_in = (uInt)data.size();
    z.next_out = (Bytef*)&out[0];
    z.avail_out = (uInt)out.size();
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Traditional encryption as writers apply it, from zlib's CRC table.
struct ZipCipher {
    u32 k0 = 0x12345678, k1 = 0x23456789, k2 = 0x34567890;
    explicit ZipCipher(const std::string& password) {
        for (unsigned char c : password) {
            Update(c);
        }
    }
    void Update(u8 c) {
        const z_crc_t* table = get_crc_table();
        k0 = (u32)table[(k0 ^ c) & 0xFF] ^ (k0 >> 8);
        k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
        k2 = (u32)table[(k2 ^ (k1 >> 24)) & 0xFF] ^ (k2 >> 8);
    }
    u8 Stream() const {
        u32 t = (k2 | 2) & 0xFFFF;
        return (u8)((t * (t ^ 1)) >> 8);
    }
    std::string Encrypt(const std::string& plain) {
        std::string out;
        for (unsigned char c : plain) {
            out.push_back((char)(c ^ Stream()));
            Update(c);
        }
        return out;
    }
};

struct ZipEntry {
    ZipEntry(std::string entryName, std::string content)
        : name(std::move(entryName)), data(std::move(content)) {}
    std::string name;
    std::string data; // uncompressed content
    u16 method = METHOD_STORED;
    bool deflate = false;                        // compress data with zlib (method 8)
    std::string password;                        // non-empty: traditional encryption
    bool descriptor = false;                     // bit 3 with a 16-byte descriptor after the data
    u16 time = 0x6000;                           // 12:00:00
    u16 date = (u16)((44 << 9) | (3 << 5) | 15); // 2024-03-15
    std::optional<u32> crc;                      // header CRC-32 (default: of data)
    std::optional<u32> compressedSize;
    std::optional<u32> uncompressedSize;
    std::optional<std::string> payload; // raw member data bytes (overrides data/encryption)
    std::string extra;
    u8 checkByte = 0; // set when encrypting: the 12th header byte's plain value
};

inline void Put16(std::string& s, u32 v) {
    s.push_back((char)(v & 0xFF));
    s.push_back((char)((v >> 8) & 0xFF));
}
inline void Put32(std::string& s, u32 v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// The member data as stored: compressed, then encrypted behind its 12-byte header.
inline std::string MemberPayload(ZipEntry& e) {
    if (e.payload) {
        return *e.payload;
    }
    std::string body = e.deflate ? RawDeflate(e.data) : e.data;
    if (e.password.empty()) {
        return body;
    }
    ZipCipher cipher(e.password);
    std::string header(12, '\0');
    for (int i = 0; i < 11; ++i) {
        header[i] = (char)(0x30 + i * 7);
    }
    u32 crc = e.crc ? *e.crc : ZipCrc(e.data);
    header[11] = (char)(e.descriptor ? (e.time >> 8) : (crc >> 24));
    return cipher.Encrypt(header) + cipher.Encrypt(body);
}

inline std::string LocalRecord(ZipEntry e) {
    std::string payload = MemberPayload(e);
    u16 flags =
        (u16)((e.password.empty() ? 0 : GPF_ENCRYPTED) | (e.descriptor ? GPF_DATA_DESCRIPTOR : 0));
    std::string s = "PK\3\4";
    Put16(s, 20);
    Put16(s, flags);
    Put16(s, e.deflate ? METHOD_DEFLATED : e.method);
    Put16(s, e.time);
    Put16(s, e.date);
    Put32(s, e.crc ? *e.crc : ZipCrc(e.data));
    Put32(s, e.compressedSize ? *e.compressedSize : (u32)payload.size());
    Put32(s, e.uncompressedSize ? *e.uncompressedSize : (u32)e.data.size());
    Put16(s, (u32)e.name.size());
    Put16(s, (u32)e.extra.size());
    s += e.name + e.extra + payload;
    if (e.descriptor) {
        s += "PK\7\x08";
        Put32(s, ZipCrc(e.data));
        Put32(s, (u32)payload.size());
        Put32(s, (u32)e.data.size());
    }
    return s;
}

inline std::string CentralRecord(const std::string& name, const std::string& extra = "",
                                 const std::string& comment = "") {
    std::string s = "PK\1\2";
    Put16(s, 20);
    Put16(s, 20);
    for (int i = 0; i < 4; ++i) {
        Put16(s, 0);
    }
    Put32(s, 0);
    Put32(s, 0);
    Put32(s, 0);
    Put16(s, (u32)name.size());
    Put16(s, (u32)extra.size());
    Put16(s, (u32)comment.size());
    Put16(s, 0);
    Put16(s, 0);
    Put32(s, 0);
    Put32(s, 0);
    return s + name + extra + comment;
}

inline std::string EndRecord(const std::string& comment = "", std::optional<u16> length = {}) {
    std::string s = "PK\5\6";
    for (int i = 0; i < 4; ++i) {
        Put16(s, 0);
    }
    Put32(s, 0);
    Put32(s, 0);
    Put16(s, length ? *length : (u32)comment.size());
    return s + comment;
}

// A complete single-file archive: local records, central directory, end record.
inline std::string BuildZip(const std::vector<ZipEntry>& entries, const std::string& comment = "") {
    std::string s;
    for (const auto& e : entries) {
        s += LocalRecord(e);
    }
    for (const auto& e : entries) {
        s += CentralRecord(e.name);
    }
    return s + EndRecord(comment);
}

// Every regular file and folder under a host folder, as paths relative to it.
inline std::set<std::string> TreeOf(const std::string& folder) {
    std::set<std::string> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        out.insert(std::filesystem::relative(it->path(), folder).string() +
                   (it->is_directory() ? "/" : ""));
    }
    return out;
}

// An engine fixture for whole runs: drive C: is a temporary host folder holding the archive
// as C:\pkg.zip (archive start 0) and the unzip folder C:\out.
class RoadTest : public sfxtest::EngineTest {
  protected:
    void SetUp() override {
        sfxtest::EngineTest::SetUp();
        AssembleRecordSignatures();
        lstrcpyA(sfx.unzipFolder, "C:\\out");
        sfx.overwriteWithoutPrompt = 1;
        sfx.mainDialog = hostwin::CreateTestWindow("#32770", nullptr, 0);
        sfx.startupGuardArmed = 1;
        // Fatal calls outside a whole run unwind as inside one; a run sets this itself.
        sfx.extractionRunning = 1;
        std::filesystem::create_directories(Host("out"));
    }

    // A fresh stand-in between the cases of a table. The stand-in's reset frees every block it
    // handed out, so the engine's buffers are allocated again.
    void ResetPlatform() {
        hostwin::Reset();
        hostwin::MapDrive('C', root);
        AllocateIoBuffers();
        sfx.slidingWindow = (u8*)LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, SLIDING_WINDOW_ALLOC);
        sfx.scratchMessage = (char*)LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, SCRATCH_MESSAGE_SIZE);
        sfx.mainDialog = hostwin::CreateTestWindow("#32770", nullptr, 0);
        sfx.archiveFile = 0;
        sfx.outputFile = 0;
        sfx.extractionRunning = 1;
    }

    void OpenArchive(const std::string& bytes, const std::string& windowsName = "C:\\pkg.zip") {
        sfxtest::WriteHostFile(hostwin::HostPath(windowsName), bytes);
        sfx.archiveFile = _lopen(windowsName.c_str(), OF_READ);
        ASSERT_NE(sfx.archiveFile, HFILE_ERROR);
        sfxConfig.archiveStart = 0;
    }

    // Runs a whole extraction of the given archive bytes, under a start-up guard of the test's
    // own that must never be reached.
    int Extract(const std::string& bytes) {
        OpenArchive(bytes);
        return RunWithStartupGuard();
    }

    int RunWithStartupGuard() {
        int reachedStartup = ARM_GUARD();
        if (reachedStartup) {
            ADD_FAILURE() << "an unwinding escaped the run";
            return -1;
        }
        GuardSlot armed = sfx.guard;
        int result = RunGuardedExtraction();
        // However the run ended, the slot holds the guard it found.
        EXPECT_EQ(memcmp(&armed, &sfx.guard, sizeof armed), 0);
        EXPECT_EQ(sfx.extractionRunning, 0);
        return result;
    }

    std::string Out(const std::string& relative) const { return Host("out/" + relative); }
    std::string OutFile(const std::string& relative) const {
        return sfxtest::ReadHostFile(Out(relative));
    }
    bool Exists(const std::string& relative) const {
        return std::filesystem::exists(Out(relative));
    }

    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const auto& b : hostwin::MessageBoxes()) {
            texts.push_back(b.text);
        }
        return texts;
    }
};

} // namespace roadtest
