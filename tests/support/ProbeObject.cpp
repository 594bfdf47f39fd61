#include "ProbeObject.h"

#include "TestPaths.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

std::string Hex(unsigned long value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", value);
    return text;
}

// "key=value" fields up to " | ", then the detail.
ProbeCall ParseLine(const std::string& line) {
    ProbeCall call;
    const size_t bar = line.find(" | ");
    const std::string head = line.substr(0, bar);
    if (bar != std::string::npos)
        call.detail = line.substr(bar + 3);
    std::istringstream fields(head);
    fields >> call.member;
    std::string field;
    while (fields >> field) {
        const size_t equals = field.find('=');
        const std::string key = field.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : field.substr(equals + 1);
        if (key == "flags")
            call.flags = std::strtoul(value.c_str(), nullptr, 0);
        else if (key == "named")
            call.namedCount = std::strtoul(value.c_str(), nullptr, 0);
        else if (key == "hr")
            call.result = static_cast<HRESULT>(std::strtoul(value.c_str(), nullptr, 0));
        else if (key == "host")
            call.host = value;
        else if (key == "vt") {
            size_t start = 0;
            while (start < value.size()) {
                size_t comma = value.find(',', start);
                if (comma == std::string::npos)
                    comma = value.size();
                call.argTypes.push_back(static_cast<VARTYPE>(
                    std::strtoul(value.substr(start, comma - start).c_str(), nullptr, 16)));
                start = comma + 1;
            }
        }
    }
    return call;
}

}  // namespace

std::string ProbeObjectDll() { return ProgramFolder() + "doubles\\probe-object.dll"; }
std::string ProbeObjectExe() { return ProgramFolder() + "doubles\\probe-object.exe"; }

void RegisterProbeObject(TestRegistry& registry, ProbeServer server) {
    const std::string clsid = BracedGuid(ProbeDoubleClsid);
    registry.HoldSharedName(ProbeProgId);
    registry.RegisterProgId(ProbeProgId, clsid);
    const std::string key = "CLSID\\" + clsid;
    if (server == ProbeServer::InProcess) {
        registry.SetString(HKEY_CLASSES_ROOT, key + "\\InprocServer32", "", ProbeObjectDll());
        registry.SetString(HKEY_CLASSES_ROOT, key + "\\InprocServer32", "ThreadingModel",
                           "Apartment");
    } else {
        registry.SetString(HKEY_CLASSES_ROOT, key + "\\LocalServer32", "",
                           "\"" + ProbeObjectExe() + "\"");
    }
}

ProbeAnswers& ProbeAnswers::Answers(const std::string& member,
                                    const std::vector<unsigned>& values) {
    std::string line;
    for (unsigned value : values) {
        if (!line.empty())
            line += ",";
        if (value == ProbeLeave) {
            line += "-";
        } else {
            char text[8];
            std::snprintf(text, sizeof text, "0x%04X", value & 0xFFFF);
            line += text;
        }
    }
    return Value(member, line);
}

ProbeAnswers& ProbeAnswers::Identifier(const std::string& member, const GUID& clsid) {
    return Value(member, BracedGuid(clsid));
}

ProbeAnswers& ProbeAnswers::Value(const std::string& member, const std::string& value) {
    m_lines.push_back(member + "=" + value);
    return *this;
}

ProbeAnswers& ProbeAnswers::Fail(const std::string& member, HRESULT hr) {
    return Value(member, "fail:" + Hex(static_cast<unsigned long>(hr)));
}

ProbeAnswers& ProbeAnswers::UnLoadResult(HRESULT hr) {
    return Value("UnLoad", Hex(static_cast<unsigned long>(hr)));
}

std::string ProbeAnswers::Text() const {
    std::string text;
    for (const std::string& line : m_lines)
        text += line + "\r\n";
    return text;
}

void ProbeAnswers::WriteFor(const std::string& serverFile) const {
    std::ofstream file(serverFile + ".probe", std::ios::binary | std::ios::trunc);
    file << Text();
    if (!file)
        throw std::runtime_error("ProbeAnswers: cannot write " + serverFile + ".probe");
}

std::vector<ProbeCall> ReadProbeLog(const std::string& serverFile) {
    std::vector<ProbeCall> calls;
    std::ifstream file(serverFile + ".probe.log", std::ios::binary);
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            calls.push_back(ParseLine(line));
    }
    return calls;
}

std::vector<std::string> ProbeMembersCalled(const std::vector<ProbeCall>& calls) {
    std::vector<std::string> members;
    for (const ProbeCall& call : calls)
        if (call.member != "Destroyed")
            members.push_back(call.member);
    return members;
}

bool ProbeDestroyed(const std::vector<ProbeCall>& calls) {
    for (const ProbeCall& call : calls)
        if (call.member == "Destroyed")
            return true;
    return false;
}
