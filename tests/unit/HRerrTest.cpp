/*
 * Checks that HRerr passes its result through unchanged and writes one debugger line when
 * QUENZEL_TRACE is 1, none when it is unset. The fixture redirects OutputDebugStringA to a
 * recorder that fills a shared vector. SetUp therefore empties the vector, and TearDown removes
 * the process-wide variable.
 */
#include <gtest/gtest.h>

#include "HRerr.h"
#include "ImportPatch.h"

#include <string>
#include <vector>

namespace {
std::vector<std::string> g_reports;
void WINAPI RecordReport(LPCSTR text) { g_reports.emplace_back(text ? text : ""); }

class HRerrTrace : public testing::Test {
protected:
    void SetUp() override { g_reports.clear(); }
    void TearDown() override { SetEnvironmentVariableA("QUENZEL_TRACE", nullptr); }
    ImportPatch m_patch{GetModuleHandleA(nullptr), nullptr, "OutputDebugStringA",
                        reinterpret_cast<const void*>(&RecordReport)};
};
}  // namespace

TEST_F(HRerrTrace, SilentUnlessSwitchedOn) {
    // Without the patch an empty record would prove nothing.
    ASSERT_TRUE(m_patch.Installed());
    SetEnvironmentVariableA("QUENZEL_TRACE", nullptr);
    EXPECT_EQ(HRerr(E_FAIL, nullptr, "services\\daxutil\\udisp", 135), E_FAIL);
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(HRerrTrace, ReportsSourceLineAndResult) {
    SetEnvironmentVariableA("QUENZEL_TRACE", "1");
    EXPECT_EQ(HRerr(static_cast<HRESULT>(0x80040154), nullptr, "controls\\quenzel\\TYPELIB", 521),
              static_cast<HRESULT>(0x80040154));
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0], "quenzel: controls\\quenzel\\TYPELIB(521): 0x80040154\n");
}
