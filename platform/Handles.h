// Owners for the handles the library holds: each releases its handle in its
// destructor, so a handle is closed on every path by construction. They are
// in namespace quenzel::handles, so that a host that takes this file along
// keeps its own ComPtr or unique_any.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include <utility>

namespace quenzel::handles {

template <class T, class Closer, T Null = T()>
class unique_any {
public:
    unique_any() = default;
    explicit unique_any(T value) : m_value(value) {}
    ~unique_any() { reset(); }
    unique_any(const unique_any&) = delete;
    unique_any& operator=(const unique_any&) = delete;
    unique_any(unique_any&& other) noexcept : m_value(other.release()) {}
    unique_any& operator=(unique_any&& other) noexcept {
        if (this != &other)
            reset(other.release());
        return *this;
    }

    T get() const { return m_value; }
    explicit operator bool() const { return m_value != Null; }

    // Releases what is held and hands out the slot for an API to fill.
    T* put() {
        reset();
        return &m_value;
    }
    void reset(T value = Null) {
        if (m_value != Null)
            Closer()(m_value);
        m_value = value;
    }
    T release() { return std::exchange(m_value, Null); }

private:
    T m_value = Null;
};

struct RegistryKeyCloser {
    void operator()(HKEY key) const { RegCloseKey(key); }
};
struct ModuleCloser {
    void operator()(HMODULE module) const { FreeLibrary(module); }
};
struct TaskMemoryCloser {
    void operator()(void* memory) const { CoTaskMemFree(memory); }
};
struct BstrCloser {
    void operator()(BSTR text) const { SysFreeString(text); }
};
struct HeapBlockCloser {
    void operator()(void* block) const { HeapFree(GetProcessHeap(), 0, block); }
};
struct KernelHandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
struct GdiObjectCloser {
    void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
struct ScreenDcCloser {
    void operator()(HDC dc) const { ReleaseDC(nullptr, dc); }
};

using RegistryKey = unique_any<HKEY, RegistryKeyCloser>;
using ModuleHandle = unique_any<HMODULE, ModuleCloser>;
template <class T>
using TaskMemory = unique_any<T*, TaskMemoryCloser>;
using Bstr = unique_any<BSTR, BstrCloser>;
using KernelHandle = unique_any<HANDLE, KernelHandleCloser>;
using HeapBlock = unique_any<void*, HeapBlockCloser>;
// A bitmap, brush or other GDI object of the caller's (a bitmap that
// LoadImage or the library handed out).
template <class T>
using GdiObject = unique_any<T, GdiObjectCloser>;
using Bitmap = GdiObject<HBITMAP>;
// The screen's device context of GetDC(nullptr).
using ScreenDc = unique_any<HDC, ScreenDcCloser>;

// A VARIANT that is cleared when it goes.
class Variant {
public:
    Variant() { VariantInit(&m_value); }
    ~Variant() { VariantClear(&m_value); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    VARIANT* get() { return &m_value; }
    VARIANT* operator->() { return &m_value; }
    void reset() { VariantClear(&m_value); }

private:
    VARIANT m_value;
};

// A directory search, closed when it goes (it fails as INVALID_HANDLE_VALUE,
// which unique_any cannot take for its null).
class FileSearch {
public:
    explicit FileSearch(HANDLE search) : m_search(search) {}
    ~FileSearch() {
        if (m_search != INVALID_HANDLE_VALUE)
            FindClose(m_search);
    }
    FileSearch(const FileSearch&) = delete;
    FileSearch& operator=(const FileSearch&) = delete;
    explicit operator bool() const { return m_search != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return m_search; }

private:
    HANDLE m_search;
};

// A counted COM reference.
template <class Interface>
class ComPtr {
public:
    ComPtr() = default;
    // Takes over a reference the caller holds (a new object's first one).
    explicit ComPtr(Interface* adopted) : m_pointer(adopted) {}
    ~ComPtr() { reset(); }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& other) noexcept : m_pointer(std::exchange(other.m_pointer, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) {
            reset();
            m_pointer = std::exchange(other.m_pointer, nullptr);
        }
        return *this;
    }

    Interface* get() const { return m_pointer; }
    Interface* operator->() const { return m_pointer; }
    explicit operator bool() const { return m_pointer != nullptr; }
    Interface** put() {
        reset();
        return &m_pointer;
    }
    void** put_void() { return reinterpret_cast<void**>(put()); }
    void reset() {
        if (m_pointer)
            std::exchange(m_pointer, nullptr)->Release();
    }

private:
    Interface* m_pointer = nullptr;
};

// Attributes an interface hands out (TYPEATTR of ITypeInfo, TLIBATTR of
// ITypeLib), given back through the same interface when the owner goes.
template <class Interface, class Attributes,
          void (STDMETHODCALLTYPE Interface::*Release)(Attributes*)>
class AttributesOf {
public:
    explicit AttributesOf(Interface* source) : m_source(source) {}
    ~AttributesOf() {
        if (m_attributes)
            (m_source->*Release)(m_attributes);
    }
    AttributesOf(const AttributesOf&) = delete;
    AttributesOf& operator=(const AttributesOf&) = delete;

    const Attributes* get() const { return m_attributes; }
    const Attributes* operator->() const { return m_attributes; }
    Attributes** put() { return &m_attributes; }

private:
    Interface* m_source;
    Attributes* m_attributes = nullptr;
};

using TypeAttributes = AttributesOf<ITypeInfo, TYPEATTR, &ITypeInfo::ReleaseTypeAttr>;
using LibraryAttributes = AttributesOf<ITypeLib, TLIBATTR, &ITypeLib::ReleaseTLibAttr>;

}  // namespace quenzel::handles

// The library's own code, in namespace quenzel, names the owners unqualified.
namespace quenzel {
using namespace handles;
}  // namespace quenzel
