// quenzel-info register: RegisteredExecutable on a server file, and why
// nothing was registered when that is so.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Inspector.h"
#include "ServerGuard.h"

using namespace quenzel;

namespace inspector {

namespace {

// Why RegisteredExecutable did nothing, read as the library reads the file.
std::string WhyNotRegistered(const std::string& path) {
    // The last dot starts an extension when it lies after the last separator. In "C:\v1.2\server"
    // the dot at 5 comes before the slash at 7, so the extension is empty and the name is turned
    // down below.
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of("\\/");
    const std::string extension =
        dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : path.substr(dot);
    // lstrcmpiA returns 0 for equal text, ignoring case, so the condition holds when none of the
    // three extensions matches.
    if (lstrcmpiA(extension.c_str(), ".dll") && lstrcmpiA(extension.c_str(), ".exe") &&
        lstrcmpiA(extension.c_str(), ".ocx"))
        return "only .dll, .exe and .ocx files are registered";
    // Holds just a pointer and a number, so a fault inside the guarded call leaves nothing in the
    // body to destroy.
    struct {
        const char* path;
        DWORD size = 0;
    } query{path.c_str()};
    auto body = [&query] {
        DWORD handle = 0;
        query.size = GetFileVersionInfoSizeA(query.path, &handle);
    };
    if (!RunGuarded(body))
        return "its version resource is damaged: reading it faulted, which counts as no version "
               "information";
    if (query.size == 0)
        return "it has no version resource, so it does not announce \"OLESelfRegister\"";
    std::vector<BYTE> data(query.size);
    if (!GetFileVersionInfoA(path.c_str(), 0, query.size, data.data()))
        return "its version resource cannot be read";
    // Each translation pair takes four bytes: a length of 8 is reported as two pairs, and a failed
    // query leaves 0.
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", &value, &length) || length != 4)
        return "its version resource must have exactly one translation pair (it has " +
               std::to_string(length / 4) + ")";
    // The low word is the language and the high word the code page: 0x04B00409 gives the block
    // name 040904B0.
    const DWORD pair = *static_cast<DWORD*>(value);
    char block[64];
    snprintf(block, sizeof block, "\\StringFileInfo\\%04hX%04hX\\OLESelfRegister",
             static_cast<unsigned short>(pair & 0xFFFF), static_cast<unsigned short>(pair >> 16));
    if (!VerQueryValueA(data.data(), block, &value, &length))
        return std::string("its version resource has no ") + block + " value";
    // Reached by elimination: the checks above all passed, and the entry itself is not looked for
    // here.
    return "it announces \"OLESelfRegister\" but has no DllRegisterServer entry";
}

}  // namespace

int RunRegister(const Options& options, const Library& library, Json& out) {
    if (options.operands.size() != 1)
        return UsageError("register needs one FILE");
    const std::string path = WindowsPath(options.operands[0]);
    out.Text("file", path);
    if (!FileExists(path))
        return Fail(options, out, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "no such file " + path);
    int registered = 0, pending = 0;
    const std::wstring file = AnsiToWide(path);
    const HRESULT hr = library.RegisteredExecutable(file.c_str(), &registered, &pending);
    // Asked after a call that succeeded without registering; a failed call is explained by its own
    // result further down.
    const std::string why = SUCCEEDED(hr) && !registered ? WhyNotRegistered(path) : "";
    out.Result("result", hr).Bool("registered", registered != 0).Bool("pending", pending != 0);
    if (why.empty())
        out.Null("reason");
    else
        out.Text("reason", why);
    if (!options.json) {
        Line("file", path);
        Line("result", DescribeResult(hr));
        Line("registered", registered ? (pending ? "started, still running after 10 s (pending)" : "yes")
                                      : "no");
        if (!why.empty())
            Line("why", why);
    }
    if (FAILED(hr))
        return Fail(options, out, hr, registered ? "the server's registration failed"
                                                 : "RegisteredExecutable failed",
                    hr == E_UNEXPECTED ? "the server's code faulted or raised an exception" : "");
    // S_OK marks that the call itself worked; the exit status is still 1, since the user asked for
    // a registration and got none.
    if (!registered)
        return Fail(options, out, S_OK, "nothing was registered", why);
    return Finish(options, out, nullptr, ExitOk);
}

}  // namespace inspector
