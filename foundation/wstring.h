#pragma once
// The framework side's string: a plain owning value with its own NUL-terminated
// character buffer. Buffers are made exactly as long as the longest text seen
// (plus the NUL) and never shrink, so a string reused in a loop stops allocating.
// A string that never had a buffer counts as "no text" in the comparisons; every
// other operation treats it as the empty text.

#include <cstdint>

class WString {
public:
    // Bytes of the formatting buffer of Format and FormatTemp; longer results are cut.
    static constexpr int kFormatBufferSize = 512;

    WString() = default;
    // Empty text with room for n characters; n < 0 gives no buffer.
    explicit WString(int n);
    // n copies of c (n < 0 counts as 0).
    WString(char c, int n);
    // Copy of a NUL-terminated text; null gives a string without buffer.
    WString(const char* text);  // NOLINT: implicit by design, texts convert freely
    WString(const WString& other);
    WString(WString&& other) noexcept;
    ~WString();

    WString& operator=(const WString& other);
    WString& operator=(WString&& other) noexcept;
    WString& operator=(const char* text);

    // Characters; Text() answers "" for a string without buffer, Data() answers null.
    const char* Text() const { return data_ != nullptr ? data_ : ""; }
    const char* Data() const { return data_; }
    int Length() const { return length_; }
    int Capacity() const { return capacity_; }
    bool IsEmpty() const { return length_ == 0; }
    bool HasBuffer() const { return data_ != nullptr; }
    bool IsLocked() const { return (flags_ & 1u) != 0; }
    char operator[](int index) const { return data_[index]; }

    // Editing; each works in place and answers the string itself.
    WString& Append(const WString& other);
    WString& Append(const char* text);
    WString& operator+=(const WString& other) { return Append(other); }
    WString& operator+=(const char* text) { return Append(text); }
    // Recomputes the length with strlen.
    void UpdateLength();
    // pos 0 puts other in front, pos >= length appends, else splices it in.
    WString& Insert(int pos, const WString& other);
    // Removes count characters from pos; count -1, or a run reaching the end, cuts at pos.
    WString& Delete(int pos, int count = -1);
    // Keeps count characters from start (-1 or too many: to the end; below -1: nothing).
    WString& Crop(int start, int count = -1);
    WString& AssignMid(const WString& other, int start, int count = -1);
    WString& PadLeft(int width, char c = ' ');
    WString& PadRight(int width, char c = ' ');
    WString& TrimLeft(char c = ' ');
    WString& TrimRight(char c = ' ');
    WString& Trim(char c = ' ');
    WString& ReplaceChar(char from, char to, int start = 0);
    // Replaces every occurrence of pattern at or after start; the search resumes
    // behind each inserted replacement. Answers -1.
    int ReplaceAll(const char* pattern, const char* replacement, int start = 0);
    WString& MakeLower();
    // printf-style formatting through a 512-byte buffer; a longer result is cut.
    WString& Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    // Direct writing: LockBuffer answers the buffer (capacity + 1 bytes) or null when
    // already locked; UnlockBuffer recomputes the length and answers 0, or 1 when
    // the string was not locked.
    char* LockBuffer();
    int UnlockBuffer();

    // New strings.
    WString Concat(const WString& other) const;
    WString operator+(const WString& other) const;
    WString operator+(char c) const;
    WString operator+(const char* text) const;
    WString operator+(int value) const;

    // Searching: index or -1.
    int FindChar(char c, int start = 0) const;
    int Find(const char* pattern, int start = 0) const;
    int Find(const WString& pattern, int start = 0) const { return Find(pattern.Text(), start); }

    // Comparisons: == is false when either side has no text.
    bool operator==(const WString& other) const;
    bool operator==(const char* text) const;
    bool operator!=(const char* text) const;
    bool operator!=(const WString& other) const { return !(*this == other); }
    bool EqualsNoCaseString(const WString& other) const;
    bool EqualsNoCase(const char* text) const;
    bool operator>(const WString& other) const;
    bool operator<(const WString& other) const;

    int ToInt() const;
    float ToFloat() const;

private:
    // Makes room for n characters (buffer n + 1 bytes) when the capacity is short.
    void Reserve(int n);
    // Assigns n bytes of text (no NUL among them expected) followed by a NUL.
    void AssignBytes(const char* text, int n);

    uint32_t flags_ = 0;
    int32_t length_ = 0;
    int32_t capacity_ = 0;
    char* data_ = nullptr;
};

// Formats into one shared static string and answers its characters, valid until the
// next call. A result longer than 511 characters is cut.
const char* FormatTemp(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
