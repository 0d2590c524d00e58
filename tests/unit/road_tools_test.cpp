// Archives written by other tools (Info-ZIP zip, Python's zipfile, 7z, bsdtar), extracted by
// the engine and by unzip from the same bytes: contents and file times must agree.
//
// Both sides run in one fixed time zone two hours ahead of UTC: the writers store the local
// wall-clock time as the DOS time, unzip turns it back into the same instant, and the engine,
// told through the stand-in that local time is UTC + 120 minutes, must arrive at that instant
// too.
#include "road_zip.h"
#include "support/sfxpack.h"

#include <sys/stat.h>
#include <utime.h>

using namespace roadtest;

namespace {

const char TOOL_ZONE[] = "TZ=XYZ-2";
const int TOOL_ZONE_MINUTES = 120;

int Shell(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

// Seconds since 1970 of a FILETIME.
long long UnixSeconds(const FILETIME& t) {
    unsigned long long v = ((unsigned long long)t.dwHighDateTime << 32) | t.dwLowDateTime;
    return (long long)(v / 10000000ULL) - 11644473600LL;
}

class ToolArchiveTest : public RoadTest {
  protected:
    std::string source; // the tree the tools pack
    std::string work;
    bool intoDriveRoot = false; // unzip into "D:\", a drive whose root is the out folder

    void SetUp() override {
        RoadTest::SetUp();
        work = Host("tools");
        source = work + "/src";
        std::filesystem::create_directories(source + "/sub/deeper");
        std::filesystem::create_directories(source + "/emptydir");
        std::string text, noise;
        for (int i = 0; i < 4000; ++i) {
            text += "line " + std::to_string(i) + " of a text that compresses well\n";
        }
        unsigned x = 12345;
        for (int i = 0; i < 70000; ++i) {
            x = x * 1103515245u + 12345u;
            noise.push_back((char)(x >> 16));
        }
        Put("empty.txt", "");
        Put("one.txt", "1");
        Put("text.txt", text);
        Put("sub/noise.bin", noise);
        Put("sub/deeper/block.bin", std::string(4096, '\xAB'));
        // Even seconds: a DOS time holds seconds in steps of two.
        long long base = 1623764730; // 2021-06-15 13:45:30 UTC
        int i = 0;
        for (auto& entry : std::filesystem::recursive_directory_iterator(source)) {
            if (entry.is_regular_file()) {
                struct utimbuf times {
                    (time_t)(base + 86400LL * 40 * i), (time_t)(base + 86400LL * 40 * i)
                };
                utime(entry.path().c_str(), &times);
                ++i;
            }
        }
        hostwin::SetLocalTimeOffsetMinutes(TOOL_ZONE_MINUTES);
    }

    void Put(const std::string& relative, const std::string& bytes) {
        sfxtest::WriteHostFile(source + "/" + relative, bytes);
    }

    // What unzip makes of the archive, in a fresh folder ("" when it fails).
    std::string UnzipReference(const std::string& archive, const char* password) {
        std::string reference = work + "/reference";
        std::filesystem::remove_all(reference);
        std::string pw = password ? std::string(" -P ") + password : "";
        int status = Shell(std::string(TOOL_ZONE) + " unzip -qq -o" + pw + " " + Quote(archive) +
                           " -d " + Quote(reference));
        EXPECT_EQ(status, 0) << archive;
        return status == 0 ? reference : std::string();
    }

    // Extracts the archive with the engine (raw zip bytes, archive start 0) and with unzip, and
    // compares every file's bytes and time, and every folder.
    void CompareWithUnzip(const std::string& archive, const char* password = nullptr) {
        SCOPED_TRACE(archive);
        std::string reference = UnzipReference(archive, password);
        ASSERT_FALSE(reference.empty());
        std::filesystem::remove_all(Out(""));
        static char held[64];
        if (password) {
            strcpy(held, password);
            sfx.password = held;
        } else {
            sfx.password = nullptr;
        }
        ResetPlatform();
        std::string outFolder = "C:\\out\\";
        if (intoDriveRoot) {
            std::filesystem::create_directories(Out(""));
            hostwin::MapDrive('D', Out(""));
            outFolder = "D:\\";
            lstrcpyA(sfx.unzipFolder, outFolder.c_str());
        }
        hostwin::SetLocalTimeOffsetMinutes(TOOL_ZONE_MINUTES);
        sfx.filesUnzipped = 0;
        ASSERT_EQ(Extract(sfxtest::ReadHostFile(archive)), 0)
            << ::testing::PrintToString(BoxTexts());
        EXPECT_TRUE(hostwin::MessageBoxes().empty());
        int files = 0;
        for (auto& entry : std::filesystem::recursive_directory_iterator(reference)) {
            std::string relative = std::filesystem::relative(entry.path(), reference).string();
            SCOPED_TRACE(relative);
            if (entry.is_directory()) {
                EXPECT_TRUE(std::filesystem::is_directory(Out(relative)));
                continue;
            }
            files++;
            EXPECT_EQ(OutFile(relative), sfxtest::ReadHostFile(entry.path().string()));
            std::string windowsPath = outFolder + relative;
            std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
            auto times = hostwin::GetFileTimes(hostwin::HostPath(windowsPath));
            ASSERT_TRUE(times.set);
            struct stat st {};
            ASSERT_EQ(stat(entry.path().c_str(), &st), 0);
            EXPECT_EQ(UnixSeconds(times.write), (long long)st.st_mtime);
            EXPECT_EQ(UnixSeconds(times.creation), (long long)st.st_mtime);
            // And the instant the source file carried.
            struct stat original {};
            if (stat((source + "/" + relative).c_str(), &original) == 0) {
                EXPECT_EQ(UnixSeconds(times.write), (long long)original.st_mtime);
            }
        }
        EXPECT_EQ(files, 5);
        EXPECT_EQ(sfx.filesUnzipped, files);
        _lclose(sfx.archiveFile);
        sfx.archiveFile = 0;
    }

    // Archives whose local headers leave the sizes to data descriptors are outside what the
    // engine reads: one box (message 31), nothing outside the folder.
    void ExpectCleanFailure(const std::string& archive) {
        SCOPED_TRACE(archive);
        std::filesystem::remove_all(Out(""));
        ResetPlatform();
        std::set<std::string> before = TreeOf(root);
        EXPECT_EQ(Extract(sfxtest::ReadHostFile(archive)), GUARD_ABORT);
        EXPECT_EQ(OnlyBoxText(), "Invalid ZIP header.  Possible cause: file transfer error.");
        for (const auto& p : TreeOf(root)) {
            EXPECT_TRUE(p.rfind("out/", 0) == 0 || before.count(p) || p == "pkg.zip") << p;
        }
        EXPECT_EQ(hostwin::OpenHandleCount(), 1);
        _lclose(sfx.archiveFile);
        sfx.archiveFile = 0;
    }

    void ExpectStreamedCrcFailure(const std::string& archive, const char* password) {
        SCOPED_TRACE(archive);
        std::string reference = UnzipReference(archive, password);
        ASSERT_FALSE(reference.empty());
        std::filesystem::remove_all(Out(""));
        ResetPlatform();
        static char held[64];
        strcpy(held, password ? password : "");
        sfx.password = password ? held : nullptr;
        EXPECT_EQ(Extract(sfxtest::ReadHostFile(archive)), GUARD_ABORT);
        std::string text = OnlyBoxText();
        EXPECT_EQ(text.rfind("ZIP damaged: file C:\\out\\", 0), 0u) << text;
        EXPECT_NE(text.find(").  Possible cause: file transfer error."), std::string::npos);
        int compared = 0;
        for (auto& entry : std::filesystem::recursive_directory_iterator(Out(""))) {
            if (!entry.is_regular_file()) {
                continue;
            }
            std::string relative = std::filesystem::relative(entry.path(), Out("")).string();
            EXPECT_EQ(sfxtest::ReadHostFile(entry.path().string()),
                      sfxtest::ReadHostFile(reference + "/" + relative))
                << relative;
            compared++;
        }
        EXPECT_GE(compared, 1);
        EXPECT_EQ(hostwin::OpenHandleCount(), 1);
        _lclose(sfx.archiveFile);
        sfx.archiveFile = 0;
    }

    // The archive as the packager wraps it into a self-extractor: local headers completed from
    // the central directory where a streaming writer left them to the data descriptors.
    std::string Wrap(const std::string& archive) {
        std::string wrapped = archive + ".wrapped";
        sfxpack::WriteFileBytes(
            wrapped, sfxpack::ArchiveBytes(sfxpack::ReadZip(sfxpack::ReadFileBytes(archive))));
        return wrapped;
    }

    std::string Make(const std::string& name, const std::string& command) {
        std::string archive = work + "/" + name;
        std::filesystem::remove(archive);
        // "@A" in the command stands for the archive's path.
        std::string line = command;
        line.replace(line.find("@A"), 2, Quote(archive));
        EXPECT_EQ(Shell("cd " + Quote(source) + " && " + TOOL_ZONE + " " + line + " 2> /dev/null"),
                  0)
            << line;
        return archive;
    }
};

TEST_F(ToolArchiveTest, InfoZipStoredAndEncrypted) {
    CompareWithUnzip(Make("stored.zip", "zip -q -r -0 -X -D @A ."));
    CompareWithUnzip(Make("folders.zip", "zip -q -r -0 -X @A ."));
    CompareWithUnzip(Make("encrypted.zip", "zip -q -r -0 -X -P s3cret @A ."), "s3cret");
}

// Written to a pipe, zip cannot go back to the local headers: the CRC-32 is left to the data
// descriptors. The engine takes CRC-32 and sizes from the local headers only, so the first
// member with data stops with the CRC message, its bytes complete; for encrypted members the
// password check against the time byte passes first.
TEST_F(ToolArchiveTest, InfoZipStreamedThroughAPipeCarriesDataDescriptors) {
    std::string plain = Make("streamed.zip", "zip -q -r -0 -X -D - . | cat > @A");
    std::string bytes = sfxtest::ReadHostFile(plain);
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_TRUE(bytes[6] & GPF_DATA_DESCRIPTOR);
    ExpectStreamedCrcFailure(plain, nullptr);
    std::string encrypted = Make("streamed-enc.zip", "zip -q -r -0 -X -D -P pipe - . | cat > @A");
    ExpectStreamedCrcFailure(encrypted, "pipe");
    // Wrapped by the packager, the same archives extract completely.
    CompareWithUnzip(Wrap(plain));
    CompareWithUnzip(Wrap(encrypted), "pipe");
    CompareWithUnzip(Wrap(Make("streamed-deflated.zip", "zip -q -r -9 -X -D - . | cat > @A")));
}

TEST_F(ToolArchiveTest, InfoZipDeflated) {
    CompareWithUnzip(Make("deflated.zip", "zip -q -r -9 -X @A ."));
    CompareWithUnzip(Make("deflated-enc.zip", "zip -q -r -X -P pw @A ."), "pw");
}

TEST_F(ToolArchiveTest, PythonZipfile) {
    const char* script = "python3 -c \"import os,sys,zipfile\n"
                         "def pack(path, method, stream):\n"
                         "    out = open(path, 'wb')\n"
                         "    class NoSeek:\n"
                         "        def write(self, b): return out.write(b)\n"
                         "        def flush(self): out.flush()\n"
                         "    z = zipfile.ZipFile(NoSeek() if stream else out, 'w', method)\n"
                         "    for d, dirs, files in sorted(os.walk('.')):\n"
                         "        for n in sorted(dirs): z.write(os.path.join(d, n)[2:])\n"
                         "        for n in sorted(files): z.write(os.path.join(d, n)[2:])\n"
                         "    z.close(); out.close()\n"
                         "pack(sys.argv[1] + '.stored', zipfile.ZIP_STORED, False)\n"
                         "pack(sys.argv[1] + '.streamed', zipfile.ZIP_STORED, True)\n"
                         "pack(sys.argv[1] + '.deflated', zipfile.ZIP_DEFLATED, False)\n"
                         "\" @A";
    std::string base = Make("python", script);
    CompareWithUnzip(base + ".stored");
    // Written to a stream, zipfile leaves the sizes to the descriptors, which are never read:
    // the run stops at the data that follows the empty local sizes.
    ExpectCleanFailure(base + ".streamed");
    CompareWithUnzip(Wrap(base + ".streamed"));
    CompareWithUnzip(base + ".deflated");
}

TEST_F(ToolArchiveTest, SevenZip) {
    CompareWithUnzip(Make("7z-stored.zip", "7z a -tzip -mx=0 -bd @A . > /dev/null"));
    CompareWithUnzip(
        Make("7z-encrypted.zip", "7z a -tzip -mx=0 -mem=ZipCrypto -pseven -bd @A . > /dev/null"),
        "seven");
    CompareWithUnzip(Make("7z-deflated.zip", "7z a -tzip -mx=9 -bd @A . > /dev/null"));
}

TEST_F(ToolArchiveTest, Bsdtar) {
    std::string stored =
        Make("bsdtar-stored.zip", "bsdtar --format zip --options zip:compression=store -cf @A .");
    std::string deflated = Make("bsdtar-deflated.zip", "bsdtar --format zip -cf @A .");
    ExpectStreamedCrcFailure(stored, nullptr);
    ExpectCleanFailure(deflated);
    CompareWithUnzip(Wrap(stored));
    CompareWithUnzip(Wrap(deflated));
    // Packed from ".", every name starts with "./", which names the unzip folder itself: also
    // when that folder is a drive's root.
    EXPECT_EQ(sfxtest::ReadHostFile(stored).substr(30, 2), "./");
    intoDriveRoot = true;
    CompareWithUnzip(Wrap(stored));
    CompareWithUnzip(Wrap(deflated));
}

// The command-line extraction tool ends cleanly when a run unwinds inside a deflate block (the
// archive is cut there): what the run left is released, so the sanitizers' leak check passes
// and the tool's exit code is the run's.
TEST_F(ToolArchiveTest, HostExtractReleasesWhatAnUnwoundRunLeft) {
    std::string archive = Make("cut.zip", "zip -q -9 -X @A text.txt");
    std::string bytes = sfxtest::ReadHostFile(archive);
    sfxtest::WriteHostFile(archive, bytes.substr(0, bytes.size() / 2));
    std::filesystem::create_directories(work + "/cut");
    std::string output = work + "/host_extract.txt";
    EXPECT_EQ(Shell(std::string(SFX_BINARY_DIR) + "/tests/host_extract " + Quote(archive) + " " +
                    Quote(work + "/cut") + " 2> " + Quote(output)),
              GUARD_ABORT);
    std::string report = sfxtest::ReadHostFile(output);
    EXPECT_NE(report.find("Error reading"), std::string::npos) << report;
    EXPECT_EQ(report.find("LeakSanitizer"), std::string::npos) << report;
}

} // namespace
