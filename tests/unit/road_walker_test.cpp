// Whole runs over hand-made archives: the guarded run, the record walk, the records that end
// it, and every failure of the walk with its box and code.
#include "road_zip.h"

#include <random>

using namespace roadtest;

namespace {

// Each byte is the low 8 bits of one Mersenne Twister draw, so the same seed always gives the same
// bytes and a failing case can be rerun as is.
std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) {
        c = (char)(rng() & 0xFF);
    }
    return s;
}

using sfxtest::ReadErrorText;

// Compared in full against the box text, so these must match the engine's messages byte for byte.
const char BAD_HEADER[] = "Invalid ZIP header.  Possible cause: file transfer error.";
const char NAME_TOO_LONG[] = "Zip file contains filenames longer than are allowed by\nWindows. "
                             "Mirvak Self-Extractor cannot process this\nZip file.";

class WalkerTest : public RoadTest {};

// Four entries with one folder among them: filesUnzipped counts only the three files. The archive
// also carries the five-byte comment "12345", which the walk must read past.
TEST_F(WalkerTest, ExtractsStoredFilesAndFoldersAndPassesOverTheDirectory) {
    std::string big = RandomBytes(5000, 1);
    std::string bytes = BuildZip(
        {{"a.bin", big}, {"empty.txt", ""}, {"docs/sub/", ""}, {"docs/sub/b.txt", "hello"}},
        "12345");
    // Two distinct sentinel handles, so the cursor history shows that the wait cursor came first
    // and the arrow cursor last.
    sfx.waitCursor = (HCURSOR)0x11;
    sfx.arrowCursor = (HCURSOR)0x22;
    EXPECT_EQ(Extract(bytes), 0);
    EXPECT_TRUE(hostwin::MessageBoxes().empty());
    EXPECT_EQ(OutFile("a.bin"), big);
    EXPECT_TRUE(Exists("empty.txt"));
    EXPECT_EQ(OutFile("empty.txt"), "");
    EXPECT_TRUE(std::filesystem::is_directory(Out("docs/sub")));
    EXPECT_EQ(OutFile("docs/sub/b.txt"), "hello");
    EXPECT_EQ(sfx.filesUnzipped, 3);
    // Two full blocks of a.bin count; partial blocks do not.
    EXPECT_EQ(sfx.bytesWritten, 4096u);
    // The last central directory name passed over, and the file left after the comment.
    EXPECT_STREQ(sfx.memberName, "docs/sub/b.txt");
    // The archive position equals its size: the end record and its comment were consumed and
    // nothing was left unread.
    EXPECT_EQ(_llseek(sfx.archiveFile, 0, FILE_CURRENT), (LONG)bytes.size());
    EXPECT_EQ(sfx.outputFile, 0);
    EXPECT_EQ(sfx.extractionRunning, 0);
    const auto& cursors = hostwin::CursorHistory();
    ASSERT_GE(cursors.size(), 2u);
    EXPECT_EQ(cursors.front(), (HCURSOR)0x11);
    EXPECT_EQ(cursors.back(), (HCURSOR)0x22);
}

TEST_F(WalkerTest, DeflatedMembersExtract) {
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        text += "line " + std::to_string(i) + " of a compressible text\n";
    }
    ZipEntry e{"deflated.txt", text};
    e.deflate = true;
    EXPECT_EQ(Extract(BuildZip({e, {"after.txt", "tail"}})), 0)
        << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(OutFile("deflated.txt"), text);
    EXPECT_EQ(OutFile("after.txt"), "tail");
}

// One row of the walk table: the archive bytes, the offset written to sfxConfig.archiveStart, the
// expected return of RunWithStartupGuard (0 for success, 2 for the failures listed) and the
// expected single box text.
struct WalkCase {
    const char* what;
    std::string bytes;
    u32 archiveStart;
    int result;
    std::string box; // "" for none
};

TEST_F(WalkerTest, RecordsAndFailuresOfTheWalk) {
    std::string member = LocalRecord({"m.txt", "data"});
    // Signature, 16 bytes of data, then a two-byte size of zero: 22 bytes. Cutting it to 20 leaves
    // the size field short.
    std::string digitalSignature = "PK\5\5" + std::string(16, 'x') + std::string("\0\0", 2);
    // 200 and 201 bytes bracket the longest central name the walk accepts.
    std::string longName(200, 'n'), tooLong(201, 'n');
    const std::vector<WalkCase> cases = {
        {"end record comment past the file's end", member + EndRecord("", 500), 0, 0, ""},
        {"end record of 17 bytes", member + EndRecord().substr(0, 21), 0, 2, ReadErrorText(7)},
        {"digital signature ends the walk", member + digitalSignature + "junk" + EndRecord(), 0, 0,
         ""},
        {"digital signature cut short", member + digitalSignature.substr(0, 20), 0, 2,
         ReadErrorText(7)},
        {"junk after a member", member + "JUNK" + EndRecord(), 0, 2, BAD_HEADER},
        {"descriptor signature where a record belongs", member + "PK\7\x08" + EndRecord(), 0, 2,
         BAD_HEADER},
        {"temporary spanning marker passed over", "PK00" + member + EndRecord(), 0, 0, ""},
        {"nothing at all", "", 0, 2, ReadErrorText(9)},
        {"signature cut", member + "PK", 0, 2, ReadErrorText(9)},
        {"central header cut", member + CentralRecord("m.txt").substr(0, 30), 0, 2,
         ReadErrorText(6)},
        {"central name cut", member + CentralRecord("m.txt").substr(0, 48), 0, 2, ReadErrorText(1)},
        {"central name of 200 bytes", member + CentralRecord(longName) + EndRecord(), 0, 0, ""},
        {"central name of 201 bytes", member + CentralRecord(tooLong) + EndRecord(), 0, 2,
         NAME_TOO_LONG},
        {"central extra and comment passed over",
         member + CentralRecord("m.txt", "EXTRA", "a comment") + EndRecord(), 0, 0, ""},
        {"archive start past the end", member + EndRecord(), 100000, 2, ReadErrorText(9)},
        {"archive start the seek cannot reach", member + EndRecord(), 0x80000000u, 2,
         "I/O error on file.  Possible cause: file transfer error."},
        {"archive start inside a larger file", "STUB BYTES" + member + EndRecord(), 10, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetPlatform();
        std::filesystem::remove_all(Out(""));
        OpenArchive(c.bytes);
        // Set after OpenArchive, which resets the start to 0. The row with 10 skips "STUB BYTES",
        // which is exactly ten bytes.
        sfxConfig.archiveStart = c.archiveStart;
        EXPECT_EQ(RunWithStartupGuard(), c.result);
        if (c.box.empty()) {
            EXPECT_TRUE(hostwin::MessageBoxes().empty()) << ::testing::PrintToString(BoxTexts());
        } else {
            ASSERT_EQ(hostwin::MessageBoxes().size(), 1u);
            const auto& box = hostwin::MessageBoxes()[0];
            EXPECT_EQ(box.text, c.box);
            // Every failure box has the same type, owner and caption. Only the text differs
            // between rows.
            EXPECT_EQ(box.type, (UINT)(MB_OK | MB_ICONHAND));
            EXPECT_EQ(box.owner, sfx.mainDialog);
            EXPECT_EQ(box.caption, "Mirvak Self-Extractor");
        }
        EXPECT_EQ(sfx.extractionRunning, 0);
        // The run leaves the archive handle open, so it is closed here before the next row opens
        // its own.
        _lclose(sfx.archiveFile);
        sfx.archiveFile = 0;
    }
}

TEST_F(WalkerTest, UnwindingClosesTheOutputFileOnceAndLeavesIt) {
    // The member claims 5000 bytes but the file ends after 3000 of them.
    std::string data = RandomBytes(5000, 2);
    // A 30-byte local header plus the 7-byte name "cut.bin" plus 3000 of the 5000 data bytes the
    // header claims.
    std::string bytes = LocalRecord({"cut.bin", data}).substr(0, 30 + 7 + 3000);
    HFILE open = 0;
    int runningDuringBox = 0;
    // Records the output handle and the running flag at the moment the box appears. This shows the
    // file is still open and the run still marked active while the message is shown.
    hostwin::OnMessageBox([&](const hostwin::MessageBoxRecord&) {
        open = sfx.outputFile;
        runningDuringBox = sfx.extractionRunning;
        return 0;
    });
    // The fixture sets the flag to 1. Clearing it here shows that the run sets it itself.
    sfx.extractionRunning = 0;
    EXPECT_EQ(Extract(bytes), GUARD_ABORT);
    EXPECT_EQ(OnlyBoxText(), ReadErrorText(2));
    EXPECT_EQ(runningDuringBox, 1);
    ASSERT_NE(open, 0);
    EXPECT_EQ(sfx.outputFile, 0);
    EXPECT_EQ(hostwin::CloseCount(open), 1);
    // The one full block written before the failure stays.
    EXPECT_EQ(OutFile("cut.bin"), data.substr(0, 2048));
    EXPECT_EQ(sfx.extractionRunning, 0);
    // Freeing the engine's resources afterwards must not close the output handle a second time.
    FreeEngineResources();
    EXPECT_EQ(hostwin::CloseCount(open), 1);
    EXPECT_EQ(hostwin::OpenHandleCount(), 0);
}

TEST_F(WalkerTest, ANewRunAfterAFailedOneStartsAgainAtTheArchiveStart) {
    std::string bytes = BuildZip({{"x.txt", "one"}, {"y.txt", "two"}});
    sfx.overwriteWithoutPrompt = 0;
    std::filesystem::create_directories(Out(""));
    sfxtest::WriteHostFile(Out("y.txt"), "old");
    // Cancels the overwrite prompt for y.txt, so the first run ends with GUARD_CANCEL and the old
    // contents stay.
    hostwin::QueueMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(Extract(bytes), GUARD_CANCEL);
    EXPECT_EQ(OnlyBoxText(), "File C:\\out\\y.txt already exists.  Overwrite file?");
    EXPECT_EQ(OutFile("y.txt"), "old");
    // Second run, with the same open archive file.
    sfx.overwriteWithoutPrompt = 1;
    // No new OpenArchive call here: the run must seek back to the archive start on its own,
    // because the handle was left wherever the failed run stopped.
    EXPECT_EQ(RunWithStartupGuard(), 0);
    EXPECT_EQ(OutFile("y.txt"), "two");
}

// Cuts the archive every 7 bytes, starting from the empty archive. The cuts land in a folder
// record, stored data, an encrypted member, a member with a data descriptor, the central directory
// and the end record.
TEST_F(WalkerTest, AnArchiveCutAnywhereFailsWithOneBoxAndStaysInside) {
    ZipEntry enc{"e/enc.txt", "secret data"};
    enc.password = "pw";
    ZipEntry desc{"d.txt", std::string(3000, 'd')};
    desc.descriptor = true;
    std::string bytes = BuildZip({{"dir/", ""}, {"dir/a.txt", RandomBytes(2500, 3)}, enc, desc});
    // sfx.password takes a writable character pointer, and this buffer lasts for the whole loop.
    static char password[] = "pw";
    // Created before the snapshot so that the archive file, which OpenArchive rewrites on every
    // cut, counts as already present.
    sfxtest::WriteHostFile(Host("pkg.zip"), "");
    std::set<std::string> outside = TreeOf(root);
    for (size_t cut = 0; cut < bytes.size(); cut += 7) {
        SCOPED_TRACE(cut);
        ResetPlatform();
        std::filesystem::remove_all(Out(""));
        sfx.password = password;
        OpenArchive(bytes.substr(0, cut));
        int result = RunWithStartupGuard();
        EXPECT_EQ(result, GUARD_ABORT);
        EXPECT_EQ(hostwin::MessageBoxes().size(), 1u);
        EXPECT_EQ(hostwin::OpenHandleCount(), 1); // the archive only
        _lclose(sfx.archiveFile);
        sfx.archiveFile = 0;
        std::set<std::string> now = TreeOf(root);
        for (const auto& p : now) {
            // Whatever a cut run created must lie under out/.
            EXPECT_TRUE(p.rfind("out/", 0) == 0 || outside.count(p)) << p;
        }
    }
}

} // namespace
