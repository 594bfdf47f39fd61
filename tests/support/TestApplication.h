// The host application the tests pretend to be: a CLSID the engine double
// names, registered with a ProgID, and the branch key that ProgID gives.
#pragma once

#include "TarnholdDouble.h"
#include "TestBits.h"
#include "TestRegistry.h"

namespace test_application {
constexpr const char* ProgId = "QuenzelTest" TEST_BITS ".Application";
constexpr const char* Clsid = "{6B1D7E40-3C2A-4F55-9E61-" TEST_BITS "1B2C3D4E5F}";
inline std::string Branch() { return std::string("Software\\Veldastrom\\Applications\\") + ProgId; }
}  // namespace test_application

// Registers the application and makes the engine double name it; undone when it goes.
class TestApplication {
public:
    explicit TestApplication(TarnholdDouble& engine) : m_engine(engine) {
        m_registry.RegisterProgId(test_application::ProgId, test_application::Clsid);
        const CLSID application = GuidFromText(test_application::Clsid);
        m_engine.Answer(S_OK, &application);
    }
    ~TestApplication() { m_engine.Reset(); }
    TestApplication(const TestApplication&) = delete;
    TestApplication& operator=(const TestApplication&) = delete;

private:
    TarnholdDouble& m_engine;
    TestRegistry m_registry;
};
