// Traditional ZIP encryption: the three keys, their update with each plain byte, the
// keystream byte, and the password check on a member's 12-byte encryption header.
#include "engine.h"

namespace {

enum { ENCRYPTION_HEADER_SIZE = 12 };

} // namespace

void InitCipherKeys(const char* password) {
    sfx.cipherKeys[0] = 0x12345678u;
    sfx.cipherKeys[1] = 0x23456789u;
    sfx.cipherKeys[2] = 0x34567890u;
    for (const char* p = password; *p; ++p) {
        UpdateCipherKeys((u8)*p);
    }
}

void UpdateCipherKeys(int plain) {
    u32* keys = sfx.cipherKeys;
    keys[0] = sfx.crcTable[(keys[0] ^ (u32)plain) & 0xFF] ^ (keys[0] >> 8);
    keys[1] = (keys[1] + (keys[0] & 0xFF)) * 134775813u + 1;
    keys[2] = sfx.crcTable[(keys[2] & 0xFF) ^ (keys[1] >> 24)] ^ (keys[2] >> 8);
}

u8 GetKeystreamByte() {
    u32 t = (sfx.cipherKeys[2] | 2) & 0xFFFF;
    return (u8)((t * (t ^ 1)) >> 8);
}

int ReadEncryptionHeader() {
    if (!sfx.password) {
        return 0;
    }
    u8 header[ENCRYPTION_HEADER_SIZE];
    if ((int)_lread(sfx.archiveFile, header, sizeof header) != (int)sizeof header) {
        FatalReadError(READ_ERR_ENCRYPTION_HEADER);
    }
    sfx.localHeader.compressedSize -= ENCRYPTION_HEADER_SIZE;
    return CheckEncryptionHeader(header) == 0 ? 1 : 0;
}

int CheckEncryptionHeader(const u8* header) {
    InitCipherKeys(sfx.password);
    u8 plain = 0;
    for (int i = 0; i < ENCRYPTION_HEADER_SIZE; ++i) {
        plain = (u8)(header[i] ^ GetKeystreamByte());
        UpdateCipherKeys(plain);
    }
    // Writers that stream their output do not know the CRC-32 when they write the header and
    // check against the time instead.
    u8 expected = sfx.hasDataDescriptor ? (u8)(sfx.localHeader.lastModFileTime >> 8)
                                        : (u8)(sfx.localHeader.crc32 >> 24);
    return plain == expected ? 0 : -1;
}
