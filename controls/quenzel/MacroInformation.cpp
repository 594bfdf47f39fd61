// What the host shows for one macro command: status text, tooltip, help,
// button image and colour, from the server's string table, its locale
// resource file, its bitmaps and its type library, with default texts last.
#include "resource.h"
#include "ButtonStyle.h"
#include "CommandRecord.h"
#include "FileIdentity.h"
#include "HostEngine.h"
#include "ImageNames.h"
#include "MacroReference.h"
#include "ModuleState.h"
#include "Results.h"
#include "ServerFile.h"
#include "ServerGuard.h"
#include "TypeLibrary.h"
#include "quenzel_exports.h"

#include <cstdio>

namespace quenzel {

namespace {

constexpr int WorkTextSize = 1024;
// Texts read from a server are loaded with one byte less than their buffer.
constexpr int WorkTextLimit = WorkTextSize - 1;
constexpr int HelpFileSize = 260;

// The two characters backslash and n, as typed, that part a class
// description into tooltip and status text.
const wchar_t DescriptionSeparator[] = L"\\n";

UINT AbsoluteId(LONG id) { return id < 0 ? 0u - static_cast<UINT>(id) : static_cast<UINT>(id); }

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

    // Clears what was given and notes what is wanted.
    void Start(LONG colourStart) {
        if (helpContext && helpFile) {
            helpWanted = true;
            *helpContext = 0;
            helpFile[0] = '\0';
        }
        if (statusSize && status) {
            statusWanted = true;
            status[0] = '\0';
        }
        if (tipSize && tip) {
            tipWanted = true;
            tip[0] = '\0';
        }
        if (resourceNameSize && resourceName)
            resourceName[0] = '\0';
        if (sourceFlags)
            *sourceFlags = 0;
        if (image) {
            imageWanted = true;
            *image = nullptr;
        }
        if (colour) {
            colourWanted = true;
            *colour = colourStart;
        }
    }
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

// The command the call is about, as far as it is known before any module
// is loaded.
struct Command {
    CLSID clsid = GUID_NULL;
    char serverFile[ServerPathSize] = "";
    char branchProgId[ServerPathSize] = "";
    GUserText progId;
    GUserText styledName;
    // ANSI forms of the image names, made before any module is loaded.
    const char* plain = nullptr;
    const char* styled = nullptr;
};

// The class's ProgID from the standard registration, else the branch's;
// returns the standard lookup's result.
HRESULT ProgIdOf(const Command& command, GUserText& progId) {
    TaskMemory<wchar_t> standard;
    const HRESULT hr = ProgIDFromCLSID(command.clsid, standard.put());
    progId = SUCCEEDED(hr) ? WideText(standard.get()) : GUserText(command.branchProgId, 0, 0);
    return hr;
}

struct FoundImage {
    HANDLE handle = nullptr;
    DWORD source = 0;
};

// The image of (module, styled name), else of (module, plain name); without
// a styled name, of the plain name alone. A null module has none.
FoundImage FindImage(HMODULE module, const char* styled, const char* plain, DWORD source) {
    if (!module)
        return {};
    if (styled)
        if (HANDLE handle = LoadEngineImage(module, styled))
            return {handle, source};
    return {LoadEngineImage(module, plain), source | QUENZEL_SOURCE_IMAGE_PLAIN_NAME};
}

// What one pass over the loaded server module found.
struct ServerReading {
    bool complete = false;    // loaded, and everything read
    bool recordRead = false;  // the record and texts were read, whatever came after
    HRESULT result = S_OK;    // the load's error, or E_UNEXPECTED: the server's code failed

    // The record, or string 1 as the resource-file name (found > 0).
    int found = 0;
    char name[RecordFieldSize] = "";
    LONG statusId = DefaultStatusId;
    LONG tooltipId = DefaultTooltipId;
    char statusText[RecordFieldSize] = "";
    char tooltipText[RecordFieldSize] = "";
    LONG colour = 0;
    bool resourceMode = false;  // name is a resource file that attaches

    // The server's own texts; in resource mode only inline ones.
    char status[WorkTextSize] = "";
    char tooltip[WorkTextSize] = "";

    bool imageLooked = false;
    FoundImage image;
};

// One of the two texts a server gives, the status or the tooltip: the ID
// that stands for the server's own string, that string, and the ID that
// stands for the record's inline text.
struct ServerTextKind {
    LONG defaultId;
    UINT stringId;
    LONG inlineId;
};
constexpr ServerTextKind StatusKind{DefaultStatusId, ServerStatusString, InlineStatusText};
constexpr ServerTextKind TooltipKind{DefaultTooltipId, ServerTooltipString, InlineTooltipText};

// The server's own text for the status (or tooltip): string 2 (3) for the
// default ID, the record's text for the inline ID. In resource mode the
// server's text is a string ID in the resource file instead.
void ServerText(HMODULE server, bool resourceMode, const ServerTextKind& kind, LONG& id,
                const char* inlineText, char (&text)[WorkTextSize]) {
    text[0] = '\0';
    if (id == kind.defaultId) {
        if (LoadStringA(server, kind.stringId, text, WorkTextLimit) <= 0)
            text[0] = '\0';
    } else if (id == kind.inlineId) {
        lstrcpynA(text, inlineText, WorkTextSize);
    }
    if (resourceMode && text[0] && id != kind.inlineId) {
        int value = 0;
        if (sscanf(text, "%d", &value) != 1)
            value = 0;
        id = value ? value : kind.defaultId;
        text[0] = '\0';
    }
}

void ReadRecord(HMODULE server, const char* progId, ModuleHandle& attached,
                ServerReading& reading) {
    RecordFields fields{reading.name, reading.statusText, reading.tooltipText};
    reading.found = FindCommandRecord(server, progId, fields);
    reading.statusId = fields.statusId;
    reading.tooltipId = fields.tooltipId;
    reading.colour = fields.colour;
    if (reading.found == 0)
        reading.found = LoadStringA(server, ServerResourceFileString, reading.name, WorkTextLimit);
    if (reading.found > 0) {
        attached.reset(AttachServerResourceFile(reading.name));
        reading.resourceMode = static_cast<bool>(attached);
        attached.reset();
    }
    ServerText(server, reading.resourceMode, StatusKind, reading.statusId, reading.statusText,
               reading.status);
    ServerText(server, reading.resourceMode, TooltipKind, reading.tooltipId, reading.tooltipText,
               reading.tooltip);
}

// What one pass over the server module is to read: the record and texts of
// progId when records is set, then the image when it is wanted and no
// resource file supplies it, under the styled name (none: null) and the
// plain name, found with the source bits given.
struct ServerPass {
    const char* serverFile;
    const char* progId;
    bool records;
    bool wantImage;
    const char* styled;
    const char* plain;
    DWORD source;
};

// Loads the server file, reads what the pass asks from its resources, and
// frees the module again. Both the reading and the release run under the
// fault guard; what they share lives here, outside the guarded frames,
// which a fault abandons.
ServerReading ReadServer(const ServerPass& pass) {
    ServerReading reading;
    ModuleHandle server;
    ModuleHandle attached;
    auto read = [&] {
        try {
            server.reset(LoadLibraryA(pass.serverFile));
            if (!server) {
                const DWORD error = GetLastError();
                reading.result = error ? FromWin32Error(static_cast<LONG>(error)) : S_OK;
                return;
            }
            if (pass.records) {
                ReadRecord(server.get(), pass.progId, attached, reading);
                reading.recordRead = true;
            }
            if (pass.wantImage && !reading.resourceMode) {
                reading.image = FindImage(server.get(), pass.styled, pass.plain, pass.source);
                reading.imageLooked = true;
            }
            reading.complete = true;
        } catch (...) {
            reading.result = E_UNEXPECTED;
        }
    };
    if (!RunGuarded(read)) {
        reading.complete = false;
        reading.result = E_UNEXPECTED;
    }
    auto release = [&server] { server.reset(); };
    if (!RunGuarded(release)) {
        // The server failed while being released: freeing it again would
        // only run the failing code once more.
        server.release();
        reading.result = E_UNEXPECTED;
    }
    return reading;
}

// The first pass's findings: the record's colour, the resource file, the
// server's own texts and its image.
void TakeServerReading(Outputs& out, const ServerReading& reading) {
    if (reading.found > 0 && out.colourWanted)
        *out.colour = reading.colour;
    if (reading.resourceMode) {
        out.Mark(QUENZEL_SOURCE_RESOURCE_FILE);
        if (reading.name[0] && out.resourceNameSize && out.resourceName)
            lstrcpynA(out.resourceName, reading.name, out.resourceNameSize);
    }
    out.PutStatus(reading.status, QUENZEL_SOURCE_STATUS_FROM_SERVER);
    out.PutTooltip(reading.tooltip, QUENZEL_SOURCE_TOOLTIP_FROM_SERVER);
    if (reading.imageLooked)
        out.PutImage(reading.image.handle, reading.image.source);
}

// How a step after which the call may end came out: the call's result from
// here on, and whether the call ends with it. (A step that goes on has a
// result of its own, so a success code cannot tell the two apart.)
struct StepResult {
    HRESULT result;
    bool ends;
};

// The class's description, help context and help file from the server's
// type library, each read only when its pointer is given: loads the library,
// finds the class's type information, reads its documentation. The call ends
// here with S_OK when no library describes the class, and with the failure
// of reading its documentation; otherwise it goes on with that reading's result.
StepResult ReadDocumentation(const Command& command, GUserText* description, DWORD* helpContext,
                             char* helpFile) {
    ComPtr<ITypeInfo> type;
    {
        ComPtr<ITypeLib> library;
        const GUserText file(command.serverFile, 0, 0);
        if (FAILED(LoadTypeLibrary(file.Text(), library)) ||
            FAILED(library->GetTypeInfoOfGuid(command.clsid, type.put())))
            return {S_OK, true};
    }
    Bstr text;
    Bstr help;
    const HRESULT read =
        type->GetDocumentation(MEMBERID_NIL, nullptr, description ? text.put() : nullptr,
                               helpContext, helpFile ? help.put() : nullptr);
    type.reset();
    if (FAILED(read))
        return {read, true};
    if (description)
        *description = WideText(text.get());
    if (helpFile)
        lstrcpynA(helpFile, WideText(help.get()), HelpFileSize);
    return {read, false};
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
// the ProgID alone. Returns the call's result from here on.
HRESULT RetryImage(Outputs& out, const Command& command, bool styledFirst) {
    GUserText progId;
    const HRESULT named = ProgIdOf(command, progId);
    if (progId.Length() == 0)
        return named;
    ServerPass pass = {};
    pass.serverFile = command.serverFile;
    pass.wantImage = true;
    pass.styled = styledFirst ? command.styled : nullptr;
    pass.plain = progId;
    pass.source = QUENZEL_SOURCE_IMAGE_FROM_SERVER_RETRY;
    const ServerReading reading = ReadServer(pass);
    if (reading.complete)
        out.PutImage(reading.image.handle, reading.image.source);
    return !reading.complete || reading.result != S_OK ? reading.result : named;
}

// The resource file named by the record or by string 1: its texts under the
// record's IDs, else the parts of the class description; help from the type
// library; its image, else the server's once more.
HRESULT FromResourceFile(Outputs& out, const Command& command, const ServerReading& reading,
                         HRESULT result) {
    ModuleHandle resource(AttachServerResourceFile(reading.name));
    if (!resource)
        result = E_OUTOFMEMORY;
    char work[WorkTextSize];
    auto load = [&resource, &work](LONG id) {
        return resource ? LoadStringA(resource.get(), AbsoluteId(id), work, WorkTextLimit) : 0;
    };
    // False when the call ends here.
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
        const StepResult read = ReadDocumentation(command, &description, nullptr, nullptr);
        result = read.result;
        if (read.ends)
            return false;
        if (isStatus)
            out.PutStatus(StatusPart(description), QUENZEL_SOURCE_STATUS_FROM_TYPE_LIBRARY);
        else
            out.PutTooltip(TooltipPart(description), QUENZEL_SOURCE_TOOLTIP_FROM_TYPE_LIBRARY);
        return true;
    };
    if (!fill(out.statusWanted, reading.statusId, true) ||
        !fill(out.tipWanted, reading.tooltipId, false))
        return result;
    if (out.helpWanted) {
        const StepResult read = ReadDocumentation(command, nullptr, out.helpContext, out.helpFile);
        result = read.result;
        if (read.ends)
            return result;
    }
    if (out.imageWanted) {
        // A bitmap cut short in the resource file faults in the image
        // function as one of the server's own does.
        FoundImage image;
        auto find = [&] {
            image = FindImage(resource.get(), command.styled, command.plain,
                              QUENZEL_SOURCE_IMAGE_FROM_RESOURCE);
        };
        if (!RunGuarded(find))
            return E_UNEXPECTED;
        if (resource)
            out.PutImage(image.handle, image.source);
        if (out.imageWanted)
            result = RetryImage(out, command, true);
    }
    return result;
}

// Without a resource file: the class description and help from the type
// library, then the server's image under the ProgID alone.
HRESULT FromTypeLibrary(Outputs& out, const Command& command, HRESULT result) {
    if (out.helpWanted || out.statusWanted || out.tipWanted) {
        GUserText description;
        const StepResult read =
            ReadDocumentation(command, &description, out.helpWanted ? out.helpContext : nullptr,
                              out.helpWanted ? out.helpFile : nullptr);
        result = read.result;
        if (read.ends)
            return result;
        out.PutStatus(StatusPart(description), QUENZEL_SOURCE_STATUS_FROM_TYPE_LIBRARY);
        out.PutTooltip(TooltipPart(description), QUENZEL_SOURCE_TOOLTIP_FROM_TYPE_LIBRARY);
    }
    if (out.imageWanted)
        result = RetryImage(out, command, false);
    return result;
}

// The work of both information exports; the second one asks for the
// resource-file name and the source flags as well, and starts the colour at 0.
HRESULT ReadMacroInformation(const char* reference, const CLSID* clsid, Outputs out,
                             LONG colourStart, CachedText& defaultTooltip,
                             CachedText& defaultStatus) {
    out.Start(colourStart);
    Command command;
    HRESULT result = S_OK;
    bool hasClass = false;
    if (clsid && !IsEqualGUID(*clsid, GUID_NULL)) {
        command.clsid = *clsid;
        hasClass = true;
    } else {
        if (!reference)
            return E_INVALIDARG;
        // A blank target, or one of only quotes, names no class.
        const GUserText target = ReferenceTarget(reference);
        if (target.Length()) {
            const MacroReference pieces = ParseMacroReference(target);
            if (NamesTarget(pieces)) {
                const HRESULT found = ClassOfReferenceText(target, pieces, &command.clsid);
                if (SUCCEEDED(found)) {
                    result = found;
                    hasClass = true;
                }
            }
        }
    }

    if (out.tipWanted)
        lstrcpynA(out.tip, defaultTooltip.Get(), out.tipSize);
    if (out.statusWanted)
        lstrcpynA(out.status, defaultStatus.Get(), out.statusSize);
    if (!hasClass)
        return result;

    if (FAILED(BranchServerFile(command.clsid, command.serverFile, command.branchProgId))) {
        const HRESULT standard = StandardServerFile(command.clsid, command.serverFile);
        if (FAILED(standard))
            return standard;
    }

    int large = 0;
    int colourButtons = 0;
    QueryButtonStyle(&large, &colourButtons);
    result = ProgIdOf(command, command.progId);
    if (command.progId.Length() == 0)
        return result;
    command.styledName = StyledImageName(command.progId, large, colourButtons);
    command.plain = command.progId;
    command.styled = command.styledName;

    ServerPass pass = {};
    pass.serverFile = command.serverFile;
    pass.progId = command.plain;
    pass.records = true;
    pass.wantImage = out.imageWanted;
    pass.styled = command.styled;
    pass.plain = command.plain;
    pass.source = QUENZEL_SOURCE_IMAGE_FROM_SERVER;
    const ServerReading reading = ReadServer(pass);
    // A failure after the record was read keeps what the record gave.
    if (reading.complete || reading.recordRead)
        TakeServerReading(out, reading);
    if (!reading.complete || reading.result != S_OK)
        return reading.result;
    // A name that attaches no resource file is no failure of the call.
    if (reading.found > 0 && !reading.resourceMode)
        result = S_OK;
    return reading.resourceMode ? FromResourceFile(out, command, reading, result)
                                : FromTypeLibrary(out, command, result);
}

}  // namespace

GUserText StyledImageName(const GUserText& progId, int large, int colour) {
    GUserText name = progId;
    name.MultiCat(2, large ? L"L" : L"S", colour ? L"C" : L"M");
    return name;
}

}  // namespace quenzel

QUENZEL_EXPORT HRESULT __cdecl GetRunMacroInformation(const char* reference, const CLSID* clsid,
                                                      DWORD* helpContext, char* helpFile,
                                                      UINT statusSize, char* status, UINT tipSize,
                                                      char* tip, HANDLE* image, LONG* colour) {
    return quenzel::ExportBoundary([&]() -> HRESULT {
        static quenzel::CachedText defaultTooltip(IDS_CAPTION);
        static quenzel::CachedText defaultStatus(IDS_DEFAULT_STATUS);
        const quenzel::Outputs outputs{helpContext, helpFile, statusSize, status, tipSize, tip,
                                       0,           nullptr,  nullptr,    image,  colour};
        return quenzel::ReadMacroInformation(reference, clsid, outputs, -1, defaultTooltip,
                                             defaultStatus);
    });
}

QUENZEL_EXPORT HRESULT __cdecl GetMoreMacroInformation(const char* reference, const CLSID* clsid,
                                                       DWORD* helpContext, char* helpFile,
                                                       UINT statusSize, char* status, UINT tipSize,
                                                       char* tip, UINT resourceNameSize,
                                                       char* resourceName, DWORD* sourceFlags,
                                                       HANDLE* image, LONG* colour) {
    return quenzel::ExportBoundary([&]() -> HRESULT {
        static quenzel::CachedText defaultTooltip(IDS_CAPTION);
        static quenzel::CachedText defaultStatus(IDS_DEFAULT_STATUS);
        const quenzel::Outputs outputs{
            helpContext,      helpFile,     statusSize,  status, tipSize, tip,
            resourceNameSize, resourceName, sourceFlags, image,  colour};
        return quenzel::ReadMacroInformation(reference, clsid, outputs, 0, defaultTooltip,
                                             defaultStatus);
    });
}
