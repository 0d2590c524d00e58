// The configuration record. The archive builder finds it in the finished executable by its
// signature and patches the fields after it, so the compiler must never see its values as
// known: it is a plain external object that every reader reaches through a volatile view, and
// its signature bytes are written here and nowhere else in the program.
#include "package.h"

__attribute__((used))
SfxConfig sfxConfig = {{'V', 'Q', 'J', 0x01, 's', 'f', 'x', 0x02}, 0, 0, 0, 0, 0, 0, {0}, 0};
