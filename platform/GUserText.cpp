/*
 * Keeps a UTF-16 text in a growing heap block and derives its ANSI form on request. New contents
 * go through Assign and Append, which call Reserve for room, copy the characters, write the
 * terminator and end in Changed, which drops the cached ANSI copy. m_text is never null and
 * m_text[m_length] is zero. A capacity of 0 marks the shared empty text, which must be neither
 * written nor freed. ANSI input is widened by AssignAnsi first.
 */
#include "GUserText.h"

#include <cwchar>
#include <cwctype>

namespace {

// Lets an empty text exist without an allocation; only m_capacity 0 tells it from a heap block.
wchar_t g_emptyText[1] = {L'\0'};

void* Allocate(size_t bytes) {
    void* memory = HeapAlloc(GetProcessHeap(), 0, bytes);
    if (!memory)
        throw GMemoryException();
    return memory;
}

void Release(void* memory) {
    if (memory)
        HeapFree(GetProcessHeap(), 0, memory);
}

int LengthOf(const wchar_t* text) { return text ? static_cast<int>(wcslen(text)) : 0; }

bool IsWhiteSpace(wchar_t c) { return iswspace(c) != 0; }

}  // namespace

GUserText::GUserText() : m_text(g_emptyText), m_ansi(nullptr), m_length(0), m_capacity(0) {}

// The delegated constructor has finished before Assign runs, so the fields are valid there and the
// destructor runs if Assign throws.
GUserText::GUserText(const GUserText& other) : GUserText() { Assign(other.m_text, other.m_length); }

GUserText::GUserText(const char* ansi, int, int) : GUserText() { AssignAnsi(ansi, false); }

GUserText::GUserText(const wchar_t* text, int, int) : GUserText() { Assign(text, LengthOf(text)); }

GUserText::~GUserText() {
    Release(m_ansi);
    // With capacity 0, m_text is the static g_emptyText, which HeapFree must not get.
    if (m_capacity)
        Release(m_text);
}

GUserText& GUserText::operator=(const GUserText& other) {
    if (this != &other)
        Assign(other.m_text, other.m_length);
    return *this;
}

GUserText& GUserText::operator=(const char* ansi) {
    AssignAnsi(ansi, false);
    return *this;
}

GUserText& GUserText::operator=(const wchar_t* text) {
    Assign(text, LengthOf(text));
    return *this;
}

GUserText& GUserText::operator+=(const GUserText& other) {
    Append(other.m_text, other.m_length);
    return *this;
}

GUserText& GUserText::operator+=(const char* ansi) {
    AssignAnsi(ansi, true);
    return *this;
}

GUserText& GUserText::operator+=(const wchar_t* text) {
    Append(text, LengthOf(text));
    return *this;
}

// Converts on the first call and keeps the result until Changed drops it. A failed conversion
// yields an empty text, which is cached as well. The block stays the property of this object.
GUserText::operator const char*() const {
    if (!m_ansi) {
        // The + 1 takes the terminator into the conversion, so the ANSI copy ends in zero too.
        const int bytes =
            WideCharToMultiByte(CP_ACP, 0, m_text, m_length + 1, nullptr, 0, nullptr, nullptr);
        char* ansi = static_cast<char*>(Allocate(bytes > 0 ? bytes : 1));
        if (bytes <= 0 ||
            !WideCharToMultiByte(CP_ACP, 0, m_text, m_length + 1, ansi, bytes, nullptr, nullptr))
            ansi[0] = '\0';
        m_ansi = ansi;
    }
    return m_ansi;
}

GUserText GUserText::Left(int n) const {
    GUserText part;
    if (n > 0)
        part.Assign(m_text, n < m_length ? n : m_length);
    return part;
}

GUserText GUserText::Right(int n) const {
    GUserText part;
    if (n > 0) {
        // For n 3 and a text of 5 the copy starts at index 2; a larger n takes the whole text.
        const int count = n < m_length ? n : m_length;
        part.Assign(m_text + m_length - count, count);
    }
    return part;
}

int GUserText::Find(const wchar_t* text, int start) const {
    // A start equal to m_length is allowed, but only an empty search text matches there.
    if (!text || start < 0 || start > m_length)
        return -1;
    const wchar_t* found = wcsstr(m_text + start, text);
    return found ? static_cast<int>(found - m_text) : -1;
}

int GUserText::Find(wchar_t character, int start) const {
    for (int i = start < 0 ? 0 : start; i < m_length; ++i)
        if (m_text[i] == character)
            return i;
    return -1;
}

// Gives m_length instead of -1 when nothing matches, so the result can serve as a count for Left.
int GUserText::FindFirstOf(const wchar_t* set, int start) const {
    if (!set)
        return m_length;
    // wcschr also finds the terminator of set, so a zero inside the text would match without the
    // second test.
    for (int i = start < 0 ? 0 : start; i < m_length; ++i)
        if (wcschr(set, m_text[i]) && m_text[i] != L'\0')
            return i;
    return m_length;
}

void GUserText::RemoveAt(int index, int count) {
    if (index < 0 || index >= m_length || count < 1)
        return;
    if (count > m_length - index)
        count = m_length - index;
    // The + 1 moves the terminator along: removing 3 at index 2 of a text of 6 moves 6 - 2 - 3 + 1
    // = 2 characters, the last one and the zero.
    wmemmove(m_text + index, m_text + index + count, m_length - index - count + 1);
    m_length -= count;
    Changed();
}

void GUserText::TrimLeadingWhiteSpace() {
    int count = 0;
    while (count < m_length && IsWhiteSpace(m_text[count]))
        ++count;
    RemoveAt(0, count);
}

void GUserText::TrimTrailingWhiteSpace() {
    int end = m_length;
    while (end > 0 && IsWhiteSpace(m_text[end - 1]))
        --end;
    // With nothing to trim, end equals m_length, an index RemoveAt turns down, so the ANSI copy
    // survives.
    RemoveAt(end, m_length - end);
}

// Index -1 converts the whole text, a valid index just that character; other values change no
// character. The conversion works in place, so m_length stays right.
void GUserText::ToLower(int index) {
    if (index == -1 && m_length)
        CharLowerBuffW(m_text, m_length);
    else if (index >= 0 && index < m_length)
        CharLowerBuffW(m_text + index, 1);
    Changed();
}

void GUserText::ToUpper(int index) {
    if (index == -1 && m_length)
        CharUpperBuffW(m_text, m_length);
    else if (index >= 0 && index < m_length)
        CharUpperBuffW(m_text + index, 1);
    Changed();
}

BOOL GUserText::GetUnicodeCharAt(int index, wchar_t* out) const {
    if (!out || index < 0 || index >= m_length)
        return FALSE;
    *out = m_text[index];
    return TRUE;
}

BOOL GUserText::LoadStringResource(HMODULE module, UINT id) {
    // With a size of 0, LoadStringW hands out the resource text in place.
    const wchar_t* resource = nullptr;
    const int length = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&resource), 0);
    if (length <= 0 || !resource) {
        Assign(nullptr, 0);
        return FALSE;
    }
    // The length has to be passed on, because a string resource need not end in a zero.
    Assign(resource, length);
    return TRUE;
}

BOOL GUserText::FormatString(HMODULE module, UINT id, ...) {
    va_list arguments;
    va_start(arguments, id);
    const BOOL done = FormatStringWithVargs(module, id, arguments);
    va_end(arguments);
    return done;
}

// On FALSE this text is as it was: the pattern is loaded into a separate object, and Assign runs
// only after a successful format.
BOOL GUserText::FormatStringWithVargs(HMODULE module, UINT id, va_list arguments) {
    // Inserts follow FormatMessage: %1 for a UTF-16 text, %1!08X! for a 32-bit number.
    GUserText pattern;
    if (!pattern.LoadStringResource(module, id))
        return FALSE;
    // FormatMessage writes into a block of ours instead of allocating its own,
    // so that this memory, too, comes from HeapAlloc and its lack surfaces as
    // GMemoryException rather than as a failed format. Its output is limited
    // to 64 KB; below that, a block too small is simply doubled.
    const DWORD largest = 0x10000 / sizeof(wchar_t);
    // The sizes run from 256 to 32768 characters, eight tries at most, the last one equal to
    // largest.
    for (DWORD size = 256;; size *= 2) {
        wchar_t* formatted = static_cast<wchar_t*>(Allocate(size * sizeof(wchar_t)));
        // FormatMessageW uses up the list it is given, so each try needs a fresh copy of
        // arguments.
        va_list copy;
        va_copy(copy, arguments);
        // A result of nothing sets no error: what is left from before must not count.
        SetLastError(ERROR_SUCCESS);
        const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_STRING, pattern.m_text, 0, 0,
                                            formatted, size, &copy);
        const DWORD error = length ? ERROR_SUCCESS : GetLastError();
        va_end(copy);
        if (length) {
            // No owner holds formatted, so it must be released by hand before the exception
            // travels on.
            try {
                Assign(formatted, static_cast<int>(length));
            } catch (...) {
                Release(formatted);
                throw;
            }
            Release(formatted);
            return TRUE;
        }
        Release(formatted);
        if (error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY)
            throw GMemoryException();
        if ((error != ERROR_INSUFFICIENT_BUFFER && error != ERROR_MORE_DATA) || size >= largest)
            return FALSE;
    }
}

// With a length of 0 or less, text is not looked at and may be null; a block already held is kept
// for reuse.
void GUserText::Assign(const wchar_t* text, int length) {
    if (length <= 0) {
        if (m_capacity)
            m_text[0] = L'\0';
        m_length = 0;
        Changed();
        return;
    }
    // A source inside this text could be freed by Reserve or overlap the copy, so it goes through
    // a separate object first. The nested call then sees a foreign block and runs straight
    // through.
    if (text >= m_text && text < m_text + m_length + 1) {
        GUserText copy;
        copy.Assign(text, length);
        Assign(copy.m_text, copy.m_length);
        return;
    }
    // The old contents must stay whole until the new block is there: a failed
    // allocation leaves the text, its length and its ANSI form as they were.
    Reserve(length);
    wmemcpy(m_text, text, length);
    m_text[length] = L'\0';
    m_length = length;
    Changed();
}

void GUserText::Append(const wchar_t* text, int length) {
    if (length <= 0)
        return;
    // Same detour as in Assign: Reserve may free the block that text points into.
    if (text >= m_text && text < m_text + m_length + 1) {
        GUserText copy;
        copy.Assign(text, length);
        Append(copy.m_text, copy.m_length);
        return;
    }
    Reserve(m_length + length);
    wmemcpy(m_text + m_length, text, length);
    m_length += length;
    m_text[m_length] = L'\0';
    Changed();
}

// The conversion is finished before this text changes, so ansi may even be this object's own
// cached copy, which Changed frees later.
void GUserText::AssignAnsi(const char* ansi, bool append) {
    const int count = ansi ? MultiByteToWideChar(CP_ACP, 0, ansi, -1, nullptr, 0) : 0;
    // The count includes the terminator: "abc" gives 4, an empty text 1, a failure 0. Appending
    // nothing leaves the text alone, while assigning nothing empties it.
    if (count <= 1) {
        if (!append)
            Assign(nullptr, 0);
        return;
    }
    wchar_t* wide = static_cast<wchar_t*>(Allocate(count * sizeof(wchar_t)));
    const int written = MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide, count);
    try {
        if (append)
            Append(wide, written > 0 ? written - 1 : 0);
        else
            Assign(wide, written > 0 ? written - 1 : 0);
    } catch (...) {
        Release(wide);
        throw;
    }
    Release(wide);
}

// length leaves out the terminator and m_capacity includes it, hence the strict comparison: a
// length of 16 no longer fits a capacity of 16.
void GUserText::Reserve(int length) {
    if (length < m_capacity)
        return;
    int capacity = m_capacity ? m_capacity : 16;
    // Doubling keeps repeated appends cheap: from 0, a length of 40 goes 16, 32, 64.
    while (capacity <= length)
        capacity *= 2;
    wchar_t* text = static_cast<wchar_t*>(Allocate(capacity * sizeof(wchar_t)));
    // The old block is released only after this copy, and a throw from Allocate above leaves the
    // fields untouched.
    wmemcpy(text, m_text, m_length + 1);
    if (m_capacity)
        Release(m_text);
    m_text = text;
    m_capacity = capacity;
}

// Swaps the blocks without allocating, so it cannot fail; the old block is freed by the destructor
// of other. Both ANSI copies are dropped, as neither fits its text any more.
void GUserText::Take(GUserText& other) {
    wchar_t* const text = m_text;
    const int length = m_length;
    const int capacity = m_capacity;
    m_text = other.m_text;
    m_length = other.m_length;
    m_capacity = other.m_capacity;
    other.m_text = text;
    other.m_length = length;
    other.m_capacity = capacity;
    other.Changed();
    Changed();
}

// Must follow each change to the characters, or the ANSI operator would return stale text.
void GUserText::Changed() {
    Release(m_ansi);
    m_ansi = nullptr;
}
