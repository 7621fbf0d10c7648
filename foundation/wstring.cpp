/*
 * Keeps a NUL-terminated byte text in a heap buffer and edits, searches, compares and formats it.
 * A null data_ means "no text", which several methods tell apart from an empty text; otherwise the
 * buffer holds capacity_ + 1 bytes and length_ counts those before the NUL. Growth goes through
 * Reserve, which may move the buffer, so pointers into the text can go stale after an assignment,
 * append or insert. Methods that change the text must leave length_ and the NUL in agreement.
 */
#include "foundation/wstring.h"

#include "foundation/dynarray.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

int TextLength(const char* text) {
    return text != nullptr ? static_cast<int>(std::strlen(text)) : 0;
}

// Folds A to Z without regard to the locale; other bytes, including those from 0x80 up, pass
// unchanged.
char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (AsciiLower(*a) != AsciiLower(*b)) return false;
        // Both characters matched just above, so a NUL in a is a NUL in b as well.
        if (*a == '\0') return true;
    }
}

}  // namespace

// Makes room for n characters but leaves the text empty; a negative n leaves the string without a
// buffer.
WString::WString(int n) {
    if (n < 0) return;
    Reserve(n);
}

WString::WString(char c, int n) {
    if (n < 0) n = 0;
    Reserve(n);
    std::memset(data_, c, static_cast<std::size_t>(n));
    data_[n] = '\0';
    length_ = n;
}

WString::WString(const char* text) {
    if (text != nullptr) AssignBytes(text, TextLength(text));
}

WString::WString(const WString& other) {
    *this = other;
}

WString::WString(WString&& other) noexcept
    : flags_(std::exchange(other.flags_, 0)),
      length_(std::exchange(other.length_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      data_(std::exchange(other.data_, nullptr)) {}

WString::~WString() {
    // The old size passed is capacity_ + 1, matching what Reserve asked for; the new size 0 gives
    // the buffer up.
    data_ = static_cast<char*>(MemRealloc(data_, static_cast<std::size_t>(capacity_) + 1, 0));
    length_ = 0;
    capacity_ = 0;
}

// Grows to exactly n characters plus the NUL, with no spare room, and never shrinks. Even n = 0
// creates a buffer when there is none, so data_ can be used after this call.
void WString::Reserve(int n) {
    if (data_ != nullptr && n <= capacity_) return;
    const bool fresh = data_ == nullptr;
    data_ = static_cast<char*>(MemRealloc(data_, static_cast<std::size_t>(capacity_) + 1,
                                          static_cast<std::size_t>(n) + 1));
    capacity_ = n;
    // A new buffer must read as an empty text before anything is written to it.
    if (fresh) data_[0] = '\0';
}

// The source may be a tail of this same text: it then fits the present capacity, so Reserve leaves
// the buffer in place, and memmove copes with the overlap.
void WString::AssignBytes(const char* text, int n) {
    Reserve(n);
    std::memmove(data_, text, static_cast<std::size_t>(n));
    data_[n] = '\0';
    length_ = n;
}

WString& WString::operator=(const WString& other) {
    if (this == &other) return *this;
    if (other.data_ == nullptr) {
        // A copy of "no text" stays without text unless this string already has a buffer.
        if (data_ != nullptr) AssignBytes("", 0);
        return *this;
    }
    // The length is measured again, so the copy ends at the first NUL.
    AssignBytes(other.data_, TextLength(other.data_));
    return *this;
}

WString& WString::operator=(WString&& other) noexcept {
    if (this != &other) {
        // The own buffer has to go before data_ is overwritten. The source is left without text
        // and can be assigned again.
        MemRealloc(data_, static_cast<std::size_t>(capacity_) + 1, 0);
        flags_ = std::exchange(other.flags_, 0);
        length_ = std::exchange(other.length_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        data_ = std::exchange(other.data_, nullptr);
    }
    return *this;
}

WString& WString::operator=(const char* text) {
    if (text == nullptr) {
        if (data_ != nullptr) AssignBytes("", 0);
        return *this;
    }
    AssignBytes(text, TextLength(text));
    return *this;
}

WString& WString::Append(const WString& other) {
    return Append(other.data_);
}

// Appending null or "" to a string without text still gives it an empty buffer.
WString& WString::Append(const char* text) {
    if (text == nullptr) text = "";
    if (data_ != nullptr && text >= data_ && text <= data_ + capacity_) {
        // Appending (part of) this string to itself: the buffer may move.
        const WString copy(text);
        // The copy has its own buffer, so this call takes the normal path below.
        return Append(copy.Text());
    }
    Reserve(length_ + TextLength(text));
    std::strcpy(data_ + length_, text);
    UpdateLength();
    return *this;
}

void WString::UpdateLength() {
    length_ = TextLength(data_);
}

WString& WString::Insert(int pos, const WString& other) {
    // This also takes every string of length 0, so data_ is not null below.
    if (pos >= length_) return Append(other);
    if (pos < 0) pos = 0;
    const int otherLength = TextLength(other.data_);
    // The result is built apart, so other may be this very string. Inserting "XY" at 1 into "abcd"
    // copies 1, then 2, then 3 + 1 bytes and gives "aXYbcd".
    WString scratch(length_ + otherLength);
    std::memcpy(scratch.data_, data_, static_cast<std::size_t>(pos));
    std::memcpy(scratch.data_ + pos, other.Text(), static_cast<std::size_t>(otherLength));
    std::memcpy(scratch.data_ + pos + otherLength, data_ + pos,
                static_cast<std::size_t>(length_ - pos) + 1);
    scratch.length_ = length_ + otherLength;
    return *this = scratch;
}

// A count of -1 deletes to the end; a lower count or a position behind the text changes nothing.
WString& WString::Delete(int pos, int count) {
    if (pos < 0) pos = 0;
    if (pos >= length_ || count < -1) return *this;
    // Comparing with the remaining length avoids the sum pos + count, which could overflow. For
    // "abcdef", pos 1 and count 2, the 4 bytes "def" and NUL move down, giving "adef".
    if (count != -1 && count < length_ - pos) {
        std::memmove(data_ + pos, data_ + pos + count,
                     static_cast<std::size_t>(length_ - pos - count) + 1);
        length_ -= count;
    } else {
        data_[pos] = '\0';
        length_ = pos;
    }
    return *this;
}

WString& WString::Crop(int start, int count) {
    if (data_ == nullptr) return *this;
    if (start < 0) start = 0;
    // Unlike Delete, an unusable range empties the text here.
    if (count < -1 || start >= length_) {
        data_[0] = '\0';
        length_ = 0;
        return *this;
    }
    // "abcdef" with start 2 and count 3 keeps "cde"; count 9 is cut to the 4 characters left.
    const int keep = (count == -1 || count > length_ - start) ? length_ - start : count;
    std::memmove(data_, data_ + start, static_cast<std::size_t>(keep));
    data_[keep] = '\0';
    length_ = keep;
    return *this;
}

// With other being this string the assignment does nothing, and the crop works in place.
WString& WString::AssignMid(const WString& other, int start, int count) {
    *this = other;
    return Crop(start, count);
}

WString& WString::PadLeft(int width, char c) {
    // "7" padded to width 3 with '0' gets two characters in front: "007".
    if (length_ < width) Insert(0, WString(c, width - length_));
    return *this;
}

WString& WString::PadRight(int width, char c) {
    if (length_ < width) Append(WString(c, width - length_));
    return *this;
}

WString& WString::TrimLeft(char c) {
    int run = 0;
    while (run < length_ && data_[run] == c)
        ++run;
    if (run > 0) {
        // The + 1 moves the NUL along with the remaining characters.
        std::memmove(data_, data_ + run, static_cast<std::size_t>(length_ - run) + 1);
        length_ -= run;
    }
    return *this;
}

WString& WString::TrimRight(char c) {
    const int before = length_;
    while (length_ > 0 && data_[length_ - 1] == c)
        --length_;
    if (length_ != before) data_[length_] = '\0';
    return *this;
}

WString& WString::Trim(char c) {
    // Each side stops at the first character other than c; a text made of c alone is already empty
    // after TrimLeft.
    return TrimLeft(c).TrimRight(c);
}

WString& WString::ReplaceChar(char from, char to, int start) {
    for (int i = start < 0 ? 0 : start; i < length_; ++i) {
        if (data_[i] == from) data_[i] = to;
    }
    return *this;
}

// Answers -1 on every path, so the result carries no count.
int WString::ReplaceAll(const char* pattern, const char* replacement, int start) {
    const int patternLength = TextLength(pattern);
    if (patternLength == 0) return -1;  // an empty pattern would match forever
    // Copied first, because the replacement may point into this text, which the loop changes.
    const WString with(replacement != nullptr ? replacement : "");
    int at = start;
    // Replacing "X" by "XX" in "aXbX" hits 1, resumes at 3, hits 4 and ends with "aXXbXX".
    while ((at = Find(pattern, at)) != -1) {
        Delete(at, patternLength);
        Insert(at, with);
        // Resume behind the inserted text, so a replacement that contains the
        // pattern cannot make the loop run forever.
        at += with.length_;
    }
    return -1;
}

WString& WString::MakeLower() {
    for (int i = 0; i < length_; ++i)
        data_[i] = AsciiLower(data_[i]);
    return *this;
}

// Output is cut to kFormatBufferSize - 1 characters. Formatting into a local buffer lets an
// argument point at this string's own text.
WString& WString::Format(const char* fmt, ...) {
    char buffer[kFormatBufferSize];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    return *this = buffer;
}

// Gives direct access to the buffer until UnlockBuffer; a second lock in between gets null. The
// writer has capacity_ characters to use, so room must be reserved beforehand.
char* WString::LockBuffer() {
    if (IsLocked()) return nullptr;
    flags_ |= 1u;
    return data_;
}

// Direct writes bypass length_, so it is measured again here. Answers 1 when nothing was locked.
int WString::UnlockBuffer() {
    if (!IsLocked()) return 1;
    flags_ &= ~1u;
    if (data_ != nullptr) {
        // The writer may have left no NUL: the length never runs past the buffer.
        length_ = static_cast<int>(strnlen(data_, static_cast<std::size_t>(capacity_)));
        data_[length_] = '\0';
    } else {
        length_ = 0;
    }
    return 0;
}

WString WString::Concat(const WString& other) const {
    const int otherLength = TextLength(other.data_);
    WString result(length_ + otherLength);
    std::memcpy(result.data_, Text(), static_cast<std::size_t>(length_));
    // The + 1 brings the closing NUL; Text() supplies one even when other has no text.
    std::memcpy(result.data_ + length_, other.Text(), static_cast<std::size_t>(otherLength) + 1);
    result.length_ = length_ + otherLength;
    return result;
}

WString WString::operator+(const WString& other) const {
    // With nothing on the left, the right side is returned as it is, so two strings without text
    // give one without text.
    if (length_ == 0) return other;
    return Concat(other);
}

WString WString::operator+(char c) const {
    if (length_ == 0) return WString(c, 1);
    return Concat(WString(c, 1));
}

WString WString::operator+(const char* text) const {
    if (length_ == 0) return WString(text);
    return Concat(WString(text));
}

WString WString::operator+(int value) const {
    // The longest int, "-2147483648", needs 12 bytes with its NUL.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", value);
    return *this + static_cast<const char*>(digits);
}

int WString::FindChar(char c, int start) const {
    if (start < 0) start = 0;
    if (start >= length_) return -1;
    const void* hit = std::memchr(data_ + start, c, static_cast<std::size_t>(length_ - start));
    return hit != nullptr ? static_cast<int>(static_cast<const char*>(hit) - data_) : -1;
}

int WString::Find(const char* pattern, int start) const {
    if (start < 0) start = 0;
    const int patternLength = TextLength(pattern);
    // A string without text has length 0, so a non-empty pattern leaves here before data_ is read.
    if (start + patternLength > length_) return -1;
    // An empty pattern matches at start, even right behind the last character.
    if (patternLength == 0) return start;
    for (int at = start; at <= length_ - patternLength; ++at) {
        if (std::memcmp(data_ + at, pattern, static_cast<std::size_t>(patternLength)) == 0)
            return at;
    }
    return -1;
}

// A string without text equals nothing, not even another one without text.
bool WString::operator==(const WString& other) const {
    return data_ != nullptr && other.data_ != nullptr && std::strcmp(data_, other.data_) == 0;
}

bool WString::operator==(const char* text) const {
    return data_ != nullptr && text != nullptr && std::strcmp(data_, text) == 0;
}

// Here a missing text counts as "", so this is not the plain opposite of ==.
bool WString::operator!=(const char* text) const {
    return std::strcmp(Text(), text != nullptr ? text : "") != 0;
}

bool WString::EqualsNoCaseString(const WString& other) const {
    return data_ != nullptr && other.data_ != nullptr && EqualNoCase(data_, other.data_);
}

bool WString::EqualsNoCase(const char* text) const {
    return data_ != nullptr && text != nullptr && EqualNoCase(data_, text);
}

// The order is by unsigned byte value, not by locale; a missing text sorts as "".
bool WString::operator>(const WString& other) const {
    return std::strcmp(Text(), other.Text()) > 0;
}

bool WString::operator<(const WString& other) const {
    return std::strcmp(Text(), other.Text()) < 0;
}

int WString::ToInt() const {
    return std::atoi(Text());
}

// atof also accepts hexadecimal floats, "inf" and "nan", which TextToFloat refuses.
float WString::ToFloat() const {
    return static_cast<float>(std::atof(Text()));
}

// All callers share one static string, so a result must be used or copied before the next call.
// The local buffer lets an earlier result serve as an argument.
const char* FormatTemp(const char* fmt, ...) {
    static WString text;
    char buffer[WString::kFormatBufferSize];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    text = buffer;
    return text.Text();
}
