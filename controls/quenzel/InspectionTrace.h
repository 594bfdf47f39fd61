// Source path and lines of the inspection's error traces, shared by the
// type-library walk and the probe object.
#pragma once

namespace quenzel {

constexpr const char* InspectionSource = "controls\\quenzel\\TYPELIB";
constexpr int TraceLibAttr = 436;
constexpr int TraceTypeInfo = 453;
constexpr int TraceTypeAttr = 458;
constexpr int TraceRegistration = 496;
constexpr int TraceProgId = 521;
constexpr int TraceEntry = 834;
constexpr int TraceProbeEntry = 1201;

}  // namespace quenzel
