// zlib's raw inflate as the reference decoder, for unit tests and fuzzers alike.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sfxtest {

// True when zlib decodes the raw deflate stream to its end with at most `limit` bytes of
// output; `out` then holds that output.
inline bool ZlibInflatesWhole(const uint8_t* in, size_t size, size_t limit,
                              std::vector<uint8_t>* out) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        return false;
    out->assign(limit ? limit : 1, 0);
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = (uInt)size;
    z.next_out = out->data();
    z.avail_out = (uInt)limit;
    int r = inflate(&z, Z_FINISH);
    out->resize(z.total_out);
    inflateEnd(&z);
    return r == Z_STREAM_END;
}

} // namespace sfxtest
