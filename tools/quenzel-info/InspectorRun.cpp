// quenzel-info run: what GetRunMacro returns for a reference, or for the
// file the user picks in the open-file dialog.
#include <windows.h>

#include <string>
#include <vector>

#include "Inspector.h"

namespace inspector {

// Calls GetRunMacro once and reports each value it gave back, then decides the exit status:
// failure first, then cancellation, then a reference that names nothing.
int RunRun(const Options& options, const Library& library, const Engine& engine, Json& out) {
    // An unquoted reference with spaces arrives as several operands, hence the hint about quoting.
    if (options.operands.size() > 1)
        return UsageError("run takes at most one REFERENCE (quote it when it holds spaces)");
    // kindsGiven tells a mask from the command line apart from the default, which here is macro
    // commands alone.
    const DWORD kinds = options.kindsGiven ? options.kinds : QUENZEL_KIND_MACRO_COMMAND;
    const char* reference = options.operands.empty() ? nullptr : options.operands[0].c_str();
    // Declared outside the if because reference is pointed into its buffer and is used until the
    // end of the function.
    std::string converted;
    if (reference && reference[0] == '/') {
        converted = WindowsPath(reference);
        reference = converted.c_str();
    }
    // Before the guard, which may fail: the keys up to a failure are there.
    if (reference)
        out.Text("reference", reference);
    else
        out.Null("reference");
    // The guard needs a reference to look at; without one the call goes straight on to the
    // open-file dialog. A guard status of 0 or more ends the command.
    if (reference) {
        const int guarded = GuardDialogs(options, out, reference, kinds);
        if (guarded >= 0)
            return guarded;
    }
    int cancelled = 0;
    char command[2048] = {};
    GUID clsid = GUID_NULL;
    // Lets a flag word written as 0 be told from one not written: JSON shows flags 0 for both, and
    // flagsWritten separates them.
    const DWORD untouched = 0xFFFFFFFFu;  // no flag word has these bits
    DWORD flags = untouched;
    char tail[2048] = {};
    // Goes in as 2048, the size of tail, and is passed by address, so the value shown afterwards
    // is whatever the call left there.
    int tailCapacity = sizeof tail;
    const HRESULT hr =
        library.GetRunMacro(nullptr, engine.named ? &engine.application : nullptr, reference,
                            &cancelled, command, &clsid, &flags, tail, &tailCapacity, kinds, 0);
    out.Number("kindMask", kinds)
        .Result("result", hr)
        .Text("commandText", command)
        .Text("clsid", BracedGuid(clsid))
        .Bool("flagsWritten", flags != untouched)
        .Number("flags", flags == untouched ? 0 : flags)
        .TextList("flagNames",
                  flags == untouched ? std::vector<std::string>() : CommandFlagNames(flags))
        .Text("tail", tail)
        .Number("tailCapacity", tailCapacity)
        .Bool("cancelled", cancelled != 0);
    if (!options.json) {
        Line("reference", reference ? reference : "(none: the open-file dialog)");
        PrintApplication(engine);
        Line("result", DescribeResult(hr));
        Line("command text", std::string("\"") + command + "\"");
        Line("CLSID", BracedGuid(clsid));
        Line("flags",
             flags == untouched ? "not written" : DescribeFlags(flags, CommandFlagNames(flags), 3));
        Line("tail", std::string("\"") + tail + "\", capacity now " + std::to_string(tailCapacity));
        Line("cancelled", cancelled ? "yes" : "no");
    }
    // Only these three results get a hint; for others it stays empty and the result speaks for
    // itself.
    if (FAILED(hr)) {
        std::string hint;
        if (hr == CO_E_CLASSSTRING)
            hint = "the command's ProgID is not registered (HKCR\\<ProgID>\\CLSID)";
        else if (hr == E_ABORT)
            hint = "the server is still registering itself; try again in a moment";
        else if (hr == E_INVALIDARG)
            hint = "the command text would be 2048 characters or longer";
        return Fail(options, out, hr, "GetRunMacro failed", hint);
    }
    // Must come before the check below, which could otherwise report a cancelled call with no
    // class as a reference that names nothing.
    if (cancelled)
        return Finish(options, out, nullptr, ExitCancelled);
    // Success with a null CLSID may just mean that the text was taken as a program to start. The
    // target is therefore looked up once more; without a reference it is empty and the check is
    // skipped.
    const std::string target = reference ? RunTarget(reference) : "";
    if (!target.empty() && IsEqualGUID(clsid, GUID_NULL) && !NamesSomething(library, target))
        return Fail(options, out, S_OK, target + " is no registered ProgID, no {CLSID} and no file",
                    "GetRunMacro hands such a reference back as a plain program");
    return Finish(options, out, nullptr, ExitOk);
}

}  // namespace inspector
