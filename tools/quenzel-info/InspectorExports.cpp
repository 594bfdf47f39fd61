// quenzel-info without a command (or exports): the library's exports by name
// and ordinal and its default texts.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Inspector.h"

namespace inspector {

int RunSummary(const Options& options, const Library& library, const Engine& engine, Json& out) {
    int found = 0;
    std::vector<Json> exports;
    if (!options.json)
        Line("library", library.path);
    for (int ordinal = 1; ordinal <= 9; ++ordinal) {
        FARPROC byName = GetProcAddress(library.module.get(), ExportNames[ordinal - 1]);
        FARPROC byOrdinal = GetProcAddress(library.module.get(), MAKEINTRESOURCEA(ordinal));
        const bool ok = byName && byName == byOrdinal;
        found += ok;
        Json item;
        item.Number("ordinal", ordinal).Text("name", ExportNames[ordinal - 1]).Bool("ok", ok);
        exports.push_back(item);
        if (!options.json)
            printf("  @%d %-28s %s\n", ordinal, ExportNames[ordinal - 1], ok ? "ok" : "MISSING");
    }
    char status[1024] = {}, tip[1024] = {};
    if (library.GetDefaultStatusAndToolTip)
        library.GetDefaultStatusAndToolTip(sizeof status, status, sizeof tip, tip);
    out.Text("library", library.path).ObjectList("exports", exports);
    out.Text("defaultStatus", status).Text("defaultTooltip", tip);
    if (!options.json) {
        PrintApplication(engine);
        Line("default status", std::string("\"") + status + "\"");
        Line("default tip", std::string("\"") + tip + "\"");
        printf("\n%s --help lists the commands.\n", Typed().c_str());
    }
    if (found != 9)
        return Fail(options, out, HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND),
                    std::to_string(9 - found) + " exports are missing");
    return Finish(options, out, nullptr, ExitOk);
}

}  // namespace inspector
