// The archive file and spanned sets: disk labels, the two disk prompts, the archive file's
// name on a disk, skipping across disks, and whole runs over sets of simulated disks.
#include "road_zip.h"
#include "support/sfxpack.h"

using namespace roadtest;
using sfxtest::RunGuarded;

namespace {

// Text the run shows when the archive file cannot be opened: the own path is missing, the disk
// lacks the archive file, or Ignore accepted a disk without one.
const char HEADER_CORRUPT[] =
    "Mirvak Self-Extractor header corrupt.  Possible cause:  bad disk or file transfer error";

// Read-error texts here name A:\setup.exe, the own path that SpannedTest::SetUp gives sfx.
std::string ReadErrorText(int code) {
    return sfxtest::ReadErrorText(code, "A:\\setup.exe");
}
// Text of the OK/Cancel prompt raised when a labelled but wrong disk is in the drive;
// SwapDisksOnPrompt parses the number back out of it.
std::string InsertDisk(int n) {
    return "Please insert disk " + std::to_string(n) + " in drive A:.";
}
// Text of the Abort/Retry/Ignore prompt raised when the disk in the drive has no volume label.
std::string BadLabel(int n) {
    return "The disk in the drive appears to be\nmissing or has an incorrect label.\nInsert disk "
           "number " +
           std::to_string(n) + ".";
}

// The number comes from a label that starts with the case-sensitive "PKBACK#". 0xFFFF marks no
// usable number: a lowercase prefix, no separator before the digits, no digits, or no label at
// all. 65535 itself also reads as 0xFFFF, and larger values keep only their low 16 bits, so 65537
// gives 1.
TEST(DiskLabel, ReadDiskNumber) {
    struct Case {
        const char* label;
        // False makes the volume report no label, whatever text is given.
        bool hasLabel;
        // Expected result, 0xFFFF where no disk number can be read.
        u16 number;
    } cases[] = {
        {"PKBACK# 001", true, 1},
        {"PKBACK#.002", true, 2},
        {"PKBACK#7 12", true, 12},
        {"PKBACK# 3A", true, 3},
        {"PKBACK# 12 34", true, 12},
        {"PKBACK#001", true, 0xFFFF},
        {"PKBACK# X", true, 0xFFFF},
        {"pkback# 001", true, 0xFFFF},
        {"PKBACK", true, 0xFFFF},
        {"", true, 0xFFFF},
        {"PKBACK# 001", false, 0xFFFF},
        {"PKBACK# 65535", true, 0xFFFF},
        {"PKBACK# 65537", true, 1},
        {"PKBACK#x.y 9", true, 9},
        {"PKBACK# 0", true, 0},
        {"PKBACK#.4294967297", true, 1}, // wraps in 32 bits, then the low 16 bits
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh platform so no label carries over. Any existing folder
        // serves as the drive, since only the label is read.
        hostwin::Reset();
        hostwin::MapDrive('A', std::filesystem::temp_directory_path().string());
        hostwin::SetVolumeLabel('A', c.label, c.hasLabel);
        EXPECT_EQ(ReadDiskNumber("A:"), c.number) << c.label;
    }
}

// A spanned set on drive A:, each disk a host folder holding setup.ZIP (or setup.EXE).
class SpannedTest : public RoadTest {
  protected:
    // Filled by MakeDisks or by hand; Insert indexes it, so a disk number must lie in 1..size.
    std::vector<std::string> disks; // host folders, disk n at index n-1
    // Read by MakeDisks, so it must be set before that call. It has to match the name the run
    // derives from sfx.ownPath, where setup.exe gives setup.ZIP.
    std::string archiveName = "setup.ZIP";

    // The own path on drive A: makes the run look for its archive file on the removable drive.
    // Spanned mode uses .ZIP names, and reading starts as disk 1.
    void SetUp() override {
        RoadTest::SetUp();
        lstrcpyA(sfx.ownPath, "A:\\setup.exe");
        sfx.spanned = 1;
        sfx.spannedExeNames = 0;
        sfx.currentDisk = 1;
    }

    // Makes one host folder per string (disk1, disk2 and so on), each holding archiveName with
    // that string as its whole content. Any earlier list of disks is dropped.
    void MakeDisks(const std::vector<std::string>& contents) {
        disks.clear();
        for (size_t i = 0; i < contents.size(); ++i) {
            std::string folder = Host("disk" + std::to_string(i + 1));
            std::filesystem::create_directories(folder);
            sfxtest::WriteHostFile(folder + "/" + archiveName, contents[i]);
            disks.push_back(folder);
        }
    }

    // Puts disk n in drive A: as a removable disk labelled the way ReadDiskNumber expects. For n =
    // 2, 1000 + 2 gives "1002" and substr(1) leaves "002", so the label is "PKBACK# 002".
    void Insert(int n) {
        hostwin::MapDrive('A', disks[n - 1]);
        hostwin::SetDriveType('A', DRIVE_REMOVABLE);
        hostwin::SetVolumeLabel('A', "PKBACK# " + std::to_string(1000 + n).substr(1));
    }

    // Answers every "insert disk N" prompt by putting disk N in the drive, then OK.
    void SwapDisksOnPrompt() {
        hostwin::OnMessageBox([this](const hostwin::MessageBoxRecord& box) {
            const std::string prefix = "Please insert disk ";
            if (box.text.rfind(prefix, 0) == 0) {
                // atoi stops at the space after the number, so "Please insert disk 3 in drive A:."
                // gives 3.
                int n = atoi(box.text.c_str() + prefix.size());
                // A number outside the set leaves the drive as it is, so the run finds the same
                // disk again.
                if (n >= 1 && n <= (int)disks.size()) {
                    Insert(n);
                }
            }
            return 0;
        });
    }

    // With no archive handle left over, the run has to open disk 1's archive file itself through
    // its own disk request.
    int Run() {
        sfx.archiveFile = 0;
        return RunWithStartupGuard();
    }
};

TEST_F(SpannedTest, ExtractsAcrossDisksWithCutDataSignaturesAndHeaders) {
    static char password[] = "disk pw";
    sfx.password = password;
    ZipEntry a{"a.bin", std::string(5000, 'a')};
    // A varying pattern, so bytes read from the wrong offset after a disk change would not match.
    for (size_t i = 0; i < a.data.size(); ++i) {
        a.data[i] = (char)(i * 7);
    }
    a.password = "disk pw";
    ZipEntry b{"dir/b.txt", "bee"};
    ZipEntry c{"c.txt", std::string(3000, 'c')};
    std::string recA = LocalRecord(a), recB = LocalRecord(b), recC = LocalRecord(c);
    // Disk 1 keeps the 30-byte local header, the 5-byte name "a.bin" and the first 1000 data
    // bytes, 12 of which are the encryption header. The remaining data continues on disk 2.
    size_t cutA = 30 + 5 + 1000;
    // A signature or local header cut short by a disk's end is read again in whole from the next
    // disk's start. Disk 3 opens with b.txt's full record after disk 2's three-byte "PK\3", and
    // disk 4 repeats c.txt's record from just after its signature.
    MakeDisks({
        "PK\7\x08" + recA.substr(0, cutA),                   // a.bin's data runs on
        recA.substr(cutA) + "PK\3",                          // a signature cut by the disk's end
        recB + recC.substr(0, 4 + 10),                       // a local header cut
        recC.substr(4) + CentralRecord("a.bin") + "garbage", // the walk ends at the directory
    });
    Insert(1);
    SwapDisksOnPrompt();
    EXPECT_EQ(Run(), 0) << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(OutFile("a.bin"), a.data);
    EXPECT_EQ(OutFile("dir/b.txt"), "bee");
    EXPECT_EQ(OutFile("c.txt"), c.data);
    // One prompt per disk change, in order. There is none for disk 1, which was already in the
    // drive.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{InsertDisk(2), InsertDisk(3), InsertDisk(4)}));
    for (const auto& box : hostwin::MessageBoxes()) {
        EXPECT_EQ(box.type, (UINT)MB_OKCANCEL);
        EXPECT_EQ(box.owner, sfx.mainDialog);
    }
    EXPECT_EQ(sfx.currentDisk, 4);
    // Each earlier disk's file is closed at the change, leaving a single open handle.
    EXPECT_EQ(hostwin::OpenHandleCount(), 1);
}

// A spanned set as the packaging tool writes it, with ".ZIP" and with ".EXE" archive files:
// a run finds every member across the disks, asking for each disk in turn.
TEST_F(SpannedTest, SetsWrittenByThePackagerExtract) {
    // Runs once with .ZIP archive file names and once with .EXE names, each on a freshly set up
    // fixture.
    for (u32 exeNames : {0u, (u32)SFXF_SPANNED_EXE_NAMES}) {
        SCOPED_TRACE(exeNames);
        TearDown();
        SetUp();
        sfxpack::Options options;
        options.flags = SFXF_SPANNED | exeNames;
        options.text = {"C:\\out", "", "", "", "spanned"};
        // Small disk sizes split the archive over at least three disks, so the run has to change
        // disk at least twice.
        options.diskSizes = {700, 900};
        std::vector<sfxpack::Member> members(3);
        members[0].name = "a.bin";
        for (int i = 0; i < 5000; ++i) {
            members[0].data.push_back((uint8_t)(i * i + (i >> 5)));
        }
        members[1].name = "docs/";
        members[2].name = "docs/b.txt";
        members[2].data = sfxpack::Bytes(3000, 'b');
        // Method 0 stores docs/b.txt uncompressed.
        members[2].method = 0;
        const std::string stub = std::string(SFX_BINARY_DIR) + "/tests/support/teststub32.exe";
        std::vector<sfxpack::Disk> set =
            sfxpack::BuildSpannedSet(sfxpack::ReadFileBytes(stub),
                                     sfxpack::MakeArchive(members, options), options, "SETUP.EXE");
        ASSERT_GE(set.size(), 3u);
        sfxpack::WriteSpannedSet(Host("set"), set);
        disks.clear();
        for (size_t d = 1; d <= set.size(); ++d) {
            disks.push_back(Host("set/disk" + std::to_string(d)));
        }
        // The archive's start offset is taken from the configuration in disk 1's SETUP.EXE and
        // copied into sfxConfig for the run.
        sfxpack::Config config =
            sfxpack::ReadConfig(sfxpack::ReadFileBytes(disks[0] + "/SETUP.EXE"));
        sfxConfig.archiveStart = config.archiveStart;
        // Upper case, so the archive file name derived from it matches the packager's files on
        // each disk.
        lstrcpyA(sfx.ownPath, "A:\\SETUP.EXE");
        sfx.spannedExeNames = exeNames ? 1 : 0;
        Insert(1);
        SwapDisksOnPrompt();
        EXPECT_EQ(Run(), 0) << ::testing::PrintToString(BoxTexts());
        std::vector<std::string> prompts;
        // One prompt for each disk after the first, in order.
        for (size_t d = 2; d <= set.size(); ++d) {
            prompts.push_back(InsertDisk((int)d));
        }
        EXPECT_EQ(BoxTexts(), prompts);
        EXPECT_EQ(OutFile("a.bin"), std::string(members[0].data.begin(), members[0].data.end()));
        EXPECT_EQ(OutFile("docs/b.txt"), std::string(3000, 'b'));
    }
}

// Disk 1 begins with "PK00" instead of PK\7\x08, and a.txt's data ends at its very last byte. Disk
// 2 opens with junk before b.txt's record, and the walk passes over it.
TEST_F(SpannedTest, DataEndingExactlyAtADisksEndAndJunkBetweenRecords) {
    ZipEntry a{"a.txt", "exactly to the end"};
    std::string recA = LocalRecord(a);
    MakeDisks({"PK00" + recA, "JUNKJUNK" + LocalRecord({"b.txt", "b"}) + CentralRecord("a")});
    Insert(1);
    SwapDisksOnPrompt();
    EXPECT_EQ(Run(), 0) << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(OutFile("a.txt"), a.data);
    EXPECT_EQ(OutFile("b.txt"), "b");
    // A single change: a.txt's data ending at disk 1's end leads straight on to disk 2.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{InsertDisk(2)}));
}

TEST_F(SpannedTest, DeclinedMemberIsSkippedAcrossDisks) {
    sfx.overwriteWithoutPrompt = 0;
    sfxtest::WriteHostFile(Out("skip.bin"), "mine");
    ZipEntry skip{"skip.bin", std::string(5000, 's')};
    std::string rec = LocalRecord(skip);
    // The cut keeps the 30-byte header, the 8-byte name "skip.bin" and 1200 of the 5000 data bytes
    // on disk 1. Declining the overwrite must skip the remaining 3800 on disk 2 to reach n.txt.
    size_t cut = 30 + 8 + 1200;
    MakeDisks({"PK\7\x08" + rec.substr(0, cut),
               rec.substr(cut) + LocalRecord({"n.txt", "next"}) + CentralRecord("x")});
    Insert(1);
    SwapDisksOnPrompt();
    hostwin::QueueMessageBoxAnswer(IDNO);
    EXPECT_EQ(Run(), 0) << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(OutFile("skip.bin"), "mine");
    EXPECT_EQ(OutFile("n.txt"), "next");
    EXPECT_EQ(BoxTexts(),
              (std::vector<std::string>{"File C:\\out\\skip.bin already exists.  Overwrite file?",
                                        InsertDisk(2)}));
}

TEST_F(SpannedTest, TheDataLeftAfterADeflateStreamIsPassedOverAcrossDisks) {
    // The member's data holds its stream and padding on disk 1, then more padding and a whole
    // local record on disk 2: that record is part of the data, never a member.
    ZipEntry visible{"visible.txt", "visible"};
    visible.method = METHOD_DEFLATED;
    std::string stream = RawDeflate("visible");
    std::string onDisk1 = stream + std::string(100, 'J');
    visible.payload = onDisk1 + "JUNKJUNK" + LocalRecord({"hidden.txt", "smuggled"});
    std::string rec = LocalRecord(visible);
    // rec.size() minus the payload size is the header and name length. Adding onDisk1's size puts
    // the cut right after the stream and its 100 padding bytes, so the rest of the data,
    // hidden.txt's record included, opens disk 2.
    size_t cut = rec.size() - visible.payload->size() + onDisk1.size();
    MakeDisks({"PK\7\x08" + rec.substr(0, cut),
               rec.substr(cut) + LocalRecord({"after.txt", "after"}) + CentralRecord("x")});
    Insert(1);
    SwapDisksOnPrompt();
    EXPECT_EQ(Run(), 0) << ::testing::PrintToString(BoxTexts());
    // hidden.txt's record lies inside visible.txt's data and was passed over with it.
    EXPECT_EQ(TreeOf(Out("")), (std::set<std::string>{"visible.txt", "after.txt"}));
    EXPECT_EQ(OutFile("visible.txt"), "visible");
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{InsertDisk(2)}));
}

// Each call skips at most what the current disk still holds, changing disk once that disk is used
// up. After offset 100, 1200 bytes remain on disk 1; the other 3800 come from disk 2; with nothing
// left, the third call returns 0.
TEST_F(SpannedTest, SkipMemberDataSpannedCountsPerDisk) {
    MakeDisks({std::string(1300, 'x'), std::string(100000, 'y')});
    Insert(1);
    SwapDisksOnPrompt();
    // Opens disk 1's file directly rather than through a disk request, then sets up a member with
    // 5000 data bytes left.
    sfx.archiveFile = _lopen("A:\\setup.ZIP", OF_READ);
    _llseek(sfx.archiveFile, 100, FILE_BEGIN);
    sfx.localHeader.compressedSize = 5000;
    // Static so the captureless lambda passed to RunGuarded can reach them.
    static int counts[3];
    EXPECT_EQ(RunGuarded([] {
                  for (int& c : counts) {
                      c = SkipMemberDataSpanned();
                  }
              }),
              0);
    EXPECT_EQ(counts[0], 1200);
    EXPECT_EQ(counts[1], 3800);
    EXPECT_EQ(counts[2], 0);
    EXPECT_EQ(_llseek(sfx.archiveFile, 0, FILE_CURRENT), 3800);
    EXPECT_EQ(sfx.currentDisk, 2);
}

// Standing at disk 1's very end with 30 bytes left, the call changes disk at once. It reports the
// 30 bytes skipped on disk 2 rather than returning 0.
TEST_F(SpannedTest, SkipFromADisksVeryEndMeasuresTheNextDisk) {
    MakeDisks({std::string(10, 'x'), std::string(50, 'y')});
    Insert(1);
    SwapDisksOnPrompt();
    sfx.archiveFile = _lopen("A:\\setup.ZIP", OF_READ);
    _llseek(sfx.archiveFile, 10, FILE_BEGIN);
    sfx.localHeader.compressedSize = 30;
    static int first;
    EXPECT_EQ(RunGuarded([] { first = SkipMemberDataSpanned(); }), 0);
    EXPECT_EQ(first, 30);
    EXPECT_EQ(_llseek(sfx.archiveFile, 0, FILE_CURRENT), 30);
    // A single-file archive that ends inside the data is read error 2.
    sfx.spanned = 0;
    // From offset 30 in the 50-byte file only 20 bytes remain, short of 100, and without spanning
    // there is no next disk to turn to.
    sfx.localHeader.compressedSize = 100;
    EXPECT_EQ(RunGuarded([] { SkipMemberDataSpanned(); }), GUARD_ABORT);
    EXPECT_EQ(hostwin::MessageBoxes().back().text, ReadErrorText(2));
}

// The request closes the open archive handle, checks the drive's label and opens the archive file
// at the start of the wanted disk. A missing label brings Abort/Retry/Ignore; a wrong number
// brings OK/Cancel, after sfx.currentDisk has taken the number read. Every abort leaves
// sfx.archiveFile 0.
TEST_F(SpannedTest, DiskPrompts) {
    MakeDisks({"one", "two", "three"});
    struct Case {
        const char* what;
        int inDrive; // 0: no label
        std::vector<int> answers;
        int swapTo; // disk put in on the first prompt (0: none)
        // Expected RunGuarded result: 0, or GUARD_ABORT when the request gives up.
        int code;
        std::vector<std::string> boxes;
        // Expected sfx.currentDisk afterwards: 1 after giving up at a missing label, 3 after
        // Cancel with disk 3 in the drive.
        i16 currentDisk;
    } cases[] = {
        {"wanted disk already in", 2, {}, 0, 0, {}, 2},
        {"no label, retry after inserting", 0, {IDRETRY}, 2, 0, {BadLabel(2)}, 2},
        {"no label, abort", 0, {IDABORT}, 0, GUARD_ABORT, {BadLabel(2)}, 1},
        {"no label, the box cannot be shown", 0, {0}, 0, GUARD_ABORT, {BadLabel(2)}, 1},
        {"no label, ignore opens the file there", 0, {IDIGNORE}, 2, 0, {BadLabel(2)}, 2},
        {"wrong disk, OK after swapping", 3, {IDOK}, 2, 0, {InsertDisk(2)}, 2},
        {"wrong disk, cancel", 3, {IDCANCEL}, 0, GUARD_ABORT, {InsertDisk(2)}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetPlatform();
        // Each case starts as if disk 1 were being read.
        sfx.currentDisk = 1;
        if (c.inDrive) {
            Insert(c.inDrive);
        } else {
            // An unlabelled disk holding disk 2's files, so Retry or Ignore opens "two" there.
            hostwin::MapDrive('A', disks[1]);
            hostwin::SetVolumeLabel('A', "", false);
        }
        int swapTo = c.swapTo;
        i16 diskDuringBox = 0;
        // Records sfx.currentDisk while the box is up, then swaps in the disk the case names.
        hostwin::OnMessageBox([&](const hostwin::MessageBoxRecord&) {
            diskDuringBox = sfx.currentDisk;
            if (swapTo) {
                Insert(swapTo);
            }
            return 0;
        });
        for (int a : c.answers) {
            hostwin::QueueMessageBoxAnswer(a);
        }
        // A handle of the test's own, created on the host the first time, shows that the request
        // closes whatever archive was open, on success and on abort alike.
        sfx.archiveFile = _lopen("C:\\pkg.zip", OF_READ); // closed by the request
        if (sfx.archiveFile == HFILE_ERROR) {
            sfxtest::WriteHostFile(Host("pkg.zip"), "x");
            sfx.archiveFile = _lopen("C:\\pkg.zip", OF_READ);
        }
        HFILE previous = sfx.archiveFile;
        // Second argument 0 asks for the .ZIP archive file name.
        int code = RunGuarded([] { RequestDisk(2, 0); });
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(BoxTexts(), c.boxes);
        EXPECT_EQ(hostwin::CloseCount(previous), 1);
        EXPECT_EQ(sfx.currentDisk, c.currentDisk);
        if (!c.boxes.empty()) {
            const auto& box = hostwin::MessageBoxes()[0];
            EXPECT_EQ(box.type, c.boxes[0] == InsertDisk(2)
                                    ? (UINT)MB_OKCANCEL
                                    : (UINT)(MB_ABORTRETRYIGNORE | MB_ICONQUESTION));
            EXPECT_EQ(box.caption, "Mirvak Self-Extractor");
            // With disk 3 in the drive, sfx.currentDisk already reads 3 while the prompt is shown.
            if (c.inDrive == 3) {
                EXPECT_EQ(diskDuringBox, 3);
            }
        }
        // On success the new handle stands at the file's start: the read returns all three bytes
        // of "two".
        if (code == 0) {
            char buffer[8] = {};
            ASSERT_NE(sfx.archiveFile, 0);
            EXPECT_EQ((int)_lread(sfx.archiveFile, buffer, 8), 3) << "opened at its start";
            EXPECT_STREQ(buffer, "two");
            _lclose(sfx.archiveFile);
        } else {
            EXPECT_EQ(sfx.archiveFile, 0);
        }
        sfx.archiveFile = 0;
    }
}

TEST_F(SpannedTest, IgnoreAtAMissingLabelOpensWhateverTheDriveHolds) {
    // Ignore takes the disk in the drive as the wanted one; without an archive file on it the
    // open fails with the header-corrupt text.
    std::filesystem::create_directories(Host("blank"));
    hostwin::MapDrive('A', Host("blank"));
    hostwin::SetVolumeLabel('A', "", false);
    hostwin::QueueMessageBoxAnswer(IDIGNORE);
    EXPECT_EQ(RunGuarded([] { RequestDisk(2, 0); }), GUARD_ABORT);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{BadLabel(2), HEADER_CORRUPT}));
    // Ignore makes disk 2 current even though the open then fails.
    EXPECT_EQ(sfx.currentDisk, 2);
    EXPECT_EQ(sfx.archiveFile, 0);
}

// With disk 1 used up and disk 2 empty, the fetch asks for disk 2 and returns 0 with nothing
// stored. The output keeps 0x1234, and neither the input count nor the 5 bytes left change.
TEST_F(SpannedTest, DataEndingAtADisksEndWithNothingOnTheNextDisk) {
    MakeDisks({"abc", ""});
    Insert(1);
    SwapDisksOnPrompt();
    sfx.archiveFile = _lopen("A:\\setup.ZIP", OF_READ);
    _llseek(sfx.archiveFile, 3, FILE_BEGIN);
    sfx.localHeader.compressedSize = 5;
    sfx.inputCount = 0;
    static int fetched;
    static u16 out;
    out = 0x1234;
    EXPECT_EQ(RunGuarded([] { fetched = FetchInputByte(&out); }), 0);
    EXPECT_EQ(fetched, 0);
    EXPECT_EQ(out, 0x1234);
    EXPECT_EQ(sfx.inputCount, 0);
    EXPECT_EQ(+sfx.localHeader.compressedSize, 5u);
    EXPECT_EQ(sfx.currentDisk, 2);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{InsertDisk(2)}));
}

TEST_F(SpannedTest, AnEncryptionHeaderCutByADisksEndIsReadError14) {
    static char password[] = "pw";
    sfx.password = password;
    ZipEntry e{"e.txt", "payload"};
    e.password = "pw";
    std::string rec = LocalRecord(e);
    size_t cut = 30 + 5 + 5; // five of the twelve header bytes on disk 1
    MakeDisks({"PK\7\x08" + rec.substr(0, cut), rec.substr(cut) + CentralRecord("e.txt")});
    Insert(1);
    SwapDisksOnPrompt();
    EXPECT_EQ(Run(), GUARD_ABORT);
    // No disk is asked for: the header is read in one plain read.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{ReadErrorText(14)}));
    // Disk 1 stays current.
    EXPECT_EQ(sfx.currentDisk, 1);
    EXPECT_FALSE(Exists("e.txt"));
}

// The archive file name replaces the own path's last extension, or is appended when there is none.
// It uses .ZIP, or .EXE when the second argument is 1, so my.setup.exe gives my.setup.ZIP.
TEST_F(SpannedTest, ArchiveFileNameOnADisk) {
    struct Case {
        const char* ownPath;
        int useExeNames;
        const char* file;
    } cases[] = {
        {"A:\\setup.exe", 0, "setup.ZIP"},       {"A:\\setup.exe", 1, "setup.EXE"},
        {"A:\\setup", 0, "setup.ZIP"},           {"A:\\setup", 1, "setup.EXE"},
        {"A:\\my.setup.exe", 0, "my.setup.ZIP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ownPath);
        ResetPlatform();
        std::filesystem::remove_all(Host("disk"));
        std::filesystem::create_directories(Host("disk"));
        sfxtest::WriteHostFile(Host("disk/") + c.file, "content");
        hostwin::MapDrive('A', Host("disk"));
        // The label names disk 1, the disk asked for, so no prompt appears.
        hostwin::SetVolumeLabel('A', "PKBACK# 001");
        lstrcpyA(sfx.ownPath, c.ownPath);
        sfx.archiveFile = 0;
        static int useExe;
        useExe = c.useExeNames;
        EXPECT_EQ(RunGuarded([] { RequestDisk(1, useExe); }), 0);
        EXPECT_TRUE(hostwin::MessageBoxes().empty());
        _lclose(sfx.archiveFile);
    }
    // The file missing on the disk: the header-corrupt text.
    ResetPlatform();
    hostwin::MapDrive('A', Host("disk"));
    hostwin::SetVolumeLabel('A', "PKBACK# 001");
    // The folder holds only my.setup.ZIP from the last case, so other.ZIP is absent.
    lstrcpyA(sfx.ownPath, "A:\\other.exe");
    sfx.archiveFile = 0;
    EXPECT_EQ(RunGuarded([] { RequestDisk(1, 0); }), GUARD_ABORT);
    EXPECT_EQ(OnlyBoxText(), HEADER_CORRUPT);
    EXPECT_EQ(sfx.archiveFile, 0);
}

// A short signature or local header is read once more from the next disk. If it is short there
// too, the run ends with read error 8 or 3 after exactly one insert prompt.
TEST_F(SpannedTest, ReadErrorsAfterADiskChange) {
    struct Case {
        const char* what;
        std::vector<std::string> disks;
        int code;
    } cases[] = {
        {"signature short on the next disk too", {"PK\7\x08PK", "PK"}, 8},
        {"local header short on the next disk too",
         {"PK\7\x08" + LocalRecord({"a", "b"}).substr(0, 20), std::string(10, 'h')},
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetPlatform();
        MakeDisks(c.disks);
        Insert(1);
        SwapDisksOnPrompt();
        EXPECT_EQ(Run(), GUARD_ABORT);
        EXPECT_EQ(hostwin::MessageBoxes().back().text, ReadErrorText(c.code));
        // Two boxes: the prompt for disk 2, then the read error.
        EXPECT_EQ(hostwin::MessageBoxes().size(), 2u);
    }
}

// Aborting at the first disk's missing-label prompt ends the run before any archive file is open.
TEST_F(SpannedTest, AbortAtTheFirstDiskLeavesNoArchiveOpen) {
    MakeDisks({"PK\7\x08"});
    hostwin::MapDrive('A', disks[0]);
    hostwin::SetVolumeLabel('A', "", false);
    hostwin::QueueMessageBoxAnswer(IDABORT);
    EXPECT_EQ(Run(), GUARD_ABORT);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{BadLabel(1)}));
    EXPECT_EQ(sfx.archiveFile, 0);
    EXPECT_EQ(hostwin::OpenHandleCount(), 0);
}

// The .EXE archive file holds 8 stub bytes before the set's marker; archiveStart 8 makes the walk
// begin after them. A single disk needs no prompt handler.
TEST_F(SpannedTest, ExeNamedSetsAreWalkedFromTheArchiveStart) {
    archiveName = "setup.EXE";
    sfx.spannedExeNames = 1;
    MakeDisks({"STUBSTUB" + std::string("PK\7\x08") + LocalRecord({"e.txt", "exe"}) +
               CentralRecord("e.txt")});
    Insert(1);
    sfxConfig.archiveStart = 8;
    EXPECT_EQ(RunWithStartupGuard(), 0) << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(OutFile("e.txt"), "exe");
}

// OpenPackageFile opens the file at sfx.ownPath itself. A missing file shows the header-corrupt
// text and leaves sfx.archiveFile 0.
TEST_F(SpannedTest, OpenPackageFileFailureIsHeaderCorrupt) {
    lstrcpyA(sfx.ownPath, "C:\\missing.exe");
    EXPECT_EQ(RunGuarded([] { OpenPackageFile(); }), GUARD_ABORT);
    EXPECT_EQ(OnlyBoxText(), HEADER_CORRUPT);
    EXPECT_EQ(sfx.archiveFile, 0);
    sfxtest::WriteHostFile(Host("present.exe"), "x");
    lstrcpyA(sfx.ownPath, "C:\\present.exe");
    EXPECT_EQ(RunGuarded([] { OpenPackageFile(); }), 0);
    EXPECT_NE(sfx.archiveFile, 0);
}

} // namespace
