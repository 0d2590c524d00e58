// The process-wide state of the stub, in one place so that it can be reset as a whole.
#include "engine.h"

SfxState sfx;

void ResetSfxState() {
    FillBytes(&sfx, 0, sizeof(sfx));
    // The two variables that do not start at zero.
    sfx.currentDisk = 1;
    sfx.overwriteWithoutPrompt = 1;
}
