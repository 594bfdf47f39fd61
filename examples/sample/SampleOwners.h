// Owners for what the sample's code acquires: each gives its handle back in
// its destructor, so nothing leaks on an early return. Copy this file with
// the sample; it needs nothing but the Windows headers.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include <utility>

// Holds one handle and closes it with Close when it goes.
template <class Handle, void (*Close)(Handle)>
class Owned {
public:
    Owned() = default;
    explicit Owned(Handle handle) : m_handle(handle) {}  // takes it over
    ~Owned() { Reset(); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    Handle Get() const { return m_handle; }
    Handle operator->() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }
    // For a function that hands out a new handle through a pointer.
    Handle* Put() {
        Reset();
        return &m_handle;
    }

private:
    void Reset() {
        if (m_handle)
            Close(std::exchange(m_handle, nullptr));
    }
    Handle m_handle = nullptr;
};

inline void CloseKey(HKEY key) { RegCloseKey(key); }
inline void FreeText(BSTR text) { SysFreeString(text); }
template <class Interface>
void ReleaseReference(Interface* object) {
    object->Release();
}

using KeyOwner = Owned<HKEY, CloseKey>;
using TextOwner = Owned<BSTR, FreeText>;
// A COM reference; a new object's first reference is taken over with
// ComRef<X> object(new X).
template <class Interface>
using ComRef = Owned<Interface*, ReleaseReference<Interface>>;

// A VARIANT, cleared when it goes unless handed on with Detach.
class VariantOwner {
public:
    VariantOwner() { VariantInit(&m_value); }
    ~VariantOwner() { VariantClear(&m_value); }
    VariantOwner(const VariantOwner&) = delete;
    VariantOwner& operator=(const VariantOwner&) = delete;

    VARIANT* Get() { return &m_value; }
    VARIANT Detach() { return std::exchange(m_value, VARIANT{}); }

private:
    VARIANT m_value;
};

// The TYPEATTR of a type description, given back to it when it goes.
class TypeAttrOwner {
public:
    explicit TypeAttrOwner(ITypeInfo* info) : m_info(info) {}
    ~TypeAttrOwner() {
        if (m_attr)
            m_info->ReleaseTypeAttr(m_attr);
    }
    TypeAttrOwner(const TypeAttrOwner&) = delete;
    TypeAttrOwner& operator=(const TypeAttrOwner&) = delete;

    const TYPEATTR* operator->() const { return m_attr; }
    TYPEATTR** Put() { return &m_attr; }

private:
    ITypeInfo* m_info;
    TYPEATTR* m_attr = nullptr;
};
