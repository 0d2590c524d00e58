// Little-endian field access and the archive layout shared by the packager's parts.
#pragma once

#include <functional>

#include "sfxpack.h"

namespace sfxpack {

inline uint16_t Get16(const Bytes& b, size_t at) {
    if (at + 2 > b.size())
        throw Error("read past the end of the data at offset " + std::to_string(at));
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

inline uint32_t Get32(const Bytes& b, size_t at) {
    if (at + 4 > b.size())
        throw Error("read past the end of the data at offset " + std::to_string(at));
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

inline void Put16(Bytes& b, size_t at, uint32_t v) {
    b.at(at + 1);
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

inline void Put32(Bytes& b, size_t at, uint32_t v) {
    b.at(at + 3);
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void Append16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

inline void Append32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline void AppendBytes(Bytes& b, const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
}

inline uint64_t AlignUp(uint64_t v, uint32_t alignment) {
    return (v + alignment - 1) / alignment * alignment;
}

// Where a byte of the archive stream ends up: its disk (0 for the first) and its offset in
// that disk's file.
struct Placement {
    uint16_t disk;
    uint32_t offset;
};

// Serialises the archive as one stream (optionally led by the spanning marker), filling in the
// central records' disk numbers and local header offsets and the end record from place().
// endRecordPos receives the stream position of the end record.
Bytes LayOutArchive(const Archive& archive, bool spanMarker,
                    const std::function<Placement(uint64_t)>& place, uint64_t* endRecordPos);

} // namespace sfxpack
