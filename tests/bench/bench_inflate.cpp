// Decoding speed of InflateStream against zlib's raw inflate on the same streams, in output
// bytes per second. The corpus: deterministic generated text and binary-like data, plus the
// license texts under /usr/share/common-licenses and the shell /bin/bash, which every Debian
// system has; all compressed by zlib at level 6 as one raw stream per source. The decoder runs
// in memory mode into a buffer, zlib into the same buffer, neither with a checksum.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "hostwin/hostwin.h"
#include "inflate/inflate.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Measures how fast InflateStream decodes raw deflate streams, in output bytes per second, against
// zlib's inflate on the same data. Corpus builds the streams once, and Deflate compresses each
// one. BM_Inflate is registered twice, once with InflateOurs and once with InflateZlib. Each run
// first checks every stream's output against the original and only then times the decoding.
// RatioReporter keeps the measured rates so that main can print their ratio. InflateOurs uses the
// engine's global sfx state, so main allocates the sliding window and I/O buffers before any
// benchmark runs.
struct Stream {
    std::string name;
    Bytes raw;
    Bytes compressed;
};

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Deterministic, because the seed is fixed: each step picks a word from bits 16 and up of the
// state. When bits 8 to 11 are all zero, it also adds "012 ". The final resize can cut the last
// word short.
Bytes GeneratedText(size_t n) {
    static const char* words[] = {"extract ", "member ", "window ", "stream ", "header ",
                                  "the ",     "of ",     "a ",      "folder ", "disk ",
                                  "archive ", "code ",   "length ", "table\n", "byte ",
                                  "block ",   "and ",    "to ",     "is ",     "for "};
    Bytes out;
    unsigned x = 12345;
    while (out.size() < n) {
        x = x * 1103515245u + 12345u;
        const char* w = words[(x >> 16) % 20];
        out.insert(out.end(), w, w + strlen(w));
        if ((x & 0xF00) == 0)
            out.insert(out.end(), {'0', '1', '2', ' '});
    }
    out.resize(n);
    return out;
}

// Structured binary: records with counters, small integers and some noise.
Bytes GeneratedRecords(size_t n) {
    Bytes out;
    unsigned x = 99;
    // Each record is 16 bytes, and its first two bytes are the low 16 bits of the counter. For the
    // 1 << 20 bytes used here, that is exactly 65536 records, so the resize cuts nothing.
    for (unsigned i = 0; out.size() < n; i++) {
        x = x * 1664525u + 1013904223u;
        unsigned char rec[16] = {(unsigned char)i,
                                 (unsigned char)(i >> 8),
                                 0,
                                 0,
                                 (unsigned char)(x >> 28),
                                 0,
                                 0x40,
                                 0x10,
                                 (unsigned char)(x >> 24),
                                 (unsigned char)(x >> 16),
                                 0,
                                 0,
                                 (unsigned char)(i % 3),
                                 0xFF,
                                 0xFF,
                                 0};
        out.insert(out.end(), rec, rec + 16);
    }
    out.resize(n);
    return out;
}

// The negative window size gives a raw stream with no header or checksum, the same form
// InflateOurs and inflateInit2(-15) expect. The output is sized by deflateBound so that a single
// Z_FINISH call can finish the stream.
Bytes Deflate(const Bytes& in) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&z, in.size()));
    z.next_in = (Bytef*)in.data();
    z.avail_in = (uInt)in.size();
    z.next_out = out.data();
    z.avail_out = (uInt)out.size();
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The corpus is built on the first call only, and later calls return the same vector. A source
// that is missing or empty on the host is left out. All regular files in the license folder are
// joined, in directory order, into one stream.
std::vector<Stream>& Corpus() {
    static std::vector<Stream> corpus;
    if (corpus.empty()) {
        corpus.push_back({"generated text", GeneratedText(2 << 20), {}});
        corpus.push_back({"generated records", GeneratedRecords(1 << 20), {}});
        Bytes licenses;
        if (std::filesystem::is_directory("/usr/share/common-licenses"))
            for (auto& e : std::filesystem::directory_iterator("/usr/share/common-licenses"))
                if (e.is_regular_file()) {
                    Bytes b = ReadFile(e.path());
                    licenses.insert(licenses.end(), b.begin(), b.end());
                }
        if (!licenses.empty())
            corpus.push_back({"/usr/share/common-licenses", licenses, {}});
        Bytes shell = ReadFile("/bin/bash");
        if (!shell.empty())
            corpus.push_back({"/bin/bash", shell, {}});
        for (Stream& s : corpus)
            s.compressed = Deflate(s.raw);
    }
    return corpus;
}

// This sum is the output bytes of one benchmark iteration, so it is the basis of the
// bytes-per-second rate.
size_t CorpusBytes() {
    size_t n = 0;
    for (const Stream& s : Corpus())
        n += s.raw.size();
    return n;
}

// With memoryOutput set, the decoder writes into the buffer up to memoryOutputEnd. Success needs
// INFLATE_OK and an output length exactly equal to the original's. Both globals are cleared
// afterwards so the engine is not left pointing at this stream.
bool InflateOurs(const Stream& s, Bytes& out) {
    sfx.inputCursor = (u8*)s.compressed.data();
    sfx.inputCount = (i32)s.compressed.size();
    sfx.outputCursor = out.data();
    sfx.outputCount = 0;
    sfx.memoryOutputEnd = out.data() + out.size();
    sfx.memoryOutput = 1;
    int result = InflateStream();
    sfx.memoryOutput = 0;
    sfx.inputCursor = nullptr;
    return result == INFLATE_OK && (size_t)(sfx.outputCursor - out.data()) == s.raw.size();
}

bool InflateZlib(const Stream& s, Bytes& out) {
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = (Bytef*)s.compressed.data();
    z.avail_in = (uInt)s.compressed.size();
    z.next_out = out.data();
    z.avail_out = (uInt)out.size();
    int r = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return r == Z_STREAM_END && z.total_out == s.raw.size();
}

template <bool (*Decode)(const Stream&, Bytes&)> void BM_Inflate(benchmark::State& state) {
    std::vector<Stream>& corpus = Corpus();
    // This one 4 MiB buffer is reused by every stream.
    Bytes out(4 << 20);
    // Output is checked before any timing. If any stream decodes wrongly, the whole benchmark ends
    // with an error, so it reports no rate and main prints no ratio.
    for (const Stream& s : corpus)
        if (!Decode(s, out) || memcmp(out.data(), s.raw.data(), s.raw.size()) != 0) {
            state.SkipWithError(("wrong output for " + s.name).c_str());
            return;
        }
    for (auto _ : state)
        for (const Stream& s : corpus)
            benchmark::DoNotOptimize(Decode(s, out));
    // The rate counts decoded output bytes: for example, 10 iterations times the corpus's raw
    // bytes.
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)CorpusBytes());
}

BENCHMARK_TEMPLATE(BM_Inflate, InflateOurs)->Name("InflateStream")->MinTime(2.0);
BENCHMARK_TEMPLATE(BM_Inflate, InflateZlib)->Name("zlib_inflate")->MinTime(2.0);

// Prints the usual table and keeps each benchmark's rate for the ratio of the two: its median
// when the runs are repeated, else its single run. The other aggregates (mean, standard
// deviation, ...) are no rate to compare.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // Both maps are keyed by the function name given with Name() at registration. Runs that ended
    // in an error, or that have no rate, are skipped.
    std::map<std::string, double> single, median;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred || !r.counters.count("bytes_per_second"))
                continue;
            double rate = r.counters.at("bytes_per_second");
            if (r.run_type == Run::RT_Iteration)
                single[r.run_name.function_name] = rate;
            else if (r.aggregate_name == "median")
                median[r.run_name.function_name] = rate;
        }
    }
    // A median is preferred over a single run. When neither exists the result is 0, which keeps
    // main from printing a ratio.
    double Rate(const std::string& name) const {
        auto it = median.find(name);
        if (it != median.end())
            return it->second;
        it = single.find(name);
        return it != single.end() ? it->second : 0;
    }
};

} // namespace

int main(int argc, char** argv) {
    hostwin::Reset();
    ResetSfxState();
    // InflateStream reads the sliding window and I/O buffers from sfx, so they must exist before
    // the corpus is decoded.
    sfx.slidingWindow = (u8*)LocalAlloc(LMEM_ZEROINIT, SLIDING_WINDOW_ALLOC);
    AllocateIoBuffers();
    benchmark::Initialize(&argc, argv);
    printf("Corpus (zlib level 6, raw deflate):\n");
    // This loop makes the first call to Corpus, so building and compressing the corpus happens
    // before any timing starts.
    for (const Stream& s : Corpus())
        printf("  %-28s %9zu bytes -> %9zu\n", s.name.c_str(), s.raw.size(), s.compressed.size());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must match the Name() strings used at registration, or Rate returns 0.
    double ours = reporter.Rate("InflateStream"), zlib = reporter.Rate("zlib_inflate");
    // The rates in the table's own unit, M being 2^20 bytes there.
    if (ours > 0 && zlib > 0)
        printf("\nInflateStream / zlib inflate, output bytes per second%s: %.2f "
               "(%.1fM/s against %.1fM/s)\n",
               reporter.median.empty() ? "" : ", medians", ours / zlib, ours / 1048576,
               zlib / 1048576);
    benchmark::Shutdown();
    FreeEngineResources();
    return 0;
}
