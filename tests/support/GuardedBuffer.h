// A caller buffer that ends exactly where a PAGE_NOACCESS page begins, so a
// write (or read) of one byte past its size faults at once instead of
// silently corrupting the heap. Size 0 gives a pointer to the guard page
// itself: any access through it faults.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

class GuardedBuffer {
public:
    explicit GuardedBuffer(size_t size, char fill = '#');
    ~GuardedBuffer();
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    char* Data() const { return m_data; }
    size_t Size() const { return m_size; }
    // Sets every byte of the buffer to fill again.
    void Fill(char fill);
    // True when a NUL lies inside the buffer.
    bool Terminated() const;
    // The text up to the first NUL, or the whole buffer when there is none.
    std::string Text() const;
    // True when every byte still holds fill.
    bool Untouched(char fill = '#') const;

private:
    char* m_base = nullptr;
    size_t m_reserved = 0;
    char* m_data = nullptr;
    size_t m_size = 0;
};

// The same for a fixed object the exports write (a GUID, a DWORD): it ends
// at the guard page too.
template <class T>
class GuardedValue {
public:
    GuardedValue() : m_buffer(sizeof(T), 0) {}
    T* Get() const { return reinterpret_cast<T*>(m_buffer.Data()); }
    T& operator*() const { return *Get(); }

private:
    GuardedBuffer m_buffer;
};
