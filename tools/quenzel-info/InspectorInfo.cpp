// quenzel-info info: what GetMoreMacroInformation and GetRunMacroInformation
// return for a reference, with the button image of each style asked for.
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Handles.h"
#include "Inspector.h"

namespace inspector {

namespace {

struct ButtonStyle {
    const char* name;  // "SM"
    const char* text;
    bool large;
    bool colour;
};

const ButtonStyle Styles[] = {
    {"SM", "small monochrome buttons", false, false},
    {"SC", "small colour buttons", false, true},
    {"LM", "large monochrome buttons", true, false},
    {"LC", "large colour buttons", true, true},
};

// What control.dll says now.
const ButtonStyle& CurrentStyle() {
    bool large, colour;
    AskControl(large, colour);
    return Styles[(large ? 2 : 0) + (colour ? 1 : 0)];
}

bool SaveBitmap(HBITMAP bitmap, const std::string& path, std::string& error) {
    BITMAP shape = {};
    if (!GetObjectA(bitmap, sizeof shape, &shape)) {
        error = "not a bitmap";
        return false;
    }
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = shape.bmWidth;
    header.biHeight = shape.bmHeight;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    const DWORD row = (static_cast<DWORD>(shape.bmWidth) * 3 + 3) & ~3u;
    std::vector<BYTE> bits(row * shape.bmHeight);
    const int lines =
        GetDIBits(ScreenDc(GetDC(nullptr)).get(), bitmap, 0, shape.bmHeight, bits.data(),
                  reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
    if (lines != shape.bmHeight) {
        error = "GetDIBits failed";
        return false;
    }
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(bits.size());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(reinterpret_cast<const char*>(bits.data()), bits.size());
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

std::string FileNamePart(const std::string& reference) {
    std::string name;
    for (char c : reference)
        name += (isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-') ? c : '_';
    const size_t slash = reference.find_last_of("\\/");
    if (slash != std::string::npos) {
        name = name.substr(slash + 1);
    }
    return name.empty() ? "image" : name;
}

std::string ColourText(LONG colour) {
    char text[64];
    snprintf(text, sizeof text, "rgb(%ld,%ld,%ld) 0x%06lX", colour & 0xFF, (colour >> 8) & 0xFF,
             (colour >> 16) & 0xFF, static_cast<unsigned long>(colour));
    return text;
}

// The button styles --buttons asks for (else all four, or the one
// control.dll answers now when it is not the reference control library,
// which answers the style the inspector names).
struct StyleChoice {
    std::vector<const ButtonStyle*> styles;
    bool chosen = false;  // each style named to the control library
};

// Returns -1 to go on, else the exit status.
int ChooseStyles(const Options& options, Engine& engine, Json& out, StyleChoice& choice) {
    // Two opposite styles, so that a control.dll of one fixed style is not
    // taken for one that follows.
    const bool follows = UseButtonStyle(engine, true, true) && UseButtonStyle(engine, false, false);
    if (options.buttons.empty() && !follows) {
        choice.styles.push_back(&CurrentStyle());
        return -1;
    }
    choice.chosen = true;
    const std::string asked = options.buttons.empty() ? "all" : options.buttons;
    for (const auto& style : Styles)
        if (asked == "all" || asked == style.name)
            choice.styles.push_back(&style);
    if (choice.styles.empty())
        return UsageError("--buttons needs SM, SC, LM, LC or all");
    if (!follows) {
        HRESULT hr = S_OK;
        const std::string found = WhatControlAnswers(hr);
        return Fail(options, out, hr,
                    "--buttons needs the reference control library control.dll beside " +
                        ProgramFolder() + "quenzel-info.exe; " + found,
                    "it answers the style the inspector names; tools/quenzel.sh run builds it");
    }
    return -1;
}

// The folder of --save-images, made if need be ("" without the option).
// Returns -1 to go on, else the exit status.
int MakeImageFolder(const Options& options, Json& out, std::string& folder) {
    if (options.saveImages.empty()) {
        out.Null("imageFolder");
        return -1;
    }
    folder = WindowsPath(options.saveImages);
    // Every missing folder of the path, from the one below the drive's root on.
    DWORD error = ERROR_SUCCESS;
    for (size_t at = folder.find_first_of("\\/", 3);; at = folder.find_first_of("\\/", at + 1)) {
        if (!CreateDirectoryA(folder.substr(0, at).c_str(), nullptr) &&
            GetLastError() != ERROR_ALREADY_EXISTS)
            error = GetLastError();
        if (at == std::string::npos)
            break;
    }
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Fail(options, out,
                    HRESULT_FROM_WIN32(error != ERROR_SUCCESS ? error : ERROR_DIRECTORY),
                    "cannot make the folder " + folder);
    out.Text("imageFolder", folder);
    return -1;
}

// What the information exports say about one reference: the result and
// sources of the first style asked, texts and numbers of the last, the
// image of each.
struct Information {
    LONG runColour = -1;  // GetRunMacroInformation's, which tells "no colour" from black
    HRESULT hr = S_OK;
    DWORD helpContext = 0, sources = 0;
    LONG colour = 0;
    char helpFile[260] = {}, status[1024] = {}, tip[1024] = {}, resourceName[1024] = {};
    std::vector<Json> images;
    std::vector<std::string> imageLines;
};

// The image of one style, described and saved into folder when one is given.
void DescribeImage(const Engine& engine, const std::string& reference, const ButtonStyle& style,
                   DWORD styleSources, HBITMAP bitmap, const std::string& folder,
                   Information& information) {
    Json item;
    item.Text("style", style.name);
    std::string line = std::string(style.name) + " (" + style.text + "): ";
    BITMAP shape = {};
    if (bitmap && GetObjectA(bitmap, sizeof shape, &shape)) {
        item.Number("width", shape.bmWidth).Number("height", shape.bmHeight);
        item.TextList("sourceNames", SourceFlagNames(styleSources & 0xC60));
        // Written here or below, so that every image has every key.
        if (folder.empty())
            item.Null("saved");
        line += std::to_string(shape.bmWidth) + "x" + std::to_string(shape.bmHeight) + " from " +
                Join(SourceFlagNames(styleSources & 0xC60), " ");
        if (!folder.empty()) {
            const std::string saved =
                folder + "\\" + FileNamePart(reference) + "-" + style.name + ".bmp";
            std::string error;
            if (SaveBitmap(bitmap, saved, error)) {
                item.Text("saved", saved);
                line += ", saved " + saved;
            } else {
                item.Null("saved");
                line += ", not saved: " + error;
            }
        }
    } else {
        item.Null("width").Null("height").Null("sourceNames").Null("saved");
        line += engine.module ? "none" : "none (no tarnhold.dll: the host engine loads images)";
    }
    information.images.push_back(item);
    information.imageLines.push_back(line);
}

Information ReadInformation(const Library& library, Engine& engine, const std::string& reference,
                            const StyleChoice& choice, const std::string& folder) {
    Information i;
    // GetMoreMacroInformation returns 0 for both "no colour" and black.
    library.GetRunMacroInformation(reference.c_str(), nullptr, nullptr, nullptr, 0, nullptr, 0,
                                   nullptr, nullptr, &i.runColour);
    bool first = true;
    for (const ButtonStyle* style : choice.styles) {
        if (choice.chosen)
            UseButtonStyle(engine, style->large, style->colour);
        HANDLE image = nullptr;
        DWORD styleSources = 0;
        const HRESULT styleHr = library.GetMoreMacroInformation(
            reference.c_str(), nullptr, &i.helpContext, i.helpFile, sizeof i.status, i.status,
            sizeof i.tip, i.tip, sizeof i.resourceName, i.resourceName, &styleSources, &image,
            &i.colour);
        if (first) {
            i.hr = styleHr;
            i.sources = styleSources;
            first = false;
        }
        // The image belongs to the caller.
        const Bitmap bitmap(static_cast<HBITMAP>(image));
        DescribeImage(engine, reference, *style, styleSources, bitmap.get(), folder, i);
    }
    return i;
}

// A COLORREF as {"r","g","b","colorref"}, or null for -1 (no colour).
void AddColour(Json& out, const char* key, LONG colour) {
    if (colour == -1) {
        out.Null(key);
        return;
    }
    Json value;
    value.Number("r", colour & 0xFF)
        .Number("g", (colour >> 8) & 0xFF)
        .Number("b", (colour >> 16) & 0xFF)
        .Text("colorref", HexResult(colour).replace(2, 2, ""));
    out.Object(key, value);
}

void AddInformation(Json& out, const Information& information) {
    out.Result("result", information.hr)
        .Text("status", information.status)
        .Text("tooltip", information.tip)
        .Number("helpContext", information.helpContext)
        .Text("helpFile", information.helpFile)
        .Text("resourceFile", information.resourceName);
    AddColour(out, "colour", information.runColour);
    AddColour(out, "moreColour", information.colour);
    const DWORD sources = information.sources;
    out.Number("sources", sources)
        .Text("sourcesHex", DescribeFlags(sources, {}, 3))
        .TextList("sourceNames", SourceFlagNames(sources))
        .ObjectList("images", information.images);
}

void PrintInformation(const std::string& reference, const Engine& engine,
                      const Information& information, const std::string& why) {
    const DWORD sources = information.sources;
    Line("reference", reference);
    PrintApplication(engine);
    Line("result", DescribeResult(information.hr) + (SUCCEEDED(information.hr) && !why.empty()
                                                         ? ", but the reference names nothing"
                                                         : ""));
    const bool statusOwn =
        sources & (QUENZEL_SOURCE_STATUS_FROM_RESOURCE | QUENZEL_SOURCE_STATUS_FROM_SERVER |
                   QUENZEL_SOURCE_STATUS_FROM_TYPE_LIBRARY);
    const bool tipOwn =
        sources & (QUENZEL_SOURCE_TOOLTIP_FROM_RESOURCE | QUENZEL_SOURCE_TOOLTIP_FROM_SERVER |
                   QUENZEL_SOURCE_TOOLTIP_FROM_TYPE_LIBRARY);
    Line("status text",
         std::string("\"") + information.status + "\"" + (statusOwn ? "" : " (default)"));
    Line("tooltip", std::string("\"") + information.tip + "\"" + (tipOwn ? "" : " (default)"));
    Line("help", "context " + std::to_string(information.helpContext) + ", file \"" +
                     information.helpFile + "\"");
    Line("resource file", information.resourceName[0] ? information.resourceName : "(none)");
    Line("colour", information.runColour == -1
                       ? "none (GetRunMacroInformation -1, GetMoreMacroInformation " +
                             std::to_string(information.colour) + ")"
                       : ColourText(information.runColour));
    Line("sources", DescribeFlags(sources, SourceFlagNames(sources), 3));
    for (size_t i = 0; i < information.imageLines.size(); ++i)
        Line(i == 0 ? "image" : "", information.imageLines[i]);
}

// Why the target of a reference names nothing ("" when it names a class or a
// Windows module): a path is what the system makes of it.
std::string WhyNamesNothing(const Library& library, const std::string& reference) {
    const std::string target = InformationTarget(reference);
    if (target.empty())
        return "";
    const bool path = target.find_first_of("\\/") != std::string::npos ||
                      GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (path && WhatFileIs(target) != "no such file")
        return WhatFileIs(target).empty() ? "" : target + " is " + WhatFileIs(target);
    if (NamesSomething(library, target))
        return "";
    return path ? target + ": no such file"
                : target + " is no registered ProgID, no {CLSID} and no file";
}

// The exit status: a reference that names nothing, or a failed call, fails
// with what to do about it.
int FinishInformation(const Options& options, Json& out, const std::string& why, HRESULT hr) {
    if (SUCCEEDED(hr) && !why.empty())
        return Fail(options, out, S_OK, why,
                    "the library answers such a reference with S_OK and the default texts");
    if (FAILED(hr)) {
        std::string hint;
        if (hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))
            hint =
                "the class has no server registered (CLSID\\{...}\\LocalServer32 or "
                "InprocServer32)";
        else if (hr == REGDB_E_CLASSNOTREG)
            hint =
                "the CLSID has no ProgID (CLSID\\{...}\\ProgID): texts and images are looked up by "
                "it";
        return Fail(options, out, hr, "GetMoreMacroInformation failed", hint);
    }
    return Finish(options, out, nullptr, ExitOk);
}

}  // namespace

int RunInfo(const Options& options, const Library& library, Engine& engine, Json& out) {
    std::string reference;
    int status =
        TakeReference(options, out, "reference",
                      "info needs one REFERENCE: a ProgID, {CLSID} or server file", reference);
    if (status >= 0)
        return status;
    StyleChoice choice;
    status = ChooseStyles(options, engine, out, choice);
    if (status >= 0)
        return status;
    std::string folder;
    status = MakeImageFolder(options, out, folder);
    if (status >= 0)
        return status;
    const Information information = ReadInformation(library, engine, reference, choice, folder);
    AddInformation(out, information);
    const std::string why = WhyNamesNothing(library, reference);
    if (!options.json)
        PrintInformation(reference, engine, information, why);
    return FinishInformation(options, out, why, information.hr);
}

}  // namespace inspector
