// quenzel-info dir: GetMacroDirectory for an application, and the key it
// reads.
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <string>

#include "Inspector.h"

namespace inspector {

int RunDir(const Options& options, const Library& library, Json& out) {
    if (options.operands.size() != 1)
        return UsageError("dir needs one APPLICATION: its {CLSID} or ProgID");
    const std::string text = options.operands[0];
    const std::wstring wide = AnsiToWide(text);
    CLSID application = GUID_NULL;
    // Not "application", which every object has for --app.
    out.Text("text", text);
    if (FAILED(CLSIDFromString(wide.c_str(), &application))) {
        const HRESULT hr = CLSIDFromProgID(wide.c_str(), &application);
        if (FAILED(hr))
            return Fail(options, out, hr, text + " is neither a {CLSID} nor a registered ProgID",
                        "a ProgID needs HKCR\\" + text + "\\CLSID");
    }
    char dir[260] = {};
    const HRESULT hr = library.GetMacroDirectory(&application, dir);
    const std::string progId = ProgIdOf(application);
    const std::string key = "HKEY_CURRENT_USER\\SOFTWARE\\Veldastrom\\Applications\\" +
                            (progId.empty() ? std::string("<ProgID>") : progId) +
                            "\\PrefSets\\Options-FileLocations";
    out.Text("clsid", BracedGuid(application))
        .Text("progId", progId)
        .Result("result", hr)
        .Text("directory", dir)
        .Text("key", key)
        .Text("value", "Macros");
    if (!options.json) {
        Line("application", BracedGuid(application) + (progId.empty() ? "" : " " + progId));
        Line("result", DescribeResult(hr));
        Line("directory", dir[0] ? std::string(dir) : "(none)");
        Line("read from", key + ", value Macros (REG_SZ)");
    }
    if (FAILED(hr))
        return Fail(options, out, hr, "GetMacroDirectory failed",
                    hr == REGDB_E_CLASSNOTREG
                        ? "the application CLSID must be registered with a ProgID: HKCR\\CLSID\\" +
                              BracedGuid(application) + "\\ProgID names the folder's key"
                        : "");
    if (!dir[0] && !options.json)
        printf(
            "  no folder is set: the value is missing, not REG_SZ, or 260 characters or longer\n");
    return Finish(options, out, nullptr, ExitOk);
}

}  // namespace inspector
