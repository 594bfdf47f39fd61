// What the host shows for one macro command: status text, tooltip, help,
// button image and colour, from the server's string table, its locale
// resource file, its bitmaps and its type library, with default texts last.
#include "../../resources/resource.h"
#include "ButtonStyle.h"
#include "ClassIdentity.h"
#include "CommandRecord.h"
#include "HostEngine.h"
#include "LocaleResource.h"
#include "MacroReference.h"
#include "ModuleState.h"
#include "ServerFile.h"
#include "ServerGuard.h"
#include "TypeLibrary.h"
#include "quenzel_exports.h"

#include <cstdio>

namespace {

constexpr int WorkTextSize = 1024;
// Texts read from a server are loaded with one byte less than their buffer.
constexpr int WorkTextLimit = WorkTextSize - 1;
constexpr int HelpFileSize = 260;

// The two characters backslash and n, as typed, that part a class
// description into tooltip and status text.
const wchar_t DescriptionSeparator[] = L"\\n";

HRESULT LoadFailure() {
    const DWORD error = GetLastError();
    return error ? FoldRegistryError(static_cast<LONG>(error)) : S_OK;
}

UINT AbsoluteId(LONG id) {
    return id < 0 ? 0u - static_cast<UINT>(id) : static_cast<UINT>(id);
}

// The caller's outputs, and which of them a source may still fill.
struct Outputs {
    DWORD* helpContext;
    char* helpFile;
    UINT statusSize;
    char* status;
    UINT tipSize;
    char* tip;
    UINT resourceNameSize;
    char* resourceName;
    DWORD* sourceFlags;
    HANDLE* image;
    LONG* colour;

    bool helpWanted = false;
    bool statusWanted = false;
    bool tipWanted = false;
    bool imageWanted = false;
    bool colourWanted = false;

    void Mark(DWORD bits) {
        if (sourceFlags)
            *sourceFlags |= bits;
    }
    // An empty text fills nothing.
    void PutStatus(const char* text, DWORD bits) {
        if (!statusWanted || !*text)
            return;
        lstrcpynA(status, text, statusSize);
        statusWanted = false;
        Mark(bits);
    }
    void PutTooltip(const char* text, DWORD bits) {
        if (!tipWanted || !*text)
            return;
        lstrcpynA(tip, text, tipSize);
        tipWanted = false;
        Mark(bits);
    }
    void PutImage(HANDLE handle, DWORD bits) {
        *image = handle;
        if (handle) {
            imageWanted = false;
            Mark(bits);
        }
    }
};

// The image of (module, styled name), else of (module, plain name); a null
// module has none.
void LookUpImage(Outputs& out, HMODULE module, const char* styled, const char* plain,
                 DWORD source) {
    if (!module)
        return;
    if (styled) {
        out.PutImage(LoadEngineImage(module, styled), source);
        if (!out.imageWanted)
            return;
    }
    out.PutImage(LoadEngineImage(module, plain), source | QUENZEL_SOURCE_IMAGE_PLAIN_NAME);
}

// The target of a reference text: between a quotation mark at the start and
// the next one; or, when the first mark comes later, the text before it
// without surrounding white space; else the whole text.
GUserText ReferenceTarget(const char* reference) {
    GUserText text(reference, 0, 0);
    const wchar_t quote = QuoteText[0];
    const int first = text.Find(quote, 0);
    if (first < 0)
        return text;
    if (first > 0) {
        GUserText target = text.Left(first);
        target.TrimLeadingWhiteSpace();
        target.TrimTrailingWhiteSpace();
        return target;
    }
    const int closing = text.Find(quote, 1);
    if (closing < 0)
        return text;
    GUserText target = text.Left(closing);
    target.RemoveAt(0, 1);
    return target;
}

// Everything one call works with. The guarded passes over the server module
// keep their state here, outside their own frames, which a structured
// exception abandons without running destructors.
struct Information {
    explicit Information(const Outputs& outputs) : out(outputs) {}

    Outputs out;
    HRESULT status = S_OK;
    CLSID clsid = GUID_NULL;
    char serverFile[ServerPathSize] = "";
    char branchProgId[ServerPathSize] = "";
    GUserText progId;
    GUserText styledName;
    // ANSI forms of the names, made before any module is loaded.
    const char* progIdText = nullptr;
    const char* styledText = nullptr;

    ModuleHandle server;
    ModuleHandle attached;
    char name[RecordFieldSize] = "";
    LONG statusId = DefaultStatusId;
    LONG tooltipId = DefaultTooltipId;
    char statusText[RecordFieldSize] = "";
    char tooltipText[RecordFieldSize] = "";
    LONG recordColour = 0;
    bool resourceMode = false;

    // Ends the call when set.
    bool done = false;
};

// The class's ProgID from the standard registration, else the branch's;
// the standard lookup's result becomes the status.
GUserText ProgIdOf(Information& info) {
    TaskMemory<wchar_t> standard;
    info.status = ProgIDFromCLSID(info.clsid, standard.put());
    return SUCCEEDED(info.status) ? GUserText(standard.get(), 0, -1)
                                  : GUserText(info.branchProgId, 0, 0);
}

// Loads the server file; false, with the load's error as the status, when
// it cannot be loaded.
bool LoadServer(Information& info) {
    info.server.reset(LoadLibraryA(info.serverFile));
    if (info.server)
        return true;
    info.status = LoadFailure();
    info.done = true;
    return false;
}

void StatusFromServer(Information& info, LONG& id, LONG defaultId, LONG inlineId, UINT stringId,
                      const char* inlineText, bool isStatus) {
    char work[WorkTextSize];
    work[0] = '\0';
    const char* text = "";
    if (id == defaultId) {
        if (LoadStringA(info.server.get(), stringId, work, WorkTextLimit) <= 0)
            work[0] = '\0';
        text = work;
    } else if (id == inlineId) {
        text = inlineText;
    }
    if (info.resourceMode && *text && id != inlineId) {
        // In a resource file's company, the server's text is a string ID there.
        int value = 0;
        if (sscanf(text, "%d", &value) != 1)
            value = 0;
        id = value ? value : defaultId;
    } else if (isStatus) {
        info.out.PutStatus(text, QUENZEL_SOURCE_STATUS_FROM_SERVER);
    } else {
        info.out.PutTooltip(text, QUENZEL_SOURCE_TOOLTIP_FROM_SERVER);
    }
}

void ReadServerModule(Information& info) {
    try {
        if (!LoadServer(info))
            return;
        int found = FindCommandRecord(info.server.get(), info.progIdText, info.name, &info.statusId,
                                      &info.tooltipId, info.statusText, info.tooltipText,
                                      &info.recordColour);
        if (found == 0)
            found = LoadStringA(info.server.get(), ServerResourceFileString, info.name,
                                WorkTextLimit);
        if (found > 0) {
            if (info.out.colourWanted)
                *info.out.colour = info.recordColour;
            info.attached.reset(AttachLocaleResDLL(LibraryModule, info.name, 3, 0, 0));
            if (info.attached) {
                info.attached.reset();
                info.resourceMode = true;
                info.out.Mark(QUENZEL_SOURCE_RESOURCE_FILE);
                if (info.name[0] && info.out.resourceNameSize && info.out.resourceName)
                    lstrcpynA(info.out.resourceName, info.name, info.out.resourceNameSize);
            } else {
                info.status = S_OK;
            }
        }
        StatusFromServer(info, info.statusId, DefaultStatusId, InlineStatusText,
                         ServerStatusString, info.statusText, true);
        StatusFromServer(info, info.tooltipId, DefaultTooltipId, InlineTooltipText,
                         ServerTooltipString, info.tooltipText, false);
        if (!info.resourceMode && info.out.imageWanted)
            LookUpImage(info.out, info.server.get(), info.styledText, info.progIdText,
                        QUENZEL_SOURCE_IMAGE_FROM_SERVER);
    } catch (...) {
        info.status = E_UNEXPECTED;
        info.done = true;
    }
}

// Runs step under the guard and releases the server module under it too;
// false when the call ends here.
template <class Step>
bool WithServerModule(Information& info, Step& step) {
    if (!RunGuarded(step)) {
        info.status = E_UNEXPECTED;
        info.done = true;
    }
    auto release = [&info] { info.server.reset(); };
    if (!RunGuarded(release)) {
        // The server failed while being released: freeing it again would
        // only run the failing code once more.
        info.server.release();
        info.status = E_UNEXPECTED;
        info.done = true;
    }
    return !info.done;
}

// The class's type library in the server file: its description, help
// context and help file, each asked for only when its pointer is given.
// False when the call ends here, with info.status as its result.
bool ConsultTypeLibrary(Information& info, GUserText* description, DWORD* helpContext,
                        char* helpFile) {
    ComPtr<ITypeInfo> type;
    {
        ComPtr<ITypeLib> library;
        const GUserText file(info.serverFile, 0, 0);
        if (FAILED(LoadTypeLibrary(file.Text(), library)) ||
            FAILED(library->GetTypeInfoOfGuid(info.clsid, type.put()))) {
            info.status = S_OK;
            return false;
        }
    }
    Bstr text;
    Bstr help;
    info.status = type->GetDocumentation(MEMBERID_NIL, nullptr, description ? text.put() : nullptr,
                                         helpContext, helpFile ? help.put() : nullptr);
    type.reset();
    if (FAILED(info.status))
        return false;
    if (description)
        *description = GUserText(text.get(), 0, -1);
    if (helpFile)
        lstrcpynA(helpFile, GUserText(help.get(), 0, -1), HelpFileSize);
    return true;
}

// The status part of a class description: the text after the separator,
// none without one. The tooltip part: the text before it, or all of it.
GUserText StatusPart(const GUserText& description) {
    const int at = description.Find(DescriptionSeparator, 0);
    return at < 0 ? GUserText() : description.Right(description.Length() - at - 2);
}
GUserText TooltipPart(const GUserText& description) {
    const int at = description.Find(DescriptionSeparator, 0);
    return at < 0 ? description : description.Left(at);
}

// The image from the server module once more: styled name and ProgID, or
// the ProgID alone.
void RetryImage(Information& info, bool styledFirst) {
    const GUserText progId = ProgIdOf(info);
    if (progId.Length() == 0)
        return;
    const char* plain = progId;
    auto step = [&info, plain, styledFirst] {
        try {
            if (!LoadServer(info))
                return;
            LookUpImage(info.out, info.server.get(), styledFirst ? info.styledText : nullptr,
                        plain, QUENZEL_SOURCE_IMAGE_FROM_SERVER_RETRY);
        } catch (...) {
            info.status = E_UNEXPECTED;
            info.done = true;
        }
    };
    WithServerModule(info, step);
}

HRESULT FromResourceFile(Information& info) {
    Outputs& out = info.out;
    ModuleHandle resource(AttachLocaleResDLL(LibraryModule, info.name, 3, 0, 0));
    if (!resource)
        info.status = E_OUTOFMEMORY;
    char work[WorkTextSize];
    auto load = [&resource, &work](LONG id) {
        return resource ? LoadStringA(resource.get(), AbsoluteId(id), work, WorkTextLimit) : 0;
    };

    // A text of the resource file, else its part of the class description.
    auto fill = [&](bool wanted, LONG id, bool isStatus) {
        if (!wanted)
            return true;
        if (load(id) > 0) {
            if (isStatus)
                out.PutStatus(work, QUENZEL_SOURCE_STATUS_FROM_RESOURCE);
            else
                out.PutTooltip(work, QUENZEL_SOURCE_TOOLTIP_FROM_RESOURCE);
            return true;
        }
        GUserText description;
        if (!ConsultTypeLibrary(info, &description, nullptr, nullptr))
            return false;
        if (isStatus)
            out.PutStatus(StatusPart(description), QUENZEL_SOURCE_STATUS_FROM_TYPE_LIBRARY);
        else
            out.PutTooltip(TooltipPart(description), QUENZEL_SOURCE_TOOLTIP_FROM_TYPE_LIBRARY);
        return true;
    };
    if (!fill(out.statusWanted, info.statusId, true) ||
        !fill(out.tipWanted, info.tooltipId, false))
        return info.status;
    if (out.helpWanted && !ConsultTypeLibrary(info, nullptr, out.helpContext, out.helpFile))
        return info.status;
    if (out.imageWanted) {
        LookUpImage(out, resource.get(), info.styledText, info.progIdText,
                    QUENZEL_SOURCE_IMAGE_FROM_RESOURCE);
        if (out.imageWanted)
            RetryImage(info, true);
    }
    return info.status;
}

HRESULT FromTypeLibrary(Information& info) {
    Outputs& out = info.out;
    if (out.helpWanted || out.statusWanted || out.tipWanted) {
        GUserText description;
        if (!ConsultTypeLibrary(info, &description, out.helpWanted ? out.helpContext : nullptr,
                                out.helpWanted ? out.helpFile : nullptr))
            return info.status;
        out.PutStatus(StatusPart(description), QUENZEL_SOURCE_STATUS_FROM_TYPE_LIBRARY);
        out.PutTooltip(TooltipPart(description), QUENZEL_SOURCE_TOOLTIP_FROM_TYPE_LIBRARY);
    }
    if (out.imageWanted)
        RetryImage(info, false);
    return info.status;
}

// The work of both information exports; the second one asks for the
// resource-file name and the source flags as well, and starts the colour at 0.
HRESULT ReadMacroInformation(const char* reference, const CLSID* clsid, Outputs outputs,
                             LONG colourStart, CachedText& defaultTooltip,
                             CachedText& defaultStatus) {
    Information info(outputs);
    Outputs& out = info.out;
    if (out.helpContext && out.helpFile) {
        out.helpWanted = true;
        *out.helpContext = 0;
        out.helpFile[0] = '\0';
    }
    if (out.statusSize && out.status) {
        out.statusWanted = true;
        out.status[0] = '\0';
    }
    if (out.tipSize && out.tip) {
        out.tipWanted = true;
        out.tip[0] = '\0';
    }
    if (out.resourceNameSize && out.resourceName)
        out.resourceName[0] = '\0';
    if (out.sourceFlags)
        *out.sourceFlags = 0;
    if (out.image) {
        out.imageWanted = true;
        *out.image = nullptr;
    }
    if (out.colour) {
        out.colourWanted = true;
        *out.colour = colourStart;
    }

    bool hasClass = false;
    if (clsid && !IsEqualGUID(*clsid, GUID_NULL)) {
        info.clsid = *clsid;
        hasClass = true;
    } else {
        if (!reference)
            return E_INVALIDARG;
        // A blank target, or one of only quotes, names no class.
        const GUserText target = ReferenceTarget(reference);
        if (target.Length() && NamesTarget(target)) {
            const HRESULT found = ClassOfText(target.Text(), &info.clsid);
            if (found == E_OUTOFMEMORY)
                return found;
            if (SUCCEEDED(found)) {
                info.status = found;
                hasClass = true;
            }
        }
    }

    if (out.tipWanted)
        lstrcpynA(out.tip, defaultTooltip.Get(), out.tipSize);
    if (out.statusWanted)
        lstrcpynA(out.status, defaultStatus.Get(), out.statusSize);
    if (!hasClass)
        return info.status;

    if (FAILED(BranchServerFile(info.clsid, info.serverFile, info.branchProgId))) {
        const HRESULT standard = StandardServerFile(info.clsid, info.serverFile);
        if (FAILED(standard))
            return standard;
    }

    int large = 0;
    int colourButtons = 0;
    QueryButtonStyle(&large, &colourButtons);
    info.progId = ProgIdOf(info);
    if (info.progId.Length() == 0)
        return info.status;
    info.styledName = info.progId;
    info.styledName.MultiCat(2, large ? L"L" : L"S", colourButtons ? L"C" : L"M");
    info.progIdText = info.progId;
    info.styledText = info.styledName;

    auto firstPass = [&info] { ReadServerModule(info); };
    if (!WithServerModule(info, firstPass))
        return info.status;
    return info.resourceMode ? FromResourceFile(info) : FromTypeLibrary(info);
}

}  // namespace

QUENZEL_EXPORT HRESULT __cdecl GetRunMacroInformation(const char* reference, const CLSID* clsid,
                                                      DWORD* helpContext, char* helpFile,
                                                      UINT statusSize, char* status, UINT tipSize,
                                                      char* tip, HANDLE* image, LONG* colour) {
    try {
        static CachedText defaultTooltip(IDS_CAPTION);
        static CachedText defaultStatus(IDS_DEFAULT_STATUS);
        const Outputs outputs{helpContext, helpFile, statusSize, status, tipSize, tip,
                              0,           nullptr,  nullptr,    image,  colour};
        return ReadMacroInformation(reference, clsid, outputs, -1, defaultTooltip, defaultStatus);
    } catch (const GMemoryException&) {
        return E_OUTOFMEMORY;
    }
}

QUENZEL_EXPORT HRESULT __cdecl GetMoreMacroInformation(const char* reference, const CLSID* clsid,
                                                       DWORD* helpContext, char* helpFile,
                                                       UINT statusSize, char* status,
                                                       UINT tipSize, char* tip,
                                                       UINT resourceNameSize, char* resourceName,
                                                       DWORD* sourceFlags, HANDLE* image,
                                                       LONG* colour) {
    try {
        static CachedText defaultTooltip(IDS_CAPTION);
        static CachedText defaultStatus(IDS_DEFAULT_STATUS);
        const Outputs outputs{helpContext,      helpFile,     statusSize,  status, tipSize, tip,
                              resourceNameSize, resourceName, sourceFlags, image,  colour};
        return ReadMacroInformation(reference, clsid, outputs, 0, defaultTooltip, defaultStatus);
    } catch (const GMemoryException&) {
        return E_OUTOFMEMORY;
    }
}
