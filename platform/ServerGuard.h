// Runs code of a server that the library does not control (a registration
// entry, a DLL's start-up and shut-down) so that a structured exception raised
// in it - an access violation, a C++ exception of a compiler whose exceptions
// are structured ones - comes back as a result instead of ending the process.
#pragma once

namespace quenzel {

// Calls body(context) under an exception frame of its own. True when body
// returned; false when a structured exception left it, in which case body's
// frame is abandoned where it stood: give it nothing that needs destroying,
// and let no C++ exception leave it.
bool RunGuarded(void (*body)(void*), void* context);

template <class Body>
bool RunGuarded(Body& body) {
    return RunGuarded([](void* context) { (*static_cast<Body*>(context))(); }, &body);
}

}  // namespace quenzel
