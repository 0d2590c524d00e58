// Shell services of the stand-in: the folder browser answers from a test hook, item lists are
// real allocations that carry the chosen path, and the shell allocator counts its references.

#include "internal.h"

#include <shlobj.h>

#include <stdlib.h>
#include <string.h>

#include <set>

using namespace hostwin::detail;

namespace {

// The hook decides each browse result. `calls` records every SHBrowseForFolderA call, even one
// with no hook set. `itemLists` holds the item lists still alive, which are the only pointers
// SHGetPathFromIDListA and DidAlloc accept. `references` is the allocator's shared reference
// count.
struct ShellState {
    std::function<bool(const hostwin::BrowseRecord&, std::string&)> hook;
    std::vector<hostwin::BrowseRecord> calls;
    std::set<void*> itemLists;
    int references = 0;
};

ShellState shs;

// An item list here is a block holding the chosen path after a two-byte size, which is all the
// stand-in's own SHGetPathFromIDListA reads.
struct ShellAllocator : IMalloc {
    // Any interface id gets this same object, with one more reference.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppvObject) override {
        *ppvObject = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)++shs.references; }
    ULONG STDMETHODCALLTYPE Release() override { return (ULONG)--shs.references; }
    void* STDMETHODCALLTYPE Alloc(SIZE_T cb) override { return malloc(cb); }
    void* STDMETHODCALLTYPE Realloc(void* pv, SIZE_T cb) override { return realloc(pv, cb); }
    // Erasing first means freeing a browse result through the allocator lowers LiveItemLists. Any
    // other pointer is simply freed.
    void STDMETHODCALLTYPE Free(void* pv) override {
        shs.itemLists.erase(pv);
        free(pv);
    }
    // No sizes are kept, so every pointer answers (SIZE_T)-1.
    SIZE_T STDMETHODCALLTYPE GetSize(void*) override { return (SIZE_T)-1; }
    // Blocks from Alloc answer -1 too; only live browse results answer 1.
    int STDMETHODCALLTYPE DidAlloc(void* pv) override { return shs.itemLists.count(pv) ? 1 : -1; }
    void STDMETHODCALLTYPE HeapMinimize() override {}
};

ShellAllocator allocator;

} // namespace

namespace hostwin {

namespace detail {
// Item lists a test never freed are released here, so LiveItemLists starts at zero for the next
// test.
void ResetShell() {
    for (void* list : shs.itemLists)
        free(list);
    shs = ShellState();
}
} // namespace detail

void OnBrowseForFolder(std::function<bool(const BrowseRecord&, std::string& path)> hook) {
    shs.hook = hook;
}

const std::vector<BrowseRecord>& BrowseCalls() {
    return shs.calls;
}
int LiveItemLists() {
    return (int)shs.itemLists.size();
}
int ShellAllocatorReferences() {
    return shs.references;
}

} // namespace hostwin

extern "C" {

PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderA(LPBROWSEINFOA lpbi) {
    hostwin::BrowseRecord record{lpbi->hwndOwner, lpbi->lpszTitle ? lpbi->lpszTitle : "",
                                 lpbi->ulFlags};
    shs.calls.push_back(record);
    std::string path;
    if (!shs.hook)
        return nullptr;
    // While the hook runs, GetLastActivePopup(owner) answers as if the browser were up.
    PopupScope popup(lpbi->hwndOwner);
    if (!shs.hook(record, path))
        return nullptr;
    // For the path "C:\x" (4 chars) the size is 2 + 4 + 1 = 7, stored low byte then high byte as 7
    // and 0.
    size_t size = 2 + path.size() + 1;
    char* list = (char*)malloc(size);
    list[0] = (char)(size & 0xFF);
    list[1] = (char)(size >> 8);
    memcpy(list + 2, path.c_str(), path.size() + 1);
    shs.itemLists.insert(list);
    if (lpbi->pszDisplayName) {
        // The display name is the text after the last backslash or slash, so "C:\Data\Out" gives
        // "Out". A path with neither is copied whole.
        size_t cut = path.find_last_of("\\/");
        std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
        lstrcpynA(lpbi->pszDisplayName, name.c_str(), MAX_PATH);
    }
    return (PIDLIST_ABSOLUTE)list;
}

BOOL WINAPI SHGetPathFromIDListA(PCIDLIST_ABSOLUTE pidl, LPSTR pszPath) {
    // Pointers not returned by SHBrowseForFolderA, or already freed, fail and leave an empty path
    // when a buffer is given.
    if (!pidl || !shs.itemLists.count((void*)pidl)) {
        if (pszPath)
            pszPath[0] = 0;
        return FALSE;
    }
    const char* path = (const char*)pidl + 2;
    if (lstrlenA(path) >= MAX_PATH) {
        pszPath[0] = 0;
        return FALSE;
    }
    lstrcpyA(pszPath, path);
    return TRUE;
}

HRESULT WINAPI SHGetMalloc(IMalloc** ppMalloc) {
    if (!ppMalloc)
        return E_FAIL;
    // Each call adds a reference for the caller's Release to balance.
    allocator.AddRef();
    *ppMalloc = &allocator;
    return S_OK;
}

} // extern "C"
