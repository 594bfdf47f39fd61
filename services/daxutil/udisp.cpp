#include "udisp.h"

#include "HRerr.h"
#include "Handles.h"

namespace quenzel {

namespace {

const char* const Source = "services\\daxutil\\udisp";
// Traces are matched by source and line, so the line stays fixed wherever
// the code moves within the file.
const int SegmentTooLongLine = 135;

// Nobody reads what Invoke says about an exception, but the strings it may
// put in the record are ours to free.
class ExceptionInfo {
public:
    ExceptionInfo() = default;
    ~ExceptionInfo() { reset(); }
    ExceptionInfo(const ExceptionInfo&) = delete;
    ExceptionInfo& operator=(const ExceptionInfo&) = delete;
    EXCEPINFO* get() { return &m_record; }
    void reset() {
        Bstr source(m_record.bstrSource);
        Bstr description(m_record.bstrDescription);
        Bstr helpFile(m_record.bstrHelpFile);
        m_record = EXCEPINFO{};
    }

private:
    EXCEPINFO m_record{};
};

}  // namespace

HRESULT GetDispIdOfName(IDispatch* object, const OLECHAR* name, DISPID* id) {
    LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
    DISPID found = DISPID_UNKNOWN;
    if (object->GetIDsOfNames(IID_NULL, names, 1, 0, &found) != S_OK)
        return E_FAIL;
    *id = found;
    return S_OK;
}

HRESULT InvokeByDispId(IDispatch* object, DISPID id, unsigned flags, VARIANT* result,
                       unsigned argCount, VARIANT* args) {
    if (result)
        VariantInit(result);

    DISPID namedPut = DISPID_PROPERTYPUT;
    DISPPARAMS parameters = {};
    parameters.rgvarg = args;
    parameters.cArgs = argCount;
    if (flags & InvokePutMask) {
        parameters.rgdispidNamedArgs = &namedPut;
        parameters.cNamedArgs = 1;
    }

    ExceptionInfo exception;
    UINT argError = static_cast<UINT>(-1);
    HRESULT hr = object->Invoke(id, IID_NULL, 0, static_cast<WORD>(flags), &parameters, result,
                                exception.get(), &argError);
    // An object may offer a property only by reference, as an object-valued
    // property often is.
    if (hr == DISP_E_MEMBERNOTFOUND && (flags & DISPATCH_PROPERTYPUT) &&
        !(flags & DISPATCH_PROPERTYPUTREF)) {
        exception.reset();
        hr = object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUTREF, &parameters, result,
                            exception.get(), &argError);
    }
    return hr;
}

HRESULT InvokeByName(IDispatch* object, const OLECHAR* name, unsigned flags, VARIANT* result,
                     unsigned argCount, VARIANT* args) {
    if (flags & InvokeDottedPath) {
        const OLECHAR* dot = name;
        while (*dot && *dot != L'.')
            ++dot;
        if (*dot) {
            const size_t length = static_cast<size_t>(dot - name);
            if (length > InvokeMaxSegment)
                return HRerr(E_FAIL, nullptr, Source, SegmentTooLongLine);
            OLECHAR segment[InvokeMaxSegment + 2];
            for (size_t i = 0; i < length; ++i)
                segment[i] = name[i];
            segment[length] = L'\0';

            Variant next;
            HRESULT hr =
                InvokeByName(object, segment, DISPATCH_PROPERTYGET, next.get(), 0, nullptr);
            if (FAILED(hr)) {
                // A failed get may still have left a value behind.
                next.reset();
                hr = InvokeByName(object, segment, DISPATCH_METHOD, next.get(), 0, nullptr);
                if (FAILED(hr))
                    return hr;
            }
            if (next->vt != VT_DISPATCH || !next->pdispVal)
                return DISP_E_TYPEMISMATCH;
            return InvokeByName(next->pdispVal, dot + 1, flags, result, argCount, args);
        }
        flags &= ~InvokeDottedPath;
    }

    DISPID id;
    if (FAILED(GetDispIdOfName(object, name, &id)))
        return E_FAIL;
    return InvokeByDispId(object, id, flags, result, argCount, args);
}

}  // namespace quenzel
