// Local and global memory of the stand-in. Every block is its own malloc of exactly the size
// asked for, so the sanitizer sees any access past its end; movable global blocks get a handle
// that is not their address, as on Windows, so code that forgets GlobalLock fails here too.

#include "internal.h"

#include <stdlib.h>
#include <string.h>

#include <functional>
#include <map>

using namespace hostwin::detail;

namespace {

struct Block {
    void* memory;
    size_t size;
    bool movable;
    int locks;
};

struct MemoryState {
    std::map<uintptr_t, Block> blocks; // by handle
    std::map<void*, uintptr_t> handleOf;
    uintptr_t nextMovable = 0x7F000000; // never a host address a block could have
    int failAllocation = 0;
    int invalidFrees = 0;
    std::function<void(const void*, size_t)> freeHook;
};

MemoryState ms;

HANDLE Allocate(UINT flags, SIZE_T bytes, bool global) {
    if (ms.failAllocation > 0 && --ms.failAllocation == 0) {
        SetError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* memory =
        (flags & GMEM_ZEROINIT) ? calloc(bytes ? bytes : 1, 1) : malloc(bytes ? bytes : 1);
    if (!memory) {
        SetError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    bool movable = global && (flags & GMEM_MOVEABLE);
    uintptr_t handle = (uintptr_t)memory;
    if (movable) {
        handle = ms.nextMovable;
        ms.nextMovable += 8;
    }
    ms.blocks[handle] = Block{memory, bytes, movable, 0};
    ms.handleOf[memory] = handle;
    return (HANDLE)handle;
}

// Frees a block; returns null on success and the handle on failure, as both Free calls do.
HANDLE Release(HANDLE handle) {
    if (!handle)
        return nullptr;
    auto it = ms.blocks.find((uintptr_t)handle);
    if (it == ms.blocks.end()) {
        ms.invalidFrees++;
        SetError(ERROR_INVALID_HANDLE);
        return handle;
    }
    if (ms.freeHook)
        ms.freeHook(it->second.memory, it->second.size);
    ms.handleOf.erase(it->second.memory);
    free(it->second.memory);
    ms.blocks.erase(it);
    return nullptr;
}

} // namespace

namespace hostwin {

namespace detail {
void ResetMemory() {
    for (auto& entry : ms.blocks)
        free(entry.second.memory);
    ms = MemoryState();
}
} // namespace detail

void FailAllocation(int nth) {
    ms.failAllocation = nth;
}
int LiveAllocations() {
    return (int)ms.blocks.size();
}
int InvalidFreeCount() {
    return ms.invalidFrees;
}
void OnFree(std::function<void(const void* memory, size_t size)> hook) {
    ms.freeHook = std::move(hook);
}

} // namespace hostwin

extern "C" {

HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes) {
    return Allocate(uFlags, uBytes, false);
}

HLOCAL WINAPI LocalFree(HLOCAL hMem) {
    return Release(hMem);
}

HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
    return Allocate(uFlags, dwBytes, true);
}

LPVOID WINAPI GlobalLock(HGLOBAL hMem) {
    auto it = ms.blocks.find((uintptr_t)hMem);
    if (it == ms.blocks.end()) {
        SetError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (it->second.movable)
        it->second.locks++;
    return it->second.memory;
}

BOOL WINAPI GlobalUnlock(HGLOBAL hMem) {
    auto it = ms.blocks.find((uintptr_t)hMem);
    if (it == ms.blocks.end()) {
        SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    SetError(ERROR_SUCCESS);
    if (!it->second.movable || it->second.locks == 0)
        return FALSE;
    return --it->second.locks > 0;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
    return Release(hMem);
}

HGLOBAL WINAPI GlobalHandle(LPCVOID pMem) {
    auto it = ms.handleOf.find(const_cast<void*>(pMem));
    if (it == ms.handleOf.end()) {
        SetError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return (HGLOBAL)it->second;
}

} // extern "C"
