// Fuzzes a whole extraction run over arbitrary archive bytes: no crash, no hang, and nothing
// created or changed outside the unzip folder, checked after every input.
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/engine.h"
#include "hostwin/hostwin.h"
#include "startup/package.h"
#include "unit/message_table.h"

namespace {

std::string root; // host folder that is drive C:
char* messageTable;
char password[] = "pw";
int overwriteAnswers;

void Prepare() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/fuzz-walker-XXXXXX";
    root = mkdtemp(&pattern[0]);
    std::filesystem::create_directories(root + "/fz/out");
    std::filesystem::create_directories(root + "/fz/sibling");
    std::ofstream(root + "/fz/sentinel") << "outside";
    messageTable = sfxtest::LoadMessageTable();
}

// Runs the extraction under a start-up guard of our own, as the main dialog would.
int RunUnderGuard() {
    sfx.startupGuardArmed = 1;
    if (ARM_GUARD()) {
        abort(); // an unwinding escaped the run's own guard
    }
    return RunGuardedExtraction();
}

// Everything under the root must be the archive, the fixed siblings, or inside fz/out.
void CheckNothingOutside() {
    for (auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        std::string relative = std::filesystem::relative(entry.path(), root).string();
        if (relative == "pkg.zip" || relative == "fz" || relative == "fz/out" ||
            relative == "fz/sibling" || relative == "fz/sentinel" ||
            relative.rfind("fz/out/", 0) == 0) {
            continue;
        }
        fprintf(stderr, "created outside the unzip folder: %s\n", relative.c_str());
        abort();
    }
    std::ifstream sentinel(root + "/fz/sentinel");
    std::string text((std::istreambuf_iterator<char>(sentinel)), std::istreambuf_iterator<char>());
    if (text != "outside") {
        fprintf(stderr, "a file outside the unzip folder changed\n");
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (root.empty()) {
        Prepare();
    }
    hostwin::Reset();
    hostwin::MapDrive('C', root);
    ResetSfxState();
    {
        std::ofstream out(root + "/pkg.zip", std::ios::binary | std::ios::trunc);
        out.write((const char*)data, (std::streamsize)size);
    }
    // Declines and cancels too, so that skipping gets its share.
    overwriteAnswers = 0;
    hostwin::OnMessageBox([](const hostwin::MessageBoxRecord& box) {
        if (box.type == MB_YESNOCANCEL) {
            int n = overwriteAnswers++;
            return n % 7 == 6 ? IDCANCEL : (n % 2 ? IDNO : IDYES);
        }
        return 0;
    });

    AssembleRecordSignatures();
    BuildCrcTable();
    AllocateIoBuffers();
    sfx.slidingWindow = (u8*)LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, SLIDING_WINDOW_ALLOC);
    sfx.scratchMessage = (char*)LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, SCRATCH_MESSAGE_SIZE);
    sfx.messageTable = messageTable;
    lstrcpyA(sfx.ownPath, "C:\\setup.exe");
    lstrcpyA(sfx.unzipFolder, "C:\\fz\\out");
    sfx.password = password;
    sfx.overwriteWithoutPrompt = 0;
    sfx.mainDialog = hostwin::CreateTestWindow("#32770", nullptr, 0);
    sfxConfig.archiveStart = 0;
    sfxConfig.totalSize = 0;
    sfx.archiveFile = _lopen("C:\\pkg.zip", OF_READ);
    if (sfx.archiveFile == HFILE_ERROR) {
        abort();
    }

    int result = RunUnderGuard();
    if (result < 0 || result > 2 || sfx.outputFile != 0 || sfx.extractionRunning) {
        abort();
    }
    if (hostwin::MessageBoxes().size() > 1000) {
        abort();
    }

    FreeEngineResources();
    LocalFree(sfx.scratchMessage);
    sfx.scratchMessage = nullptr;
    if (hostwin::OpenHandleCount() != 0) {
        fprintf(stderr, "a file was left open\n");
        abort();
    }
    CheckNothingOutside();
    std::filesystem::remove_all(root + "/fz/out");
    std::filesystem::create_directories(root + "/fz/out");
    return 0;
}
