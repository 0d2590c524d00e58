// Package validation: the checksum of stub and text header, the record signatures, the buffers
// and the end-record check.
#include "startup_fixture.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "support/sfxpack.h"

using namespace startuptest;

namespace {

// Header-corrupt text that every failing open in this file must show in its one box.
const char* const CORRUPT = HEADER_CORRUPT_TEXT;
// Text shown when only the end-record check fails; it matches the damaged-archive text the message
// table holds.
const std::string DAMAGED =
    "Zip file is damaged, truncated, or has been changed since it was created.   If you "
    "downloaded this file, try downloading again.";

// Each test, and each TearDown/SetUp pair inside a table loop, starts from the base fixture's
// fresh state and then gets the text blocks, so a package with a text header can be read.
class PackageTest : public StartupTest {
  protected:
    void SetUp() override {
        StartupTest::SetUp();
        AllocateTextBlocks();
    }

    // Builds, patches and writes a package, lets change alter the written bytes, then opens it.
    int Open(u32 flags, bool withCrc, const std::function<void(Package&)>& change = nullptr) {
        // Five zero bytes make a header of five empty strings, the smallest header that fills
        // every text slot.
        Package p = MakePackage(std::string("\0\0\0\0\0", 5), EmptyArchive());
        // The record is filled in before change runs, so a flipped byte leaves the stored checksum
        // describing the old bytes, and a change that sets sfxConfig fields overrides what
        // SetConfig wrote.
        SetConfig(p, flags, withCrc);
        if (change)
            change(p);
        WriteExe(p.bytes);
        return RunOpenPackage();
    }
};

TEST(RecordSignatures, AssembledFromTheirParts) {
    // Clears any signatures left by an earlier test, so the checks see only what
    // AssembleRecordSignatures writes.
    ResetSfxState();
    AssembleRecordSignatures();
    // Five bytes are compared, so each four-byte signature must also be followed by a terminating
    // zero.
    EXPECT_EQ(std::string(sfx.sigLocalHeader, 5), std::string("PK\x03\x04\0", 5));
    EXPECT_EQ(std::string(sfx.sigCentralHeader, 5), std::string("PK\x01\x02\0", 5));
    EXPECT_EQ(std::string(sfx.sigEndRecord, 5), std::string("PK\x05\x06\0", 5));
    EXPECT_EQ(std::string(sfx.sigDigitalSignature, 5), std::string("PK\x05\x05\0", 5));
    EXPECT_EQ(std::string(sfx.sigDataDescriptor, 5), std::string("PK\x07\x08\0", 5));
    EXPECT_EQ(std::string(sfx.sigSpanMarker, 5), std::string("PK00\0", 5));
}

TEST(SectionTable, OffsetFollowsThePeHeaderField) {
    std::string image = MakeStub();
    // Here the PE header offset comes from the stub's own field at byte 60.
    EXPECT_EQ(GetSectionTableOffset((const u8*)image.data()), SECTION_TABLE_AT);
    // The field is used as it stands, with no range check: 0x12345678 comes back as 0x12345678 +
    // 248 = 0x12345770, 248 being the 4-byte signature, the 20-byte file header and a 224-byte
    // optional header.
    Put32(image, 60, 0x12345678);
    EXPECT_EQ(GetSectionTableOffset((const u8*)image.data()), 0x12345678u + 248);
}

// The builder patches the record after linking, so the compiler must never take its values as
// known: the product reads it only through the volatile view. Only the record's definition, its
// declaration and the view name it.
TEST(ConfigurationRecord, ReadOnlyThroughItsVolatileView) {
    // Walks every file under the product's src folder.
    const std::filesystem::path src = std::filesystem::path(SFX_SOURCE_DIR) / "src";
    // Paths are compared relative to src with forward slashes, as generic_string gives them.
    const std::set<std::string> owners = {"startup/config.cpp", "startup/package.h",
                                          "startup/configview.h"};
    std::vector<std::string> readers;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
        const std::string file = entry.path().lexically_relative(src).generic_string();
        // Folders and the three files allowed to name the record are skipped.
        if (!entry.is_regular_file() || owners.count(file)) {
            continue;
        }
        std::ifstream in(entry.path());
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            ++number;
            // A plain substring match, so a mention in a comment or a longer identifier that
            // contains the name also counts.
            if (line.find("sfxConfig") != std::string::npos) {
                readers.push_back(file + ":" + std::to_string(number));
            }
        }
    }
    // Comparing with an empty list makes a failure print every file:line that names the record.
    EXPECT_EQ(readers, std::vector<std::string>{});
}

// Only the stub is written and SetConfig is never called; the open must still unpack the message
// table, allocate the window and both buffers, and leave the archive open.
TEST_F(PackageTest, BareStubReadsNothingAndPasses) {
    WriteExe(MakeStub());
    EXPECT_EQ(RunOpenPackage(), 0);
    EXPECT_TRUE(hostwin::MessageBoxes().empty());
    EXPECT_NE(sfx.messageTable, nullptr);
    EXPECT_NE(sfx.slidingWindow, nullptr);
    EXPECT_NE(sfx.inputBuffer, nullptr);
    EXPECT_NE(sfx.outputBlock, nullptr);
    EXPECT_NE(sfx.archiveFile, 0);
    // A bare stub is not taken for a spanned set.
    EXPECT_EQ(sfx.spanned, 0);
}

TEST_F(PackageTest, ChecksumFromTheStart) {
    // With flags 0 the checksum covers the file from its first byte; an unchanged package passes
    // without a box.
    EXPECT_EQ(Open(0, true), 0);
    EXPECT_TRUE(hostwin::MessageBoxes().empty());
}

TEST_F(PackageTest, ChangedBytesInsideAndOutsideTheCheckedRange) {
    struct Case {
        const char* what;
        u32 flags;
        std::function<u32(const Package&)> at; // byte to flip
        bool passes;
    };
    // With this flag the checked range starts at the section table, so PE header fields in front
    // of it may change freely.
    const u32 fromTable = SFXF_CRC_FROM_SECTION_TABLE;
    // From the start, the range covers the DOS header, the stub, the record except its stored
    // checksum at RECORD_AT + 8, and the text header, and ends before the archive. The same PE
    // checksum byte fails from the start but passes from the section table.
    const Case cases[] = {
        {"DOS header", 0, [](const Package&) { return 2u; }, false},
        {"stub body", 0, [](const Package&) { return RECORD_AT - 1; }, false},
        {"record after the checksum", 0, [](const Package&) { return RECORD_AT + 13; }, false},
        {"text header", 0, [](const Package& p) { return p.textHeaderOffset + 1; }, false},
        {"stored checksum itself", 0, [](const Package&) { return RECORD_AT + 8; }, true},
        {"archive", 0, [](const Package& p) { return p.archiveStart + 10; }, true},
        {"PE checksum, from the section table", fromTable,
         [](const Package&) { return OPTIONAL_AT + 64; }, true},
        {"section count, from the section table", fromTable,
         [](const Package&) { return PE_OFFSET + 6; }, true},
        {"image size, from the section table", fromTable,
         [](const Package&) { return OPTIONAL_AT + 56; }, true},
        {"section table", fromTable, [](const Package&) { return SECTION_TABLE_AT + 1; }, false},
        {"PE checksum, from the start", 0, [](const Package&) { return OPTIONAL_AT + 64; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Resets allocations, boxes and the written file between cases, since the fixture's SetUp
        // runs only once per TEST_F.
        TearDown();
        SetUp();
        // Counted after set-up, so a failing open must free the checksum block it allocated.
        int live = hostwin::LiveAllocations();
        // XOR with 0x40 changes one bit of the chosen byte after the checksum is stored.
        int code = Open(c.flags, true, [&](Package& p) { p.bytes[c.at(p)] ^= 0x40; });
        if (c.passes) {
            EXPECT_EQ(code, 0);
            EXPECT_TRUE(hostwin::MessageBoxes().empty());
        } else {
            // A failure must abort, free what it allocated and show exactly one ownerless
            // header-corrupt box with OK and the stop icon.
            EXPECT_EQ(code, GUARD_ABORT);
            EXPECT_EQ(hostwin::LiveAllocations(), live) << "checksum block left allocated";
            ASSERT_EQ(hostwin::MessageBoxes().size(), 1u);
            EXPECT_EQ(hostwin::MessageBoxes()[0].text, CORRUPT);
            EXPECT_EQ(hostwin::MessageBoxes()[0].owner, nullptr);
            EXPECT_EQ(hostwin::MessageBoxes()[0].type, UINT(MB_OK | MB_ICONHAND));
        }
    }
}

TEST_F(PackageTest, ChecksumRangeAndRecordFailures) {
    struct Case {
        const char* what;
        u32 flags;
        std::function<void(Package&)> change;
    };
    // Each case breaks a range bound, the file length or the place of the record signature, and
    // each must abort with the header-corrupt box.
    const Case cases[] = {
        {"archive start 0", 0, [](Package&) { sfxConfig.archiveStart = 0; }},
        {"archive start past the end of the file", 0,
         [](Package& p) { sfxConfig.archiveStart = (u32)p.bytes.size() + 1; }},
        {"file cut inside the text header", 0,
         [](Package& p) { p.bytes.resize(p.textHeaderOffset + 2); }},
        {"no signature in the checked bytes", 0, [](Package& p) { p.bytes[RECORD_AT + 3] = 'x'; }},
        {"fewer than 8 bytes", 0, [](Package&) { sfxConfig.archiveStart = 7; }},
        {"section table past the archive start", SFXF_CRC_FROM_SECTION_TABLE,
         [](Package& p) { Put32(p.bytes, 60, p.archiveStart); }},
        {"header offset that wraps around", SFXF_CRC_FROM_SECTION_TABLE,
         [](Package& p) {
             // Even with a checksum over the wrapped range, no section table lies there.
             Put32(p.bytes, 60, 0xFFFFFFF8u);
             sfxConfig.packageCrc = BuilderCrc(p.bytes, p.archiveStart, true);
         }},
        {"signature also in front of the record", 0,
         [](Package& p) {
             // A copy of the 8-byte record signature goes right after the headers, ahead of the
             // real record.
             memcpy(&p.bytes[HEADERS_SIZE], sfxConfig.signature, 8);
             // The checksum is recomputed with the record at RECORD_AT so it matches, which leaves
             // the earlier signature as the only cause of the abort.
             sfxConfig.packageCrc = BuilderCrc(p.bytes, p.archiveStart, false, RECORD_AT);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        int live = hostwin::LiveAllocations();
        // Abort code, then the single box, then the allocation count.
        EXPECT_EQ(Open(c.flags, true, c.change), GUARD_ABORT);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{CORRUPT});
        EXPECT_EQ(hostwin::LiveAllocations(), live) << "checksum block left allocated";
    }
}

TEST_F(PackageTest, ChecksumBlockAllocationFailureIsHeaderCorrupt) {
    // An empty text header; with a checksum, the first allocation the open makes is the checksum
    // block.
    Package p = MakePackage("", EmptyArchive());
    SetConfig(p, 0, true);
    WriteExe(p.bytes);
    // Failing that block is reported as a corrupt header, not as a lack of memory.
    hostwin::FailAllocation(1);
    EXPECT_EQ(RunOpenPackage(), GUARD_ABORT);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{CORRUPT});
}

TEST_F(PackageTest, BufferAllocationFailuresAreHeaderCorrupt) {
    // Without a checksum the first three allocations are the window and the two I/O buffers.
    for (int nth = 1; nth <= 3; ++nth) {
        SCOPED_TRACE(nth);
        TearDown();
        SetUp();
        // A bare stub, so no checksum block comes first and allocations 1 to 3 are the buffers.
        WriteExe(MakeStub());
        hostwin::FailAllocation(nth);
        EXPECT_EQ(RunOpenPackage(), GUARD_ABORT);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{CORRUPT});
    }
}

TEST_F(PackageTest, MissingExecutableIsHeaderCorrupt) {
    // No executable was written, so opening the own file fails before anything is read.
    EXPECT_EQ(RunOpenPackage(), GUARD_ABORT);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{CORRUPT});
}

// Without a checksum, each case tests only the end-record signature at the offset the record
// gives.
TEST_F(PackageTest, EndRecordCheck) {
    struct Case {
        const char* what;
        std::function<void(Package&)> change;
        bool passes;
    };
    // Offset 0 skips the check even over a broken signature and the digital-signature record is
    // accepted; the spanning marker, an offset at or past the end, fewer than four bytes left, and
    // offsets outside the signed seek range all fail.
    const Case cases[] = {
        {"end record where the record says", nullptr, true},
        {"no end-record offset",
         [](Package& p) {
             // Zero means there is no end record to check, so the garbled byte below is never
             // read.
             sfxConfig.endRecordOffset = 0;
             p.bytes[p.endRecordOffset] = 'X';
         },
         true},
        {"digital signature record", [](Package& p) { p.bytes[p.endRecordOffset + 3] = 5; }, true},
        {"spanning marker",
         [](Package& p) {
             // Bytes 2 and 3 become 7 and 8, turning the end-record signature into the spanning
             // marker.
             p.bytes[p.endRecordOffset + 2] = 7;
             p.bytes[p.endRecordOffset + 3] = 8;
         },
         false},
        {"offset at the end of the file",
         [](Package& p) { sfxConfig.endRecordOffset = (u32)p.bytes.size(); }, false},
        {"offset past the end of the file",
         [](Package& p) { sfxConfig.endRecordOffset = (u32)p.bytes.size() + 100; }, false},
        {"three bytes left",
         [](Package& p) { sfxConfig.endRecordOffset = (u32)p.bytes.size() - 3; }, false},
        {"offset that does not fit a seek",
         [](Package&) { sfxConfig.endRecordOffset = 0x80000010u; }, false},
        // A failed seek answers -1, the very value of this offset; the file position then
        // still lies on the end record that follows the text header.
        {"offset that a failed seek would echo",
         [](Package&) { sfxConfig.endRecordOffset = 0xFFFFFFFFu; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // withCrc is false, so only the end-record check can fail.
        int code = Open(0, false, c.change);
        if (c.passes) {
            EXPECT_EQ(code, 0);
            EXPECT_TRUE(hostwin::MessageBoxes().empty());
        } else {
            EXPECT_EQ(code, GUARD_ABORT);
            // These failures show the damaged-archive text, not the header-corrupt one.
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{DAMAGED});
        }
    }
}

// This flag alone marks the exe names as spanned without making the package itself a spanned set.
TEST_F(PackageTest, SpanningFlags) {
    Package p = MakePackage("", EmptyArchive());
    SetConfig(p, SFXF_SPANNED_EXE_NAMES, false);
    WriteExe(p.bytes);
    EXPECT_EQ(RunOpenPackage(), 0);
    EXPECT_EQ(sfx.spanned, 0);
    EXPECT_EQ(sfx.spannedExeNames, 1);
}

} // namespace

namespace {

// A package made by the test packager from a real executable, as a built self-extractor is.
class PackagerPackageTest : public PackageTest {};

// Builds a real package from the 32-bit and the 64-bit test stub, with and without the
// section-table checksum and custom caption, and opens it.
TEST_F(PackagerPackageTest, OpensAndKeepsItsHeadersConsistent) {
    const std::string bin = SFX_BINARY_DIR;
    for (const char* stub : {"/tests/support/teststub32.exe", "/tests/support/teststub64.exe"}) {
        // Flags 0, then the section-table checksum and the custom caption together.
        for (u32 flags : {0u, u32(SFXF_CRC_FROM_SECTION_TABLE | SFXF_CUSTOM_CAPTION)}) {
            SCOPED_TRACE(std::string(stub) + " flags " + std::to_string(flags));
            TearDown();
            SetUp();
            sfxpack::Options options;
            options.flags = flags;
            // Five texts in header order: folder, second string, prompt, caption, information.
            options.text = {"C:\\Out", "", "Go on?", "Caption", "Info"};
            sfxpack::Member member;
            member.name = "a.txt";
            member.data = sfxpack::Bytes(100, 'a');
            sfxpack::Bytes exe =
                sfxpack::BuildPackage(sfxpack::ReadFileBytes(bin + stub),
                                      sfxpack::MakeArchive({member}, options), options);
            // The product reads its record from the sfxConfig global, so the fields the builder
            // patched into the file are copied there by hand.
            sfxpack::Config config = sfxpack::ReadConfig(exe);
            sfxConfig.packageCrc = config.packageCrc;
            sfxConfig.archiveStart = config.archiveStart;
            sfxConfig.textHeaderOffset = config.textHeaderOffset;
            sfxConfig.endRecordOffset = config.endRecordOffset;
            sfxConfig.flags = config.flags;
            sfxConfig.completeMarker = config.completeMarker;
            // A zero checksum would leave the checksum path untested.
            ASSERT_NE(sfxConfig.packageCrc, 0u);
            WriteExe(std::string(exe.begin(), exe.end()));

            EXPECT_EQ(RunOpenPackage(), 0);
            EXPECT_TRUE(hostwin::MessageBoxes().empty());
            EXPECT_STREQ(sfx.unzipFolder, "C:\\Out");
            EXPECT_STREQ(sfx.buildInfo, "Info");
            // The caption is kept only when its flag is set.
            EXPECT_STREQ(sfx.customCaption, flags & SFXF_CUSTOM_CAPTION ? "Caption" : "");

            // The headers as a loader would map them match the file.
            std::string image(exe.begin(), exe.begin() + 4096);
            sfx.instance = (HINSTANCE)image.data();
            EXPECT_EQ(IsExecutableHeaderUnaltered(), 1);
            // The PE header offset sits at byte 60 of the DOS header.
            u32 peOffset;
            memcpy(&peOffset, &image[60], 4);
            image[peOffset + 8] ^= 1; // the time stamp in the file header
            // One changed bit in the file header is enough for the check to report an altered
            // header.
            EXPECT_EQ(IsExecutableHeaderUnaltered(), 0);
        }
    }
}

} // namespace
