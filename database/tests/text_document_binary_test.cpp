/*
 * Checks that a document's tables survive storage in an archive, and that a damaged stored form is
 * refused. A document goes through WriteBinary into a memory stream and comes back through
 * ReadBinary; the two are compared by the text that ReaderAnswers builds and by their stored
 * bytes. Other tests put the stored form together word by word, so they fix the order of its
 * counts, pools and lists: a change of layout in WriteBinary and ReadBinary must be made here too.
 */
#include "database/text_document_binary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/memory_stream.h"

namespace {

Atom A(const char* text) {
    return AtomTable::Intern(text);
}

SharedStringArray Lines(const std::vector<const char*>& texts) {
    SharedStringArray lines;
    for (const char* text : texts)
        *lines.AppendOne() = SharedString(text);
    return lines;
}

std::vector<uint8_t> Bytes(const MemoryStream& stream) {
    const PageBuffer& buffer = stream.Bytes();
    return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.Count());
}

// The checks are EXPECT and not ASSERT because a fatal assertion needs a function returning void.
// The bytes are copied out, since the stream ends with this call.
std::vector<uint8_t> WriteDocument(const TextDocument& doc) {
    MemoryStream stream;
    Archive archive;
    archive.BeginWrite(stream);
    EXPECT_TRUE(doc.WriteBinary(archive));
    EXPECT_TRUE(archive.FinishWrite());
    return Bytes(stream);
}

bool ReadDocument(MemoryStream& stream, TextDocument& doc) {
    // A stream just filled stands at its end. Going back to the start also lets one stream be read
    // several times.
    stream.Seek(0);
    Archive archive;
    if (!archive.OpenRead(stream)) return false;
    return doc.ReadBinary(archive);
}

// Everything the readers can tell about a document, block by block.
std::string ReaderAnswers(TextDocument& doc) {
    std::string out;
    doc.Rewind();
    while (doc.NextBlock()) {
        // The atom's number stands beside its text, so two atoms that print alike still give
        // different answers.
        out += std::string("[") + doc.GetBlockKind().Text() + "/" + doc.GetBlockName().Text() +
               "#" + std::to_string(doc.GetBlockKind().Value()) + "]";
        for (int i = 0; i < doc.GetEntryCount(); ++i) {
            out += std::string(" ") + doc.GetEntryType(i).Text() + " " + doc.GetEntryName(i).Text();
            const TextValueKindArray kinds = doc.GetValueKinds(i);
            const FloatArray floats = doc.GetFloatList(i);
            for (int v = 0; v < kinds.Count(); ++v) {
                // Floats are compared by their bits: std::to_string keeps six decimals, so 0.1 and
                // its nearest neighbours would all print as 0.100000.
                uint32_t bits = 0;
                std::memcpy(&bits, &floats[v], sizeof bits);
                out += " " + std::to_string(kinds[v]) + ":" + doc.GetStringList(i)[v].CStr() + ":" +
                       std::to_string(bits);
            }
        }
    }
    // The walk moves the cursor, so the document is left rewound, not where the caller had it.
    doc.Rewind();
    return out;
}

}  // namespace

TEST(TextDocumentBinaryTest, WrittenAndReadBackGivesTheSameAnswers) {
    TextDocument doc;
    // The values include 0.1, which has no exact binary form, and an entry with no value at all.
    doc.Parse(Lines({"BEGIN kind a", "  INTEGER x = 1", "  STRING s = two words", "END",
                     "BEGIN kind b", "  FLOATS f = 0.1 -2.5 1e30", "  ATOM none =", "END"}),
              kCombineDuplicate);
    // OVERWRITE and RESET leave pool values and entries that no block reaches.
    doc.Parse(Lines({"PRAGMA combine OVERWRITE", "BEGIN kind a", "  INTEGER x = 7 8", "END",
                     "PRAGMA combine RESET", "BEGIN kind b", "  ATOM g = gamma 3", "END"}),
              kCombineDuplicate);
    doc.Rewind();
    doc.SetEntry(A("ATOM"), A("unnamed"), "block");  // a block with neither kind nor name
    const std::string expected = ReaderAnswers(doc);
    const std::vector<uint8_t> written = WriteDocument(doc);
    {
        // The body is sized once, to exactly the form's bytes.
        MemoryStream stream;
        Archive archive;
        archive.BeginWrite(stream);
        ASSERT_TRUE(doc.WriteBinary(archive));
        EXPECT_EQ(archive.BodyBytes().Capacity(), archive.BodyBytes().Count());
    }

    MemoryStream stream;
    ASSERT_TRUE(stream.Write(written.data(), static_cast<int32_t>(written.size())));
    TextDocument read;
    ASSERT_TRUE(ReadDocument(stream, read));
    EXPECT_EQ(ReaderAnswers(read), expected);
    // The tables are stored as they are, leftovers included: writing the document
    // read back gives the same bytes.
    EXPECT_EQ(WriteDocument(read), written);

    // Reading replaces the tables but keeps the cursor.
    TextDocument positioned;
    positioned.AddBlock(A("old"), A("block"));
    ASSERT_TRUE(ReadDocument(stream, positioned));
    // The cursor was 0 on the old block and is still 0, so it now stands on the first block read.
    // ReaderAnswers has to come after these checks because it moves the cursor.
    EXPECT_EQ(positioned.GetCursor(), 0);
    EXPECT_EQ(positioned.GetBlockKind(), A("kind"));
    EXPECT_EQ(ReaderAnswers(positioned), expected);
}

TEST(TextDocumentBinaryTest, EmptyDocumentRoundTrips) {
    TextDocument doc;
    MemoryStream stream;
    const std::vector<uint8_t> written = WriteDocument(doc);
    ASSERT_TRUE(stream.Write(written.data(), static_cast<int32_t>(written.size())));
    TextDocument read;
    // The block put in first shows that reading an empty form clears the document instead of
    // leaving it alone.
    read.AddBlock(A("old"), A("block"));
    ASSERT_TRUE(ReadDocument(stream, read));
    EXPECT_EQ(read.GetBlockCount(), 0);
}

// A hand-written form of one block "k n" with the entry "INTEGER x = 5", and the
// same form with one word changed: every damaged form is refused and leaves the
// document as it was.
TEST(TextDocumentBinaryTest, DamagedFormsAreRefused) {
    enum Kind { kInt, kAtom, kByte };
    // One stored word: atom is used for kAtom and is null otherwise, value is used for the other
    // two.
    struct Item {
        Kind kind;
        int32_t value;
        const char* atom;
    };
    // The cases below pick items by index, so the order is fixed. From item 16 on, lists are a
    // length and then their elements: block 0 has one entry, number 0; that entry has one slot, 0,
    // and one kind, 3. Kind 3 selects the ints, so the value is ints[0], which is 5.
    const std::vector<Item> valid = {
        {kInt, 1, nullptr}, {kAtom, 0, "k"},     {kInt, 1, nullptr},     // 0-2: kinds, names
        {kAtom, 0, "n"},    {kInt, 1, nullptr},  {kAtom, 0, "INTEGER"},  // 3-5: entry types
        {kInt, 1, nullptr}, {kAtom, 0, "x"},                             // 6-7: entry names
        {kInt, 0, nullptr}, {kInt, 0, nullptr},                          // 8-9: atoms, floats
        {kInt, 1, nullptr}, {kInt, 5, nullptr},                          // 10-11: ints
        {kInt, 0, nullptr},                                              // 12: strings
        {kInt, 1, nullptr}, {kInt, 1, nullptr},  {kInt, 1, nullptr},     // 13-15: list counts
        {kInt, 1, nullptr}, {kInt, 0, nullptr},                          // 16-17: block 0
        {kInt, 1, nullptr}, {kInt, 0, nullptr},                          // 18-19: slots
        {kInt, 1, nullptr}, {kByte, 3, nullptr},                         // 20-21: kinds
    };
    // WriteAtom stores an index into the file's own atom table, so a kInt item in an atom's place
    // sets that index directly, as the case with 99 does.
    auto write = [](const std::vector<Item>& items, MemoryStream& stream) {
        Archive archive;
        archive.BeginWrite(stream);
        for (const Item& item : items) {
            if (item.kind == kInt) archive.WriteInt32(item.value);
            if (item.kind == kAtom) archive.WriteAtom(A(item.atom));
            if (item.kind == kByte) archive.WriteByte(item.value);
        }
        ASSERT_TRUE(archive.FinishWrite());
    };

    {
        // The undamaged form must be accepted first, or the refusals below would prove nothing
        // about the changed word.
        MemoryStream stream;
        write(valid, stream);
        TextDocument doc;
        ASSERT_TRUE(ReadDocument(stream, doc));
        ASSERT_TRUE(doc.FindBlock(A("k"), A("n")));
        EXPECT_EQ(doc.GetInt(doc.FindEntry(A("x")), 0), 5);
    }

    struct Case {
        const char* what;
        size_t item;
        Item replacement;
    };
    // The bad indices sit right at the limit: with one entry and one int, 0 is the last good index
    // and 1 is already refused.
    const Case cases[] = {
        {"negative count", 0, {kInt, -1, nullptr}},
        {"count beyond the bytes", 10, {kInt, 1000000, nullptr}},
        {"atom index outside the file's table", 1, {kInt, 99, nullptr}},
        {"entry index past the entries", 17, {kInt, 1, nullptr}},
        {"negative entry index", 17, {kInt, -1, nullptr}},
        {"slot outside its pool", 19, {kInt, 1, nullptr}},
        {"unknown value kind", 21, {kByte, 7, nullptr}},
        {"kind whose pool is empty", 21, {kByte, 1, nullptr}},
        {"block lists do not match the blocks", 13, {kInt, 2, nullptr}},
        {"slot lists do not match the entries", 14, {kInt, 0, nullptr}},
        {"kind list longer than the slot list", 20, {kInt, 2, nullptr}},
        {"negative list length", 16, {kInt, -5, nullptr}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Item> items = valid;
        items[c.item] = c.replacement;
        MemoryStream stream;
        write(items, stream);
        TextDocument doc;
        // A block put in beforehand makes a half-finished read visible: after the refusal it must
        // still be the one block there.
        doc.AddBlock(A("old"), A("block"));
        EXPECT_FALSE(ReadDocument(stream, doc));
        EXPECT_EQ(doc.GetBlockCount(), 1);
        EXPECT_EQ(doc.GetBlockKind(), A("old"));
    }

    // FinishWrite still closes the archive, so just the body is short. The cuts run from no items
    // at all up to 21 of 22, where the single kind byte is missing.
    for (size_t keep = 0; keep < valid.size(); ++keep) {
        SCOPED_TRACE("cut after " + std::to_string(keep) + " items");
        MemoryStream stream;
        write(std::vector<Item>(valid.begin(), valid.begin() + keep), stream);
        TextDocument doc;
        EXPECT_FALSE(ReadDocument(stream, doc));
        EXPECT_EQ(doc.GetBlockCount(), 0);
    }
}

// Stored strings read back up to their first NUL, whether or not their bytes
// end with one; a zero length is the empty string.
TEST(TextDocumentBinaryTest, StoredStringsReadUpToTheirFirstNul) {
    // The bytes are built with an explicit length where they hold a NUL, since a plain literal
    // would stop there: "th\0ree\0" is 7 bytes and reads back as "th".
    struct Stored {
        std::string bytes;
        const char* text;
    };
    const Stored strings[] = {
        {std::string("one\0", 4), "one"}, {std::string(), ""},
        {std::string("two"), "two"},      {std::string("th\0ree\0", 7), "th"},
        {std::string("x", 1), "x"},       {std::string("\0", 1), ""},
    };
    const int32_t count = static_cast<int32_t>(std::size(strings));
    MemoryStream stream;
    {
        Archive archive;
        archive.BeginWrite(stream);
        archive.WriteInt32(1);  // one block "k n"
        archive.WriteAtom(A("k"));
        archive.WriteInt32(1);
        archive.WriteAtom(A("n"));
        archive.WriteInt32(1);  // one entry "STRING s" holding every string
        archive.WriteAtom(A("STRING"));
        archive.WriteInt32(1);
        archive.WriteAtom(A("s"));
        archive.WriteInt32(0);  // no atoms, floats or ints
        archive.WriteInt32(0);
        archive.WriteInt32(0);
        archive.WriteInt32(count);
        for (const Stored& stored : strings) {
            const int32_t n = static_cast<int32_t>(stored.bytes.size());
            // The length counts the stored bytes, with any NUL among them; no terminator is added
            // for "two" or "x".
            archive.WriteInt32(n);
            archive.WriteRaw(stored.bytes.data(), n);
        }
        // One block list, one slot list and one kind list, matching the one block and one entry
        // above.
        archive.WriteInt32(1);
        archive.WriteInt32(1);
        archive.WriteInt32(1);
        archive.WriteInt32(1);  // the block's entry list
        archive.WriteInt32(0);
        archive.WriteInt32(count);  // the entry's slots
        for (int32_t i = 0; i < count; ++i)
            archive.WriteInt32(i);
        archive.WriteInt32(count);  // and kinds
        for (int32_t i = 0; i < count; ++i)
            archive.WriteByte(kTextValueString);
        ASSERT_TRUE(archive.FinishWrite());
    }
    TextDocument doc;
    ASSERT_TRUE(ReadDocument(stream, doc));
    // Finding the block also puts the cursor on it, and the entry number 0 used below counts
    // within that block.
    ASSERT_TRUE(doc.FindBlock(A("k"), A("n")));
    const SharedStringArray read = doc.GetStringList(0);
    ASSERT_EQ(read.Count(), count);
    for (int32_t i = 0; i < count; ++i)
        EXPECT_STREQ(read[i].CStr(), strings[i].text) << "string " << i;
    // Values are joined by single spaces. The empty second string gives the double space after
    // "one", and the empty last one leaves the space at the end.
    EXPECT_STREQ(doc.GetText(0).CStr(), "one  two th x ");
}

// The call answers true without reading, so true alone does not mean that a document was loaded.
TEST(TextDocumentBinaryTest, ReadingFromAWritingArchiveDoesNothing) {
    TextDocument doc;
    doc.AddBlock(A("old"), A("block"));
    MemoryStream stream;
    Archive archive;
    archive.BeginWrite(stream);
    EXPECT_TRUE(doc.ReadBinary(archive));
    EXPECT_EQ(doc.GetBlockCount(), 1);
}
