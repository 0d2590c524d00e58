// Command-line front end of the test packager; see README.md in this folder.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "sfxpack.h"

using namespace sfxpack;

namespace {

// The text printed by --help and appended to every usage error; it lists the options Run accepts,
// so the two must change together.
const char kUsage[] =
    "usage: sfxpack --stub STUB.exe (--folder DIR | --zip FILE.zip | --entry ...)\n"
    "               (--out OUT.exe | --disks DIR --exe-name NAME --disk-size N[,N...])\n"
    "input:\n"
    "  --folder DIR            members from DIR, walked recursively\n"
    "  --zip FILE              members taken from an existing ZIP file as they are\n"
    "  --entry NAME=FILE       a member NAME holding FILE's bytes (NAME is stored as given)\n"
    "  --entry-text NAME=TEXT  a member NAME holding TEXT\n"
    "  --entry-folder NAME     a folder member NAME (a '/' is appended when missing)\n"
    "  --member NAME:KEY=V,... per-member settings: method=0|8, encrypt=0|1, descriptor=0|1,\n"
    "                          time=N, date=N, extra=HEX, rename=NEW\n"
    "members:\n"
    "  --method stored|deflated|N   --level N   --password P   --seed N\n"
    "  --data-descriptors      --dos-time N   --dos-date N   --comment TEXT\n"
    "configuration record:\n"
    "  --flags N               the whole option word (named switches add bits):\n"
    "  --overwrite-default --custom-caption --ask-password --unattended\n"
    "  --crc-from-section-table --spanned --spanned-exe-names --title-from-caption\n"
    "  --prompt-choice --prompt-okcancel\n"
    "  --complete-marker N     --reserved HEX (10 bytes)\n"
    "  --package-crc N         (0 skips the check; default: computed)\n"
    "  --end-record-offset N   --total-size N   --archive-start N   --text-header-offset N\n"
    "text header:\n"
    "  --folder-text S --second-text S --prompt S --caption S --build-info S\n"
    "  --no-text-header        --text-header-file FILE (raw bytes)\n"
    "numbers take C notation (0x.. for hexadecimal).\n";

// Parses an unsigned number in C notation through strtoull with base 0, so "0x10" gives 16 and
// "010" gives 8 (octal); leftover characters or a value above 32 bits, such as "0x100000000",
// throw Error.
uint32_t Number(const std::string& s) {
    char* end = nullptr;
    unsigned long long v = std::strtoull(s.c_str(), &end, 0);
    // The empty-string test is needed because strtoull on "" consumes nothing and leaves end on
    // the terminator, which would otherwise pass as 0.
    if (s.empty() || *end != 0 || v > 0xFFFFFFFFull)
        throw Error("not a number: " + s);
    return static_cast<uint32_t>(v);
}

// Turns pairs of hex digits into bytes, "0a1B" giving {0x0a, 0x1b}; an empty string gives no
// bytes.
Bytes Hex(const std::string& s) {
    if (s.size() % 2 != 0)
        throw Error("odd number of hex digits: " + s);
    Bytes out;
    for (size_t i = 0; i < s.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(s.substr(i, 2), nullptr, 16)));
    return out;
}

// Splits at the first c only, so "a=b=c" yields "a" and "b=c": a value may contain the separator,
// but the part before it may not.
std::pair<std::string, std::string> SplitAt(const std::string& s, char c) {
    size_t at = s.find(c);
    if (at == std::string::npos)
        throw Error("expected '" + std::string(1, c) + "' in " + s);
    return {s.substr(0, at), s.substr(at + 1)};
}

// Applies "key=value,key=value" to a member.
void ApplyMemberSettings(Member& m, const std::string& settings) {
    size_t pos = 0;
    // Each comma-separated item must be key=value; an empty item, as from an empty settings string
    // or a trailing comma, fails in SplitAt. Later keys overwrite earlier ones, so
    // "method=0,method=8" leaves 8.
    while (pos <= settings.size()) {
        size_t comma = settings.find(',', pos);
        std::string item =
            settings.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        auto [key, value] = SplitAt(item, '=');
        // encrypt and descriptor accept any number, non-zero meaning 1; time and date keep the low
        // 16 bits of the number.
        if (key == "method")
            m.method = static_cast<int>(Number(value));
        else if (key == "encrypt")
            m.encrypt = Number(value) != 0;
        else if (key == "descriptor")
            m.dataDescriptor = Number(value) != 0;
        else if (key == "time")
            m.dosTime = static_cast<uint16_t>(Number(value));
        else if (key == "date")
            m.dosDate = static_cast<uint16_t>(Number(value));
        else if (key == "extra")
            m.extra = Hex(value);
        else if (key == "rename")
            m.name = value;
        else
            throw Error("unknown member setting: " + key);
        // Stops after the item with no comma behind it; otherwise pos moves past the comma to the
        // next item.
        if (comma == std::string::npos)
            break;
        pos = comma + 1;
    }
}

// Parses argv into Options and inputs, builds the members or takes a ZIP apart, then writes one
// package or a spanned set; every problem is thrown for main to report.
int Run(int argc, char** argv) {
    Options o;
    std::string stubPath, folder, zipPath, out, disksDir, exeName;
    std::vector<Member> entries;
    std::vector<std::pair<std::string, std::string>> memberSettings;
    // Switches that each OR one bit into the record's flags word; they collect in namedBits and
    // are applied after the loop.
    const std::map<std::string, uint32_t> named = {
        {"--overwrite-default", kOverwriteDefault},
        {"--custom-caption", kCustomCaption},
        {"--ask-password", kAskPassword},
        {"--unattended", kUnattendedDefault},
        {"--crc-from-section-table", kCrcFromSectionTable},
        {"--spanned", kSpanned},
        {"--spanned-exe-names", kSpannedExeNames},
        {"--title-from-caption", kTitleFromCaption},
        {"--prompt-choice", kPromptChoice},
        {"--prompt-okcancel", kPromptOkCancel},
    };
    // Kept apart from o.flags so that --flags, which replaces the whole word, does not erase
    // switches given before it: "--unattended --flags 0x2" ends as 0x202.
    uint32_t namedBits = 0;

    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Help returns at once, but options before it have already been parsed and --entry files
        // already read.
        if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // Options without a value are handled first; every option below consumes the next argument
        // whatever it looks like, so "--out --flags" names an output file "--flags".
        if (named.count(a)) {
            namedBits |= named.at(a);
            continue;
        }
        if (a == "--no-text-header") {
            o.withTextHeader = false;
            continue;
        }
        if (a == "--data-descriptors") {
            o.dataDescriptors = true;
            continue;
        }
        if (i + 1 >= argc)
            throw Error("missing value after " + a + "\n" + kUsage);
        const std::string v = argv[++i];
        if (a == "--stub")
            stubPath = v;
        else if (a == "--folder")
            folder = v;
        else if (a == "--zip")
            zipPath = v;
        else if (a == "--out")
            out = v;
        else if (a == "--disks")
            disksDir = v;
        else if (a == "--exe-name")
            exeName = v;
        else if (a == "--disk-size") {
            // Splits "1440,720" into disk sizes 1440 and 720; when find returns npos, comma - pos
            // is huge and substr takes the rest. An empty item, as from a trailing comma, fails in
            // Number.
            for (size_t pos = 0; pos <= v.size();) {
                size_t comma = v.find(',', pos);
                o.diskSizes.push_back(Number(v.substr(pos, comma - pos)));
                if (comma == std::string::npos)
                    break;
                pos = comma + 1;
            }
        } else if (a == "--entry") {
            auto [name, path] = SplitAt(v, '=');
            Member m;
            m.name = name;
            // The file is read during parsing, so a missing file fails before the remaining
            // arguments are checked.
            m.data = ReadFileBytes(path);
            entries.push_back(m);
        } else if (a == "--entry-text") {
            auto [name, text] = SplitAt(v, '=');
            Member m;
            m.name = name;
            m.data.assign(text.begin(), text.end());
            entries.push_back(m);
        } else if (a == "--entry-folder") {
            Member m;
            // Adds the '/' that marks a folder member, so "" becomes "/"; a name already ending in
            // '/' is kept.
            m.name = v.empty() || v.back() != '/' ? v + "/" : v;
            entries.push_back(m);
        } else if (a == "--member") {
            // Only recorded here and applied once all members exist, so --member may come before
            // the --entry it names.
            memberSettings.push_back(SplitAt(v, ':'));
        } else if (a == "--method") {
            // Any other word must be a number; it becomes the method of every member that sets
            // none of its own.
            o.method = v == "stored" ? 0 : v == "deflated" ? 8 : static_cast<int>(Number(v));
        } else if (a == "--level")
            o.level = static_cast<int>(Number(v));
        else if (a == "--password")
            o.password = v;
        else if (a == "--seed")
            o.seed = Number(v);
        else if (a == "--dos-time")
            o.dosTime = static_cast<uint16_t>(Number(v));
        else if (a == "--dos-date")
            o.dosDate = static_cast<uint16_t>(Number(v));
        else if (a == "--comment")
            o.comment = v;
        else if (a == "--flags")
            o.flags = Number(v);
        else if (a == "--complete-marker")
            o.completeMarker = static_cast<int16_t>(std::stol(v, nullptr, 0));
        else if (a == "--reserved") {
            // Needs exactly 20 hex digits to fill the 10 reserved bytes.
            Bytes r = Hex(v);
            if (r.size() != o.reserved.size())
                throw Error("--reserved takes exactly 10 bytes");
            std::copy(r.begin(), r.end(), o.reserved.begin());
        } else if (a == "--package-crc")
            o.packageCrc = Number(v);
        else if (a == "--end-record-offset")
            o.endRecordOffset = Number(v);
        else if (a == "--total-size")
            o.totalSize = Number(v);
        else if (a == "--archive-start")
            o.archiveStart = Number(v);
        else if (a == "--text-header-offset")
            o.textHeaderOffset = Number(v);
        else if (a == "--folder-text")
            o.text.folder = v;
        else if (a == "--second-text")
            o.text.second = v;
        else if (a == "--prompt")
            o.text.prompt = v;
        else if (a == "--caption")
            o.text.caption = v;
        else if (a == "--build-info")
            o.text.buildInfo = v;
        else if (a == "--text-header-file")
            o.rawTextHeader = ReadFileBytes(v);
        else
            throw Error("unknown option " + a + "\n" + kUsage);
    }
    // Named switches are ORed in last, on top of any --flags value.
    o.flags |= namedBits;

    if (stubPath.empty())
        throw Error(std::string("--stub is required\n") + kUsage);
    // The three --entry forms all fill entries and count as one input; --folder together with
    // --zip, or with an --entry, is an error.
    const int inputs = !folder.empty() + !zipPath.empty() + !entries.empty();
    if (inputs != 1)
        throw Error(std::string("give exactly one of --folder, --zip or --entry...\n") + kUsage);
    // Exactly one output: --out for a single file, --disks for a spanned set.
    if (out.empty() == disksDir.empty())
        throw Error(std::string("give either --out or --disks\n") + kUsage);

    Archive archive;
    if (!zipPath.empty()) {
        // A wrapped ZIP keeps its records as they are, so per-member settings have nothing to act
        // on.
        if (!memberSettings.empty())
            throw Error("--member applies to built members, not to a wrapped ZIP file");
        archive = ReadZip(ReadFileBytes(zipPath));
    } else {
        // Settings are applied in the order given, each to the first member carrying that name; a
        // rename changes the name that later --member options must use.
        std::vector<Member> members = folder.empty() ? entries : ReadFolder(folder, o);
        for (const auto& [name, settings] : memberSettings) {
            bool found = false;
            for (Member& m : members)
                if (m.name == name) {
                    ApplyMemberSettings(m, settings);
                    found = true;
                    break;
                }
            if (!found)
                throw Error("--member names no member: " + name);
        }
        archive = MakeArchive(members, o);
    }

    // The stub is read only after the archive is built, so archive errors are reported first.
    const Bytes stub = ReadFileBytes(stubPath);
    if (!out.empty()) {
        WriteFileBytes(out, BuildPackage(stub, archive, o));
    } else {
        if (exeName.empty())
            throw Error("--disks needs --exe-name");
        // exeName also decides the names of the archive files on the disks (see BuildSpannedSet).
        WriteSpannedSet(disksDir, BuildSpannedSet(stub, archive, o, exeName));
    }
    return 0;
}

} // namespace

// Reports any std::exception, including those thrown by the standard library, as "sfxpack:
// message" on stderr with exit status 1.
int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sfxpack: %s\n", e.what());
        return 1;
    }
}
