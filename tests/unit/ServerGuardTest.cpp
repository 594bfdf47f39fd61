// The fault guard around a server's code, on its own: each kind of structured
// exception comes back as false with the caller's frame intact, a body that
// returns gives true, and C++ exceptions thrown and caught inside the body
// stay the body's (none may leave it: on 32 bits gcc's unwinder cannot pass
// the guard's frame). The same table runs on the 32-bit guard (the fs:0 chain)
// and on the x64 one (unwind information).
#include <gtest/gtest.h>

#include "ServerGuard.h"

#include <windows.h>

#include <stdexcept>
#include <string>
#include <thread>

using namespace quenzel;

namespace {

volatile int g_zero = 0;
int* volatile g_null = nullptr;

void Returns() {}
void WritesThroughNull() { *g_null = 1; }
void ReadsThroughNull() { g_zero = *g_null; }
void DividesByZero() { g_zero = 7 / g_zero; }
void RaisesNoncontinuable() { RaiseException(0xE0000001, EXCEPTION_NONCONTINUABLE, 0, nullptr); }
void RaisesContinuable() { RaiseException(0xE0000002, 0, 0, nullptr); }
void RaisesMsvcCppException() {
    // What a server built with MSVC throws out of its code.
    const ULONG_PTR arguments[3] = {0x19930520, 0, 0};
    RaiseException(0xE06D7363, EXCEPTION_NONCONTINUABLE, 3, arguments);
}
void ThrowsAndCatchesInside() {
    try {
        throw std::runtime_error("kept inside");
    } catch (const std::exception&) {
        g_zero = 0;
    }
}
int Recurse(int depth) {
    volatile char room[4096];
    room[0] = static_cast<char>(depth);
    return depth > 1000000 ? room[0] : Recurse(depth + 1) + room[0];
}
void OverflowsTheStack() { g_zero = Recurse(0); }

bool Guarded(void (*body)()) {
    return RunGuarded([](void* context) { reinterpret_cast<void (*)()>(context)(); },
                      reinterpret_cast<void*>(body));
}

struct Case {
    const char* label;
    void (*body)();
    bool returned;
};

const Case Cases[] = {
    {"body that returns", Returns, true},
    {"write through null", WritesThroughNull, false},
    {"read through null", ReadsThroughNull, false},
    {"integer division by zero", DividesByZero, false},
    {"noncontinuable RaiseException", RaisesNoncontinuable, false},
    {"continuable RaiseException", RaisesContinuable, false},
    {"an MSVC C++ exception", RaisesMsvcCppException, false},
    {"C++ exception caught inside the body", ThrowsAndCatchesInside, true},
    {"stack overflow", OverflowsTheStack, false},
};

// Runs what on a thread of its own. A thread's stack survives one overflow:
// the page that guards its end is spent by it (as on Windows).
template <class What>
void OnAFreshThread(What what) {
    std::thread thread(what);
    thread.join();
}

// Values the caller keeps in registers and on its stack across the call.
struct CallerState {
    int a = 0x1234567;
    double b = 2.5;
    std::string c = "kept across the fault";
};

}  // namespace

TEST(ServerGuard, EachKindOfFaultComesBackAsFalse) {
    for (const Case& c : Cases) {
        OnAFreshThread([&c] {
            CallerState state;
            const int a = state.a * 3;
            const double b = state.b * 3;
            EXPECT_EQ(Guarded(c.body), c.returned) << c.label;
            EXPECT_EQ(a, 0x1234567 * 3) << c.label;
            EXPECT_EQ(b, 7.5) << c.label;
            EXPECT_EQ(state.c, "kept across the fault") << c.label;
        });
    }
}

TEST(ServerGuard, AThousandFaultsInARow) {
    OnAFreshThread([] {
        int caught = 0;
        for (int i = 0; i < 1000; ++i)
            caught += Guarded(i % 2 ? WritesThroughNull : RaisesNoncontinuable) ? 0 : 1;
        EXPECT_EQ(caught, 1000);
        // Then a stack overflow, and the guard still works after it.
        EXPECT_FALSE(Guarded(OverflowsTheStack));
        EXPECT_FALSE(Guarded(WritesThroughNull));
        EXPECT_TRUE(Guarded(Returns));
    });
}

TEST(ServerGuard, NestedGuardsEachTakeTheirOwnFault) {
    static bool innerResult = true;
    static bool afterInner = false;
    innerResult = true;
    afterInner = false;
    const bool outer = Guarded([] {
        innerResult = Guarded(WritesThroughNull);
        afterInner = true;
    });
    EXPECT_TRUE(outer);
    EXPECT_FALSE(innerResult);
    EXPECT_TRUE(afterInner);

    // A fault after the inner guard has returned belongs to the outer one.
    afterInner = false;
    EXPECT_FALSE(Guarded([] {
        Guarded(Returns);
        afterInner = true;
        RaisesNoncontinuable();
    }));
    EXPECT_TRUE(afterInner);
}

TEST(ServerGuard, GuardsOnOtherThreads) {
    int caught[4] = {};
    std::thread threads[4];
    for (int t = 0; t < 4; ++t)
        threads[t] = std::thread([&caught, t] {
            for (int i = 0; i < 100; ++i)
                caught[t] += Guarded(WritesThroughNull) ? 0 : 1;
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(caught[t], 100) << "thread " << t;
}
