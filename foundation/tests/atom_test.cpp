/*
 * Checks, through the public calls alone, how texts become atoms, how atoms travel through a
 * MemoryStream, and how SharedString formats and splits text. The atom table outlives each test,
 * so the tests that expect new ids read AtomTable::Count() first and state their expectations
 * relative to it; none assumes an empty table. The stream tests write, seek back to 0 and read,
 * because the position stands at the end after a write. The formatting tests at the end share no
 * state with the rest.
 */
#include "foundation/atom.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/memory_stream.h"

namespace {

// Atoms are process-wide: tests intern texts no other test uses.
std::string Unique(const char* tag) {
    // One counter serves all tags, so two calls differ even with the same tag: the first call in a
    // process might give "atom_test.first.0" and the next "atom_test.second.1".
    static int serial = 0;
    return std::string("atom_test.") + tag + "." + std::to_string(serial++);
}

void PutInt32(MemoryStream& stream, int32_t v) {
    // The bytes go out lowest first, so 1025 becomes 01 04 00 00. The cast to uint32_t makes the
    // shift work on plain bits for negative values too: -7 becomes F9 FF FF FF.
    uint8_t b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
    stream.Write(b, 4);
}

TEST(AtomTable, InterningGivesDenseIdsInFirstInternOrder) {
    // Ids count up from 0 without gaps, so the count before an intern is the id the next new text
    // gets, whatever ran earlier in the process.
    const int before = AtomTable::Count();
    const std::string a = Unique("first");
    const std::string b = Unique("second");
    const Atom first = AtomTable::Intern(a.c_str());
    const Atom second = AtomTable::Intern(b.c_str());
    EXPECT_EQ(first, before);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(AtomTable::Intern(a.c_str()), first);
    EXPECT_EQ(AtomTable::InternString(SharedString(b.c_str())), second);
    EXPECT_STREQ(AtomTable::Text(first), a.c_str());
    EXPECT_TRUE(first.IsText(a.c_str()));
    EXPECT_TRUE(first.IsNotText(b.c_str()));

    // Case matters.
    const Atom upper = AtomTable::Intern("ATOM_TEST.CASE");
    const Atom lower = AtomTable::Intern("atom_test.case");
    EXPECT_NE(upper, lower);

    // Null and "" give the none atom and add nothing.
    const int count = AtomTable::Count();
    EXPECT_EQ(AtomTable::Intern(nullptr), -1);
    EXPECT_EQ(AtomTable::Intern(""), -1);
    EXPECT_EQ(AtomTable::InternString(SharedString()), -1);
    EXPECT_EQ(AtomTable::Count(), count);
    EXPECT_STREQ(AtomTable::Text(-1), "");
    // The highest id in use is count - 1, so count + 5 lies outside the table; the answer is an
    // empty text, not null.
    EXPECT_STREQ(AtomTable::Text(count + 5), "");
    EXPECT_TRUE(Atom().IsText(""));
    EXPECT_TRUE(IsNoneAtom(Atom()));
    EXPECT_FALSE(IsValidAtom(Atom()));
}

TEST(AtomTable, FindAnswersOnlyInternedTextsAndAddsNothing) {
    const std::string kept = Unique("found");
    const Atom atom = AtomTable::Intern(kept.c_str());
    // This text is built but not interned, and the count is taken after `kept` went in, so a Find
    // that added its argument would show up in the last check.
    const std::string absent = Unique("absent");
    const int count = AtomTable::Count();
    EXPECT_EQ(AtomTable::Find(kept.c_str()), atom);
    EXPECT_EQ(AtomTable::FindString(SharedString(kept.c_str())), atom);
    // A longer or shorter text, another case, null and "" name no atom.
    for (const std::string& text : {absent, kept + "x", kept.substr(0, kept.size() - 1),
                                    std::string("ATOM_TEST.FOUND"), std::string()}) {
        EXPECT_EQ(AtomTable::Find(text.c_str()), -1) << text;
    }
    EXPECT_EQ(AtomTable::Find(nullptr), -1);
    EXPECT_EQ(AtomTable::Count(), count);
}

TEST(AtomTable, AtomOfInternsAtItsFirstUseOnly) {
    // Building the program interns nothing: the atom numbering keeps the order
    // of first use.
    const int before = AtomTable::Count();
    const std::string text = Unique("kept");
    // This intern must come before the AtomOf below. Had the AtomOf text been registered at
    // program start, its id would lie below `before` and the check for before + 1 would fail.
    EXPECT_EQ(AtomTable::Intern(text.c_str()), before);
    // The literal must not be interned anywhere earlier in the process, or it would already have
    // an id and not get before + 1.
    const Atom kept = AtomOf<"atom_test.kept_word">();
    EXPECT_EQ(kept, before + 1);
    EXPECT_EQ(AtomOf<"atom_test.kept_word">(), kept);
    EXPECT_EQ(AtomTable::Intern("atom_test.kept_word"), kept);
    EXPECT_EQ(AtomTable::Count(), before + 2);
}

TEST(AtomTable, InternAllGivesTheAtomsOfSingleInternsInOrder) {
    const std::string known = Unique("known");
    const Atom knownAtom = AtomTable::Intern(known.c_str());
    const std::string fresh = Unique("fresh");
    const std::string later = Unique("later");
    // The explicit length 5 keeps the leading NUL and "tail" in the string; built from the bare
    // literal, the addition would stop at the NUL and append nothing.
    const std::string cut = fresh + std::string("\0tail", 5);
    struct Case {
        std::string bytes;  // not NUL-terminated where it is read
        int32_t length;
    };
    const std::vector<Case> cases = {
        {fresh + "XYZ", static_cast<int32_t>(fresh.size())},  // only the first bytes
        {known, static_cast<int32_t>(known.size())},
        {later, static_cast<int32_t>(later.size())},
        {cut, static_cast<int32_t>(cut.size())},  // up to its NUL: `fresh` again
        {"abc", 0},                               // empty: the none atom
        {"abc", -3},
        {std::string("\0x", 2), 2},
    };
    std::vector<const char*> texts;
    std::vector<int32_t> lengths;
    // The loop variable has to be a reference: `texts` keeps pointers into the strings of `cases`,
    // and pointers into a per-iteration copy would dangle by the time InternAll reads them.
    for (const Case& c : cases) {
        texts.push_back(c.bytes.data());
        lengths.push_back(c.length);
    }
    const int before = AtomTable::Count();
    std::vector<Atom> atoms(cases.size());
    AtomTable::InternAll(texts.data(), lengths.data(), static_cast<int32_t>(cases.size()),
                         atoms.data());
    // Only two of the seven entries are new. `fresh` takes `before`, `known` keeps its older id,
    // `later` takes before + 1, the cut text finds `fresh` again, and the last three are empty by
    // length or by a leading NUL.
    EXPECT_EQ(atoms, (std::vector<Atom>{before, knownAtom, before + 1, before, -1, -1, -1}));
    EXPECT_EQ(AtomTable::Count(), before + 2);
    EXPECT_STREQ(AtomTable::Text(before), fresh.c_str());
    EXPECT_EQ(AtomTable::Intern(later.c_str()), before + 1);
    // With a count of 0 the null arrays are not an error, and nothing is added.
    AtomTable::InternAll(nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(AtomTable::Count(), before + 2);
}

TEST(AtomTable, ManyTextsInOneBucketStayDistinct) {
    // Enough texts for the table to grow several times (each text placed
    // again by its kept hash) and for long runs of taken slots to probe.
    const int count = 250000;
    std::vector<Atom> atoms(count);
    for (int i = 0; i < count; ++i)
        atoms[i] = AtomTable::Intern(Unique("many").c_str());
    // ASSERT stops at the first wrong id, where EXPECT could report up to 249999 of them.
    for (int i = 1; i < count; ++i)
        ASSERT_EQ(atoms[i], atoms[0] + i);
    for (int i = 0; i < count; ++i) {
        // Going from id to text and back to id catches both a wrong stored text and a lookup that
        // lost an entry while the table grew.
        const std::string text = AtomTable::Text(atoms[i]);
        ASSERT_EQ(AtomTable::Intern(text.c_str()), atoms[i]) << text;
    }
}

TEST(AtomStream, NoneAtomWritesFourZeroBytes) {
    MemoryStream stream;
    ASSERT_TRUE(AtomTable::WriteAtom(Atom(), stream));
    ASSERT_EQ(stream.Size(), 4);
    const uint8_t zero[4] = {0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(stream.Bytes().Data(), zero, 4), 0);
    stream.Seek(0);
    // Starting from a real atom shows that reading a zero length assigns the none atom and does
    // not just leave the variable alone.
    Atom read = AtomTable::Intern("atom_test.overwritten");
    EXPECT_TRUE(AtomTable::ReadAtom(read, stream));
    EXPECT_EQ(read, -1);
}

TEST(AtomStream, RoundTripsTheLongestText) {
    // The prefix is 10 characters long, so 1014 more make exactly 1024, the longest text the
    // stream form takes.
    const std::string text = "atom_test." + std::string(1024 - 10, 'q');
    ASSERT_EQ(text.size(), 1024u);
    const Atom atom = AtomTable::Intern(text.c_str());
    MemoryStream stream;
    ASSERT_TRUE(AtomTable::WriteAtom(atom, stream));
    EXPECT_EQ(stream.Size(), 4 + 1024);
    EXPECT_EQ(stream.Bytes()[0], 0x00);  // 1024 little-endian
    EXPECT_EQ(stream.Bytes()[1], 0x04);
    stream.Seek(0);
    Atom read;
    EXPECT_TRUE(AtomTable::ReadAtom(read, stream));
    EXPECT_EQ(read, atom);

    const std::string longer = text + "x";
    MemoryStream refused;
    // The none atom would be written successfully, so the refusal shows that the table did take
    // the 1025 characters: the limit belongs to the stream form. The size of 0 below shows that
    // the length is not written ahead of the refusal.
    EXPECT_FALSE(AtomTable::WriteAtom(AtomTable::Intern(longer.c_str()), refused));
    EXPECT_EQ(refused.Size(), 0);
}

TEST(AtomStream, BadStoredFormsFailWithTheNoneAtom) {
    struct Row {
        const char* what;
        int32_t length;
        int bytesPresent;  // characters that follow the length
        bool ok;
    };
    // The first row supplies all 1025 characters, so only the limit can make it fail, not a lack
    // of data. Zero and negative lengths count as an empty text and succeed.
    const Row rows[] = {
        {"length above 1024", 1025, 1025, false},
        {"huge length", 0x7FFFFFFF, 8, false},
        {"short characters", 5, 3, false},
        {"negative length", -7, 0, true},
        {"zero length", 0, 0, true},
    };
    for (const Row& r : rows) {
        MemoryStream stream;
        PutInt32(stream, r.length);
        for (int i = 0; i < r.bytesPresent; ++i)
            stream.Write("z", 1);
        stream.Seek(0);
        // Any value other than -1 will do here; it proves that a failed read resets the atom too.
        Atom read = 3;
        EXPECT_EQ(AtomTable::ReadAtom(read, stream), r.ok) << r.what;
        EXPECT_EQ(read, -1) << r.what;
    }
    // Nothing but the length is consumed after a refused length.
    MemoryStream stream;
    PutInt32(stream, 1025);
    stream.Seek(0);
    Atom read;
    EXPECT_FALSE(AtomTable::ReadAtom(read, stream));
    EXPECT_EQ(stream.Tell(), 4);

    MemoryStream empty;
    EXPECT_FALSE(AtomTable::ReadAtom(read, empty));
}

TEST(AtomStream, ReadAtomsStopsAtTheFirstFailure) {
    const Atom a = AtomTable::Intern("atom_test.list.a");
    const Atom b = AtomTable::Intern("atom_test.list.b");
    MemoryStream stream;
    AtomTable::WriteAtom(a, stream);
    AtomTable::WriteAtom(b, stream);
    PutInt32(stream, 2000);
    stream.Seek(0);
    // The 7 marks slots that were not touched. The refused length 2000 sets slots[2] to the none
    // atom, and slots[3] keeps its 7 because reading ends there.
    Atom slots[4] = {7, 7, 7, 7};
    EXPECT_FALSE(ReadAtoms(stream, slots, 4));
    EXPECT_EQ(slots[0], a);
    EXPECT_EQ(slots[1], b);
    EXPECT_EQ(slots[2], -1);
    EXPECT_EQ(slots[3], 7);
    EXPECT_TRUE(ReadAtoms(stream, slots, 0));
}

TEST(StringFormatting, NumbersAndFormat) {
    EXPECT_STREQ(SharedString::FromFloat(1.5f).CStr(), "1.500000");
    // Count() includes the terminating NUL, Length() does not: "1.500000" has 8 characters and a
    // count of 9.
    EXPECT_EQ(SharedString::FromFloat(1.5f).Count(), 9);
    EXPECT_STREQ(SharedString::FromInt(-3).CStr(), "-3");
    // The widest float still fits.
    EXPECT_STREQ(SharedString::FromFloat(-FLT_MAX).CStr(),
                 "-340282346638528859811704183484516925440.000000");

    SharedString target("old");
    SharedString::Format(target, "%s=%d", "hp", 12);
    EXPECT_STREQ(target.CStr(), "hp=12");
    EXPECT_EQ(target.Count(), 6);

    // A result longer than the buffer is cut, never written past it.
    const std::string big(6000, 'w');
    SharedString::Format(target, "<%s>", big.c_str());
    // The full result would be 6002 characters. One byte of the buffer goes to the NUL, and the
    // last character kept is a 'w', so the '>' was cut. A kFormatBufferSize above 6002 would need
    // a longer `big`.
    EXPECT_EQ(target.Length(), kFormatBufferSize - 1);
    EXPECT_EQ(target.CStr()[0], '<');
    EXPECT_EQ(target.CStr()[kFormatBufferSize - 2], 'w');
}

TEST(StringFormatting, Tokenize) {
    struct Row {
        const char* text;
        const char* kept;
        const char* dropped;
        const char* expect;  // tokens joined by '|'
        int tokens;
    };
    // Delimiters of both kinds end the current token; a kept one then becomes a token itself. In
    // "a,;b" the ',' ends "a" and is kept, the ';' has nothing in front of it to end, and "b"
    // follows: three tokens.
    const Row rows[] = {
        {"a b", " ", " ", "a|b", 2},            // a delimiter in both sets is dropped
        {"rec@part@", "", "@", "rec|part", 2},  // dropped at-sign
        {"@@@", "", "@", "", 0},                // only dropped delimiters: no token
        {"one two", " ", "", "one| |two", 3},   // kept blank survives as a token
        {"  x", " ", nullptr, " | |x", 3},
        {"plain", ",", ";", "plain", 1},  // no delimiter: the text itself
        {"a,;b", ",", ";", "a|,|b", 3},   // never an empty token
        {"", " ", "@", "", 0},
    };
    for (const Row& r : rows) {
        SharedStringArray tokens = SharedString::Tokenize(SharedString(r.text), r.kept, r.dropped);
        std::string joined;
        for (int i = 0; i < tokens.Count(); ++i) {
            if (i) joined += '|';
            joined += tokens[i].CStr();
            EXPECT_EQ(tokens[i].Count(), tokens[i].Length() + 1);
        }
        // The joined text alone can't tell no tokens from one empty token, as both give "", so the
        // number is checked as well.
        EXPECT_EQ(tokens.Count(), r.tokens) << r.text;
        EXPECT_EQ(joined, r.expect) << r.text;
    }
}

}  // namespace
