// quenzel-info resolve: ProgID, CLSID and server file of a text, and which
// registration each came from.
#include <windows.h>

#include <string>

#include "Handles.h"
#include "Inspector.h"

namespace inspector {

namespace {

// Any error counts as absent, a key that may not be opened for reading included.
bool KeyExists(HKEY root, const std::string& path) {
    RegistryKey key;
    return RegOpenKeyExA(root, path.c_str(), 0, KEY_QUERY_VALUE, key.put()) == ERROR_SUCCESS;
}

}  // namespace

// Puts the same text to three lookups that do not depend on each other, and works out the source
// of each answer afterwards from the registry. The command fails when all three lookups fail; one
// answer is enough for ExitOk.
int RunResolve(const Options& options, const Library& library, const Engine& engine, Json& out) {
    std::string text;
    const int guarded = TakeReference(
        options, out, "text", "resolve needs one TEXT: a ProgID, {CLSID} or file name", text);
    // A status of 0 or more ends the command here; a negative one means that text is filled and
    // the lookups may run.
    if (guarded >= 0)
        return guarded;
    const std::wstring wide = AnsiToWide(text);

    CLSID byProgId = GUID_NULL, byFile = GUID_NULL;
    const HRESULT progIdHr = library.QuenzelCLSIDFromProgID(wide.c_str(), &byProgId);
    const HRESULT fileHr = library.QuenzelCLSIDFromFileName(wide.c_str(), &byFile);
    // Zeroed, so that the JSON below gets an empty string if the lookup fails without writing a
    // name.
    char server[260] = {};
    const HRESULT serverHr = library.GetFileNameGivenProgID(text.c_str(), server);

    // Empty without a named application. Both source lambdas test engine.named first, so no key
    // path is built from an empty branch.
    const std::string branch = engine.named ? BranchKey(engine.progId) : "";
    // The lookup returns a CLSID but not where it found it, so the source is inferred: if the
    // application branch holds PROGID\<text>\CLSID, the branch is named, else the standard
    // registration.
    auto progIdSource = [&]() -> std::string {
        if (FAILED(progIdHr))
            return "";
        return engine.named &&
                       KeyExists(HKEY_LOCAL_MACHINE, branch + "\\PROGID\\" + text + "\\CLSID")
                   ? "application branch"
                   : "standard registration";
    };
    // The ProgID's class wins over the file's. When neither lookup answered, the text is parsed as
    // a {CLSID}; the return value is not looked at, since the code below tests the class against
    // GUID_NULL instead.
    CLSID clsid = SUCCEEDED(progIdHr) ? byProgId : SUCCEEDED(fileHr) ? byFile : GUID_NULL;
    if (IsEqualGUID(clsid, GUID_NULL))
        CLSIDFromString(wide.c_str(), &clsid);
    // This is a text of zeros when no class was found, so the outputs below test clsid, not this
    // string, before they show it.
    const std::string braced = BracedGuid(clsid);
    // Depends on the class chosen above, so it can be called only once braced is set. Either
    // server key under the branch is enough, for a local or an in-process server.
    auto serverSource = [&]() -> std::string {
        if (FAILED(serverHr))
            return "";
        if (engine.named &&
            (KeyExists(HKEY_LOCAL_MACHINE, branch + "\\CLSID\\" + braced + "\\LocalServer32") ||
             KeyExists(HKEY_LOCAL_MACHINE, branch + "\\CLSID\\" + braced + "\\InprocServer32")))
            return "application branch";
        return "standard registration";
    };
    const std::string progId = IsEqualGUID(clsid, GUID_NULL) ? "" : ProgIdOf(clsid);

    Json fromProgId, fromFile, file;
    fromProgId.Result("result", progIdHr)
        .Text("clsid", SUCCEEDED(progIdHr) ? BracedGuid(byProgId) : "")
        .Text("source", progIdSource());
    fromFile.Result("result", fileHr).Text("clsid", SUCCEEDED(fileHr) ? BracedGuid(byFile) : "");
    file.Result("result", serverHr).Text("file", server).Text("source", serverSource());
    out.Object("clsidFromProgId", fromProgId)
        .Object("clsidFromFileName", fromFile)
        .Object("serverFile", file)
        .Text("clsid", IsEqualGUID(clsid, GUID_NULL) ? "" : braced)
        .Text("progId", progId);

    if (!options.json) {
        Line("text", text);
        PrintApplication(engine);
        Line("from ProgID", SUCCEEDED(progIdHr) ? BracedGuid(byProgId) + " (" + progIdSource() + ")"
                                                : "- " + DescribeResult(progIdHr));
        Line("from file", SUCCEEDED(fileHr) ? BracedGuid(byFile) : "- " + DescribeResult(fileHr));
        Line("server file", SUCCEEDED(serverHr) ? std::string(server) + " (" + serverSource() + ")"
                                                : "- " + DescribeResult(serverHr));
        Line("ProgID", progId.empty() ? "-" : progId + " (of " + braced + ")");
    }
    // A file that is there but no server: the system says what it is.
    const bool exists = GetFileAttributesA(text.c_str()) != INVALID_FILE_ATTRIBUTES;
    const std::string what = exists ? WhatFileIs(text) : "";
    if (!options.json && !what.empty())
        Line("file", "there, but " + what);
    // Stands before the general failure because it is more exact: the file exists and the system
    // can say what it is. The result then comes from that description, not from the lookups.
    if (FAILED(serverHr) && FAILED(progIdHr) && FAILED(fileHr) && !what.empty())
        return Fail(options, out, WhatFileIsResult(what),
                    text + " is " + what + ", so no server is registered for it");
    if (FAILED(serverHr) && FAILED(progIdHr) && FAILED(fileHr))
        return Fail(
            options, out, serverHr, "nothing is registered for " + text,
            "a ProgID needs HKCR\\<ProgID>\\CLSID, a class HKCR\\CLSID\\{...}\\InprocServer32 "
            "or LocalServer32; register the server (quenzel-info register FILE)");
    return Finish(options, out, nullptr, ExitOk);
}

}  // namespace inspector
