// Late-bound calls of automation members by name.
//
// The object is borrowed: none of these functions adds or drops a reference
// to it. A result VARIANT, when given, is VariantInit'ed before the call and
// then belongs to the caller, who clears it.
#pragma once

#include <windows.h>
#include <oaidl.h>

namespace quenzel {

// The flag word is DISPATCH_METHOD, DISPATCH_PROPERTYGET, DISPATCH_PROPERTYPUT
// and DISPATCH_PROPERTYPUTREF, plus the bit below, which is never handed to
// IDispatch::Invoke.
constexpr unsigned InvokeDottedPath = 0x10;  // name is a path such as a.b.c
constexpr unsigned InvokePutMask = DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF;
// The longest segment of a dotted path that precedes a '.', in characters.
constexpr unsigned InvokeMaxSegment = 50;

// Calls the member name, or with InvokeDottedPath walks the path: every
// segment but the last is read as a property, or failing that called as a
// method without arguments, and the last is called with flags and args.
// args goes to Invoke unchanged, so args[0] is the last declared parameter.
// A put the object does not know is retried once as a put-by-reference.
// An intermediate value other than a non-null VT_DISPATCH gives DISP_E_TYPEMISMATCH.
HRESULT InvokeByName(IDispatch* object, const OLECHAR* name, unsigned flags, VARIANT* result,
                     unsigned argCount, VARIANT* args);

// S_OK and the member's identifier, or E_FAIL for any other answer of
// GetIDsOfNames (success codes other than S_OK included).
HRESULT GetDispIdOfName(IDispatch* object, const OLECHAR* name, DISPID* id);

// Invokes id with flags; a put or put-by-reference carries DISPID_PROPERTYPUT
// as its one named argument.
HRESULT InvokeByDispId(IDispatch* object, DISPID id, unsigned flags, VARIANT* result,
                       unsigned argCount, VARIANT* args);

}  // namespace quenzel
