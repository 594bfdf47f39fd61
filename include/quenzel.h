/* quenzel.h - the macro library of the drafting host.
 *
 * Nine plain C functions (__cdecl), exported by name from quenzel.dll with the
 * ordinals given below. Call them from the user-interface thread, with COM
 * initialised; the library never initialises COM and keeps nothing between
 * calls except a few texts of its resource file quenzel.drx.
 *
 * Text in and out is ANSI of the system code page unless the parameter is an
 * OLECHAR string. Buffer sizes the caller must supply: 260 bytes for file paths,
 * 2048 for command texts.
 */
#ifndef QUENZEL_H
#define QUENZEL_H

#include <windows.h>
#include <objbase.h>

/* The library's version, as its version resource states it. */
#define QUENZEL_VERSION_MAJOR  1
#define QUENZEL_VERSION_MINOR  0
#define QUENZEL_VERSION_PATCH  0
#define QUENZEL_VERSION_STRING "1.0.0"

#ifdef __cplusplus
extern "C" {
#endif

#ifndef QUENZEL_API
#define QUENZEL_API __declspec(dllimport)
#endif

/* KindMask: the kinds of class an inspection looks for. */
#define QUENZEL_KIND_STARTUP_DLL   0x1u
#define QUENZEL_KIND_ADD_IN        0x2u
#define QUENZEL_KIND_MACRO_COMMAND 0x4u

/* CommandFlags: one bit per recognised member of a macro command class. */
#define QUENZEL_FLAG_CONTROL                0x001u
#define QUENZEL_FLAG_DIALOG                 0x002u
#define QUENZEL_FLAG_RIBBON_BAR             0x004u
#define QUENZEL_FLAG_PREFERRED_HEIGHT       0x008u
#define QUENZEL_FLAG_PREFERRED_WIDTH        0x010u
#define QUENZEL_FLAG_PREFERRED_DOCK_STATE   0x020u
#define QUENZEL_FLAG_IS_STACKABLE           0x040u
#define QUENZEL_FLAG_PREFERRED_HEIGHT_LARGE 0x080u
#define QUENZEL_FLAG_PREFERRED_HEIGHT_SMALL 0x100u
#define QUENZEL_FLAG_PREFERRED_WIDTH_LARGE  0x200u
#define QUENZEL_FLAG_PREFERRED_WIDTH_SMALL  0x400u

/* InfoSourceFlags: which source filled each output of GetMoreMacroInformation. */
#define QUENZEL_SOURCE_RESOURCE_FILE             0x001u
#define QUENZEL_SOURCE_STATUS_FROM_RESOURCE      0x002u
#define QUENZEL_SOURCE_STATUS_FROM_SERVER        0x004u
#define QUENZEL_SOURCE_TOOLTIP_FROM_RESOURCE     0x008u
#define QUENZEL_SOURCE_TOOLTIP_FROM_SERVER       0x010u
#define QUENZEL_SOURCE_IMAGE_FROM_RESOURCE       0x020u
#define QUENZEL_SOURCE_IMAGE_FROM_SERVER         0x040u
#define QUENZEL_SOURCE_STATUS_FROM_TYPE_LIBRARY  0x100u
#define QUENZEL_SOURCE_TOOLTIP_FROM_TYPE_LIBRARY 0x200u
#define QUENZEL_SOURCE_IMAGE_FROM_SERVER_RETRY   0x400u
#define QUENZEL_SOURCE_IMAGE_PLAIN_NAME          0x800u

/* Results the exports return besides those of the registry and COM calls
 * they make (a registry error e is returned as (e & 0xFFFF) | 0x80070000). */
#define QUENZEL_E_NOT_A_STRING ((HRESULT)0x800703F1L) /* value is not REG_SZ */
#define QUENZEL_E_OUTOFMEMORY  ((HRESULT)0x8007000EL)
#define QUENZEL_E_UNEXPECTED   ((HRESULT)0x8000FFFFL) /* a server's code failed */
#define QUENZEL_E_FAIL         ((HRESULT)0x80004005L)
#define QUENZEL_E_INVALIDARG   ((HRESULT)0x80070057L)
#define QUENZEL_E_ABORT        ((HRESULT)0x80004004L) /* registration still running */
#define QUENZEL_E_CLASSNOTREG  ((HRESULT)0x80040154L)
#define QUENZEL_E_CLASSSTRING  ((HRESULT)0x800401F3L)

/* Ordinal 1: the user's macro folder of the application appClsid (dir: 260 bytes). */
QUENZEL_API HRESULT __cdecl GetMacroDirectory(const CLSID* appClsid, char* dir);

/* Ordinal 2: resolves a macro reference, or lets the user browse, to one command.
 * Required: cancelled, command (2048 bytes) and clsid; a null one gives E_POINTER
 * before anything is done. Optional (may be null): owner, appClsid, reference
 * (null browses), flags (not cleared on entry), tail and tailCapacity. */
QUENZEL_API HRESULT __cdecl GetRunMacro(HWND owner, const GUID* appClsid, const char* reference,
                                        int* cancelled, char* command, GUID* clsid, DWORD* flags,
                                        char* tail, int* tailCapacity, DWORD kindMask,
                                        DWORD passThrough);

/* Ordinal 3: status text, tooltip, help, button image and colour of a command.
 * Every output may be null (or its size 0): it is then neither asked for nor written. */
QUENZEL_API HRESULT __cdecl GetRunMacroInformation(const char* reference, const CLSID* clsid,
                                                   DWORD* helpContext, char* helpFile,
                                                   UINT statusSize, char* status, UINT tipSize,
                                                   char* tip, HANDLE* image, LONG* colour);

/* Ordinal 4: registers a server file that announces self-registration. */
QUENZEL_API HRESULT __cdecl RegisteredExecutable(const OLECHAR* fileName, int* registered,
                                                 int* pending);

/* Ordinal 5: GetRunMacroInformation plus the resource-file name and the source flags. */
QUENZEL_API HRESULT __cdecl GetMoreMacroInformation(const char* reference, const CLSID* clsid,
                                                    DWORD* helpContext, char* helpFile,
                                                    UINT statusSize, char* status, UINT tipSize,
                                                    char* tip, UINT resourceNameSize,
                                                    char* resourceName, DWORD* sourceFlags,
                                                    HANDLE* image, LONG* colour);

/* Ordinal 6: the texts shown for a command that brings none of its own. */
QUENZEL_API HRESULT __cdecl GetDefaultStatusAndToolTip(int statusSize, char* status, int tipSize,
                                                       char* tip);

/* Ordinal 7: the server file (260 bytes) of a macro file, ProgID or CLSID text. */
QUENZEL_API HRESULT __cdecl GetFileNameGivenProgID(const char* text, char* fileName);

/* Ordinal 8: the CLSID of the macro command a server file holds. */
QUENZEL_API HRESULT __cdecl QuenzelCLSIDFromFileName(const OLECHAR* fileName, CLSID* clsid);

/* Ordinal 9: the CLSID of a ProgID, the application's registration first. */
QUENZEL_API HRESULT __cdecl QuenzelCLSIDFromProgID(const OLECHAR* progId, CLSID* clsid);

#ifdef __cplusplus
}
#endif

#endif
