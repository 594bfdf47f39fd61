// The engine double lies beside this program: the application it names and
// the image function reached by ordinal through the delay-loaded import.
#include <gtest/gtest.h>

#include "HostEngine.h"
#include "TarnholdDouble.h"

using namespace quenzel;

namespace {
const CLSID TestApplication = {
    0x5a1e0c11, 0x7d2b, 0x4c3e, {0x9f, 0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76}};

class HostEngine : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running without its double.
    void SetUp() override { ASSERT_TRUE(m_double.Load()); }
    TarnholdDouble m_double;
};
}  // namespace

TEST_F(HostEngine, AnswersOfTheEngineArePassedOn) {
    struct Case {
        const char* label;
        HRESULT answer;
        const CLSID* application;
        bool identifies;
    } cases[] = {
        {"an application", S_OK, &TestApplication, true},
        {"success with GUID_NULL", S_OK, nullptr, false},
        {"a failure", static_cast<HRESULT>(0x80070002), &TestApplication, false},
    };
    for (const Case& c : cases) {
        m_double.Answer(c.answer, c.application);
        // A fresh handle for each row; it ends up holding the double's module even when the answer
        // is a failure.
        ModuleHandle engine;
        CLSID application = GUID_NULL;
        const HRESULT hr = QueryHostApplication(engine, &application);
        EXPECT_EQ(hr, c.answer) << c.label;
        EXPECT_EQ(engine.get(), m_double.module) << c.label;
        // Success alone is not enough: S_OK with GUID_NULL names no application, nor does a
        // failure that comes with an identifier.
        EXPECT_EQ(IdentifiesApplication(hr, application), c.identifies) << c.label;
    }
    // The double counts over the whole test: three rows, one call each.
    EXPECT_EQ(m_double.Calls(), 3);
}

TEST_F(HostEngine, ImageFunctionIsReachedByOrdinal) {
    // Null is expected here; the name the double recorded proves the call arrived.
    EXPECT_EQ(LoadEngineImage(GetModuleHandleA(nullptr), "NOSUCHIMAGE"), nullptr);
    char names[64] = {};
    m_double.ImageNames(names, sizeof names);
    EXPECT_STREQ(names, "NOSUCHIMAGE\n");
}
