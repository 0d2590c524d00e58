// The stub's packed message table inflated with zlib, laid out as the stub lays it out, so that
// engine tests and fuzzers do not depend on start-up code.
#pragma once

#include <zlib.h>

#include <cstdlib>

#include "startup/package.h"

namespace sfxtest {

inline char* LoadMessageTable() {
    char* table = (char*)calloc(MESSAGE_TABLE_SIZE, 1);
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = (Bytef*)PACKED_MESSAGE_TABLE;
    z.avail_in = PACKED_MESSAGE_TABLE_SIZE;
    z.next_out = (Bytef*)table;
    z.avail_out = MESSAGE_TABLE_SIZE - 2;
    inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return table;
}

} // namespace sfxtest
