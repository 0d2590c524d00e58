// The stub's packed resources: the message texts, the offset table, both dialog templates, the
// size limits of the unpacking buffers, and the packer's refusal of tables that would not fit.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "engine/engine.h"
#include "startup/package.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Inflates a raw deflate stream and requires that it ends exactly at the end of the data.
Bytes InflateRaw(const u8* data, u32 size) {
    // The output buffer is a fixed 16384 bytes; if the inflated data were larger, the single
    // Z_FINISH call could not reach Z_STREAM_END and the expectation below would fail.
    Bytes out(16384);
    z_stream stream{};
    // A negative window size of -15 selects raw deflate: no zlib header or trailer is expected,
    // and a 32 KiB window is used.
    EXPECT_EQ(inflateInit2(&stream, -15), Z_OK);
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = size;
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    // One Z_FINISH call is enough because the whole input and the whole output buffer are given at
    // once.
    int result = inflate(&stream, Z_FINISH);
    EXPECT_EQ(result, Z_STREAM_END);
    // A zero avail_in proves the final deflate block ends on the last input byte, so no trailing
    // bytes sit in the packed array.
    EXPECT_EQ(stream.avail_in, 0u) << "bytes left after the end of the stream";
    // total_out trims the buffer to the real inflated length.
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return out;
}

// The table is inflated afresh on every call, so each test works on its own copy.
Bytes MessageTable() {
    return InflateRaw(PACKED_MESSAGE_TABLE, PACKED_MESSAGE_TABLE_SIZE);
}

// MESSAGE_OFFSETS gives the byte offset of an entry, and the std::string constructor reads up to
// the first NUL, so every entry must be NUL-terminated inside the table.
std::string Entry(const Bytes& table, int index) {
    const char* start = reinterpret_cast<const char*>(table.data()) + MESSAGE_OFFSETS[index];
    return std::string(start);
}

// Builders for the expected templates: little-endian words and double words, UTF-16 strings
// with their terminating zero, and explicit zero padding.
struct Expect {
    Bytes bytes;
    // Low byte first, so 0x1234 is stored as 34 12.
    Expect& Word(uint16_t value) {
        bytes.push_back(value & 0xFF);
        bytes.push_back(value >> 8);
        return *this;
    }
    // Low word first, so 0x90C800C4 becomes the bytes C4 00 C8 90.
    Expect& Dword(uint32_t value) { return Word(value & 0xFFFF).Word(value >> 16); }
    // Each char is widened by a zero high byte, which is only correct for ASCII text; the final
    // Word(0) adds the two-byte terminator, so "OK" takes 6 bytes.
    Expect& Wide(const char* text) {
        for (; *text; ++text)
            Word(static_cast<uint8_t>(*text));
        return Word(0);
    }
    // Used for the two-byte padding that puts the next control on a four-byte boundary.
    Expect& Zeros(size_t count) {
        bytes.insert(bytes.end(), count, 0);
        return *this;
    }
    // style, extended style, x, y, cx, cy, id
    Expect& Item(uint32_t style, int16_t x, int16_t y, int16_t cx, int16_t cy, uint16_t id) {
        // Every item header is 18 bytes: two double words and five words, with the extended style
        // always written as 0.
        return Dword(style).Dword(0).Word(x).Word(y).Word(cx).Word(cy).Word(id);
    }
};

TEST(Resources, ListedMessagesHaveTheirExactTexts) {
    static const struct {
        int index;
        const char* text;
    } cases[] = {
        {0, "This is an incomplete self-extractor;\nplease re-create the file and try again."},
        {1, "Please insert disk %d in drive %s."},
        {4, "The disk in the drive appears to be\nmissing or has an incorrect label.\n"
            "Insert disk number %d."},
        {5, "No password specified"},
        {6, "Incorrect password specified"},
        {7, "NOAUTO"},
        {8, "Setup"},
        {9, "AUTO"},
        {10, "This 32-bit self-extracting Zip file requires Windows 95, 98, NT, or 2000."},
        {11, "Abort unzip operation?"},
        {13, "Unzip Aborted"},
        {16, "File %s already exists.  Overwrite file?"},
        {17, "No folder specified."},
        {21, "%d file(s) unzipped successfully"},
        {22, "To unzip all files in %s to the specified folder press the Unzip button."},
        {28, "Can't create output file: %s"},
        {29, "Unsupported compression method"},
        {30, "ZIP damaged: file %s: Bad CRC %08lx (should be %08lx).  Possible cause: file "
             "transfer error."},
        {31, "Invalid ZIP header.  Possible cause: file transfer error."},
        {32, "Could not create \"%s\" - unzip operation cancelled."},
        {34, "Unzipping %s"},
        {35, "Error writing to %s.  Possible cause: disk full."},
        {36, "Error reading %s.  Possible cause: bad disk or file transfer error."},
        {37, "I/O error on file.  Possible cause: file transfer error."},
        {39, "Zip file is damaged, truncated, or has been changed since it was created.   If you "
             "downloaded this file, try downloading again."},
        {45, "Drive %s is not a valid drive, unzip operation cancelled."},
        {48, "Unzip to Folder:"},
        {49, "TEMP"},
        {50, "Zip file contains filenames longer than are allowed by\nWindows. Mirvak "
             "Self-Extractor cannot process this\nZip file."},
        {51, "this self-extractor file"},
    };
    // Indices missing from the cases are not checked here.
    Bytes table = MessageTable();
    for (const auto& c : cases)
        EXPECT_EQ(Entry(table, c.index), c.text) << "message " << c.index;
}

// rfind(text, 0) == 0 is used as a starts-with check.
TEST(Resources, DescribedMessagesNameOnlyTheArchiver) {
    Bytes table = MessageTable();
    std::string notFound = Entry(table, MSG_ARCHIVER_NOT_FOUND);
    EXPECT_EQ(notFound.rfind("Mirvak not found on your system.\n\n", 0), 0u) << notFound;
    // The fixed prefix is 34 bytes long, so searching from 34 requires a second mention of the
    // archiver's name after it.
    EXPECT_NE(notFound.find("Mirvak", 34), std::string::npos) << "recommends the archiver";

    std::string help = Entry(table, MSG_HELP);
    const std::string helpStart =
        "To unzip all files in %s press the \"Unzip\" button. Files will be unzipped to the folder "
        "specified in the \"Unzip To Folder\" field. This folder will be created if it does not "
        "exist.\n\n";
    EXPECT_EQ(help.rfind(helpStart, 0), 0u) << help;
    std::string tail = help.substr(helpStart.size());
    EXPECT_NE(tail.find("Mirvak"), std::string::npos) << tail;
    // No newline in the tail means exactly one paragraph follows the empty line.
    EXPECT_EQ(tail.find('\n'), std::string::npos) << "one sentence after the empty line";
    // helpStart already contains one "%s"; searching again from two bytes past the first finds
    // nothing only if it is the sole placeholder.
    EXPECT_EQ(help.find("%s", 2 + help.find("%s")), std::string::npos) << "one placeholder only";

    std::string about = Entry(table, MSG_ABOUT);
    EXPECT_NE(about.find("Mirvak"), std::string::npos) << about;
    EXPECT_NE(about.find("the Mirvak authors"), std::string::npos) << about;
    // With no '%' at all, the text can be shown without passing it through printf-style
    // formatting.
    EXPECT_EQ(about.find('%'), std::string::npos) << "shown unformatted";
}

// Entries below MSG_MAIN_DIALOG_TEMPLATE are the texts; entry i ends where entry i+1 begins, so
// the texts sit back to back and the last one ends at the template.
TEST(Resources, TextPartIsContiguousAsciiEntries) {
    Bytes table = MessageTable();
    ASSERT_EQ(MESSAGE_OFFSETS[0], 0u);
    for (int i = 0; i < MSG_MAIN_DIALOG_TEMPLATE; ++i) {
        u32 start = MESSAGE_OFFSETS[i], end = MESSAGE_OFFSETS[i + 1];
        ASSERT_LT(start, end) << "entry " << i;
        ASSERT_LE(end, table.size());
        // Each entry runs up to its own NUL, right before the next entry.
        EXPECT_EQ(Entry(table, i).size() + 1, end - start) << "entry " << i;
        // The NUL at end - 1 is included in the byte check.
        for (u32 at = start; at < end; ++at)
            EXPECT_LT(table[at], 0x80) << "entry " << i << " byte " << at - start;
    }
}

TEST(Resources, TableFitsTheUnpackingBuffer) {
    Bytes table = MessageTable();
    // The inflated table must leave at least two bytes of MESSAGE_TABLE_SIZE unused.
    EXPECT_LE(table.size(), static_cast<size_t>(MESSAGE_TABLE_SIZE - 2)) << "guard bytes";
    // The fixed-size copy of the template, starting at its offset, must still end inside the
    // buffer.
    EXPECT_LE(MESSAGE_OFFSETS[MSG_MAIN_DIALOG_TEMPLATE] + MAIN_TEMPLATE_SIZE,
              static_cast<u32>(MESSAGE_TABLE_SIZE))
        << "the main routine copies 1024 bytes of the template";
    // The template is the last entry, so its length is whatever follows its offset.
    EXPECT_LE(table.size() - MESSAGE_OFFSETS[MSG_MAIN_DIALOG_TEMPLATE],
              static_cast<size_t>(MAIN_TEMPLATE_SIZE));
}

TEST(Resources, MainDialogTemplateMatchesItsLayout) {
    // These are the standard dialog-template class ordinals for button, edit and static controls.
    const uint16_t button = 0x80, edit = 0x81, statik = 0x82;
    Expect e;
    // Header: style, extended style, 12 controls, 94,23 230x117, no menu, default class,
    // empty title, 8 point "MS Shell Dlg". 52 bytes, so the first control needs no padding.
    e.Dword(0x90C800C4).Dword(0).Word(12).Word(94).Word(23).Word(230).Word(117);
    // The 52 bytes are 18 for the fixed fields, 8 for the menu, class, empty title and point size,
    // and 26 for the 12-character face name plus its terminator.
    e.Word(0).Word(0).Wide("").Word(8).Wide("MS Shell Dlg");
    // An ordinal class (0xFFFF, then the atom), an empty title and a zero creation-data word make
    // this control 26 bytes; it ends at offset 78, hence the two padding bytes before the next
    // one.
    e.Item(0x50020080, 6, 6, 162, 24, 101).Word(0xFFFF).Word(statik).Wide("").Word(0);
    e.Zeros(2).Item(0x50020000, 6, 34, 74, 8, 105).Word(0xFFFF).Word(statik);
    e.Wide("Unzip to &folder: ").Word(0);
    e.Zeros(2).Item(0x50810080, 6, 43, 108, 12, 106).Word(0xFFFF).Word(edit).Wide("").Word(0);
    e.Zeros(2).Item(0x50010000, 118, 42, 50, 14, 115).Word(0xFFFF).Word(button);
    e.Wide("&Browse...").Word(0);
    e.Zeros(2).Item(0x50010003, 6, 59, 161, 10, 102).Word(0xFFFF).Word(button);
    e.Wide("&Overwrite files without prompting").Word(0);
    e.Zeros(2).Item(0x50010001, 174, 6, 50, 14, 1).Word(0xFFFF).Word(button);
    e.Wide("&Unzip").Word(0);
    e.Zeros(2).Item(0x50010000, 174, 24, 50, 14, 113).Word(0xFFFF).Word(button);
    e.Wide("Run &Mirvak").Word(0);
    // No padding here: the previous control is 18 + 4 + 24 + 2 = 48 bytes and already ends on a
    // four-byte boundary.
    e.Item(0x50010000, 174, 42, 50, 14, 2).Word(0xFFFF).Word(button).Wide("&Close").Word(0);
    e.Zeros(2).Item(0x50010000, 174, 60, 50, 14, 112).Word(0xFFFF).Word(button);
    e.Wide("&About").Word(0);
    e.Zeros(2).Item(0x50010000, 174, 78, 50, 14, 104).Word(0xFFFF).Word(button);
    e.Wide("&Help").Word(0);
    // The previous control is 18 + 4 + 12 + 2 = 36 bytes, so this one also starts aligned.
    e.Item(0x50020081, 0, 104, 230, 8, 109).Word(0xFFFF).Word(statik).Wide("").Word(0);
    // This control names its class as a string instead of 0xFFFF and an ordinal, followed by an
    // empty title and zero creation data.
    e.Zeros(2).Item(0x50800000, 6, 101, 218, 12, 201).Wide("meter").Wide("").Word(0);
    // Checking the builder's total first separates a builder mistake from a mismatch in the packed
    // data.
    ASSERT_EQ(e.bytes.size(), 582u);

    Bytes table = MessageTable();
    // The template runs from its offset to the end of the inflated table.
    Bytes actual(table.begin() + MESSAGE_OFFSETS[MSG_MAIN_DIALOG_TEMPLATE], table.end());
    EXPECT_EQ(actual, e.bytes);
}

TEST(Resources, PasswordDialogTemplateIs410Bytes) {
    Expect e;
    // Header: 116 bytes, so the first control needs no padding.
    e.Dword(0x90C800C4).Dword(0).Word(4).Word(71).Word(71).Word(186).Word(76);
    // The title is 32 characters, so the header is 18 + 4 + 66 + 2 + 26 = 116 bytes.
    e.Word(0).Word(0).Wide("Mirvak Self-Extractor - Password").Word(8).Wide("MS Shell Dlg");
    e.Item(0x50020000, 6, 6, 174, 24, 401).Word(0xFFFF).Word(0x82);
    // Wide copies each \n as the word 0x000A.
    e.Wide("This self-extracting Zip file is password protected.\n\nPlease type the &password:");
    e.Word(0);
    e.Zeros(2).Item(0x508100A0, 6, 38, 174, 12, 402).Word(0xFFFF).Word(0x81).Wide("").Word(0);
    e.Zeros(2).Item(0x50010001, 35, 56, 50, 14, 1).Word(0xFFFF).Word(0x80).Wide("OK").Word(0);
    e.Zeros(2).Item(0x50010000, 101, 56, 50, 14, 2).Word(0xFFFF).Word(0x80);
    e.Wide("Cancel").Word(0);
    // 402 is the length of the controls alone, before the stored padding.
    ASSERT_EQ(e.bytes.size(), 402u);
    e.Zeros(8); // stored at 410 bytes; the dialog manager reads nothing past the last control

    Bytes actual = InflateRaw(PACKED_PASSWORD_DIALOG, PACKED_PASSWORD_DIALOG_SIZE);
    EXPECT_EQ(actual, e.bytes);
    // The packed dialog must also fit its fixed block.
    EXPECT_LE(actual.size(), static_cast<size_t>(PASSWORD_TEMPLATE_BLOCK));
}

// The packer stops the build when a table would not fit the stub's buffers or a text is not
// plain ASCII. Each case runs it over a changed copy of the resource files.
class RespackRun : public ::testing::Test {
  protected:
    // The directory name combines the random seed and the test name so that different tests do not
    // share files, and remove_all clears anything a previous run left behind.
    void SetUp() override {
        dir_ =
            std::filesystem::temp_directory_path() /
            ("respack_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "out");
        // The packer is pointed at dir_, so only these copies are edited, never the source tree.
        for (const char* name : {"messages.txt", "main_dialog.txt", "password_dialog.txt"})
            std::filesystem::copy_file(std::filesystem::path(SFX_SOURCE_DIR) / "res" / name,
                                       dir_ / name);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Read(const char* name) {
        std::ifstream in(dir_ / name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void Write(const char* name, const std::string& text) {
        // trunc replaces the whole file rather than appending.
        std::ofstream(dir_ / name, std::ios::binary | std::ios::trunc) << text;
    }
    // Replaces the line that starts with `prefix`.
    void ReplaceLine(const char* name, const std::string& prefix, const std::string& line) {
        std::string text = Read(name);
        // Searching for a newline plus the prefix matches only at the start of a line, and never
        // on the first line.
        size_t at = text.find("\n" + prefix);
        ASSERT_NE(at, std::string::npos) << prefix;
        size_t end = text.find('\n', at + 1);
        // The text between that newline and the next one is replaced, and both newlines are kept.
        text.replace(at + 1, end - at - 1, line);
        Write(name, text);
    }
    // Runs the packer; returns its exit status and leaves its messages in `errors`.
    int Run() {
        // Standard output is discarded and standard error goes to the errors file that is read
        // back below.
        std::string command = std::string(SFX_BINARY_DIR) + "/respack " + dir_.string() + " " +
                              (dir_ / "out").string() + " >/dev/null 2>" +
                              (dir_ / "errors").string();
        int status = std::system(command.c_str());
        errors = Read("errors");
        // A normal exit yields the packer's exit code; death by a signal yields -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Success is judged by the presence of the generated resources.cpp.
    bool Produced() { return std::filesystem::exists(dir_ / "out" / "resources.cpp"); }

    std::filesystem::path dir_;
    std::string errors;
};

// Entry 52 plus its NUL must end where entry 53 begins, at 5751 - 1024; an entry 52 at offset 4000
// would need 726 characters.
TEST_F(RespackRun, TemplateOffsetAtTheLimitIsAccepted) {
    // Entry 52 grows until the 1024 bytes copied from entry 53 end exactly at byte 5751.
    size_t length = 5751 - 1024 - MESSAGE_OFFSETS[52] - 1;
    ReplaceLine("messages.txt", "52 ", "52 \"" + std::string(length, 'x') + "\"");
    EXPECT_EQ(Run(), 0) << errors;
    EXPECT_TRUE(Produced());
}

TEST_F(RespackRun, RefusesWhatDoesNotFit) {
    static const struct {
        const char* what;
        const char* file;
        const char* prefix;
        int textLength; // entry 52's length, or -1 for a replacement line
        const char* line;
    } cases[] = {
        {"template copy passes the table by one byte", "messages.txt", "52 ", 1, nullptr},
        {"unpacked table passes the guard bytes", "messages.txt", "52 ", 0, nullptr},
        {"non-ASCII text", "messages.txt", "5 ", -1, "5 \"No password \xC3\xA9\""},
        {"missing entry", "messages.txt", "5 ", -1, "# gone"},
        {"password template too big", "password_dialog.txt", "dialog ", -1,
         "dialog style=0x90C800C4 exstyle=0 rect=71,71,186,76 title=\"t\" font=8 "
         "face=\"MS Shell Dlg\" size=601"},
        {"main template over 1024 bytes", "main_dialog.txt", "dialog ", -1,
         "dialog style=0x90C800C4 exstyle=0 rect=94,23,230,117 title=\"\" font=8 "
         "face=\"MS Shell Dlg\" size=1025"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp is called again so that each case starts from fresh copies and earlier edits do
        // not pile up.
        SetUp();
        if (c.textLength >= 0) {
            // One byte past the limit of the template copy...
            size_t length = 5751 - 1024 - MESSAGE_OFFSETS[52] - 1 + 1;
            if (c.textLength == 0) {
                // ...or the template copy at its limit, with a 1024-byte template that makes the
                // unpacked table end past the guard bytes.
                length -= 1;
                ReplaceLine("main_dialog.txt", "dialog ",
                            "dialog style=0x90C800C4 exstyle=0 rect=94,23,230,117 title=\"\" "
                            "font=8 face=\"MS Shell Dlg\" size=1024");
            }
            ReplaceLine(c.file, c.prefix, "52 \"" + std::string(length, 'x') + "\"");
        } else {
            ReplaceLine(c.file, c.prefix, c.line);
        }
        // A refusal must exit with 1, report "respack: error" and write no output file.
        EXPECT_EQ(Run(), 1);
        EXPECT_NE(errors.find("respack: error"), std::string::npos) << errors;
        EXPECT_FALSE(Produced());
    }
}

} // namespace
