// What the probe-object double and the tests that register it agree on.
#pragma once

#include <windows.h>

// The double's class: registered under "GetTypes.RARIRezaz" by the tests.
// {5E1A0C3B-7D42-4F19-A8B6-2C9E4D7F1A30}
constexpr CLSID ProbeDoubleClsid = {
    0x5E1A0C3B, 0x7D42, 0x4F19, {0xA8, 0xB6, 0x2C, 0x9E, 0x4D, 0x7F, 0x1A, 0x30}};

// Beside the inspected server file: the answers the double gives, and the
// log of the calls it received.
constexpr wchar_t ProbeAnswersSuffix[] = L".probe";
constexpr wchar_t ProbeLogSuffix[] = L".probe.log";
