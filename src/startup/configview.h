// Read access to the configuration record. The builder patches the record after linking, so
// every field is read through a volatile view: the compiler may not assume the values it was
// built with.
#pragma once

#include "package.h"

inline const volatile SfxConfig& Config() {
    return sfxConfig;
}
