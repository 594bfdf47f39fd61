#include "SharedName.h"

#include <stdexcept>
#include <string>

SharedName::SharedName(const std::string& name)
    : m_mutex(CreateMutexA(nullptr, FALSE, ("quenzel-tests-" + name).c_str())) {
    if (!m_mutex)
        throw std::runtime_error("SharedName: cannot make the lock of " + name + " (error " +
                                 std::to_string(GetLastError()) + ")");
    // A holder that ended without letting go leaves WAIT_ABANDONED: ours now.
    const DWORD wait = WaitForSingleObject(m_mutex, 5 * 60 * 1000);
    if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) {
        CloseHandle(m_mutex);
        throw std::runtime_error("SharedName: another test program has held " + name +
                                 " for five minutes");
    }
}

SharedName::~SharedName() {
    ReleaseMutex(m_mutex);
    CloseHandle(m_mutex);
}
