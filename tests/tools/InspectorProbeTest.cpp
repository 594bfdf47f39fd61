// quenzel-info's inspect on a server that the probe object answers for: the
// inspector names the probe object as the source and lists the one class it
// names. The inspector runs as a child process, as a person runs it.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <string>

#include "Handles.h"
#include "ProbeObject.h"
#include "TestBits.h"
#include "TestPaths.h"
#include "TestRegistry.h"

using namespace quenzel::handles;

namespace {

// Runs quenzel-info.exe, in its own folder beside bin/, with arguments; its
// standard output and exit status.
struct InspectorRun {
    std::string output;
    DWORD status = 0xFFFFFFFF;
};

InspectorRun Inspector(const std::string& arguments) {
    InspectorRun run;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    KernelHandle read, write;
    if (!CreatePipe(read.put(), write.put(), &inherit, 0))
        return run;
    SetHandleInformation(read.get(), HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write.get();
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::string line = "\"" + ProgramFolder() + "..\\inspector\\quenzel-info.exe\" " + arguments;
    PROCESS_INFORMATION process = {};
    const BOOL started = CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process);
    write.reset();  // the child holds its own end: reading stops when it ends
    if (started) {
        const KernelHandle thread(process.hThread), child(process.hProcess);
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(read.get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
            run.output.append(buffer, got);
        WaitForSingleObject(child.get(), 60000);
        GetExitCodeProcess(child.get(), &run.status);
    }
    return run;
}

class InspectorProbe : public testing::Test {
protected:
    void SetUp() override {
        RegisterProbeObject(m_registry, ProbeServer::InProcess);
        m_server = m_folder / "probed.dll";
        std::ofstream(m_server, std::ios::binary) << "MZ";  // no library of its own
        ASSERT_TRUE(CopyInto(ProgramFolder() + "fixtures\\macros\\my.tools\\macro.tlb",
                             m_folder / "probed.tlb"));
    }
    TestRegistry m_registry;
    TempFolder m_folder;
    std::string m_server;
};

TEST_F(InspectorProbe, NamesTheProbeObjectAsTheSource) {
    std::vector<unsigned> answers(12, ProbeNo);
    answers[0] = ProbeYes;  // a macro command
    answers[2] = ProbeYes;  // "Dialog"
    const GUID command = GuidFromText("{5A17C0DE-3000-4000-8000-" TEST_BITS "00000000F1}");
    ProbeAnswers()
        .Answers("HasMacroProperties", answers)
        .Identifier("CommandInitializeGUID", command)
        .WriteFor(m_server);

    const InspectorRun run =
        Inspector("--json inspect \"" + m_server + "\" --kinds command --no-register");
    EXPECT_EQ(run.status, 0u) << run.output;
    EXPECT_NE(run.output.find("\"source\":\"probeObject\""), std::string::npos) << run.output;
    EXPECT_NE(
        run.output.find("\"clsid\":\"{5A17C0DE-3000-4000-8000-" TEST_BITS "00000000F1}\",\"kinds\":"
                        "[\"command\"],\"flags\":2,"),
        std::string::npos)
        << run.output;
}

TEST_F(InspectorProbe, SaysWhyWhenTheProbeNamesNothing) {
    ProbeAnswers()
        .Answers("HasMacroProperties", std::vector<unsigned>(12, ProbeNo))
        .WriteFor(m_server);
    const InspectorRun run = Inspector("inspect \"" + m_server + "\" --no-register");
    EXPECT_EQ(run.status, 0u) << run.output;
    EXPECT_NE(run.output.find("probe object GetTypes.RARIRezaz"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("the probe object named no class of the kinds asked for"),
              std::string::npos)
        << run.output;
}

// Without its answers file the double does not load the server: the library
// then walks the library beside it, and so does the inspector's report.
TEST_F(InspectorProbe, FallsBackOnTheLibraryBesideWhenTheProbeDoesNotLoad) {
    const InspectorRun run = Inspector("inspect \"" + m_server + "\" --no-register");
    EXPECT_EQ(run.status, 0u) << run.output;
    EXPECT_NE(run.output.find("type library beside the file"), std::string::npos) << run.output;
    EXPECT_NE(
        run.output.find("{5A17C0DE-3000-4000-8000-" TEST_BITS "0000000040} command         0x080"),
        std::string::npos)
        << run.output;
}

}  // namespace
