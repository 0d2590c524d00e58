// respack: builds the stub's packed resources at build time.
//
// Reads the message texts and the two dialog template descriptions from the resource folder and
// writes a C++ source with the message table (texts 0 to 52 and the main dialog's template, one
// raw deflate stream), its offset table, and the password dialog's template (a second raw deflate
// stream). It also writes the unpacked bytes of both as .bin files next to the source.
//
// Usage: respack <resource-folder> <output-folder>
//
// Any fault in the inputs, and any table that would not fit the stub's fixed buffers, ends the
// program with a message and exit code 1, so that the build stops.

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Sizes the stub's unpacking code relies on.
constexpr size_t kMessageCount = 53;            // text entries 0..52; entry 53 is the template
constexpr size_t kMessageTableSize = 5751;      // unpacking buffer, guard bytes included
constexpr size_t kMessageTableDataLimit = 5749; // the last two bytes are guard bytes
constexpr size_t kMainTemplateCopy = 1024;      // the main routine copies this much of entry 53
constexpr size_t kPasswordTemplateBlock = 600;  // the password template's inflation buffer

constexpr uint32_t kDsSetFont = 0x40;

using Bytes = std::vector<uint8_t>;

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "respack: error: %s\n", message.c_str());
    std::exit(1);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Fail("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out.write(data.data(), static_cast<std::streamsize>(data.size())) || !out.flush())
        Fail("cannot write " + path);
}

// One line of a description file, split into tokens. A token is a bare word, a quoted string
// (with \n, \" and \\ escapes), or key=value where the value is either of those.
struct Token {
    std::string key;   // empty for a positional token
    std::string value; // unescaped
    bool quoted = false;
};

struct Line {
    std::string where; // "file:line" for messages
    std::vector<Token> tokens;
};

std::vector<Line> ReadLines(const std::string& path) {
    std::vector<Line> lines;
    std::istringstream in(ReadFile(path));
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        Line line;
        line.where = path + ":" + std::to_string(number);
        size_t i = 0;
        auto skipBlanks = [&] {
            while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
                ++i;
        };
        skipBlanks();
        if (i == text.size() || text[i] == '#')
            continue;
        while (i < text.size()) {
            Token token;
            size_t start = i;
            while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '=' &&
                   text[i] != '"')
                ++i;
            std::string word = text.substr(start, i - start);
            if (i < text.size() && text[i] == '=') {
                if (word.empty())
                    Fail(line.where + ": '=' without a key");
                token.key = word;
                ++i;
                start = i;
                while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '"')
                    ++i;
                word = text.substr(start, i - start);
            }
            if (i < text.size() && text[i] == '"') {
                if (!word.empty())
                    Fail(line.where + ": text glued to a quoted string");
                ++i;
                token.quoted = true;
                bool closed = false;
                while (i < text.size()) {
                    char c = text[i++];
                    if (c == '"') {
                        closed = true;
                        break;
                    }
                    if (c == '\\') {
                        if (i == text.size())
                            Fail(line.where + ": backslash at the end of the line");
                        char e = text[i++];
                        if (e == 'n')
                            c = '\n';
                        else if (e == '"' || e == '\\')
                            c = e;
                        else
                            Fail(line.where + ": unknown escape \\" + std::string(1, e));
                    }
                    token.value.push_back(c);
                }
                if (!closed)
                    Fail(line.where + ": unterminated string");
                if (i < text.size() && text[i] != ' ' && text[i] != '\t')
                    Fail(line.where + ": text glued to a quoted string");
            } else {
                if (word.empty())
                    Fail(line.where + ": empty value");
                token.value = word;
            }
            line.tokens.push_back(token);
            skipBlanks();
        }
        lines.push_back(line);
    }
    return lines;
}

// The texts become OEM code page bytes in the stub; plain ASCII is the same there, and nothing
// here converts anything else, so anything else is refused.
void RequireAscii(const std::string& where, const std::string& text) {
    for (unsigned char c : text)
        if (c >= 0x80 || c == 0)
            Fail(where + ": text holds a byte that is not plain ASCII");
}

long ParseNumber(const std::string& where, const std::string& text, long low, long high) {
    if (text.empty())
        Fail(where + ": missing number");
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 0);
    if (*end != '\0' || value < low || value > high)
        Fail(where + ": bad number '" + text + "'");
    return value;
}

// --- dialog templates ---------------------------------------------------------------------

void PutWord(Bytes& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutDword(Bytes& out, uint32_t value) {
    PutWord(out, value & 0xFFFF);
    PutWord(out, value >> 16);
}

void PutWideString(Bytes& out, const std::string& text) {
    for (unsigned char c : text)
        PutWord(out, c);
    PutWord(out, 0);
}

class Fields {
  public:
    Fields(const Line& line, size_t first) : line_(line) {
        for (size_t i = first; i < line.tokens.size(); ++i) {
            if (line.tokens[i].key.empty())
                Fail(line.where + ": expected key=value");
            for (size_t j = first; j < i; ++j)
                if (line.tokens[j].key == line.tokens[i].key)
                    Fail(line.where + ": " + line.tokens[i].key + " given twice");
        }
        first_ = first;
    }

    const Token* Find(const std::string& key) {
        for (size_t i = first_; i < line_.tokens.size(); ++i)
            if (line_.tokens[i].key == key) {
                used_.push_back(key);
                return &line_.tokens[i];
            }
        return nullptr;
    }

    const Token& Get(const std::string& key) {
        const Token* token = Find(key);
        if (!token)
            Fail(line_.where + ": missing " + key);
        return *token;
    }

    uint32_t Number(const std::string& key, long low, long high) {
        const Token& token = Get(key);
        if (token.quoted)
            Fail(line_.where + ": " + key + " must be a number");
        return static_cast<uint32_t>(ParseNumber(line_.where, token.value, low, high));
    }

    std::string Text(const std::string& key) {
        const Token& token = Get(key);
        if (!token.quoted)
            Fail(line_.where + ": " + key + " must be a quoted text");
        RequireAscii(line_.where, token.value);
        return token.value;
    }

    void Rect(Bytes& out) {
        const Token& token = Get("rect");
        std::istringstream parts(token.value);
        std::string part;
        int count = 0;
        while (std::getline(parts, part, ',')) {
            PutWord(out, static_cast<uint16_t>(ParseNumber(line_.where, part, -32768, 32767)));
            ++count;
        }
        if (count != 4 || token.quoted)
            Fail(line_.where + ": rect must be x,y,width,height");
    }

    void RequireAllUsed() {
        for (size_t i = first_; i < line_.tokens.size(); ++i) {
            bool found = false;
            for (const std::string& key : used_)
                found = found || key == line_.tokens[i].key;
            if (!found)
                Fail(line_.where + ": unknown key " + line_.tokens[i].key);
        }
    }

    const std::string& Where() const { return line_.where; }

  private:
    const Line& line_;
    size_t first_ = 0;
    std::vector<std::string> used_;
};

// Lays out an in-memory dialog template: the DLGTEMPLATE header (style, extended style, item
// count, rectangle, menu 0, default class 0, title, and with DS_SETFONT the point size and the
// typeface), then one DLGITEMTEMPLATE per control, each starting on a 4-byte boundary: style,
// extended style, rectangle, 16-bit id, class (0xFFFF and a predefined atom, or a name), text,
// and a zero word for "no creation data". Every string is UTF-16 with a terminating zero.
Bytes BuildTemplate(const std::string& path) {
    std::vector<Line> lines = ReadLines(path);
    if (lines.empty() || lines[0].tokens.empty() || lines[0].tokens[0].key != "" ||
        lines[0].tokens[0].value != "dialog")
        Fail(path + ": the first line must be the dialog header");

    Bytes out;
    Fields header(lines[0], 1);
    uint32_t style = header.Number("style", 0, 0xFFFFFFFFL);
    PutDword(out, style);
    PutDword(out, header.Number("exstyle", 0, 0xFFFFFFFFL));
    size_t countAt = out.size();
    PutWord(out, 0); // item count, filled in below
    header.Rect(out);
    PutWord(out, 0); // no menu
    PutWord(out, 0); // the system's dialog class
    PutWideString(out, header.Text("title"));
    if (style & kDsSetFont) {
        PutWord(out, header.Number("font", 1, 0x7FFF));
        PutWideString(out, header.Text("face"));
    }
    size_t fixedSize = 0;
    if (header.Find("size"))
        fixedSize = header.Number("size", 1, 0xFFFF);
    header.RequireAllUsed();

    size_t controls = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (line.tokens[0].key != "" || line.tokens[0].value != "control")
            Fail(line.where + ": expected a control line");
        Fields item(line, 1);
        while (out.size() % 4)
            out.push_back(0);
        PutDword(out, item.Number("style", 0, 0xFFFFFFFFL));
        PutDword(out, item.Number("exstyle", 0, 0xFFFFFFFFL));
        item.Rect(out);
        PutWord(out, item.Number("id", 0, 0xFFFF));
        const Token& cls = item.Get("class");
        if (cls.quoted) {
            RequireAscii(line.where, cls.value);
            if (cls.value.empty())
                Fail(line.where + ": empty class name");
            PutWideString(out, cls.value);
        } else {
            static const struct {
                const char* name;
                uint16_t atom;
            } atoms[] = {{"BUTTON", 0x80}, {"EDIT", 0x81}, {"STATIC", 0x82}};
            bool found = false;
            for (const auto& atom : atoms)
                if (cls.value == atom.name) {
                    PutWord(out, 0xFFFF);
                    PutWord(out, atom.atom);
                    found = true;
                }
            if (!found)
                Fail(line.where + ": unknown class " + cls.value);
        }
        PutWideString(out, item.Text("text"));
        PutWord(out, 0); // no creation data
        item.RequireAllUsed();
        ++controls;
    }
    out[countAt] = static_cast<uint8_t>(controls);
    out[countAt + 1] = static_cast<uint8_t>(controls >> 8);

    if (fixedSize) {
        if (out.size() > fixedSize)
            Fail(path + ": template takes " + std::to_string(out.size()) +
                 " bytes, more than its size " + std::to_string(fixedSize));
        out.resize(fixedSize, 0);
    }
    return out;
}

// --- message texts -----------------------------------------------------------------------

std::vector<std::string> ReadMessages(const std::string& path) {
    std::vector<std::string> texts;
    for (const Line& line : ReadLines(path)) {
        if (line.tokens.size() != 2 || !line.tokens[0].key.empty() || !line.tokens[1].key.empty() ||
            line.tokens[0].quoted || !line.tokens[1].quoted)
            Fail(line.where + ": expected an index and a quoted text");
        size_t index = static_cast<size_t>(
            ParseNumber(line.where, line.tokens[0].value, 0, kMessageCount - 1));
        if (index != texts.size())
            Fail(line.where + ": expected entry " + std::to_string(texts.size()) + ", found " +
                 std::to_string(index));
        RequireAscii(line.where, line.tokens[1].value);
        texts.push_back(line.tokens[1].value);
    }
    if (texts.size() != kMessageCount)
        Fail(path + ": holds " + std::to_string(texts.size()) + " entries, expected " +
             std::to_string(kMessageCount));
    return texts;
}

// --- compression -------------------------------------------------------------------------

Bytes Inflate(const Bytes& packed, size_t expected) {
    Bytes out(expected + 1);
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK)
        Fail("inflateInit2 failed");
    stream.next_in = const_cast<Bytef*>(packed.data());
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    int result = inflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
        Fail("packed data does not inflate back");
    return out;
}

// Raw deflate (no zlib or gzip wrapper) at the best level; of zlib's strategies the one that
// gives the smallest stream is kept, since every byte of the stub counts.
Bytes Deflate(const Bytes& data) {
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    Bytes best;
    for (int strategy : strategies) {
        z_stream stream{};
        if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, strategy) != Z_OK)
            Fail("deflateInit2 failed");
        Bytes out(deflateBound(&stream, static_cast<uLong>(data.size())) + 16);
        stream.next_in = const_cast<Bytef*>(data.data());
        stream.avail_in = static_cast<uInt>(data.size());
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        int result = deflate(&stream, Z_FINISH);
        out.resize(stream.total_out);
        deflateEnd(&stream);
        if (result != Z_STREAM_END)
            Fail("deflate failed");
        if (best.empty() || out.size() < best.size())
            best = out;
    }
    if (Inflate(best, data.size()) != data)
        Fail("packed data does not inflate back to its source");
    return best;
}

// --- output ------------------------------------------------------------------------------

void PutArray(std::ostringstream& out, const char* declaration, const Bytes& data) {
    out << declaration << " = {";
    for (size_t i = 0; i < data.size(); ++i) {
        out << (i % 16 ? " " : "\n    ");
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02x,", data[i]);
        out << hex;
    }
    out << "\n};\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: respack <resource-folder> <output-folder>\n");
        return 2;
    }
    const std::string res = argv[1];
    const std::string outDir = argv[2];

    std::vector<std::string> texts = ReadMessages(res + "/messages.txt");
    Bytes mainTemplate = BuildTemplate(res + "/main_dialog.txt");
    Bytes passwordTemplate = BuildTemplate(res + "/password_dialog.txt");

    if (mainTemplate.size() > kMainTemplateCopy)
        Fail("main dialog template takes " + std::to_string(mainTemplate.size()) +
             " bytes; at most " + std::to_string(kMainTemplateCopy) + " are copied");
    if (passwordTemplate.size() > kPasswordTemplateBlock)
        Fail("password dialog template takes " + std::to_string(passwordTemplate.size()) +
             " bytes; its buffer holds " + std::to_string(kPasswordTemplateBlock));

    Bytes table;
    std::vector<uint32_t> offsets;
    for (const std::string& text : texts) {
        offsets.push_back(static_cast<uint32_t>(table.size()));
        table.insert(table.end(), text.begin(), text.end());
        table.push_back(0);
    }
    offsets.push_back(static_cast<uint32_t>(table.size()));
    table.insert(table.end(), mainTemplate.begin(), mainTemplate.end());

    if (table.size() > kMessageTableDataLimit)
        Fail("message table takes " + std::to_string(table.size()) + " bytes unpacked; at most " +
             std::to_string(kMessageTableDataLimit) + " fit before the guard bytes");
    if (offsets.back() + kMainTemplateCopy > kMessageTableSize)
        Fail("main dialog template starts at " + std::to_string(offsets.back()) + "; the " +
             std::to_string(kMainTemplateCopy) + " bytes copied from there would pass the " +
             std::to_string(kMessageTableSize) + "-byte table");

    Bytes packedTable = Deflate(table);
    Bytes packedPassword = Deflate(passwordTemplate);

    std::ostringstream source;
    source << "// Generated by tools/respack from the files in res/; do not edit.\n"
              "#include \"startup/package.h\"\n\n"
              "// Message texts 0 to 52 and the main dialog's template: "
           << table.size() << " bytes unpacked.\n";
    PutArray(source, "const u8 PACKED_MESSAGE_TABLE[]", packedTable);
    source << "const u32 PACKED_MESSAGE_TABLE_SIZE = " << packedTable.size() << ";\n\n";
    source << "const u32 MESSAGE_OFFSETS[54] = {";
    for (size_t i = 0; i < offsets.size(); ++i)
        source << (i % 8 ? " " : "\n    ") << offsets[i] << ",";
    source << "\n};\n\n// The password dialog's template: " << passwordTemplate.size()
           << " bytes unpacked.\n";
    PutArray(source, "const u8 PACKED_PASSWORD_DIALOG[]", packedPassword);
    source << "const u32 PACKED_PASSWORD_DIALOG_SIZE = " << packedPassword.size() << ";\n";

    WriteFile(outDir + "/message_table.bin", std::string(table.begin(), table.end()));
    WriteFile(outDir + "/password_dialog.bin",
              std::string(passwordTemplate.begin(), passwordTemplate.end()));
    WriteFile(outDir + "/resources.cpp", source.str());

    std::printf("respack: message table %zu bytes (template at %u, %zu bytes) packed to %zu; "
                "password dialog %zu bytes packed to %zu\n",
                table.size(), offsets.back(), mainTemplate.size(), packedTable.size(),
                passwordTemplate.size(), packedPassword.size());
    return 0;
}
