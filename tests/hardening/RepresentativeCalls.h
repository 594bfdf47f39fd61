// The representative call of each export that the fault sweep and the
// repetition run: inputs the tests register, and what each call gave back.
#pragma once

#include "HardeningSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct Outcome {
    HRESULT hr = E_NOTIMPL;
    std::string output;  // what the call gave back, as text
};

struct SweptCall {
    const char* name;
    Export which;
    bool mayWarn;  // the reference resolution shows warning boxes of its own
    int repeats;   // how often the repetition runs it (0: one of another export is)
    std::function<Outcome(HostLibrary&)> run;
};

std::vector<SweptCall> Calls();
// The test-case name of parameter i of Calls(): its name's letters and digits.
std::string CallName(const testing::TestParamInfo<size_t>& info);

class TestApplication;
// Registers the commands, the macro folder and the application the calls use.
class RepresentativeInputs {
public:
    explicit RepresentativeInputs(TarnholdDouble& engine);
    ~RepresentativeInputs();
    // Forgets what the engine double recorded (the image names it was asked
    // for pile up in it) and has it name the application again.
    void Refresh();

private:
    TarnholdDouble& m_engine;
    TestRegistry m_registry;
    std::unique_ptr<TestApplication> m_application;
};
