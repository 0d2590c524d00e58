// The extraction engine: process-wide state, messages and the guard, CRC-32 and buffers,
// byte source and output sink, archive file and disks, record walker, members, target paths
// and traditional decryption.
#pragma once

#include <windows.h>
#include "types.h"
#include "helpers.h"

// ---------------------------------------------------------------------------------------------
// Constants

enum {
    IO_BLOCK_SIZE = 2048,
    IO_BUFFER_ALLOC = 2068,
    SLIDING_WINDOW_SIZE = 32768,
    SLIDING_WINDOW_ALLOC = 32776,
    SCRATCH_MESSAGE_SIZE = 500,
    PATH_BUFFER_SIZE = 264,   // unzipFolder, memberName, targetPathCopy
    OWN_PATH_SIZE = 261,      // 260 characters and the NUL
    MAX_TARGET_PATH = 259,    // bytes of a target path without its NUL
    MAX_MEMBER_NAME = 200,
    CUSTOM_CAPTION_SIZE = 65,
    BUILD_INFO_SIZE = 512,
    METER_REFRESH_STEP = 65536,
};

// Guard codes carried by an unwinding.
enum { GUARD_CANCEL = 1, GUARD_ABORT = 2 };

// Site codes of a failed archive read.
enum {
    READ_ERR_NAME = 1,
    READ_ERR_DATA = 2,
    READ_ERR_LOCAL_HEADER_NEXT_DISK = 3,
    READ_ERR_LOCAL_HEADER = 4,
    READ_ERR_CENTRAL_HEADER = 6,
    READ_ERR_END_RECORD = 7,
    READ_ERR_SIGNATURE_NEXT_DISK = 8,
    READ_ERR_SIGNATURE = 9,
    READ_ERR_ENCRYPTION_HEADER = 14,
};

// Message table indices.
enum {
    MSG_INCOMPLETE_SFX = 0,
    MSG_INSERT_DISK = 1,
    MSG_BAD_DISK_LABEL = 4,
    MSG_NO_PASSWORD = 5,
    MSG_WRONG_PASSWORD = 6,
    MSG_KEYWORD_NOAUTO = 7,
    MSG_SETUP_TITLE = 8,
    MSG_KEYWORD_AUTO = 9,
    MSG_WINDOWS_VERSION = 10,
    MSG_ASK_ABORT = 11,
    MSG_UNZIP_ABORTED = 13,
    MSG_ASK_OVERWRITE = 16,
    MSG_NO_FOLDER = 17,
    MSG_FILES_UNZIPPED = 21,
    MSG_DIALOG_PROMPT = 22,
    MSG_ARCHIVER_NOT_FOUND = 27,
    MSG_CREATE_FAILED = 28,
    MSG_BAD_METHOD = 29,
    MSG_BAD_CRC = 30,
    MSG_BAD_HEADER = 31,
    MSG_CREATE_FOLDER_FAILED = 32,
    MSG_UNZIPPING = 34,
    MSG_WRITE_ERROR = 35,
    MSG_READ_ERROR = 36,
    MSG_IO_ERROR = 37,
    MSG_HELP = 38,
    MSG_ARCHIVE_DAMAGED = 39,
    MSG_ABOUT = 43,
    MSG_INVALID_DRIVE = 45,
    MSG_BROWSE_TITLE = 48,
    MSG_TEMP_SUBFOLDER = 49,
    MSG_NAME_TOO_LONG = 50,
    MSG_THIS_FILE = 51,
    MSG_MAIN_DIALOG_TEMPLATE = 53,
    MESSAGE_COUNT = 54,
};

// ZIP record fields.
enum {
    GPF_ENCRYPTED = 0x1,
    GPF_DATA_DESCRIPTOR = 0x8,
    METHOD_STORED = 0,
    METHOD_DEFLATED = 8,
};

// Main dialog controls used by the engine.
enum { IDC_STATUS_TEXT = 109, IDC_METER = 201 };

// Meter messages.
enum { MTM_SETRANGE = 0x400, MTM_GETRANGE = 0x401, MTM_SETPOS = 0x402, MTM_GETPOS = 0x403 };

extern const char PRODUCT_TITLE[];
extern const char HEADER_CORRUPT_TEXT[];
extern const char NOT_ENOUGH_MEMORY_TEXT[];
extern const char NO_MEMORY_FOR_RESOURCES_TEXT[];

// ---------------------------------------------------------------------------------------------
// Records

#pragma pack(push, 1)
// The 26 bytes of a local file header after its signature.
struct LocalFileHeader {
    u16 versionNeeded;
    u16 generalPurposeFlag;
    u16 compressionMethod;
    u16 lastModFileTime;
    u16 lastModFileDate;
    u32 crc32;
    u32 compressedSize;
    u32 uncompressedSize;
    u16 fileNameLength;
    u16 extraFieldLength;
};

// The 42 bytes of a central directory header after its signature.
struct CentralFileHeader {
    u16 versionMadeBy;
    u16 versionNeeded;
    u16 generalPurposeFlag;
    u16 compressionMethod;
    u16 lastModFileTime;
    u16 lastModFileDate;
    u32 crc32;
    u32 compressedSize;
    u32 uncompressedSize;
    u16 fileNameLength;
    u16 extraFieldLength;
    u16 fileCommentLength;
    u16 diskNumberStart;
    u16 internalFileAttributes;
    u32 externalFileAttributes;
    u32 localHeaderOffset;
};

// The 18 bytes of an end-of-central-directory record after its signature.
struct EndOfCentralDirRecord {
    u16 diskNumber;
    u16 centralDirDisk;
    u16 entriesOnDisk;
    u16 totalEntries;
    u32 centralDirSize;
    u32 centralDirOffset;
    u16 commentLength;
};
#pragma pack(pop)

static_assert(sizeof(LocalFileHeader) == 26, "local header layout");
static_assert(sizeof(CentralFileHeader) == 42, "central header layout");
static_assert(sizeof(EndOfCentralDirRecord) == 18, "end record layout");

// ---------------------------------------------------------------------------------------------
// Process-wide state. Every variable has one owner (noted beside it); tests reset the whole
// state with ResetSfxState between cases.

// The guard: a saved context that fatal errors and aborts unwind to. One slot, not a stack.
struct GuardSlot {
    void* context[5];
};

struct SfxState {
    // Guard and messages (messages and guard)
    GuardSlot guard;
    int guardCode;
    int startupGuardArmed;  // the slot holds the start-up guard and the main dialog may be up
    char* messageTable;
    char* scratchMessage;
    HWND mainDialog;

    // Start-up (entry and main routine)
    HINSTANCE instance;
    HCURSOR waitCursor;
    HCURSOR arrowCursor;
    HMODULE shellLibrary;
    FARPROC shellBrowseForFolder;
    FARPROC shellGetMalloc;
    FARPROC shellGetPathFromIdList;
    char* customCaption;
    char* buildInfo;
    char* startupPrompt;
    char ownPath[OWN_PATH_SIZE];
    int unattended;
    int overwriteWithoutPrompt;
    int passwordNeeded;

    // Package (configuration record and package validation)
    int spanned;
    int spannedExeNames;
    char sigLocalHeader[5];
    char sigCentralHeader[5];
    char sigEndRecord[5];
    char sigDigitalSignature[5];
    char sigDataDescriptor[5];
    char sigSpanMarker[5];

    // CRC-32 and buffers
    u32 crcTable[256];
    u32 crcSlices[15][256];  // derived from crcTable: a byte's CRC followed by 1 to 15 zeros
    u32 runningCrc;
    u8* inputBuffer;
    u8* outputBlock;
    u8* slidingWindow;

    // Archive file and disks
    HFILE archiveFile;
    i16 currentDisk;

    // Byte source and output sink
    u8* inputCursor;
    i32 inputCount;
    u8* outputCursor;
    i32 outputCount;
    i32 memoryOutput;
    u8* memoryOutputEnd;
    u32 bytesWritten;
    u32 lastRefreshBytes;

    // Extraction run and members
    int extractionRunning;
    LocalFileHeader localHeader;
    int hasDataDescriptor;
    HFILE outputFile;
    int filesUnzipped;
    char memberName[PATH_BUFFER_SIZE];
    char targetPathCopy[PATH_BUFFER_SIZE];
    char unzipFolder[PATH_BUFFER_SIZE];

    // Traditional decryption (the password itself is set by the password dialog)
    u32 cipherKeys[3];
    char* password;

    // Deflate decoder
    u32 bitBuffer;
    u16 bitCount;
    u16 windowPos;
    u16 lastInputByte;
    i32 inputEndReported;

    // User interface
    int meterVisible;
    UINT_PTR revealTimer;
};

extern SfxState sfx;

// Puts every variable back to its value at process start (for tests).
void ResetSfxState();

// ---------------------------------------------------------------------------------------------
// Messages, fatal errors and the guard

char* GetMessageText(int index);
[[noreturn]] void FatalError(const char* text);
[[noreturn]] void FatalHeaderCorrupt();
[[noreturn]] void FatalReadError(int code);
int AskOkCancel(const char* text);
[[noreturn]] void UnwindAbort();
[[noreturn]] void UnwindToGuard(int code);

// Arms the guard in the calling frame: 0 now, the code carried later by an unwinding.
// Locals of the caller that change after arming must be volatile.
#define ARM_GUARD() (__builtin_setjmp(sfx.guard.context) ? sfx.guardCode : 0)

// ---------------------------------------------------------------------------------------------
// CRC-32 and engine buffers

u32 MakeCrcTableEntry(int n);
void BuildCrcTable();
void UpdateCrc(const u8* data, u32 length);
void AllocateIoBuffers();
void FreeEngineResources();

// ---------------------------------------------------------------------------------------------
// Byte source and output sink

int FetchInputByte(u16* out);
int RefillInput();
void ReadExact(int count, char* buffer);
int FlushOutputBlock();
void CheckWriteAndPump(int written);
u16 ComputeMeterPercent(u32 written, u32 total);
// While the meter is shown and the total is known, sends it the percentage written.
void SendMeterPercent();
// Repaints the meter without erasing and updates the main dialog at once.
void RepaintMeter();

// ---------------------------------------------------------------------------------------------
// Archive file and spanned disks

int OpenPackageFile();
void RequestDisk(u16 wanted, int useExeNames);
u16 ReadDiskNumber(const char* drive);
int SkipMemberDataSpanned();

// ---------------------------------------------------------------------------------------------
// Extraction run and record walker

int RunGuardedExtraction();
void WalkArchiveRecords();
void SkipCentralHeader();
int SkipEndRecord();

// ---------------------------------------------------------------------------------------------
// Member extraction

int IsFolderMemberName(const char* name);
void ProcessMember();
void ExtractMemberData();
void CreateOutputFile();
void SetOutputFileTime();

// ---------------------------------------------------------------------------------------------
// Target paths, folders and overwrite

int IsNameOutsideFolder(const char* name);
int BuildTargetPath();
int IsValidDrive(const char* path);
int CreateTargetFolders();
int ConfirmOverwrite();

// ---------------------------------------------------------------------------------------------
// Traditional decryption

void InitCipherKeys(const char* password);
void UpdateCipherKeys(int plain);
u8 GetKeystreamByte();
int ReadEncryptionHeader();
int CheckEncryptionHeader(const u8* header);

// ---------------------------------------------------------------------------------------------
// User-interface services that the engine calls (status line and message pump)

void ShowUnzippingStatus();
int PumpMessagesAskAbort();
