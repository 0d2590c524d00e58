// CRC-32 and buffers, messages and the guard, byte source and output sink.
#include "engine_fixture.h"

#include <algorithm>

using sfxtest::EngineTest;
using sfxtest::RunGuarded;

namespace {

// Primes the register with all ones, updates it and complements the result, giving the standard
// CRC-32 value.
u32 Crc(const std::string& text) {
    sfx.runningCrc = 0xFFFFFFFF;
    UpdateCrc((const u8*)text.data(), (u32)text.size());
    return ~sfx.runningCrc;
}

// ResetSfxState comes first so that BuildCrcTable fills a clean sfx.crcTable.
TEST(Crc, TableAndCheckValues) {
    ResetSfxState();
    BuildCrcTable();
    EXPECT_EQ(sfx.crcTable[0], 0u);
    // Seven shifts move index 128's single bit to the bottom, and the eighth XORs in the
    // polynomial alone.
    EXPECT_EQ(sfx.crcTable[128], 0xEDB88320u);
    EXPECT_EQ(sfx.crcTable[1], 0x77073096u);
    EXPECT_EQ(Crc("abc"), 0x352441C2u);
    EXPECT_EQ(Crc("123456789"), 0xCBF43926u);
    // An empty input complements the untouched all-ones register back to zero.
    EXPECT_EQ(Crc(""), 0u);
    // Fed in pieces, the register ends where one call leaves it.
    sfx.runningCrc = 0xFFFFFFFF;
    UpdateCrc((const u8*)"1234", 4);
    // A zero-length call in the middle must leave the register unchanged.
    UpdateCrc((const u8*)"", 0);
    UpdateCrc((const u8*)"56789", 5);
    EXPECT_EQ(~sfx.runningCrc, 0xCBF43926u);
    // Every length and starting offset agrees with zlib's CRC-32, whatever the stride taken.
    std::string data;
    // Three hundred patterned bytes; the cast to char wraps.
    for (int i = 0; i < 300; i++) {
        data.push_back((char)(i * 131 + (i >> 3)));
    }
    for (size_t start = 0; start < 9; start++) {
        // Nine start offsets times lengths in steps of 7 vary both the alignment and the tail
        // length.
        for (size_t length = 0; start + length <= data.size(); length += 7) {
            std::string piece = data.substr(start, length);
            ASSERT_EQ(Crc(piece), (u32)crc32(0, (const Bytef*)piece.data(), (uInt)piece.size()))
                << start << "+" << length;
        }
    }
}

// Both handles are zeroed by the first call, so the second call closes nothing; CloseCount
// confirms one close each.
TEST_F(EngineTest, FreeEngineResourcesClosesEachFileOnce) {
    HFILE archive = _lcreat("C:\\a.bin", 0);
    HFILE output = _lcreat("C:\\b.bin", 0);
    sfx.archiveFile = archive;
    sfx.outputFile = output;
    FreeEngineResources();
    EXPECT_EQ(sfx.archiveFile, 0);
    EXPECT_EQ(sfx.outputFile, 0);
    EXPECT_EQ(sfx.inputBuffer, nullptr);
    EXPECT_EQ(sfx.slidingWindow, nullptr);
    FreeEngineResources();
    EXPECT_EQ(hostwin::CloseCount(archive), 1);
    EXPECT_EQ(hostwin::CloseCount(output), 1);
    // A failed open's value is never closed.
    sfx.outputFile = HFILE_ERROR;
    FreeEngineResources();
    EXPECT_EQ(sfx.outputFile, 0);
    EXPECT_EQ(hostwin::OpenHandleCount(), 0);
}

// With a run in progress, the box is owned by the main dialog and the guard returns GUARD_ABORT.
// The site code appears in angle brackets at the end of the text.
TEST_F(EngineTest, FatalReadErrorShowsPathAndSiteCode) {
    sfx.mainDialog = hostwin::CreateTestWindow("#32770", nullptr, 0);
    sfx.extractionRunning = 1; // as inside a run, where the guard catches it
    int code = RunGuarded([] { FatalReadError(READ_ERR_SIGNATURE); });
    EXPECT_EQ(code, GUARD_ABORT);
    ASSERT_EQ(hostwin::MessageBoxes().size(), 1u);
    const auto& box = hostwin::MessageBoxes()[0];
    EXPECT_EQ(box.text,
              "Error reading C:\\setup.exe.  Possible cause: bad disk or file transfer error. <9>");
    EXPECT_EQ(box.caption, "Mirvak Self-Extractor");
    EXPECT_EQ(box.type, (UINT)(MB_OK | MB_ICONHAND));
    EXPECT_EQ(box.owner, sfx.mainDialog);
}

// With no main dialog set, the message box has no owner.
TEST_F(EngineTest, HeaderCorruptBeforeTheDialogHasNoOwner) {
    int code = RunGuarded([] { FatalHeaderCorrupt(); });
    EXPECT_EQ(code, GUARD_ABORT);
    ASSERT_EQ(hostwin::MessageBoxes().size(), 1u);
    EXPECT_EQ(hostwin::MessageBoxes()[0].owner, nullptr);
    EXPECT_EQ(hostwin::MessageBoxes()[0].text,
              "Mirvak Self-Extractor header corrupt.  Possible cause:  bad disk or file transfer "
              "error");
}

// Silent unwinds show no box and carry their code back to RunGuarded.
TEST_F(EngineTest, AbortsUnwindWithoutABox) {
    EXPECT_EQ(RunGuarded([] { UnwindAbort(); }), GUARD_ABORT);
    EXPECT_EQ(RunGuarded([] { UnwindToGuard(GUARD_CANCEL); }), GUARD_CANCEL);
    EXPECT_TRUE(hostwin::MessageBoxes().empty());
}

// With the startup guard armed and no run in progress, the fatal path ends the process instead of
// unwinding. The test host turns that into a ProcessExit with code 0.
TEST_F(EngineTest, FatalErrorWhileTheDialogWaitsEndsTheProcess) {
    sfx.mainDialog = hostwin::CreateTestWindow("#32770", nullptr, 0);
    sfx.startupGuardArmed = 1;
    sfx.extractionRunning = 0;
    try {
        FatalError(NO_MEMORY_FOR_RESOURCES_TEXT);
        FAIL() << "FatalError returned";
    } catch (const hostwin::ProcessExit& exit) {
        EXPECT_EQ(exit.code, 0u);
    }
    ASSERT_EQ(hostwin::MessageBoxes().size(), 1u);
    EXPECT_EQ(hostwin::MessageBoxes()[0].text, "no memory for resources");
}

TEST_F(EngineTest, AskOkCancelAnswers) {
    // Only IDOK yields 1. IDCANCEL and a box that returns 0 both yield 0.
    const int answers[] = {IDOK, IDCANCEL, 0};
    const int expected[] = {1, 0, 0};
    for (int i = 0; i < 3; i++) {
        hostwin::QueueMessageBoxAnswer(answers[i]);
        EXPECT_EQ(AskOkCancel("Go?"), expected[i]);
    }
    EXPECT_EQ(hostwin::MessageBoxes()[0].type, (UINT)MB_OKCANCEL);
}

TEST_F(EngineTest, MessageLookup) {
    EXPECT_STREQ(GetMessageText(MSG_UNZIPPING), "Unzipping %s");
    EXPECT_STREQ(GetMessageText(MSG_KEYWORD_AUTO), "AUTO");
    // Entry 53 is the main dialog's template: its style word comes first.
    const u8* entry = (const u8*)GetMessageText(MSG_MAIN_DIALOG_TEMPLATE);
    // Assembles the first four bytes as a little-endian word.
    EXPECT_EQ(entry[0] | entry[1] << 8 | entry[2] << 16 | (u32)entry[3] << 24, 0x90C800C4u);
}

// The expected values show totals of 100 or more dividing written by total/100, so 4096 over 150
// gives 4096 because 150/100 is 1. Totals below 100 multiply by 100 first, as the wrapping case
// shows.
TEST(Meter, ComputeMeterPercent) {
    struct {
        u32 written, total;
        u16 percent;
    } cases[] = {
        {20, 50, 40},
        {262144, 1000000, 26},
        {4096, 150, 4096},
        {0, 1, 0},
        {0x01000000, 99, 38394},   // 16946683 kept to 16 bits
        {0x03000000, 99, 50972},   // the product wraps in 32 bits: 738197504 / 99
        {0xFFFFFFFF, 100, 0xFFFF}, // quotient kept to 16 bits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ComputeMeterPercent(c.written, c.total), c.percent)
            << c.written << "/" << c.total;
    }
}

// Writes patterned bytes to the host file system and opens them through the emulated _lopen.
// compressedSize caps how much the byte source may read.
class ByteSourceTest : public EngineTest {
  protected:
    std::string data;

    void OpenArchive(size_t size, u32 compressedSize) {
        data.resize(size);
        for (size_t i = 0; i < size; i++) {
            data[i] = (char)(i * 7 + (i >> 8));
        }
        sfxtest::WriteHostFile(Host("archive.bin"), data);
        sfx.archiveFile = _lopen("C:\\archive.bin", OF_READ | OF_SHARE_DENY_WRITE);
        ASSERT_NE(sfx.archiveFile, HFILE_ERROR);
        sfx.localHeader.compressedSize = compressedSize;
        sfx.inputCount = 0;
    }
};

// In memory mode, bytes come only from inputCursor and inputCount, with a return of 8 per byte.
// Once the blob is exhausted the call returns 0, and out, count and cursor stay unchanged. The
// stale compressedSize is ignored.
TEST_F(ByteSourceTest, MemoryModeHandsOutTheBlobOnly) {
    static const u8 blob[5] = {9, 8, 7, 6, 5};
    sfx.localHeader.compressedSize = 1000; // left behind by an unwound run
    sfx.inputCursor = (u8*)blob;
    sfx.inputCount = 5;
    sfx.memoryOutput = 1;
    u16 out = 0;
    for (int i = 0; i < 5; i++) {
        ASSERT_EQ(FetchInputByte(&out), 8);
        EXPECT_EQ(out, blob[i]);
    }
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(FetchInputByte(&out), 0);
        EXPECT_EQ(out, 5);
        EXPECT_EQ(sfx.inputCount, 0);
        EXPECT_EQ(sfx.inputCursor, blob + 5);
    }
    EXPECT_EQ(+sfx.localHeader.compressedSize, 1000u);
}

// 5000 bytes from a 6000-byte file arrive in refills of 2048, 2048 and 904. The file position ends
// at 5000, so nothing past the member is read.
TEST_F(ByteSourceTest, RefillsInPiecesOfAtMost2048) {
    OpenArchive(6000, 5000);
    u16 out = 0;
    std::vector<int> countsAfterRefill;
    for (int i = 0; i < 5000; i++) {
        i32 before = sfx.inputCount;
        ASSERT_EQ(FetchInputByte(&out), 8);
        ASSERT_EQ(out, (u8)data[i]);
        if (before == 0) {
            // The refill size is the count after this fetch plus the byte just taken.
            countsAfterRefill.push_back(sfx.inputCount + 1);
        }
    }
    EXPECT_EQ(countsAfterRefill, (std::vector<int>{2048, 2048, 904}));
    EXPECT_EQ(FetchInputByte(&out), 0);
    EXPECT_EQ(_llseek(sfx.archiveFile, 0, FILE_CURRENT), 5000);
}

// A size of zero, or one with the top bit set, reads nothing and leaves the file position at 0.
TEST_F(ByteSourceTest, NothingToReadForEmptyOrHugeSizes) {
    for (u32 size : {0u, 0x80000000u, 0xFFFFFFF0u}) {
        OpenArchive(100, size);
        u16 out = 0;
        EXPECT_EQ(FetchInputByte(&out), 0) << size;
        EXPECT_EQ(_llseek(sfx.archiveFile, 0, FILE_CURRENT), 0) << size;
        _lclose(sfx.archiveFile);
        sfx.archiveFile = 0;
    }
}

// A member claiming 5000 bytes in a 3000-byte file runs out mid-read and aborts with site code 2.
TEST_F(ByteSourceTest, ShortMemberDataIsReadError2) {
    OpenArchive(3000, 5000);
    int code = RunGuarded([] {
        u16 out;
        while (FetchInputByte(&out)) {
        }
    });
    EXPECT_EQ(code, GUARD_ABORT);
    EXPECT_EQ(OnlyBoxText(),
              "Error reading C:\\setup.exe.  Possible cause: bad disk or file transfer error. <2>");
}

// A count of 0 writes only a terminator, and n bytes get a terminator after them. After 3 of the
// 10 bytes, asking for 8 more falls short and gives site code 1.
TEST_F(ByteSourceTest, ReadExactNamesAndShortNames) {
    OpenArchive(10, 0);
    char name[16] = "junk";
    ReadExact(0, name);
    EXPECT_STREQ(name, "");
    ReadExact(3, name);
    EXPECT_EQ(std::string(name, 4), data.substr(0, 3) + std::string(1, 0));
    EXPECT_EQ(RunGuarded([&] { ReadExact(8, name); }), GUARD_ABORT);
    EXPECT_EQ(OnlyBoxText(),
              "Error reading C:\\setup.exe.  Possible cause: bad disk or file transfer error. <1>");
}

// Gives the main dialog a meter child so that the flush's meter traffic can be observed. It also
// starts a fresh output file and primes the CRC register.
class OutputSinkTest : public EngineTest {
  protected:
    HWND dialog = nullptr;
    HWND meter = nullptr;

    void SetUp() override {
        EngineTest::SetUp();
        dialog = hostwin::CreateTestWindow("#32770", nullptr, 0);
        meter = hostwin::CreateTestWindow("Meter", dialog, IDC_METER);
        sfx.mainDialog = dialog;
        sfx.extractionRunning = 1;
        lstrcpyA(sfx.targetPathCopy, "C:\\out.bin");
        sfx.outputFile = _lcreat("C:\\out.bin", 0);
        sfx.outputCursor = sfx.outputBlock;
        sfx.runningCrc = 0xFFFFFFFF;
    }

    // Fills exactly one block, so outputCount reaches IO_BLOCK_SIZE before each flush.
    void FillBlock(u8 seed) {
        for (int i = 0; i < IO_BLOCK_SIZE; i++) {
            *sfx.outputCursor++ = (u8)(seed + i);
            sfx.outputCount++;
        }
    }

    int MeterPositionsSent() const {
        int n = 0;
        for (const auto& m : hostwin::SentMessages()) {
            // Counts only MTM_SETPOS messages sent to the meter.
            n += m.window == meter && m.message == MTM_SETPOS;
        }
        return n;
    }

    int MeterRepaints() const {
        int n = 0;
        for (const auto& p : hostwin::PaintRequests()) {
            // Counts only repaint requests that ask for neither update nor erase.
            n += p.window == meter && !p.update && !p.erase;
        }
        return n;
    }
};

// The meter position is sent only once 32 blocks have accumulated, which is the 64K of the test
// name, and lastRefreshBytes stays at that mark. Every flushed block reaches the file and the
// running CRC.
TEST_F(OutputSinkTest, CountsChecksumsWritesAndRefreshesEvery64K) {
    sfx.meterVisible = 1;
    sfxConfig.totalSize = 1000000;
    std::string expected;
    for (int block = 1; block <= 33; block++) {
        FillBlock((u8)block);
        expected.append((const char*)sfx.outputBlock, IO_BLOCK_SIZE);
        FlushOutputBlock();
        EXPECT_EQ(sfx.outputCount, 0);
        EXPECT_EQ(sfx.outputCursor, sfx.outputBlock);
        EXPECT_EQ(MeterPositionsSent(), block >= 32 ? 1 : 0) << block;
    }
    EXPECT_EQ(sfx.bytesWritten, 33u * IO_BLOCK_SIZE);
    EXPECT_EQ(sfx.lastRefreshBytes, 32u * IO_BLOCK_SIZE);
    EXPECT_EQ(MeterRepaints(), 1);
    const auto& sent = hostwin::SentMessages();
    auto it = std::find_if(sent.begin(), sent.end(),
                           [&](const hostwin::SentMessage& m) { return m.message == MTM_SETPOS; });
    ASSERT_NE(it, sent.end());
    EXPECT_EQ(it->wParam, 6u); // 65536 / (1000000 / 100)
    _lclose(sfx.outputFile);
    sfx.outputFile = 0;
    EXPECT_EQ(sfxtest::ReadHostFile(Host("out.bin")), expected);
    // The running CRC over all flushed data must match zlib's result.
    EXPECT_EQ(~sfx.runningCrc, (u32)crc32(0, (const Bytef*)expected.data(), expected.size()));
}

// A hidden meter still gets the 64K repaint, but it receives no position.
TEST_F(OutputSinkTest, HiddenMeterIsRepaintedButGetsNoPosition) {
    sfx.meterVisible = 0;
    sfxConfig.totalSize = 1000000;
    for (int block = 0; block < 32; block++) {
        FillBlock(1);
        FlushOutputBlock();
    }
    EXPECT_EQ(MeterPositionsSent(), 0);
    EXPECT_EQ(MeterRepaints(), 1);
}

// The fixture leaves totalSize at 0. No position is sent, but the meter is still repainted.
TEST_F(OutputSinkTest, ZeroTotalSendsNoPosition) {
    sfx.meterVisible = 1;
    for (int block = 0; block < 32; block++) {
        FillBlock(1);
        FlushOutputBlock();
    }
    EXPECT_EQ(MeterPositionsSent(), 0);
    EXPECT_EQ(MeterRepaints(), 1);
}

// ShortWrite(1) makes the next write come up short. The flush aborts with the disk-full message,
// and the queued WM_TIMER is never dispatched.
TEST_F(OutputSinkTest, ShortWriteIsMessage35AndPumpsNothing) {
    MSG tick{};
    tick.hwnd = dialog;
    tick.message = WM_TIMER;
    hostwin::QueueInputMessage(tick);
    hostwin::ShortWrite(1);
    FillBlock(0);
    EXPECT_EQ(RunGuarded([] { FlushOutputBlock(); }), GUARD_ABORT);
    EXPECT_EQ(OnlyBoxText(), "Error writing to C:\\out.bin.  Possible cause: disk full.");
    EXPECT_TRUE(hostwin::DispatchedMessages().empty());
}

// Each successful flush dispatches the single message queued before it.
TEST_F(OutputSinkTest, PumpsAfterEveryWrite) {
    for (int block = 0; block < 2; block++) {
        MSG tick{};
        tick.hwnd = dialog;
        tick.message = WM_TIMER;
        hostwin::QueueInputMessage(tick);
        FillBlock(0);
        FlushOutputBlock();
        EXPECT_EQ(hostwin::DispatchedMessages().size(), (size_t)block + 1);
    }
}

// In memory mode a flush only zeroes outputCount. The cursor, byte total and CRC register stay as
// they were.
TEST_F(OutputSinkTest, MemoryModeOnlyRestartsTheCount) {
    u8 buffer[8];
    sfx.memoryOutput = 1;
    sfx.outputCursor = buffer + 3;
    sfx.outputCount = IO_BLOCK_SIZE;
    FlushOutputBlock();
    EXPECT_EQ(sfx.outputCount, 0);
    EXPECT_EQ(sfx.outputCursor, buffer + 3);
    EXPECT_EQ(sfx.bytesWritten, 0u);
    EXPECT_EQ(sfx.runningCrc, 0xFFFFFFFFu);
}

} // namespace
