// Inputs and classes the hardening tests share: texts placed against a
// no-access page (so a read past the terminator faults too), the presentation
// commands registered for a test, and the results each export documents.
#pragma once

#include <windows.h>

#include "GuardedBuffer.h"
#include "HostLibrary.h"
#include "TarnholdDouble.h"
#include "TestRegistry.h"

#include <memory>
#include <set>
#include <string>

// text and its terminator, ending at the guard page.
std::unique_ptr<GuardedBuffer> GuardedText(const std::string& text);
std::unique_ptr<GuardedBuffer> GuardedWide(const std::wstring& text);
inline const char* Text(const std::unique_ptr<GuardedBuffer>& buffer) { return buffer->Data(); }
inline const OLECHAR* Wide(const std::unique_ptr<GuardedBuffer>& buffer) {
    return reinterpret_cast<const OLECHAR*>(buffer->Data());
}

std::string Fixture(const std::string& relative);  // a path below the fixtures folder

struct PresentationCommand {
    const char* progId;
    const char* clsid;
    const char* server;  // below bin\fixtures\presentation
};
// Commands of the presentation servers: inline texts with colour, image and
// help file; a resource file; a resource-file block; a server with nothing.
extern const PresentationCommand InlineCommand;
extern const PresentationCommand ResourceCommand;
extern const PresentationCommand BlockCommand;
extern const PresentationCommand BareCommand;

// Registers a ProgID and its class with the server file as InprocServer32.
void RegisterCommand(TestRegistry& registry, const std::string& progId, const std::string& clsid,
                     const std::string& server, const char* serverKey = "InprocServer32");
void RegisterCommand(TestRegistry& registry, const PresentationCommand& command);

enum class Export {
#define QUENZEL_EXPORT_NAME(name, ordinal, type) name,
    QUENZEL_EXPORT_LIST(QUENZEL_EXPORT_NAME)
#undef QUENZEL_EXPORT_NAME
};
// True for a result the export documents for some input: its own results,
// the registry's folded errors and those of the COM calls it makes.
bool Documented(Export which, HRESULT hr);

// The library loaded from beside the program, with the engine double loaded
// (and reset) and small monochrome buttons picked.
struct LoadedLibrary {
    LoadedLibrary();
    ~LoadedLibrary();
    HostLibrary library;
    TarnholdDouble engine;
};
