#include "database/archive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "database/scramble_stream.h"
#include "foundation/memory_stream.h"
#include "foundation/random.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes StreamBytes(const MemoryStream& stream) {
    const PageBuffer& buffer = stream.Bytes();
    return Bytes(buffer.Data(), buffer.Data() + buffer.Count());
}

void LoadBytes(MemoryStream& stream, const Bytes& bytes) {
    PageBuffer buffer;
    if (!bytes.empty()) {
        buffer.ResetSize(static_cast<int>(bytes.size()));
        std::memcpy(buffer.Data(), bytes.data(), bytes.size());
    }
    stream.AssignBytes(buffer);
}

int32_t Int32At(const Bytes& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(bytes.at(at + i)) << (8 * i);
    return static_cast<int32_t>(v);
}

void PutInt32(Bytes& bytes, int32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Writes a few nested records that use every primitive.
void WriteSample(Archive& archive) {
    ArchiveRecord outer{AtomTable::Intern("outer"), 1, 0};
    ASSERT_TRUE(archive.BeginRecord(outer));
    ArchiveRecord first{AtomTable::Intern("first"), 2, 7};
    ASSERT_TRUE(archive.BeginRecord(first));
    archive.WriteInt32(10);
    archive.WriteInt32(20);
    archive.WriteString("abc");
    ASSERT_TRUE(archive.EndRecord(first));
    ArchiveRecord second{AtomTable::Intern("second"), 3, 0};
    ASSERT_TRUE(archive.BeginRecord(second));
    archive.WriteInt32(30);
    archive.WriteAtom(AtomTable::Intern("value"));
    archive.WriteByte(0x1FF);
    archive.WriteInt32(1);
    ASSERT_TRUE(archive.EndRecord(second));
    ASSERT_TRUE(archive.EndRecord(outer));
    ArchiveRecord after{AtomTable::Intern("after"), 4, 0};
    ASSERT_TRUE(archive.BeginRecord(after));
    archive.WriteInt32(40);
    archive.WriteString(SharedString());
    ASSERT_TRUE(archive.EndRecord(after));
}

Bytes SampleFile() {
    MemoryStream stream;
    Archive archive;
    archive.BeginWrite(stream);
    WriteSample(archive);
    EXPECT_TRUE(archive.FinishWrite());
    return StreamBytes(stream);
}

TEST(Archive, NestedRecordsSkipWhatTheOwnerDoesNotRead) {
    MemoryStream stream;
    LoadBytes(stream, SampleFile());
    Archive archive;
    ASSERT_TRUE(archive.OpenRead(stream));

    ArchiveRecord outer;
    ASSERT_TRUE(archive.BeginRecord(outer));
    EXPECT_TRUE(outer.id.IsText("outer"));
    EXPECT_EQ(outer.number, 1);

    // The owner reads only the first int32 of the first inner record.
    ArchiveRecord inner;
    ASSERT_TRUE(archive.BeginRecord(inner));
    EXPECT_TRUE(inner.id.IsText("first"));
    EXPECT_EQ(inner.number, 2);
    EXPECT_EQ(inner.extra, 7);
    int32_t value = 0;
    ASSERT_TRUE(archive.ReadInt32(value));
    EXPECT_EQ(value, 10);
    ASSERT_TRUE(archive.EndRecord(inner));

    ASSERT_TRUE(archive.BeginRecord(inner));
    EXPECT_TRUE(inner.id.IsText("second"));
    ASSERT_TRUE(archive.ReadInt32(value));
    EXPECT_EQ(value, 30);
    Atom atom;
    ASSERT_TRUE(archive.ReadAtom(atom));
    EXPECT_TRUE(atom.IsText("value"));
    uint8_t byte = 0;
    ASSERT_TRUE(archive.ReadByte(byte));
    EXPECT_EQ(byte, 0xFF);
    bool flag = false;
    ASSERT_TRUE(archive.ReadBool(flag));
    EXPECT_TRUE(flag);
    ASSERT_TRUE(archive.EndRecord(inner));

    // The inner loop stops at the outer record's end although a record follows.
    EXPECT_FALSE(archive.BeginRecord(inner));
    ASSERT_TRUE(archive.EndRecord(outer));

    ASSERT_TRUE(archive.BeginRecord(outer));
    EXPECT_TRUE(outer.id.IsText("after"));
    ASSERT_TRUE(archive.ReadInt32(value));
    EXPECT_EQ(value, 40);
    SharedString text("x");
    ASSERT_TRUE(archive.ReadString(text));
    EXPECT_EQ(text.Count(), 0);
    ASSERT_TRUE(archive.EndRecord(outer));
    EXPECT_FALSE(archive.BeginRecord(outer));
}

TEST(Archive, FileLayoutStringsAndAtomTable) {
    MemoryStream stream;
    Archive archive;
    archive.BeginWrite(stream);
    archive.WriteString("abc");
    const Atom repeated = AtomTable::Intern("repeated");
    for (int i = 0; i < 10; ++i)
        archive.WriteAtom(repeated);
    archive.WriteAtom(Atom());
    ASSERT_TRUE(archive.FinishWrite());
    EXPECT_EQ(archive.Atoms().Count(), 2);

    const Bytes file = StreamBytes(stream);
    size_t at = 0;
    EXPECT_EQ(Int32At(file, at), 0);      // no header bytes
    EXPECT_EQ(Int32At(file, at + 4), 0);  // header value
    EXPECT_EQ(Int32At(file, at + 8), 2);  // atoms: "repeated" once, then the none atom
    at += 12;
    EXPECT_EQ(Int32At(file, at), 8);
    EXPECT_EQ(std::memcmp(file.data() + at + 4, "repeated", 8), 0);
    at += 12;
    EXPECT_EQ(Int32At(file, at), 0);  // the none atom is a zero length
    at += 4;
    EXPECT_EQ(Int32At(file, at), 4 + 4 + 40 + 4);  // body size
    at += 4;
    EXPECT_EQ(Int32At(file, at), 4);  // "abc" as 4 bytes with its zero
    EXPECT_EQ(std::memcmp(file.data() + at + 4, "abc\0", 4), 0);
    at += 8;
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Int32At(file, at + 4 * i), 0);
    EXPECT_EQ(Int32At(file, at + 40), 1);
    EXPECT_EQ(file.size(), at + 44);
}

TEST(Archive, SameRecordsGiveByteIdenticalFiles) {
    const Bytes first = SampleFile();
    AtomTable::Intern("an atom interned in between changes no file");
    EXPECT_EQ(first, SampleFile());
}

TEST(Archive, PrimitivesOfTheOtherModeDoNothing) {
    MemoryStream stream;
    Archive archive;
    archive.BeginWrite(stream);
    int32_t value = 5;
    bool flag = true;
    SharedString text("keep");
    Atom atom = AtomTable::Intern("keep");
    EXPECT_TRUE(archive.ReadInt32(value));
    EXPECT_TRUE(archive.ReadBool(flag));
    EXPECT_TRUE(archive.ReadString(text));
    EXPECT_TRUE(archive.ReadAtom(atom));
    EXPECT_EQ(value, 5);
    EXPECT_FALSE(flag);  // a bool read on a writing archive becomes false
    EXPECT_STREQ(text.CStr(), "keep");
    EXPECT_TRUE(atom.IsText("keep"));
    ASSERT_TRUE(archive.FinishWrite());

    MemoryStream input;
    LoadBytes(input, StreamBytes(stream));
    Archive reader;
    ASSERT_TRUE(reader.OpenRead(input));
    EXPECT_TRUE(reader.WriteInt32(1));
    EXPECT_TRUE(reader.WriteString("x"));
    EXPECT_TRUE(reader.WriteAtom(atom));
    EXPECT_TRUE(reader.FinishWrite());
    EXPECT_EQ(reader.BodyBytes().Count(), 0);
    ArchiveRecord record;
    EXPECT_FALSE(reader.BeginRecord(record));  // an empty body holds no record
}

// Words and atoms put into the body in place or in one step, and the same
// written one at a time, give the same file: the same bytes and the same atom
// table. The words start at an odd offset and run over several blocks.
TEST(Archive, WordsPutInPlaceAreTheWordsWrittenOneByOne) {
    std::vector<Atom> atoms;
    for (int i = 0; i < 50; ++i)
        atoms.push_back(i % 9 == 0 ? Atom()
                                   : AtomTable::Intern(("put" + std::to_string(i)).c_str()));
    // Word i: an atom's index when i % 3 == 0, else a number.
    constexpr int32_t kWords = 40000;
    const auto atomOf = [&](int32_t i) { return atoms[static_cast<size_t>(i * 7) % atoms.size()]; };

    MemoryStream single;
    {
        Archive archive;
        archive.BeginWrite(single);
        archive.WriteByte(3);
        for (int32_t i = 0; i < kWords; ++i) {
            if (i % 3 == 0) {
                archive.WriteAtom(atomOf(i));
            } else {
                archive.WriteInt32(i * 977);
            }
        }
        const int32_t group[3] = {1, -2, 3};
        for (int32_t i = 0; i < 3; ++i)
            archive.WriteInt32(group[i]);
        ASSERT_TRUE(archive.FinishWrite());
    }
    MemoryStream inPlace;
    {
        Archive archive;
        archive.BeginWrite(inPlace);
        archive.WriteByte(3);
        // Room for 1,000 words at a time, of which 999 are put there.
        for (int32_t i = 0; i < kWords;) {
            uint8_t* end = nullptr;
            uint8_t* at = archive.RoomInPlace(4000, end);
            ASSERT_NE(at, nullptr);
            ASSERT_GE(end - at, 4000);
            for (int32_t k = 0; k < 999 && i < kWords; ++k, ++i) {
                const int32_t word = i % 3 == 0 ? archive.AtomIndex(atomOf(i)) : i * 977;
                for (int b = 0; b < 4; ++b)
                    *at++ = static_cast<uint8_t>(static_cast<uint32_t>(word) >> (8 * b));
            }
            archive.WroteInPlace(at);
        }
        const int32_t group[3] = {1, -2, 3};
        ASSERT_TRUE(archive.WriteInt32s(group, 3));
        EXPECT_FALSE(archive.WriteInt32s(group, -1));
        ASSERT_TRUE(archive.FinishWrite());
    }
    EXPECT_TRUE(StreamBytes(single) == StreamBytes(inPlace));

    // A reading archive gives no room and no index, and writes nothing.
    MemoryStream input;
    LoadBytes(input, StreamBytes(single));
    Archive reader;
    ASSERT_TRUE(reader.OpenRead(input));
    const int32_t bodySize = reader.BodySize();
    const int atomCount = reader.Atoms().Count();
    uint8_t* end = nullptr;
    EXPECT_EQ(reader.RoomInPlace(4, end), nullptr);
    EXPECT_EQ(reader.AtomIndex(atoms[1]), -1);
    const int32_t word = 1;
    EXPECT_TRUE(reader.WriteInt32s(&word, 1));
    EXPECT_EQ(reader.BodySize(), bodySize);
    EXPECT_EQ(reader.Atoms().Count(), atomCount);
}

TEST(Archive, ReadingKeepsTheHeaderOfTheFile) {
    Bytes file;
    PutInt32(file, 3);
    file.insert(file.end(), {'h', 'd', 'r'});
    PutInt32(file, 77);
    PutInt32(file, 2);
    PutInt32(file, 0);  // the none atom
    PutInt32(file, 1);
    file.push_back('q');
    PutInt32(file, 4);
    PutInt32(file, 1);  // an index into the atom table
    MemoryStream stream;
    LoadBytes(stream, file);
    Archive archive;
    ASSERT_TRUE(archive.OpenRead(stream));
    EXPECT_EQ(archive.HeaderValue(), 77);
    ASSERT_EQ(archive.HeaderBytes().Count(), 3);
    EXPECT_EQ(archive.HeaderBytes()[2], 'r');
    ASSERT_EQ(archive.Atoms().Count(), 2);
    EXPECT_EQ(archive.Atoms()[0], Atom());
    Atom atom;
    ASSERT_TRUE(archive.ReadAtom(atom));
    EXPECT_TRUE(atom.IsText("q"));
    EXPECT_FALSE(archive.ReadAtom(atom));  // past the body
    EXPECT_EQ(atom, Atom());
}

// A body of raw words read through one archive.
struct BodyReader {
    MemoryStream stream;
    Archive archive;

    // `bodyBytes`: the body cut to that many bytes (all of the words: -1).
    explicit BodyReader(const std::vector<int32_t>& words, int32_t atomCount = 1,
                        int32_t bodyBytes = -1) {
        Bytes file;
        PutInt32(file, 0);
        PutInt32(file, 0);
        PutInt32(file, atomCount);
        for (int32_t i = 0; i < atomCount; ++i) {
            PutInt32(file, 1);
            file.push_back(static_cast<uint8_t>('a' + i));
        }
        const int32_t size = bodyBytes >= 0 ? bodyBytes : static_cast<int32_t>(words.size() * 4);
        PutInt32(file, size);
        for (int32_t w : words)
            PutInt32(file, w);
        file.resize(file.size() - words.size() * 4 + static_cast<size_t>(size));
        LoadBytes(stream, file);
        EXPECT_TRUE(archive.OpenRead(stream));
    }
};

TEST(Archive, RecordEndsOutsideTheirParentAreRefused) {
    struct Case {
        const char* what;
        std::vector<int32_t> body;
    };
    const Case cases[] = {
        {"end before the header's own end", {8, 0, 0, 0}},
        {"end before the start", {-4, 0, 0, 0}},
        {"end beyond the body", {20, 0, 0, 0}},
        {"header cut by the body's end", {12, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BodyReader reader(c.body);
        ArchiveRecord record;
        EXPECT_FALSE(reader.archive.BeginRecord(record));
    }

    // An inner record that claims to end beyond its parent.
    BodyReader reader({36, 0, 0, 0, 40, 0, 0, 0, 0, 0});
    ArchiveRecord outer;
    ASSERT_TRUE(reader.archive.BeginRecord(outer));
    ArchiveRecord inner;
    EXPECT_FALSE(reader.archive.BeginRecord(inner));
    ASSERT_TRUE(reader.archive.EndRecord(outer));
    EXPECT_FALSE(reader.archive.BeginRecord(outer));

    // An id index outside the table gives the id -1 without failing.
    BodyReader unknownId({16, 9, 5, 0});
    ArchiveRecord record;
    ASSERT_TRUE(unknownId.archive.BeginRecord(record));
    EXPECT_EQ(record.id, Atom());
    EXPECT_EQ(record.number, 5);
}

// How a record loop saw the records: each header, the words its owner read
// and where the archive stood after it, then the loop's answer and where it
// stopped.
struct RecordWalk {
    std::vector<std::string> seen;
    bool result = false;
    int64_t stoppedAt = 0;
    int32_t bytesLeft = 0;
};

void ExpectSameWalk(const RecordWalk& actual, const RecordWalk& expected) {
    EXPECT_EQ(actual.seen, expected.seen);
    EXPECT_EQ(actual.result, expected.result);
    EXPECT_EQ(actual.stoppedAt, expected.stoppedAt);
    EXPECT_EQ(actual.bytesLeft, expected.bytesLeft);
}

std::string HeaderText(const ArchiveRecord& header) {
    return std::string(header.id.IsValid() ? header.id.Text() : "-") + " " +
           std::to_string(header.number) + " " + std::to_string(header.extra) + " end " +
           std::to_string(header.endOffset) + " limit " + std::to_string(header.savedLimit);
}

// The owner of the walked records: a record of 0, 4 or 8 bytes is taken
// whole (its words), any other is read through the archive (one word, the
// rest left to the record's end).
bool TakesWhole(int32_t size) {
    return size == 0 || size == 4 || size == 8;
}

// The records up to the read limit with the given begin and end.
template <typename Begin, typename End>
RecordWalk WalkByRecords(Archive& archive, Begin begin, End end) {
    RecordWalk walk;
    walk.result = true;
    ArchiveRecord header;
    while (begin(header)) {
        // The read limit is the record's end.
        const int32_t size = archive.BytesLeft();
        walk.seen.push_back(HeaderText(header) + " from " +
                            std::to_string(header.endOffset - size - 16));
        if (TakesWhole(size)) {
            int32_t words[2] = {0, 0};
            EXPECT_TRUE(archive.ReadInt32s(words, size / 4));
            walk.seen.push_back("took " + std::to_string(words[0]) + " " +
                                std::to_string(words[1]));
        } else {
            int32_t word = 0;
            if (!archive.ReadInt32(word)) {
                walk.result = false;
                break;
            }
            walk.seen.push_back("read " + std::to_string(word));
        }
        if (!end(header)) {
            walk.result = false;
            break;
        }
    }
    walk.stoppedAt = archive.FileOffset();
    walk.bytesLeft = archive.BytesLeft();
    return walk;
}

RecordWalk WalkInPlace(Archive& archive) {
    RecordWalk walk;
    ArchiveRecord header;
    const auto take = [&](const ArchiveRecord& record, const uint8_t* contents, int32_t size) {
        walk.seen.push_back(HeaderText(record) + " from " +
                            std::to_string(record.endOffset - size - 16));
        if (!TakesWhole(size)) return false;
        walk.seen.push_back("took " + std::to_string(size >= 4 ? LoadInt32LE(contents) : 0) + " " +
                            std::to_string(size >= 8 ? LoadInt32LE(contents + 4) : 0));
        return true;
    };
    const auto read = [&](ArchiveRecord&) {
        int32_t word = 0;
        if (!archive.ReadInt32(word)) return false;
        walk.seen.push_back("read " + std::to_string(word));
        return true;
    };
    walk.result = archive.ReadRecordsInPlace(header, take, read);
    walk.stoppedAt = archive.FileOffset();
    walk.bytesLeft = archive.BytesLeft();
    return walk;
}

// The in-place record loop, the inline begin and end and BeginRecord and
// EndRecord read the same bytes alike: the same headers and values, the same
// answers, the archive left at the same place, for whole, long and short
// records, records nested in an enclosing one, and every kind of damage.
TEST(Archive, InPlaceAndInlineRecordReadsMatchBeginAndEndRecord) {
    struct Case {
        const char* what;
        std::vector<int32_t> body;
        bool nested = false;     // the walk runs inside the body's first record
        int32_t bodyBytes = -1;  // the body cut to this many bytes
    };
    const Case cases[] = {
        {"records of 0, 4 and 8 bytes", {16, 0, 1, 2, 36, 1, 3, 4, 77, 60, 2, 5, 6, -1, 8}},
        {"a record longer than its owner reads", {28, 0, 0, 0, 5, 6, 7, 48, 1, 0, 0, 9, 8, 7}},
        // A record of 2 bytes: the word read runs past its end (the next
        // record, which then starts inside a word, still reads).
        {"a record shorter than a word", {18, 0, 0, 0, 0x00220000, 0, 0, 0x00050000, 0x00070000}},
        {"an id outside the table", {16, 9, 5, 0}},
        {"end before the header's own end", {20, 0, 0, 0, 1, 8, 0, 0, 0}},
        {"end beyond the body", {20, 0, 0, 0, 1, 40, 0, 0, 0}},
        {"header cut by the body's end", {16, 0, 0, 0, 12, 0, 0}},
        {"the last record's word runs past the body", {18, 0, 0, 0, 0x4444}, false, 18},
        {"records inside an enclosing one",
         {56, 1, 0, 0, 36, 0, 0, 0, 3, 56, 1, 2, 3, 4, 9, 9},
         true},
        {"an inner record ending beyond its parent", {36, 0, 0, 0, 40, 0, 0, 0, 0, 0}, true},
        {"an inner header cut by its parent's end", {28, 0, 0, 0, 44, 0, 0, 3, 3, 3, 3}, true},
        {"no records", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<int32_t>& body = c.body;
        BodyReader general(body, 3, c.bodyBytes);
        BodyReader inlined(body, 3, c.bodyBytes);
        BodyReader inPlace(body, 3, c.bodyBytes);
        if (c.nested) {
            ArchiveRecord outer[3];
            ASSERT_TRUE(general.archive.BeginRecord(outer[0]));
            ASSERT_TRUE(inlined.archive.BeginRecord(outer[1]));
            ASSERT_TRUE(inPlace.archive.BeginRecord(outer[2]));
        }
        const RecordWalk expected = WalkByRecords(
            general.archive, [&](ArchiveRecord& h) { return general.archive.BeginRecord(h); },
            [&](ArchiveRecord& h) { return general.archive.EndRecord(h); });
        const RecordWalk byInline = WalkByRecords(
            inlined.archive, [&](ArchiveRecord& h) { return inlined.archive.BeginReadRecord(h); },
            [&](ArchiveRecord& h) { return inlined.archive.EndReadRecord(h); });
        ExpectSameWalk(byInline, expected);
        ExpectSameWalk(WalkInPlace(inPlace.archive), expected);
    }
}

// An end with a header that does not belong to the body fails as EndRecord
// fails; a writing archive has nothing to read and writes nothing.
TEST(Archive, InlineRecordReadsRefuseForeignHeadersAndWritingArchives) {
    BodyReader reader({16, 0, 0, 0});
    ArchiveRecord foreign;
    foreign.endOffset = 16;
    foreign.savedLimit = 20;
    EXPECT_FALSE(reader.archive.EndRecord(foreign));
    EXPECT_FALSE(reader.archive.EndReadRecord(foreign));
    foreign.endOffset = -1;
    foreign.savedLimit = 0;
    EXPECT_FALSE(reader.archive.EndRecord(foreign));
    EXPECT_FALSE(reader.archive.EndReadRecord(foreign));

    MemoryStream file;
    Archive writer;
    writer.BeginWrite(file);
    ArchiveRecord header{AtomTable::Intern("w"), 1, 2};
    EXPECT_FALSE(writer.BeginReadRecord(header));
    EXPECT_FALSE(writer.EndReadRecord(header));
    bool called = false;
    EXPECT_TRUE(writer.ReadRecordsInPlace(
        header, [&](const ArchiveRecord&, const uint8_t*, int32_t) { return called = true; },
        [&](ArchiveRecord&) { return called = true; }));
    EXPECT_FALSE(called);
    EXPECT_EQ(writer.BodySize(), 0);
}

TEST(Archive, StringsAreBoundedAndAlwaysTerminated) {
    BodyReader unterminated({3, 0x64636261});  // n = 3, then the bytes "abcd"
    SharedString text;
    ASSERT_TRUE(unterminated.archive.ReadString(text));
    EXPECT_STREQ(text.CStr(), "abc");
    EXPECT_EQ(text.Count(), 4);

    BodyReader tooLong({1000, 0});
    text = "before";
    EXPECT_FALSE(tooLong.archive.ReadString(text));
    EXPECT_STREQ(text.CStr(), "before");

    BodyReader negative({-1});
    EXPECT_FALSE(negative.archive.ReadString(text));
}

TEST(Archive, CountsBeyondTheFileFailWithoutAllocating) {
    struct Case {
        const char* what;
        std::vector<int32_t> words;
    };
    const Case cases[] = {
        {"header bytes", {0x7FFFFFFF}},
        {"negative header", {-5}},
        {"atom count", {0, 0, 0x7FFFFFFF}},
        {"atom longer than 1024", {0, 0, 1, 1025}},
        {"body size", {0, 0, 0, 0x7FFFFFF0, 1, 2}},
        {"negative body", {0, 0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file;
        for (int32_t w : c.words)
            PutInt32(file, w);
        MemoryStream stream;
        LoadBytes(stream, file);
        Archive archive;
        EXPECT_FALSE(archive.OpenRead(stream));
    }
}

TEST(Archive, ScrambledFileIsWrittenInBlocksAndReadsBack) {
    // A large body through the base files' scrambler: the stored bytes reach
    // the file in a few large writes, and read back whole.
    struct CountingStream : MemoryStream {
        bool Write(const void* bytes, int32_t size) override {
            ++writes;
            return MemoryStream::Write(bytes, size);
        }
        int writes = 0;
    };
    CountingStream file;
    {
        ScrambleStream scrambled(file);
        Archive writer;
        writer.BeginWrite(scrambled);
        for (int32_t i = 0; i < 50000; ++i)
            ASSERT_TRUE(writer.WriteInt32(i));
        ASSERT_TRUE(writer.FinishWrite());
    }
    EXPECT_LT(file.writes, 100);
    file.Seek(0);
    ScrambleStream scrambled(file);
    Archive reader;
    ASSERT_TRUE(reader.OpenRead(scrambled));
    for (int32_t i = 0; i < 50000; ++i) {
        int32_t value = -1;
        ASSERT_TRUE(reader.ReadInt32(value));
        ASSERT_EQ(value, i);
    }
    EXPECT_EQ(reader.BytesLeft(), 0);
}

TEST(Archive, ManyAtomsEnterTheTableOnceEachInOrder) {
    // 5,001 distinct atoms, each written twice: the table holds each once, in
    // the order first written, sized once rather than grown atom by atom.
    MemoryStream stream;
    Archive writer;
    writer.BeginWrite(stream);
    std::vector<Atom> atoms;
    for (int i = 0; i < 5001; ++i)
        atoms.push_back(AtomTable::Intern(("ATOM_Many" + std::to_string(i)).c_str()));
    for (int pass = 0; pass < 2; ++pass) {
        for (const Atom atom : atoms)
            ASSERT_TRUE(writer.WriteAtom(atom));
    }
    ASSERT_EQ(writer.Atoms().Count(), 5001);
    EXPECT_EQ(writer.Atoms().Capacity(), 5001);
    ASSERT_TRUE(writer.FinishWrite());

    stream.Seek(0);
    Archive reader;
    ASSERT_TRUE(reader.OpenRead(stream));
    ASSERT_EQ(reader.Atoms().Count(), 5001);
    for (int i = 0; i < 10002; ++i) {
        Atom atom;
        ASSERT_TRUE(reader.ReadAtom(atom));
        ASSERT_EQ(atom, atoms[static_cast<size_t>(i % 5001)]);
    }
}

// Hands every call to a memory stream but keeps the base's answer that call
// sizes matter, so the archive reads it one value at a time.
class PerCallStream final : public Stream {
public:
    explicit PerCallStream(MemoryStream& inner) : inner_(inner) {}
    bool Read(void* bytes, int32_t size) override { return inner_.Read(bytes, size); }
    bool ReadItems(void* bytes, int32_t elementSize, int32_t count) override {
        return inner_.ReadItems(bytes, elementSize, count);
    }
    bool Seek(int32_t position) override { return inner_.Seek(position); }
    int32_t Tell() override { return inner_.Tell(); }
    int32_t Size() override { return inner_.Size(); }

private:
    MemoryStream& inner_;
};

// A plain stream's atom table is read in large reads and parsed from memory;
// the archive must read exactly what it reads one value at a time: the same
// atoms in the same order, header, body and body offset, the stream left just
// after the body, and the same refusals of a cut file.
TEST(Archive, LargeReadsOfTheAtomTableReadWhatSingleReadsRead) {
    Bytes file;
    PutInt32(file, 3);
    file.insert(file.end(), {'h', 'd', 'r'});
    PutInt32(file, 77);
    std::vector<std::string> texts;
    for (int i = 0; i < 3000; ++i) {
        // Lengths up to the limit, so the table spans several reads.
        const std::string text = "archive_table." + std::to_string(i) + "." +
                                 std::string(static_cast<size_t>(i * 37 % 1000), 'a' + i % 26);
        texts.push_back(text);
    }
    texts.push_back(texts[5]);                  // a text again
    texts.push_back(std::string("ab\0cd", 5));  // read up to its NUL
    texts.push_back(std::string());             // the none atom
    PutInt32(file, static_cast<int32_t>(texts.size() + 1));
    for (const std::string& text : texts) {
        PutInt32(file, static_cast<int32_t>(text.size()));
        file.insert(file.end(), text.begin(), text.end());
    }
    PutInt32(file, -4);  // a negative length reads as the none atom too
    const size_t bodyAt = file.size() + 4;
    PutInt32(file, 5000);
    for (int i = 0; i < 5000; ++i)
        file.push_back(static_cast<uint8_t>(i * 7));
    const size_t end = file.size();
    file.insert(file.end(), {'T', 'A', 'I', 'L'});

    struct Read {
        bool opened = false;
        std::vector<int32_t> atoms;
        Bytes header;
        int32_t headerValue = 0;
        Bytes body;
        int64_t bodyOffset = 0;
        int32_t after = 0;
    };
    auto read = [](const Bytes& bytes, bool perCall) {
        MemoryStream memory;
        LoadBytes(memory, bytes);
        PerCallStream calls(memory);
        Archive archive;
        Read out;
        out.opened = archive.OpenRead(perCall ? static_cast<Stream&>(calls) : memory);
        if (!out.opened) return out;
        for (const Atom atom : archive.Atoms())
            out.atoms.push_back(atom.Value());
        const ArchiveHeaderBytes& header = archive.HeaderBytes();
        out.header.assign(header.Data(), header.Data() + header.Count());
        out.headerValue = archive.HeaderValue();
        const PageBuffer& body = archive.BodyBytes();
        out.body.assign(body.Data(), body.Data() + body.Count());
        out.bodyOffset = archive.FileOffset();
        out.after = memory.Tell();
        return out;
    };

    const Read large = read(file, false);
    const Read single = read(file, true);
    ASSERT_TRUE(large.opened);
    ASSERT_TRUE(single.opened);
    EXPECT_EQ(large.atoms, single.atoms);
    ASSERT_EQ(large.atoms.size(), texts.size() + 1);
    EXPECT_EQ(large.atoms[0], AtomTable::Intern(texts[0].c_str()));
    EXPECT_EQ(large.atoms[3000], large.atoms[5]);
    EXPECT_EQ(large.atoms[3001], AtomTable::Intern("ab"));
    EXPECT_EQ(large.atoms[3002], -1);
    EXPECT_EQ(large.atoms[3003], -1);
    EXPECT_EQ(large.header, (Bytes{'h', 'd', 'r'}));
    EXPECT_EQ(large.headerValue, 77);
    EXPECT_EQ(large.body, single.body);
    EXPECT_EQ(large.body, Bytes(file.begin() + static_cast<std::ptrdiff_t>(bodyAt),
                                file.begin() + static_cast<std::ptrdiff_t>(end)));
    EXPECT_EQ(large.bodyOffset, single.bodyOffset);
    EXPECT_EQ(large.after, static_cast<int32_t>(end));
    EXPECT_EQ(single.after, static_cast<int32_t>(end));

    // Cut in the header, in the table, at the body's size and in the body.
    for (const size_t cut : {size_t{5}, size_t{20}, size_t{70000}, bodyAt - 2, bodyAt + 100}) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const Bytes part(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(read(part, false).opened);
        EXPECT_FALSE(read(part, true).opened);
    }
}

TEST(Archive, ADamagedTableFailsWithTheAtomsBeforeTheDamageInterned) {
    // The table's count fits in the file (its atoms go straight into the
    // archive's table) or claims more entries than the file could hold;
    // either way the texts before the damage are atoms afterwards, in order,
    // and the failed archive holds no table.
    struct Case {
        const char* name;
        int32_t extraCount;  // entries claimed beyond the two texts
        bool longLength;     // a length above 1024 follows the texts
    };
    const Case cases[] = {
        {"count fits, length too long", 1, true},
        {"count beyond the file", 1000000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string first = std::string("archive_damaged.") + c.name + ".first";
        const std::string second = std::string("archive_damaged.") + c.name + ".second";
        Bytes file;
        PutInt32(file, 0);  // no header bytes
        PutInt32(file, 0);  // header value
        PutInt32(file, 2 + c.extraCount);
        for (const std::string* text : {&first, &second}) {
            PutInt32(file, static_cast<int32_t>(text->size()));
            file.insert(file.end(), text->begin(), text->end());
        }
        if (c.longLength) PutInt32(file, kMaxAtomTextLength + 1);
        for (int i = 0; i < 64; ++i)
            file.push_back(0);  // room for the count to fit
        MemoryStream memory;
        LoadBytes(memory, file);
        Archive archive;
        const int before = AtomTable::Count();
        EXPECT_FALSE(archive.OpenRead(memory));
        EXPECT_EQ(archive.Atoms().Count(), 0);
        EXPECT_EQ(AtomTable::Count(), before + 2);
        EXPECT_STREQ(AtomTable::Text(before), first.c_str());
        EXPECT_STREQ(AtomTable::Text(before + 1), second.c_str());
    }
}

// A stream that stores what it is given but says that its call sizes matter,
// so that an archive writes the file to it one value at a time (as it writes
// a base file through the scrambler).
struct CallByCallStream : MemoryStream {
    bool CallSizesMatter() override { return true; }
    bool Write(const void* bytes, int32_t size) override {
        ++writes;
        return MemoryStream::Write(bytes, size);
    }
    int writes = 0;
};

// The sample's records, then atoms that are not the table's own texts: the
// none atom, values the atom table never gave (each its own entry, stored as
// an empty text), and atoms met again after them.
void WriteSampleWithOddAtoms(Archive& archive) {
    WriteSample(archive);
    for (const int32_t value : {-7, -1, -7, 1 << 30, -1})
        archive.WriteAtom(Atom(value));
    archive.WriteAtom(AtomTable::Intern("value"));
    archive.WriteAtom(AtomTable::Intern("odd atoms' neighbour"));
}

TEST(Archive, FileIsTheSameWhateverTheStreamsCallSizes) {
    MemoryStream blocks;
    CallByCallStream calls;
    for (Stream* stream : {static_cast<Stream*>(&blocks), static_cast<Stream*>(&calls)}) {
        Archive archive;
        archive.BeginWrite(*stream);
        WriteSampleWithOddAtoms(archive);
        ASSERT_TRUE(archive.FinishWrite());
    }
    const Bytes file = StreamBytes(blocks);
    EXPECT_EQ(file, StreamBytes(calls));
    // One call per value there: the header's three words, a length and a text
    // for each of the six atoms with a text and a length for each of the three
    // without, the body's size and the body.
    EXPECT_EQ(calls.writes, 3 + 6 * 2 + 3 + 2);

    // The table as stored: the sample's atoms, then the odd ones in order.
    std::vector<std::string> table;
    size_t at = 8;
    const int32_t count = Int32At(file, at);
    at += 4;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t length = Int32At(file, at);
        table.emplace_back(reinterpret_cast<const char*>(file.data() + at + 4),
                           static_cast<size_t>(length));
        at += 4 + static_cast<size_t>(length);
    }
    EXPECT_EQ(table, (std::vector<std::string>{"outer", "first", "second", "value", "after", "", "",
                                               "", "odd atoms' neighbour"}));
    // The body ends with the odd atoms' indices.
    const size_t end = file.size();
    const std::vector<int32_t> indices = {5, 6, 5, 7, 6, 3, 8};
    for (size_t i = 0; i < indices.size(); ++i)
        EXPECT_EQ(Int32At(file, end - 4 * (indices.size() - i)), indices[i]) << i;
}

// Everything a reader gets from the archive, value by value, as text.
std::string ReadTranscript(Archive& archive) {
    std::string out;
    ArchiveRecord outer;
    while (archive.BeginRecord(outer)) {
        out += "[" + std::string(outer.id.Text()) + " " + std::to_string(outer.number) + " @" +
               std::to_string(archive.FileOffset()) + "]";
        ArchiveRecord inner;
        while (archive.BeginRecord(inner)) {
            out += "(" + std::string(inner.id.Text()) + " " + std::to_string(inner.extra) + ")";
            int32_t value = 0;
            while (archive.BytesLeft() >= 4 && archive.ReadInt32(value))
                out += " " + std::to_string(value);
            archive.EndRecord(inner);
        }
        archive.EndRecord(outer);
    }
    Atom atom;
    while (archive.BytesLeft() >= 4 && archive.ReadAtom(atom))
        out += " <" + std::to_string(atom.Value()) + ":" + atom.Text() + ">";
    return out;
}

TEST(Archive, AWrittenArchiveReadsBackAsItsFileWould) {
    MemoryStream file;
    Archive written;
    written.BeginWrite(file);
    WriteSampleWithOddAtoms(written);
    ASSERT_TRUE(written.FinishWrite());

    file.Seek(0);
    Archive fromFile;
    ASSERT_TRUE(fromFile.OpenRead(file));
    const std::string expected = ReadTranscript(fromFile);
    // The odd values read as the none atom, as from the file.
    EXPECT_NE(expected.find("<-1:> <-1:> <-1:> <-1:> <-1:>"), std::string::npos) << expected;

    ASSERT_TRUE(written.ReadWritten());
    EXPECT_FALSE(written.IsWriting());
    EXPECT_EQ(ReadTranscript(written), expected);
    EXPECT_EQ(written.Atoms().Count(), fromFile.Atoms().Count());
    // Again from the start.
    ASSERT_TRUE(written.ReadWritten());
    EXPECT_EQ(ReadTranscript(written), expected);

    // What could not be written as a file is not read back either.
    MemoryStream unused;
    Archive tooLong;
    tooLong.BeginWrite(unused);
    tooLong.WriteInt32(1);
    tooLong.WriteAtom(AtomTable::Intern(std::string(1025, 'y').c_str()));
    EXPECT_FALSE(tooLong.ReadWritten());
    EXPECT_TRUE(tooLong.IsWriting());
}

// A body of several megabytes: record headers and the words patched into them
// fall on every kind of place in the writer's blocks, and the file is the same
// whatever the stream (the body goes out a block at a time).
TEST(Archive, LargeBodiesWriteAndReadBackWhole) {
    struct Items : MemoryStream {
        bool CallSizesMatter() override { return callSizesMatter; }
        bool WriteItems(const void* bytes, int32_t elementSize, int32_t count) override {
            ++itemWrites;
            return MemoryStream::WriteItems(bytes, elementSize, count);
        }
        bool callSizesMatter = false;
        int itemWrites = 0;
    };
    const Atom names[] = {AtomTable::Intern("large_a"), AtomTable::Intern("large_b"),
                          AtomTable::Intern("large_c")};
    constexpr int32_t kRecords = 60000;
    // Record r holds one inner record of r % 53 words, then a string.
    auto write = [&](Archive& archive) {
        for (int32_t r = 0; r < kRecords; ++r) {
            ArchiveRecord outer{names[r % 3], r, 0};
            ASSERT_TRUE(archive.BeginRecord(outer));
            ArchiveRecord inner{names[(r + 1) % 3], 0, r % 53};
            ASSERT_TRUE(archive.BeginRecord(inner));
            for (int32_t w = 0; w < r % 53; ++w)
                ASSERT_TRUE(archive.WriteInt32(r * 64 + w));
            ASSERT_TRUE(archive.EndRecord(inner));
            ASSERT_TRUE(archive.WriteString(std::string(static_cast<size_t>(r % 7), 'x').c_str()));
            ASSERT_TRUE(archive.EndRecord(outer));
        }
    };
    // What a reader finds: false at the first record that is not as written.
    auto check = [&](Archive& archive) {
        ArchiveRecord outer;
        int32_t r = 0;
        for (; archive.BeginRecord(outer); ++r) {
            if (outer.id != names[r % 3] || outer.number != r) return false;
            ArchiveRecord inner;
            if (!archive.BeginRecord(inner) || inner.id != names[(r + 1) % 3] ||
                inner.extra != r % 53 || archive.BytesLeft() != 4 * (r % 53)) {
                return false;
            }
            for (int32_t w = 0; w < r % 53; ++w) {
                int32_t value = 0;
                if (!archive.ReadInt32(value) || value != r * 64 + w) return false;
            }
            SharedString text;
            if (!archive.EndRecord(inner) || !archive.ReadString(text) ||
                std::string(text.CStr()) != std::string(static_cast<size_t>(r % 7), 'x') ||
                !archive.EndRecord(outer)) {
                return false;
            }
        }
        return r == kRecords && archive.BytesLeft() == 0;
    };

    Items plain;
    Items calls;
    calls.callSizesMatter = true;
    int32_t bodySize = 0;
    for (Items* stream : {&plain, &calls}) {
        Archive archive;
        archive.BeginWrite(*stream);
        write(archive);
        bodySize = archive.BodySize();
        ASSERT_TRUE(archive.FinishWrite());
    }
    ASSERT_GT(bodySize, 2 * BlockStream::kBlockBytes);
    EXPECT_TRUE(StreamBytes(plain) == StreamBytes(calls));
    // A few large writes of the body, never one per record.
    EXPECT_LT(calls.itemWrites, 16);

    plain.Seek(0);
    Archive fromFile;
    ASSERT_TRUE(fromFile.OpenRead(plain));
    EXPECT_EQ(fromFile.BodySize(), bodySize);
    EXPECT_TRUE(check(fromFile));

    MemoryStream unused;
    Archive written;
    written.BeginWrite(unused);
    write(written);
    ASSERT_EQ(written.BodySize(), bodySize);
    const PageBuffer& body = written.BodyBytes();
    ASSERT_EQ(body.Count(), bodySize);
    EXPECT_EQ(std::memcmp(body.Data(), fromFile.BodyBytes().Data(), static_cast<size_t>(bodySize)),
              0);
    ASSERT_TRUE(written.ReadWritten());
    EXPECT_TRUE(check(written));
}

TEST(Archive, LongAtomFailsTheWrite) {
    MemoryStream stream;
    Archive archive;
    archive.BeginWrite(stream);
    archive.WriteAtom(AtomTable::Intern(std::string(1025, 'x').c_str()));
    EXPECT_FALSE(archive.FinishWrite());
}

// Reads every record and value it can find, as an owner that does not know the
// layout would; the result only tells whether anything failed.
void WalkRecords(Archive& archive, int depth) {
    ArchiveRecord record;
    int guard = 0;
    while (archive.BeginRecord(record) && ++guard < 10000) {
        int32_t value = 0;
        SharedString text;
        Atom atom;
        switch ((record.number + depth) % 3) {
            case 0:
                archive.ReadInt32(value);
                archive.ReadString(text);
                break;
            case 1:
                archive.ReadAtom(atom);
                break;
            default:
                if (depth < 8) WalkRecords(archive, depth + 1);
                break;
        }
        (void)text.CStr();
        archive.EndRecord(record);
    }
}

// Flips and cuts bytes of a valid archive, plain and scrambled. Every damaged
// file must either load or answer false; the sanitizers catch anything else.
TEST(Archive, MutatedAndTruncatedFilesNeverCrash) {
    const Bytes plain = SampleFile();
    Bytes scrambled;
    {
        MemoryStream inner;
        ScrambleStream filter(inner);
        Archive archive;
        archive.BeginWrite(filter);
        WriteSample(archive);
        ASSERT_TRUE(archive.FinishWrite());
        scrambled = StreamBytes(inner);
    }
    SeedRandom(2024);
    int loaded = 0;
    for (int round = 0; round < 400; ++round) {
        const bool useScramble = round % 2 == 1;
        Bytes file = useScramble ? scrambled : plain;
        if (round % 5 == 0) {
            file.resize(static_cast<size_t>(Random()) % file.size());
        } else {
            const int flips = 1 + Random() % 4;
            for (int i = 0; i < flips; ++i) {
                file[static_cast<size_t>(Random()) % file.size()] ^=
                    static_cast<uint8_t>(1 + Random() % 255);
            }
        }
        MemoryStream stream;
        LoadBytes(stream, file);
        ScrambleStream filter(stream);
        Archive archive;
        Stream& source = useScramble ? static_cast<Stream&>(filter) : stream;
        if (!archive.OpenRead(source)) continue;
        ++loaded;
        WalkRecords(archive, 0);
    }
    EXPECT_GT(loaded, 0);
}

}  // namespace
