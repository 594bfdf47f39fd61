#include "GuardedBuffer.h"

#include <cstdlib>
#include <cstring>

namespace {
size_t PageSize() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}
}  // namespace

GuardedBuffer::GuardedBuffer(size_t size, char fill) : m_size(size) {
    const size_t page = PageSize();
    const size_t usable = (size + page - 1) / page * page;
    m_reserved = usable + page;
    m_base = static_cast<char*>(
        VirtualAlloc(nullptr, m_reserved, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!m_base)
        abort();
    DWORD old = 0;
    if (!VirtualProtect(m_base + usable, page, PAGE_NOACCESS, &old))
        abort();
    m_data = m_base + usable - size;
    Fill(fill);
}

GuardedBuffer::~GuardedBuffer() { VirtualFree(m_base, 0, MEM_RELEASE); }

void GuardedBuffer::Fill(char fill) {
    if (m_size)
        memset(m_data, fill, m_size);
}

bool GuardedBuffer::Terminated() const { return memchr(m_data, 0, m_size) != nullptr; }

std::string GuardedBuffer::Text() const {
    const char* begin = m_data;
    const char* end = static_cast<const char*>(memchr(begin, 0, m_size));
    return std::string(begin, end ? end : begin + m_size);
}

bool GuardedBuffer::Untouched(char fill) const {
    for (size_t i = 0; i < m_size; ++i)
        if (m_data[i] != fill)
            return false;
    return true;
}
