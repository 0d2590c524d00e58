// Fixed-width integer aliases used throughout the stub.
#pragma once

typedef unsigned char u8;
typedef unsigned short u16;
typedef unsigned int u32;
typedef signed short i16;
typedef signed int i32;

static_assert(sizeof(u16) == 2 && sizeof(u32) == 4, "integer widths");
