// Shared set-up for host tests of the engine: a fresh stand-in and state, a temporary host
// folder mapped as drive C:, the CRC table, the engine's buffers, the message table and a
// helper that runs code under an armed guard.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "hostwin/hostwin.h"
#include "startup/package.h"
#include "unit/message_table.h"

namespace sfxtest {

// Runs body with the guard armed as the start-up guard would be: returns 0 when body returns
// normally, else the code the unwinding carried. The body must not hold objects with
// destructors across a fatal call.
template <typename Body> int RunGuarded(Body body) {
    sfx.startupGuardArmed = 1;
    int code = ARM_GUARD();
    if (code == 0) {
        body();
    }
    return code;
}

inline std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteHostFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), (std::streamsize)bytes.size());
}

// Message 36 as a failed read of the executable shows it, with the site code.
inline std::string ReadErrorText(int code, const std::string& path = "C:\\setup.exe") {
    return "Error reading " + path + ".  Possible cause: bad disk or file transfer error. <" +
           std::to_string(code) + ">";
}

class EngineTest : public ::testing::Test {
  protected:
    std::string root;  // host folder that is drive C:

    void SetUp() override {
        hostwin::Reset();
        ResetSfxState();
        // Every field after the signature back to the bare stub's zeros.
        memset((u8*)&sfxConfig + 8, 0, sizeof(SfxConfig) - 8);
        char pattern[] = "/tmp/sfxtest-XXXXXX";
        root = mkdtemp(pattern);
        hostwin::MapDrive('C', root);
        BuildCrcTable();
        AllocateIoBuffers();
        sfx.slidingWindow = (u8*)LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, SLIDING_WINDOW_ALLOC);
        sfx.scratchMessage = (char*)LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, SCRATCH_MESSAGE_SIZE);
        sfx.messageTable = LoadMessageTable();
        lstrcpyA(sfx.ownPath, "C:\\setup.exe");
    }

    void TearDown() override {
        FreeEngineResources();
        LocalFree(sfx.scratchMessage);
        free(sfx.messageTable);
        // Whatever a test left allocated when it ended the "process" (a fatal error between
        // runs abandons the decoder's tables, as the real process does at its end).
        hostwin::Reset();
        std::filesystem::remove_all(root);
    }

    std::string Host(const std::string& relative) const { return root + "/" + relative; }

    // The text of the only box shown so far (fails the test when there is not exactly one).
    std::string OnlyBoxText() const {
        const auto& boxes = hostwin::MessageBoxes();
        EXPECT_EQ(boxes.size(), 1u);
        return boxes.empty() ? std::string() : boxes.back().text;
    }
};

} // namespace sfxtest
