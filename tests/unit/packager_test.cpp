#include <gtest/gtest.h>
#include "sfxpack.h"
TEST(Packager, Placeholder) { EXPECT_EQ(sfxpack::kConfigSize, 44u); }
