// The test double of the host engine tarnhold.dll. Besides the engine's two
// entries it exports what a test uses to set its answers and read what it was
// asked; get them with GetProcAddress from the loaded double.
#pragma once

#include "Handles.h"

#include <windows.h>

extern "C" {
// JGetAppCLSID answers hr and, when clsid is not null, that CLSID (else GUID_NULL).
typedef void(__cdecl* TarnholdDoubleAnswerFunction)(HRESULT hr, const CLSID* clsid);
// Forgets the answer (back to E_FAIL, GUID_NULL), the calls and the image names.
typedef void(__cdecl* TarnholdDoubleResetFunction)(void);
// Calls of JGetAppCLSID since the last reset.
typedef int(__cdecl* TarnholdDoubleCallsFunction)(void);
// The names the image function was asked for since the last reset, each
// followed by '\n'; returns the length of the whole text.
typedef int(__cdecl* TarnholdDoubleImageNamesFunction)(char* buffer, int size);
}

// Ready-to-use access for tests that run beside the double.
struct TarnholdDouble {
    HMODULE module = nullptr;  // the loaded double, held by m_loaded
    TarnholdDoubleAnswerFunction Answer = nullptr;
    TarnholdDoubleResetFunction Reset = nullptr;
    TarnholdDoubleCallsFunction Calls = nullptr;
    TarnholdDoubleImageNamesFunction ImageNames = nullptr;

    TarnholdDouble() = default;
    TarnholdDouble(const TarnholdDouble&) = delete;
    TarnholdDouble& operator=(const TarnholdDouble&) = delete;
    // Reset when the test is done with it, before the module goes.
    ~TarnholdDouble() {
        if (module && Reset)
            Reset();
    }

    // Loads the double from the test program's folder, keeps it loaded for
    // the object's life and starts it from its reset answers.
    bool Load() {
        m_loaded.reset(LoadLibraryA("tarnhold.dll"));
        module = m_loaded.get();
        if (!module)
            return false;
        Answer = reinterpret_cast<TarnholdDoubleAnswerFunction>(
            reinterpret_cast<void*>(GetProcAddress(module, "TarnholdDoubleAnswer")));
        Reset = reinterpret_cast<TarnholdDoubleResetFunction>(
            reinterpret_cast<void*>(GetProcAddress(module, "TarnholdDoubleReset")));
        Calls = reinterpret_cast<TarnholdDoubleCallsFunction>(
            reinterpret_cast<void*>(GetProcAddress(module, "TarnholdDoubleCalls")));
        ImageNames = reinterpret_cast<TarnholdDoubleImageNamesFunction>(
            reinterpret_cast<void*>(GetProcAddress(module, "TarnholdDoubleImageNames")));
        if (!(Answer && Reset && Calls && ImageNames))
            return false;
        Reset();
        return true;
    }

private:
    quenzel::handles::ModuleHandle m_loaded;
};
