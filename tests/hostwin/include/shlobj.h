// Host stand-in for <shlobj.h>: the folder browser, item lists and the shell allocator.
#pragma once

#include <windows.h>

#pragma pack(push, 1)
// cb is the item's size in bytes, including cb itself. abID is declared with one byte but holds a
// tail of cb-2 bytes. Packing 1 keeps abID directly after cb.
typedef struct _SHITEMID {
    USHORT cb;
    BYTE abID[1];
} SHITEMID;
// A list begins with its first item. In shell convention, it ends at an item whose cb is 0.
typedef struct _ITEMIDLIST {
    SHITEMID mkid;
} ITEMIDLIST;
#pragma pack(pop)
typedef ITEMIDLIST* LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;
typedef ITEMIDLIST* PIDLIST_ABSOLUTE;
typedef const ITEMIDLIST* PCIDLIST_ABSOLUTE;
typedef const ITEMIDLIST* PCUIDLIST_ABSOLUTE;

// This callback receives BFFM_* notifications, with lpData taken from BROWSEINFOA.lParam.
typedef int(CALLBACK* BFFCALLBACK)(HWND hwnd, UINT uMsg, LPARAM lParam, LPARAM lpData);

// pszDisplayName must point to a buffer for the chosen item's name. pidlRoot set to null means the
// browse starts at the top of the namespace.
typedef struct _browseinfoA {
    HWND hwndOwner;
    PCIDLIST_ABSOLUTE pidlRoot;
    LPSTR pszDisplayName;
    LPCSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
} BROWSEINFOA, *PBROWSEINFOA, *LPBROWSEINFOA;
#define BROWSEINFO BROWSEINFOA
#define LPBROWSEINFO LPBROWSEINFOA

#define BIF_RETURNONLYFSDIRS 0x00000001
#define BIF_DONTGOBELOWDOMAIN 0x00000002
#define BIF_STATUSTEXT 0x00000004
#define BIF_RETURNFSANCESTORS 0x00000008
#define BIF_EDITBOX 0x00000010
#define BIF_VALIDATE 0x00000020
#define BIF_NEWDIALOGSTYLE 0x00000040
// This combination has the value 0x50.
#define BIF_USENEWUI (BIF_NEWDIALOGSTYLE | BIF_EDITBOX)

#define BFFM_INITIALIZED 1
#define BFFM_SELCHANGED 2
// The value is 0x466, inside the private message range that starts at WM_USER.
#define BFFM_SETSELECTIONA (WM_USER + 102)
#define BFFM_SETSELECTION BFFM_SETSELECTIONA

typedef struct _GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
} GUID, IID;
#ifdef __cplusplus
// In C++, callers pass a GUID object directly; in C, they pass its address.
typedef const IID& REFIID;
#else
typedef const IID* REFIID;
#endif

#ifdef __cplusplus
// The shell allocator is a COM object; the stub calls its Free and Release.
struct IUnknown {
    // The order of these pure virtual functions fixes each slot in the vtable. Reordering them,
    // here or in IMalloc, would change which function a call through the table reaches.
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;
};

// The six allocator slots follow the three IUnknown slots, in this exact order.
struct IMalloc : public IUnknown {
    virtual void* STDMETHODCALLTYPE Alloc(SIZE_T cb) = 0;
    virtual void* STDMETHODCALLTYPE Realloc(void* pv, SIZE_T cb) = 0;
    virtual void STDMETHODCALLTYPE Free(void* pv) = 0;
    virtual SIZE_T STDMETHODCALLTYPE GetSize(void* pv) = 0;
    virtual int STDMETHODCALLTYPE DidAlloc(void* pv) = 0;
    virtual void STDMETHODCALLTYPE HeapMinimize() = 0;
};
typedef IMalloc* LPMALLOC;

extern "C" {
#endif

PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderA(LPBROWSEINFOA lpbi);
BOOL WINAPI SHGetPathFromIDListA(PCIDLIST_ABSOLUTE pidl, LPSTR pszPath);
#ifdef __cplusplus
// Declared only for C++, because IMalloc is defined only in that case.
HRESULT WINAPI SHGetMalloc(IMalloc** ppMalloc);
}
#endif

#define SHBrowseForFolder SHBrowseForFolderA
#define SHGetPathFromIDList SHGetPathFromIDListA
