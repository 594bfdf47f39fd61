// quenzel-info register: RegisteredExecutable on a server file, and why
// nothing was registered when that is so.
#include <windows.h>

#include <string>
#include <vector>

#include "Inspector.h"
#include "SelfRegistration.h"

using namespace quenzel;

namespace inspector {

namespace {

// Why RegisteredExecutable did nothing, read as the library reads the file.
std::string WhyNotRegistered(const std::string& path) {
    // The checks run from the cheapest to the most specific, and each message relies on the
    // earlier ones having passed. The last return is reached by elimination: nothing here looks
    // for the entry it names.
    if (!IsSelfRegisteringName(path.c_str()))
        return "only .dll, .exe and .ocx files are registered";
    SelfRegistrationAnnouncement announcement;
    if (FAILED(ReadSelfRegistrationAnnouncement(path.c_str(), announcement)))
        return "its version resource cannot be read";
    if (!announcement.hasVersionResource)
        return "it has no version resource, so it does not announce \"OLESelfRegister\"";
    // A count of 0 ends here as well as 2 or more; with 2 the text closes with "(it has 2)".
    if (announcement.translations != 1)
        return "its version resource must have exactly one translation pair (it has " +
               std::to_string(announcement.translations) + ")";
    if (!announcement.announced)
        return std::string("its version resource has no ") + announcement.valueName + " value";
    return "it announces \"OLESelfRegister\" but has no DllRegisterServer entry";
}

}  // namespace

// Asks the library to register the file, then explains the outcome. The JSON keys are filled
// before anything is printed or any failure is returned, so text and JSON report the same values.
int RunRegister(const Options& options, const Library& library, Json& out) {
    if (options.operands.size() != 1)
        return UsageError("register needs one FILE");
    const std::string path = WindowsPath(options.operands[0]);
    out.Text("file", path);
    const std::string what = WhatFileIs(path);
    // A missing file or a folder stops here, before the library is called. Any other non-empty
    // description still goes to the library and is kept as a possible reason for below.
    if (what == "no such file" || what == "a folder")
        return Fail(options, out, WhatFileIsResult(what),
                    what == "a folder" ? path + " is a folder" : "no such file " + path);
    int registered = 0, pending = 0;
    const std::wstring file = AnsiToWide(path);
    const HRESULT hr = library.RegisteredExecutable(file.c_str(), &registered, &pending);
    // Empty in two cases: the call failed, where the result itself tells why, or a registration
    // was started. Otherwise a description from WhatFileIs wins, and WhyNotRegistered is asked
    // when there is none.
    const std::string why = !SUCCEEDED(hr) || registered ? ""
                            : what.empty()               ? WhyNotRegistered(path)
                                                         : "it is " + what;
    out.Result("result", hr).Bool("registered", registered != 0).Bool("pending", pending != 0);
    if (why.empty())
        out.Null("reason");
    else
        out.Text("reason", why);
    if (!options.json) {
        Line("file", path);
        Line("result", DescribeResult(hr) +
                           (SUCCEEDED(hr) && !registered ? ", but nothing was registered" : ""));
        // The library's flag says a registration was started, not that it worked.
        Line("registered", !registered  ? "no"
                           : FAILED(hr) ? "started, and failed"
                           : pending    ? "started, still running after 10 s (pending)"
                                        : "yes");
        if (!why.empty())
            Line("why", why);
    }
    // The flag can be set although the call failed, so it picks between a server that failed and a
    // call that never got that far.
    if (FAILED(hr))
        return Fail(options, out, hr,
                    registered ? "the server's registration failed" : "RegisteredExecutable failed",
                    hr == E_UNEXPECTED ? "the server's code faulted or raised an exception" : "");
    // The call succeeded but did nothing, which still goes through Fail, with S_OK as its result
    // and the reason as the hint. A pending registration has the flag set and ends as ExitOk.
    if (!registered)
        return Fail(options, out, S_OK, "nothing was registered", why);
    return Finish(options, out, nullptr, ExitOk);
}

}  // namespace inspector
