#pragma once
// SharedString: the game side's string, a SharedArray of char with a granule of
// 16 whose count includes the terminating NUL (a string of length L built here
// has count L + 1). Copies share the block like every SharedArray. The empty
// handle reads as ""; an empty string built from a text is a one-byte block
// holding the NUL, never the empty handle.

#include <cstdarg>

#include "foundation/shared_array.h"

class SharedString;
using SharedStringArray = SharedArray<SharedString, 16>;

class SharedString : public SharedArray<char, 16> {
public:
    // The empty handle.
    SharedString() = default;
    // A copy of the text with its NUL; a null text gives the one-byte "".
    SharedString(const char* text);  // NOLINT(google-explicit-constructor)
    // The first `length` bytes of the text (-1: up to its NUL) and a NUL.
    SharedString(const char* text, int length);

    SharedString(const SharedString&) = default;
    SharedString(SharedString&&) noexcept = default;
    SharedString& operator=(const SharedString&) = default;
    SharedString& operator=(SharedString&&) noexcept = default;
    SharedString& operator=(const char* text) {
        AssignText(text, -1);
        return *this;
    }

    // n bytes of storage (count n, contents zero); n <= 0 gives the empty handle.
    static SharedString ConstructSized(int n);

    // Replaces the string with the first `length` bytes of the text (-1: up to
    // its NUL) and a NUL. The text may point into this string's own block.
    void AssignText(const char* text, int length = -1);

    // Takes over the reference of a string handed over by value.
    void TakeOver(SharedString&& other) { *this = std::move(other); }

    // The characters; "" for the empty handle.
    const char* CStr() const;
    // Characters before the first NUL; 0 for the empty handle.
    int Length() const;
    // True for the empty handle, a count of 0 or a text starting with NUL.
    bool IsEmpty() const;
    // Exact, case-sensitive comparison with a text; a null text equals only
    // the empty handle.
    bool Equals(const char* text) const;

    // This string's characters followed by the text.
    SharedString Concat(const char* text) const;
    // This string becomes Concat(text).
    void Append(const char* text);

    // min(n, length - start) characters of the source from start; "" when
    // nothing is left.
    static SharedString FromSubstring(const SharedString& source, int start, int n);
    // The characters from start to the end; "" when start is at or past the end.
    SharedString Tail(int start) const;
    // Index of the first occurrence of the character; -1 when absent.
    int Find(char ch) const;

    // In place: removes leading and trailing runs of bytes 0..32 and turns every
    // inner run into one blank. Bytes 0x80..0xFF count as text. The count stays.
    void CollapseBlanks();

    // Text of an integer ("%i").
    static SharedString FromInt(int32_t value);
    // Text of a float with six decimals ("%f").
    static SharedString FromFloat(float value);
    // Formats like printf into a 4096-byte buffer and makes the target an exact
    // copy of the result; a longer result is cut to 4095 characters.
    static void Format(SharedString& target, const char* format, ...)
        __attribute__((format(printf, 2, 3)));
    static void FormatV(SharedString& target, const char* format, va_list args)
        __attribute__((format(printf, 2, 0)));

    // Splits the text into tokens: a character of `dropped` ends the pending
    // token and is discarded (tested first); a character of `kept` ends the
    // pending token and becomes a one-character token itself. Empty tokens are
    // never produced. Null sets are empty sets.
    static SharedStringArray Tokenize(SharedString text, const char* kept, const char* dropped);
};

// Size of the buffer SharedString::Format formats through.
inline constexpr int kFormatBufferSize = 4096;
