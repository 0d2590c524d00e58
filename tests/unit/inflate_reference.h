// A plain decoder for comparison: it fetches each input byte through FetchInputByte only when a
// step needs more bits than it holds, with the filler rule for the first end-of-input report,
// and keeps the bit state and window position of the last block that finished normally, as the
// stream state holds them. It looks codes up in tables from BuildDecodeTable (tested on its own),
// so that a lookup needs as many bits as the real decoder's. Its window and output are its own;
// it never drains through the output sink.
#pragma once

#include <vector>

#include "inflate_support.h"

namespace inflatetest {

// Keeps two bit states: the working one (buffer_, count_, pos_) and a stored copy that Store
// writes where the stream state would be saved. Each step begins with Load, so a step that fails
// leaves the stored state where the last Store put it.
class PlainDecoder {
  public:
    std::vector<u8> window;   // starts as a copy of the real window
    Bytes output;             // what the drains delivered
    // Drain fails once output holds this many bytes; the default of (size_t)-1 cannot be reached,
    // which is what file mode passes.
    size_t room = (size_t)-1; // memory-mode buffer size
    // The stream state as the real decoder would have left it.
    u32 storedBuffer = 0, storedCount = 0, storedPos = 0;

    explicit PlainDecoder(const u8* initialWindow)
        : window(initialWindow, initialWindow + SLIDING_WINDOW_SIZE) {}

    // Zeroes the working state and stores it, then decodes blocks until one carries the last-block
    // bit or a step fails. Only on success are the stored window position's bytes drained from the
    // window's start.
    int Stream() {
        buffer_ = count_ = pos_ = 0;
        Store();
        sfx.inputEndReported = 0;
        int last = 0;
        do {
            int r = Block(&last);
            if (r)
                return r;
        } while (!last);
        return Drain(storedPos);
    }

  private:
    u32 buffer_ = 0, count_ = 0, pos_ = 0;

    void Store() {
        storedBuffer = buffer_;
        storedCount = count_;
        storedPos = pos_;
    }
    void Load() {
        buffer_ = storedBuffer;
        count_ = storedCount;
        pos_ = storedPos;
    }
    // Fetches whole bytes, least significant first, until at least n bits are held, so count_ can
    // end up to 7 bits past n. On the first failed fetch, the value of sfx.lastInputByte after
    // that call is still shifted in as filler. Only a second failure returns false.
    bool Need(u32 n) {
        while (count_ < n) {
            if (!FetchInputByte(&sfx.lastInputByte)) {
                if (sfx.inputEndReported)
                    return false;
                sfx.inputEndReported = 1;
            }
            buffer_ |= (u32)sfx.lastInputByte << count_;
            count_ += 8;
        }
        return true;
    }
    // The width must stay below 32, because 1u << 32 is undefined.
    u32 Take(u32 n) const { return buffer_ & ((1u << n) - 1); }
    void Drop(u32 n) {
        buffer_ >>= n;
        count_ -= n;
    }
    // Bytes are delivered one at a time, so output keeps everything up to room. Example: with room
    // 600, a full-window drain delivers 600 bytes and then fails.
    int Drain(u32 n) {
        for (u32 i = 0; i < n; i++) {
            if (output.size() == room)
                return INFLATE_BAD_DATA;
            output.push_back(window[i]);
        }
        return INFLATE_OK;
    }
    // When the window fills, all of it is drained before pos_ wraps to 0; if that drain fails,
    // pos_ stays at SLIDING_WINDOW_SIZE.
    int Put(u8 byte) {
        window[pos_++] = byte;
        if (pos_ == SLIDING_WINDOW_SIZE) {
            if (Drain(SLIDING_WINDOW_SIZE))
                return INFLATE_BAD_DATA;
            pos_ = 0;
        }
        return INFLATE_OK;
    }

    // Reads the last-block bit and the 2-bit type, then stores, so each block routine loads from
    // just past the header. *last is set even when the type turns out to be 3, which returns
    // INFLATE_BAD_FORMAT.
    int Block(int* last) {
        Load();
        if (!Need(1))
            return INFLATE_BAD_DATA;
        *last = (int)Take(1);
        Drop(1);
        if (!Need(2))
            return INFLATE_BAD_DATA;
        u32 type = Take(2);
        Drop(2);
        Store();
        if (type == 0)
            return StoredBlock();
        if (type == 1)
            return FixedBlock();
        if (type == 2)
            return DynamicBlock();
        return INFLATE_BAD_FORMAT;
    }

    int StoredBlock() {
        Load();
        // Bytes are fetched whole, so count_ % 8 is what remains of the partial byte; dropping it
        // reaches the byte boundary.
        Drop(count_ % 8);
        if (!Need(16))
            return INFLATE_BAD_DATA;
        u32 length = Take(16);
        Drop(16);
        // The second 16 bits must be the complement of the length. Example: length 0x0005 needs
        // 0xFFFA, since 0x0005 ^ 0xFFFA is 0xFFFF.
        if (!Need(16) || (length ^ Take(16)) != 0xFFFF)
            return INFLATE_BAD_DATA;
        Drop(16);
        while (length--) {
            if (!Need(8) || Put((u8)Take(8)))
                return INFLATE_BAD_DATA;
            Drop(8);
        }
        Store();
        return INFLATE_OK;
    }

    int FixedBlock() {
        u16 lengths[MAX_CODES];
        for (int i = 0; i < MAX_CODES; i++)
            lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
        DecodeEntry *lit, *dist;
        int litBits = 7, distBits = 5;
        BuildDecodeTable(lengths, MAX_CODES, 257, LENGTH_BASE, LENGTH_EXTRA, &lit, &litBits);
        for (int i = 0; i < 30; i++)
            lengths[i] = 5;
        BuildDecodeTable(lengths, 30, 0, DISTANCE_BASE, DISTANCE_EXTRA, &dist, &distBits);
        // Return values from the table builds are not checked here; Codes rejects a null literal
        // table.
        int r = Codes(lit, dist, litBits, distBits);
        FreeDecodeTables(lit);
        FreeDecodeTables(dist);
        return r;
    }

    int DynamicBlock() {
        static const int order[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                      11, 4,  12, 3, 13, 2, 14, 1, 15};
        Load();
        u16 lengths[316] = {0};
        if (!Need(5))
            return INFLATE_BAD_DATA;
        // 5 bits allow up to 288 literal/length codes and up to 32 distance codes; values beyond
        // 286 and 30 are rejected below.
        u32 l = 257 + Take(5);
        Drop(5);
        if (!Need(5))
            return INFLATE_BAD_DATA;
        u32 d = 1 + Take(5);
        Drop(5);
        if (!Need(4))
            return INFLATE_BAD_DATA;
        u32 c = 4 + Take(4);
        Drop(4);
        if (l > 286 || d > 30)
            return INFLATE_BAD_DATA;
        // Code-length lengths arrive in the order of the order table. Entries that are not read
        // stay zero from the initializer.
        for (u32 j = 0; j < c; j++) {
            if (!Need(3))
                return INFLATE_BAD_DATA;
            lengths[order[j]] = (u16)Take(3);
            Drop(3);
        }
        DecodeEntry* cl = nullptr;
        int clBits = 7;
        // An oversubscribed table maps to INFLATE_BAD_FORMAT and is not freed. An incomplete or
        // missing one maps to INFLATE_BAD_DATA.
        int built = BuildDecodeTable(lengths, 19, 19, nullptr, nullptr, &cl, &clBits);
        if (built == TABLE_OVERSUBSCRIBED)
            return INFLATE_BAD_FORMAT;
        if (built == TABLE_INCOMPLETE || !cl) {
            FreeDecodeTables(cl);
            return INFLATE_BAD_DATA;
        }
        u32 i = 0, previous = 0;
        while (i < l + d) {
            // The lookup is single-level at clBits width and always needs that many bits, even for
            // shorter codes.
            const DecodeEntry* e = Need(clBits) ? cl + Take(clBits) : nullptr;
            if (!e || e->op == ENTRY_INVALID) {
                FreeDecodeTables(cl);
                return INFLATE_BAD_DATA;
            }
            Drop(e->bits);
            u32 symbol = e->value.base, run = 0, value = 0;
            if (symbol < 16) {
                lengths[i++] = (u16)(previous = symbol);
                continue;
            }
            // 16 repeats the previous length 3–6 times, 17 writes 3–10 zeros and 18 writes 11–138
            // zeros. Example: 18 with extra bits 127 gives 11 + 127 = 138.
            u32 extra = symbol == 16 ? 2 : symbol == 17 ? 3 : 7;
            if (!Need(extra)) {
                FreeDecodeTables(cl);
                return INFLATE_BAD_DATA;
            }
            run = (symbol == 18 ? 11 : 3) + Take(extra);
            Drop(extra);
            // A run may fill lengths up to l + d exactly; one element more is rejected.
            if (i + run > l + d) {
                FreeDecodeTables(cl);
                return INFLATE_BAD_DATA;
            }
            // After a zero run, previous becomes 0, so a following 16 repeats zero. Before any
            // literal length, previous is also 0.
            if (symbol == 16)
                value = previous;
            else
                previous = 0;
            while (run--)
                lengths[i++] = (u16)value;
        }
        FreeDecodeTables(cl);
        // Stores before the tables are built, so a failed build leaves the stored state after the
        // code lengths.
        Store();
        DecodeEntry *lit = nullptr, *dist = nullptr;
        int litBits = 9, distBits = 6;
        built = BuildDecodeTable(lengths, (u16)l, 257, LENGTH_BASE, LENGTH_EXTRA, &lit, &litBits);
        if (built != TABLE_OK) {
            if (built == TABLE_INCOMPLETE)
                FreeDecodeTables(lit);
            return built == TABLE_INCOMPLETE ? INFLATE_BAD_DATA : INFLATE_BAD_FORMAT;
        }
        // The distance lengths follow the literal lengths directly, at offset l.
        built = BuildDecodeTable(lengths + l, (u16)d, 0, DISTANCE_BASE, DISTANCE_EXTRA, &dist,
                                 &distBits);
        if (built != TABLE_OK) {
            if (built == TABLE_INCOMPLETE)
                FreeDecodeTables(dist);
            FreeDecodeTables(lit);
            return built == TABLE_INCOMPLETE ? INFLATE_BAD_DATA : INFLATE_BAD_FORMAT;
        }
        int r = Codes(lit, dist, litBits, distBits);
        FreeDecodeTables(lit);
        FreeDecodeTables(dist);
        return r;
    }

    // Looks a code up from the root table of the given width, through its sub-tables; null for
    // an invalid code or the end of the input.
    const DecodeEntry* Lookup(const DecodeEntry* table, u32 bits) {
        if (!Need(bits))
            return nullptr;
        const DecodeEntry* e = table + Take(bits);
        // Sub-table entries have op above ENTRY_LITERAL, and op - 16 is the width of their index.
        // The root bits are dropped before the sub-table bits are needed.
        while (e->op > ENTRY_LITERAL) {
            if (e->op == ENTRY_INVALID)
                return nullptr;
            Drop(e->bits);
            u32 m = e->op - 16u;
            if (!Need(m))
                return nullptr;
            e = e->value.table + Take(m);
        }
        Drop(e->bits);
        return e;
    }

    int Codes(const DecodeEntry* lit, const DecodeEntry* dist, int litBits, int distBits) {
        Load();
        if (!lit)
            return INFLATE_BAD_DATA;
        for (;;) {
            const DecodeEntry* e = Lookup(lit, (u32)litBits);
            if (!e)
                return INFLATE_BAD_DATA;
            if (e->op == ENTRY_LITERAL) {
                if (Put((u8)e->value.base))
                    return INFLATE_BAD_DATA;
                continue;
            }
            if (e->op == ENTRY_END_OF_BLOCK) {
                // The state is stored only at the end of a block, so a failure mid-block leaves
                // the stored state at the block's start.
                Store();
                return INFLATE_OK;
            }
            // For length and distance entries, op is the number of extra bits.
            if (!Need(e->op))
                return INFLATE_BAD_DATA;
            u32 length = e->value.base + Take(e->op);
            Drop(e->op);
            if (!dist || !(e = Lookup(dist, (u32)distBits)) || !Need(e->op))
                return INFLATE_BAD_DATA;
            u32 distance = e->value.base + Take(e->op);
            Drop(e->op);
            // Wraps backwards through the window. Example: with a 32768-byte window, pos_ 3 and
            // distance 10 give 0xFFF9, which the mask below turns into 32761.
            u32 source = (pos_ - distance) & 0xFFFF;
            while (length--) {
                // The index is masked for each byte, so a copy with distance below length repeats
                // bytes it has just written.
                source &= SLIDING_WINDOW_SIZE - 1;
                if (Put(window[source++]))
                    return INFLATE_BAD_DATA;
            }
        }
    }
};

} // namespace inflatetest
