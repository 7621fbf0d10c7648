/*
 * Builds and edits text held in a reference-counted char block whose count includes the NUL.
 * Construction from text goes through AssignText, while ConstructSized and Concat size a fresh
 * block themselves. Reading goes through CStr and Length, which turn the empty handle into "" and
 * 0, so the slicing and searching methods need no null checks of their own. Slices, joins and
 * tokens are built in new blocks; CollapseBlanks is the one edit made in place.
 */
#include "foundation/shared_string.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/win/user_name.h"

namespace {

bool InSet(const char* set, char c) {
    // strchr also matches the set's own terminator, so without the NUL test a NUL would count as a
    // member of any set.
    return set != nullptr && c != '\0' && std::strchr(set, c);
}

}  // namespace

SharedString::SharedString(const char* text) {
    AssignText(text, -1);
}

SharedString::SharedString(const char* text, int length) {
    AssignText(text, length);
}

SharedString SharedString::ConstructSized(int n) {
    // n is a count, not a text length: 8 leaves room for 7 characters and the NUL.
    SharedString s;
    if (n > 0) s.ResetSize(n);
    return s;
}

void SharedString::AssignText(const char* text, int length) {
    if (!text) {
        text = "";
        length = 0;
    }
    if (length < 0) {
        // A count is an int32 holding the NUL too, so a longer text is cut.
        const size_t measured = std::strlen(text);
        // The cap is INT32_MAX - 1 so that length + 1 below still fits an int.
        length =
            measured < static_cast<size_t>(INT32_MAX) ? static_cast<int>(measured) : INT32_MAX - 1;
    }
    // The new block is filled before the old one is released: the text may
    // point into this string's own block.
    SharedArray<char, 16> fresh(length + 1);
    std::memcpy(fresh.Data(), text, static_cast<size_t>(length));
    fresh[length] = '\0';
    // The base operator is named because the operators declared in SharedString hide it, and fresh
    // is a plain SharedArray.
    SharedArray<char, 16>::operator=(std::move(fresh));
}

const char* SharedString::CStr() const {
    const char* data = Data();
    return (data && Count() > 0) ? data : "";
}

int SharedString::Length() const {
    const char* data = Data();
    const int count = Count();
    if (!data || count <= 0) return 0;
    // Bounded by the count, so a block whose NUL was overwritten by a raw
    // CopyIn is never measured past its end.
    const void* nul = std::memchr(data, '\0', static_cast<size_t>(count));
    return nul ? static_cast<int>(static_cast<const char*>(nul) - data) : count;
}

bool SharedString::IsEmpty() const {
    return Count() == 0 || Data() == nullptr || Data()[0] == '\0';
}

bool SharedString::Equals(const char* text) const {
    // Null matches the empty handle alone, while "" matches both the empty handle and a block
    // starting with NUL, since CStr reads both as "".
    if (text == nullptr) return IsNull();
    return std::strcmp(CStr(), text) == 0;
}

SharedString SharedString::Concat(const char* text) const {
    if (!text) text = "";
    if (IsNull()) return SharedString(text);
    // Length rather than Count, so the left NUL is dropped: "ab" and "cde" give a = 2, b = 3, a
    // count of 6 and the NUL at index 5.
    const int a = Length();
    const int b = static_cast<int>(std::strlen(text));
    SharedString result;
    result.ResetSize(a + b + 1);
    std::memcpy(result.Data(), CStr(), static_cast<size_t>(a));
    std::memcpy(result.Data() + a, text, static_cast<size_t>(b));
    result[a + b] = '\0';
    return result;
}

// The joined text is complete before this handle lets go of its old block, so the argument may
// point into this string.
void SharedString::Append(const char* text) {
    *this = Concat(text);
}

SharedString SharedString::FromSubstring(const SharedString& source, int start, int n) {
    const int length = source.Length();
    if (start < 0 || start >= length) return SharedString("");
    int take = length - start;
    if (n < take) take = n;
    // Also catches a zero or negative n; -1 passed on would make AssignText copy up to the NUL.
    // For "hello", start 1 and n 3, take goes from 4 to 3 and gives "ell".
    if (take < 1) return SharedString("");
    return SharedString(source.CStr() + start, take);
}

SharedString SharedString::Tail(int start) const {
    const int length = Length();
    // A negative start is clamped here, where FromSubstring answers "" for it.
    if (start < 0) start = 0;
    if (start >= length) return SharedString("");
    return SharedString(CStr() + start, length - start);
}

int SharedString::Find(char ch) const {
    // The scan stops before the NUL, so searching for '\0' answers -1.
    const int length = Length();
    const char* data = CStr();
    for (int i = 0; i < length; ++i) {
        if (data[i] == ch) return i;
    }
    return -1;
}

void SharedString::CollapseBlanks() {
    char* data = Data();
    if (!data || Count() <= 0) return;
    platform::win::CollapseNameBlanks(data, static_cast<size_t>(Length()));
}

SharedString SharedString::FromInt(int32_t value) {
    // The longest value, -2147483648, takes 11 characters and a NUL.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%i", static_cast<int>(value));
    return SharedString(buffer);
}

SharedString SharedString::FromFloat(float value) {
    char buffer[64];  // FLT_MAX with six decimals needs 47 characters
    std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
    return SharedString(buffer);
}

void SharedString::Format(SharedString& target, const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(target, format, args);
    va_end(args);
}

// The result is formatted aside and then assigned, so arguments may point into the target's own
// block. A null format or a formatting error gives "". The argument list is used up by the call,
// so a caller that needs it again must va_copy it first.
void SharedString::FormatV(SharedString& target, const char* format, va_list args) {
    char buffer[kFormatBufferSize];
    buffer[0] = '\0';
    if (format) {
        // Bounded: a longer result is cut at the buffer's end.
        if (std::vsnprintf(buffer, sizeof buffer, format, args) < 0) buffer[0] = '\0';
    }
    target.AssignText(buffer, -1);
}

// The text comes by value, so this call holds its own reference and data stays valid throughout.
// With "=" kept and a blank dropped, "a=b c" gives "a", "=", "b", "c".
SharedStringArray SharedString::Tokenize(SharedString text, const char* kept, const char* dropped) {
    SharedStringArray tokens;
    const char* data = text.CStr();
    const int length = text.Length();
    int start = 0;  // first character of the pending token
    auto flush = [&](int end) {
        // Adjacent separators leave end equal to start, which adds no token.
        if (end > start) *tokens.AppendOne() = SharedString(data + start, end - start);
    };
    for (int i = 0; i < length; ++i) {
        const char c = data[i];
        if (InSet(dropped, c)) {
            flush(i);
            start = i + 1;
        } else if (InSet(kept, c)) {
            flush(i);
            *tokens.AppendOne() = SharedString(data + i, 1);
            start = i + 1;
        }
    }
    // The last token has no separator after it to end it.
    flush(length);
    return tokens;
}
