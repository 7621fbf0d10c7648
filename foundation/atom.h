#pragma once
// Atoms: the game side's interned texts. An Atom is a signed 32-bit index into
// the one process-wide AtomTable; -1 is the none atom (reads as ""). Valid
// atoms are numbered densely from 0 in the order their texts were first
// interned during the run and are never freed, so they are valid only within
// one run: anything stored writes the atom's text (WriteAtom / ReadAtom).

#include <cstdint>

#include "foundation/shared_array.h"
#include "foundation/shared_string.h"

class Stream;

class Atom {
public:
    static constexpr int32_t kNone = -1;

    constexpr Atom() = default;
    constexpr Atom(int32_t value) : value_(value) {}       // NOLINT(google-explicit-constructor)
    constexpr operator int32_t() const { return value_; }  // NOLINT(google-explicit-constructor)

    constexpr int32_t Value() const { return value_; }
    constexpr bool IsValid() const { return value_ >= 0; }
    constexpr bool Equals(Atom other) const { return value_ == other.value_; }
    constexpr bool Differs(Atom other) const { return value_ != other.value_; }
    // The interned characters ("" for the none atom).
    const char* Text() const;
    // Byte-for-byte comparison of the atom's text with a text (null reads as "").
    bool IsText(const char* text) const;
    bool IsNotText(const char* text) const { return !IsText(text); }

private:
    int32_t value_ = kNone;
};

static_assert(sizeof(Atom) == 4, "an atom is stored as one 32-bit word");

constexpr bool IsValidAtom(Atom atom) {
    return atom.IsValid();
}
constexpr bool IsNoneAtom(Atom atom) {
    return atom.Value() == Atom::kNone;
}

// Arrays of atoms; new slots hold the none atom.
using AtomArray = SharedArray<Atom, 16>;

// The longest text the stream form of an atom carries.
inline constexpr int kMaxAtomTextLength = 1024;

class AtomTable {
public:
    // The atom of a NUL-terminated text, interning it when new; -1 for null or "".
    static Atom Intern(const char* text);
    // Interns n texts in order, as n calls of Intern would, into out[0..n):
    // text i is the first lengths[i] bytes of texts[i] up to any NUL among
    // them (need not be NUL-terminated); an empty one gives -1 (a file's atom
    // table). Answers the number of characters the texts have up to those
    // NULs, all together.
    static int64_t InternAll(const char* const* texts, const int32_t* lengths, int32_t n,
                             Atom* out);
    // Intern of a string's characters (-1 for the empty handle).
    static Atom InternString(const SharedString& text);
    // The atom of a text already interned, without adding it: -1 for null, ""
    // or a text the table does not hold (for texts from outside, which must not
    // grow the table).
    static Atom Find(const char* text);
    static Atom FindString(const SharedString& text);
    // The interned characters; "" for a negative atom or one the table does not hold.
    static const char* Text(Atom atom);
    // Number of atoms interned so far in this run.
    static int Count();

    // Stream form: int32 length (little-endian, at most 1024) then the characters
    // without a NUL; the none atom writes only a zero length. False when the
    // text is longer than 1024 or a write fails.
    static bool WriteAtom(Atom atom, Stream& stream);
    // Reads the stream form. The atom is -1 first; false on a short read or a
    // stored length above 1024 (then nothing more is read); a zero length gives
    // true with the none atom.
    static bool ReadAtom(Atom& atom, Stream& stream);
};

// A fixed text as a template argument of AtomOf.
template <int N>
struct AtomText {
    char text[N];
    constexpr AtomText(const char (&chars)[N]) {  // NOLINT(google-explicit-constructor)
        for (int i = 0; i < N; ++i)
            text[i] = chars[i];
    }
};

// The atom of a fixed text, interned the first time it is asked for and kept:
// the code names every atom of a literal text this way (a text made at run
// time goes to AtomTable::Intern; one from outside is only looked up, with
// AtomTable::Find). Interning again would search the text's bucket each time,
// and the buckets grow with the database. The text takes its place in the atom
// numbering at that first use, as with AtomTable::Intern.
//   GetProperty(record, AtomOf<"PenaltyTurns">())
template <AtomText T>
Atom AtomOf() {
    static const Atom atom = AtomTable::Intern(T.text);
    return atom;
}

// Reads n atoms into consecutive slots; n < 1 reads nothing. Stops at the first
// failure and gives false (the slots read so far keep their atoms).
bool ReadAtoms(Stream& stream, Atom* first, int n);
