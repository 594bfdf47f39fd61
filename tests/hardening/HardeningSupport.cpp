#include "HardeningSupport.h"

#include "TestBits.h"
#include "TestPaths.h"

#include <cstring>

// The size is exactly the text plus its terminator; spare bytes would let an overrun go unnoticed.
// The caller owns the buffer, and a pointer from Text() is good only as long as it lives.
std::unique_ptr<GuardedBuffer> GuardedText(const std::string& text) {
    auto buffer = std::make_unique<GuardedBuffer>(text.size() + 1);
    memcpy(buffer->Data(), text.c_str(), text.size() + 1);
    return buffer;
}

std::unique_ptr<GuardedBuffer> GuardedWide(const std::wstring& text) {
    // The buffer and memcpy count bytes, not characters: with the two-byte wchar_t of Windows,
    // "ab" needs (2 + 1) * 2 = 6.
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    auto buffer = std::make_unique<GuardedBuffer>(bytes);
    memcpy(buffer->Data(), text.c_str(), bytes);
    return buffer;
}

std::string Fixture(const std::string& relative) {
    return ProgramFolder() + "fixtures\\" + relative;
}

const PresentationCommand InlineCommand{"Present" TEST_BITS ".Inline",
                                        "{5E7A0C00-3000-4B7E-9C31-" TEST_BITS "0000000001}",
                                        "present-records.dll"};
const PresentationCommand ResourceCommand{"Present" TEST_BITS ".Resource",
                                          "{5E7A0C00-3000-4B7E-9C31-" TEST_BITS "0000000006}",
                                          "present-records.dll"};
const PresentationCommand BlockCommand{"Present" TEST_BITS ".Block",
                                       "{5E7A0C00-3000-4B7E-9C31-" TEST_BITS "0000000010}",
                                       "present-block.dll"};
const PresentationCommand BareCommand{"Present" TEST_BITS ".Bare",
                                      "{5E7A0C00-3000-4B7E-9C31-" TEST_BITS "0000000012}",
                                      "present-bare.dll"};

// Writes both steps of the lookup: ProgID to CLSID, then the server path under the class key.
// clsid needs its braces, as it becomes part of the key name unchanged.
void RegisterCommand(TestRegistry& registry, const std::string& progId, const std::string& clsid,
                     const std::string& server, const char* serverKey) {
    registry.RegisterProgId(progId, clsid);
    registry.SetString(HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\" + serverKey, "", server);
}

void RegisterCommand(TestRegistry& registry, const PresentationCommand& command) {
    RegisterCommand(registry, command.progId, command.clsid,
                    Fixture(std::string("presentation\\") + command.server));
}

namespace {

constexpr HRESULT ClassNotRegistered = static_cast<HRESULT>(0x80040154);
constexpr HRESULT ClassString = static_cast<HRESULT>(0x800401F3);
// Its high word is 0x8007, so Folded accepts this value too.
constexpr HRESULT NotAString = static_cast<HRESULT>(0x800703F1);

// A folded Win32 error: the registry's, or a module load's GetLastError().
bool Folded(HRESULT hr) { return (static_cast<DWORD>(hr) & 0xFFFF0000u) == 0x80070000u; }
// Errors of the type-library calls the inspection makes (TYPE_E_..., STG_E_...).
bool TypeLibraryError(HRESULT hr) {
    // Only the high word counts: 0x8002802B, for one, masks to 0x80020000 and is accepted.
    const DWORD code = static_cast<DWORD>(hr);
    return (code & 0xFFFF0000u) == 0x80020000u || (code & 0xFFFF0000u) == 0x80030000u;
}

}  // namespace

bool Documented(Export which, HRESULT hr) {
    // An export without a case here reaches the final return and has every result refused, so a
    // new one needs its own case.
    switch (which) {
    case Export::GetDefaultStatusAndToolTip:
        return hr == S_OK;
    case Export::GetMacroDirectory:
        return hr == S_OK || hr == E_OUTOFMEMORY || hr == ClassNotRegistered;
    case Export::QuenzelCLSIDFromProgID:
        return hr == S_OK || hr == E_OUTOFMEMORY || hr == ClassString || hr == ClassNotRegistered;
    case Export::GetFileNameGivenProgID:
        // Folded also lets E_INVALIDARG through, which is 0x80070057.
        return hr == S_OK || hr == E_OUTOFMEMORY || hr == NotAString || Folded(hr);
    case Export::RegisteredExecutable:
        return hr == S_OK || hr == E_OUTOFMEMORY || hr == E_FAIL || hr == E_UNEXPECTED ||
               hr == static_cast<HRESULT>(0x80040201);  // a fixture's own refusal
    case Export::GetRunMacroInformation:
    case Export::GetMoreMacroInformation:
        return hr == S_OK || hr == E_INVALIDARG || hr == E_OUTOFMEMORY || hr == E_UNEXPECTED ||
               hr == NotAString || hr == ClassNotRegistered || Folded(hr);
    case Export::GetRunMacro:
    case Export::QuenzelCLSIDFromFileName:
        return hr == S_OK || hr == E_INVALIDARG || hr == E_OUTOFMEMORY || hr == E_UNEXPECTED ||
               hr == E_ABORT || hr == E_FAIL || hr == E_POINTER || hr == ClassString ||
               hr == ClassNotRegistered || hr == NotAString || Folded(hr) || TypeLibraryError(hr);
    }
    return false;
}

// Both members are constructed before this body runs. SetDllDirectoryA also takes the current
// directory out of the DLL search order.
LoadedLibrary::LoadedLibrary() {
    engine.Load();
    SetDllDirectoryA((ProgramFolder() + "control-variants\\none").c_str());
}

// Null restores the default search order, not an earlier setting. This happens before the engine
// and the library are destroyed, as members go after the destructor body.
LoadedLibrary::~LoadedLibrary() { SetDllDirectoryA(nullptr); }
