// Unpacks a plain ZIP file through the stub's own extraction road on the host (record walker,
// member extraction, decoder, output sink), over the stand-in for Windows. Used by the
// whole-extraction benchmark.
//   host_extract [--unbuffered] ARCHIVE FOLDER
// Exit code: the run's result (0 when every member unpacked). The stand-in gathers the stub's
// 2048-byte writes into larger host writes unless --unbuffered is given.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/engine.h"
#include "hostwin/hostwin.h"
#include "startup/package.h"

// Maps the host folder that holds a path to a drive letter and gives the path on that drive.
static std::string MapFolder(char drive, const char* hostPath, bool isFolder) {
    char* absolute = realpath(hostPath, nullptr);
    std::string path = absolute ? absolute : hostPath;
    free(absolute);
    std::string folder = isFolder ? path : path.substr(0, path.rfind('/'));
    hostwin::MapDrive(drive, folder.empty() ? "/" : folder);
    std::string name = isFolder ? "" : path.substr(path.rfind('/') + 1);
    return std::string(1, drive) + ":\\" + name;
}

// Ends the tool: an unwound run may leave the decoder's tables behind, as the stub's process
// does at its end; the stand-in's reset releases them so that the leak checker sees none.
static int Finish(int code) {
    hostwin::Reset();
    return code;
}

int main(int argc, char** argv) {
    bool unbuffered = argc == 4 && std::string(argv[1]) == "--unbuffered";
    if (unbuffered) {
        argv++;
        argc--;
    }
    if (argc != 3) {
        fprintf(stderr, "usage: host_extract [--unbuffered] ARCHIVE FOLDER\n");
        return 2;
    }
    hostwin::Reset();
    hostwin::SetWriteCoalescing(!unbuffered);
    ResetSfxState();
    sfx.startupGuardArmed = 1;
    if (ARM_GUARD()) {
        fprintf(stderr, "host_extract: %s\n", sfx.scratchMessage);
        return Finish(1);
    }
    AssembleRecordSignatures();
    BuildCrcTable();
    sfx.slidingWindow = (u8*)LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, SLIDING_WINDOW_ALLOC);
    sfx.scratchMessage = (char*)LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, SCRATCH_MESSAGE_SIZE);
    AllocateIoBuffers();
    UnpackMessageTable();
    std::string archive = MapFolder('A', argv[1], false);
    lstrcpyA(sfx.ownPath, archive.c_str());
    lstrcpyA(sfx.unzipFolder, MapFolder('D', argv[2], true).c_str());
    sfx.archiveFile = _lopen(archive.c_str(), OF_READ | OF_SHARE_DENY_WRITE);
    if (sfx.archiveFile == HFILE_ERROR) {
        fprintf(stderr, "host_extract: cannot open %s\n", argv[1]);
        return Finish(2);
    }
    sfxConfig.archiveStart = 0;
    sfx.overwriteWithoutPrompt = 1;
    int result = RunGuardedExtraction();
    for (const auto& box : hostwin::MessageBoxes()) {
        fprintf(stderr, "host_extract: %s\n", box.text.c_str());
    }
    FreeEngineResources();
    return Finish(result);
}
