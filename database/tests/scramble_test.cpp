#include "database/scramble_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "database/archive.h"
#include "database/text_table.h"
#include "foundation/memory_stream.h"
#include "foundation/text_document.h"
#include "testing/temp_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Scramble(const Bytes& plain, ScrambleState start = kScrambleStart) {
    MemoryStream inner;
    ScrambleStream out(inner, start);
    EXPECT_TRUE(out.Write(plain.data(), static_cast<int32_t>(plain.size())));
    const PageBuffer& stored = inner.Bytes();
    return Bytes(stored.Data(), stored.Data() + stored.Count());
}

// Reads stored bytes back through a fresh scrambler, in calls of the given sizes.
Bytes UnscrambleInCalls(const Bytes& stored, const std::vector<int32_t>& calls,
                        ScrambleState start = kScrambleStart) {
    MemoryStream inner;
    PageBuffer buffer;
    buffer.ResetSize(static_cast<int>(stored.size()));
    if (!stored.empty()) std::memcpy(buffer.Data(), stored.data(), stored.size());
    inner.AssignBytes(buffer);
    ScrambleStream in(inner, start);
    Bytes plain;
    for (int32_t n : calls) {
        Bytes part(static_cast<size_t>(n));
        EXPECT_TRUE(in.Read(part.data(), n));
        plain.insert(plain.end(), part.begin(), part.end());
    }
    return plain;
}

TEST(ScrambleStream, WriteThenReadOfTheSameLengthRestoresTheBytes) {
    for (size_t size : {size_t{1}, size_t{8}, size_t{300}, size_t{5000}}) {
        SCOPED_TRACE(size);
        Bytes plain(size);
        for (size_t i = 0; i < size; ++i)
            plain[i] = static_cast<uint8_t>(i * 37 + 11);
        const Bytes stored = Scramble(plain);
        EXPECT_NE(stored, plain);
        EXPECT_EQ(UnscrambleInCalls(stored, {static_cast<int32_t>(size)}), plain);
    }
    EXPECT_TRUE(Scramble({}).empty());  // a write of no bytes writes nothing
}

TEST(ScrambleStream, ALargeBlockOfByteItemsReadsAsManySmallOnes) {
    // Large enough to be read in several chunks, and not a whole number of them.
    const int32_t size = 200001;
    Bytes plain(static_cast<size_t>(size));
    for (int32_t i = 0; i < size; ++i)
        plain[static_cast<size_t>(i)] = static_cast<uint8_t>((i * 131) ^ (i >> 7));
    MemoryStream stored;
    ScrambleStream out(stored, kScrambleStart);
    ASSERT_TRUE(out.WriteItems(plain.data(), 1, size));
    const PageBuffer bytes = stored.Bytes();

    MemoryStream whole;
    whole.AssignBytes(bytes);
    ScrambleStream inWhole(whole, kScrambleStart);
    Bytes once(static_cast<size_t>(size));
    ASSERT_TRUE(inWhole.ReadItems(once.data(), 1, size));
    EXPECT_EQ(once, plain);

    MemoryStream parts;
    parts.AssignBytes(bytes);
    ScrambleStream inParts(parts, kScrambleStart);
    Bytes split(static_cast<size_t>(size));
    ASSERT_TRUE(inParts.ReadItems(split.data(), 1, 1000));
    ASSERT_TRUE(inParts.ReadItems(split.data() + 1000, 1, size - 1000));
    EXPECT_EQ(split, plain);
    EXPECT_EQ(inWhole.State().a, inParts.State().a);
    EXPECT_EQ(inWhole.State().b, inParts.State().b);
    EXPECT_EQ(inWhole.State().a, out.State().a);
    EXPECT_EQ(inWhole.State().b, out.State().b);
}

TEST(ScrambleStream, TheMaskDependsOnTheCallThatCarriesTheByte) {
    // Worked by hand from a zero state and two zero bytes: one read of 2 masks
    // the bytes with 2 and 1, two reads of 1 with 1 and 1.
    const Bytes zeros{0, 0};
    EXPECT_EQ(UnscrambleInCalls(zeros, {2}, {0, 0}), (Bytes{0x02, 0xFC}));
    EXPECT_EQ(UnscrambleInCalls(zeros, {1, 1}, {0, 0}), (Bytes{0x01, 0xFF}));

    Bytes plain(8);
    for (int i = 0; i < 8; ++i)
        plain[i] = static_cast<uint8_t>(0x30 + i);
    const Bytes stored = Scramble(plain);
    EXPECT_EQ(UnscrambleInCalls(stored, {8}), plain);
    EXPECT_NE(UnscrambleInCalls(stored, {4, 4}), plain);
}

TEST(ScrambleStream, ReadItemsRestartsTheMaskForEveryItem) {
    const Bytes stored{9, 8, 7, 6, 5, 4, 3, 2};
    MemoryStream inner;
    PageBuffer buffer;
    buffer.ResetSize(8);
    std::memcpy(buffer.Data(), stored.data(), 8);

    for (int32_t itemSize : {1, 4}) {
        SCOPED_TRACE(itemSize);
        inner.AssignBytes(buffer);
        ScrambleStream in(inner);
        Bytes items(8);
        ASSERT_TRUE(in.ReadItems(items.data(), itemSize, 8 / itemSize));
        const std::vector<int32_t> calls(static_cast<size_t>(8 / itemSize), itemSize);
        EXPECT_EQ(items, UnscrambleInCalls(stored, calls));
    }
    EXPECT_NE(UnscrambleInCalls(stored, {8}), UnscrambleInCalls(stored, {1, 1, 1, 1, 1, 1, 1, 1}));
}

// The scheme byte by byte, as written down: for each byte of a call of n
// bytes, shift a (keeping its sign) and b (dropping its top bit), unmask the
// byte with the call position's mask, subtract b, XOR a, then fold the plain
// byte into b (XOR) and a (add).
Bytes ReferenceUnscramble(const Bytes& stored, const std::vector<int32_t>& calls,
                          ScrambleState& state) {
    Bytes plain;
    size_t at = 0;
    for (int32_t n : calls) {
        for (int32_t k = 0; k < n; ++k, ++at) {
            state.a = static_cast<int8_t>(state.a >> 1);
            state.b = static_cast<uint8_t>(state.b << 1);
            uint8_t x = static_cast<uint8_t>(stored[at] ^ ((n - k) & 0xFF));
            x = static_cast<uint8_t>(x - state.b);
            x = static_cast<uint8_t>(x ^ static_cast<uint8_t>(state.a));
            state.b = static_cast<uint8_t>(state.b ^ x);
            state.a = static_cast<int8_t>(static_cast<uint8_t>(state.a) + x);
            plain.push_back(x);
        }
    }
    return plain;
}

TEST(ScrambleStream, EveryReadFormAgreesWithTheSchemeByteByByte) {
    // Stored bytes no writer made (so every state the chain can reach is
    // met), read from start states with every combination of a's sign and
    // b's top bit: in calls of assorted sizes (masks above 255 included), as
    // small and large blocks of one-byte items and as items of several bytes.
    const int32_t size = 3 * (1 << 15) + 777;
    Bytes stored(static_cast<size_t>(size));
    uint32_t seed = 12345;
    for (uint8_t& byte : stored) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(seed >> 16);
    }
    PageBuffer buffer;
    buffer.ResetSize(size);
    std::memcpy(buffer.Data(), stored.data(), stored.size());
    const ScrambleState starts[] = {kScrambleStart,
                                    {0, 0},
                                    {static_cast<int8_t>(-128), 0x80},
                                    {static_cast<int8_t>(-1), 0xFF},
                                    {0x7F, 0x7F}};
    struct Case {
        const char* name;
        int32_t itemSize;  // 0: Read calls of `calls` sizes
        std::vector<int32_t> calls;
    };
    const Case cases[] = {
        {"reads", 0, {4, 1, 300, 7, 2, 1000, 65536 + 3}},
        {"small units", 1, {5000}},
        {"large units", 1, {size}},
        {"items of four", 4, {size / 4}},
        {"items of 300", 300, {size / 300}},
    };
    for (const ScrambleState& start : starts) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << c.name << " from " << int(start.a) << ", " << int(start.b));
            MemoryStream inner;
            inner.AssignBytes(buffer);
            ScrambleStream in(inner, start);
            Bytes plain;
            std::vector<int32_t> calls;
            for (int32_t n : c.calls) {
                const int32_t bytes = c.itemSize ? n * c.itemSize : n;
                Bytes part(static_cast<size_t>(bytes));
                ASSERT_TRUE(c.itemSize ? in.ReadItems(part.data(), c.itemSize, n)
                                       : in.Read(part.data(), n));
                plain.insert(plain.end(), part.begin(), part.end());
                if (c.itemSize)
                    calls.insert(calls.end(), static_cast<size_t>(n), c.itemSize);
                else
                    calls.push_back(n);
            }
            ScrambleState state = start;
            EXPECT_EQ(plain, ReferenceUnscramble(stored, calls, state));
            EXPECT_EQ(in.State().a, state.a);
            EXPECT_EQ(in.State().b, state.b);
        }
    }
}

TEST(ReadAheadStream, ReadsOfEverySizeGiveTheInnerBytesInOrder) {
    // Reads smaller than the block, straddling blocks, as large as it and
    // larger, and a read past the end that fails taking nothing.
    constexpr int32_t kBlock = ReadAheadStream::kBlock;
    const int32_t size = 3 * kBlock + 1234;
    PageBuffer bytes;
    bytes.ResetSize(size);
    for (int32_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((i * 167) ^ (i >> 9));
    const std::vector<int32_t> calls = {4, 1, 0, 17, kBlock - 30, 64, kBlock, 3, 2 * kBlock / 3, 5};
    MemoryStream inner;
    inner.AssignBytes(bytes);
    ASSERT_TRUE(inner.Seek(7));  // read from where the inner stream stands
    ReadAheadStream ahead(inner);
    int32_t at = 7;
    for (int32_t n : calls) {
        SCOPED_TRACE(testing::Message() << "read of " << n << " at " << at);
        Bytes part(static_cast<size_t>(n) + 1);
        ASSERT_TRUE(ahead.Read(part.data(), n));
        EXPECT_EQ(std::memcmp(part.data(), bytes.Data() + at, static_cast<size_t>(n)), 0);
        at += n;
        EXPECT_EQ(ahead.Tell(), at);
    }
    const int32_t left = size - at;
    Bytes rest(static_cast<size_t>(left) + 1);
    EXPECT_FALSE(ahead.Read(rest.data(), left + 1));
    EXPECT_EQ(ahead.Tell(), at);
    ASSERT_TRUE(ahead.ReadItems(rest.data(), 1, left));
    EXPECT_EQ(std::memcmp(rest.data(), bytes.Data() + at, static_cast<size_t>(left)), 0);
    uint8_t one = 0;
    EXPECT_FALSE(ahead.Read(&one, 1));
    EXPECT_TRUE(ahead.Read(&one, 0));
    EXPECT_FALSE(ahead.Write(&one, 1));

    // A seek drops what was read ahead.
    ASSERT_TRUE(ahead.Seek(100));
    ASSERT_TRUE(ahead.Read(&one, 1));
    EXPECT_EQ(one, bytes[100]);
    EXPECT_EQ(ahead.Tell(), 101);
}

// A memory stream that counts the write calls it receives.
class CountingStream : public MemoryStream {
public:
    bool Write(const void* bytes, int32_t size) override {
        ++writes;
        return MemoryStream::Write(bytes, size);
    }
    int writes = 0;
};

TEST(ScrambleStream, WriteItemsStoresWhatOneWritePerItemStoresInFewCalls) {
    Bytes plain(20000);
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<uint8_t>(i * 131 + 7);
    for (int32_t itemSize : {1, 3, 5000}) {
        SCOPED_TRACE(itemSize);
        const int32_t count = static_cast<int32_t>(plain.size()) / itemSize;
        MemoryStream one;
        ScrambleStream perItem(one);
        for (int32_t i = 0; i < count; ++i)
            ASSERT_TRUE(perItem.Write(plain.data() + i * itemSize, itemSize));

        CountingStream blocks;
        ScrambleStream items(blocks);
        ASSERT_TRUE(items.WriteItems(plain.data(), itemSize, count));
        ASSERT_EQ(blocks.Size(), one.Size());
        EXPECT_EQ(std::memcmp(blocks.Data(), one.Data(), static_cast<size_t>(one.Size())), 0);
        EXPECT_LE(blocks.writes, 6);
        EXPECT_EQ(items.State().a, perItem.State().a);
        EXPECT_EQ(items.State().b, perItem.State().b);
    }
}

TEST(ScrambleStream, ShiftsKeepTheSignOfAAndDropTheTopBitOfB) {
    // From {-128, 0x80} the shift gives a = -64 (0xC0) and b = 0, so the stored
    // byte 0xC1 (0xC0 masked with 1) reads as 0.
    const Bytes plain = UnscrambleInCalls({0xC1}, {1}, {static_cast<int8_t>(-128), 0x80});
    EXPECT_EQ(plain, Bytes{0});

    MemoryStream inner;
    ScrambleStream probe(inner, {static_cast<int8_t>(-128), 0x80});
    const uint8_t zero = 0;
    ASSERT_TRUE(probe.Write(&zero, 1));
    EXPECT_EQ(probe.State().a, -64);
    EXPECT_EQ(probe.State().b, 0);
}

TEST(ScrambleStream, FailedReadKeepsTheStateAndTheStreamCannotSeek) {
    MemoryStream inner;
    const uint8_t three[3] = {1, 2, 3};
    inner.Write(three, 3);
    inner.Seek(0);
    ScrambleStream in(inner);
    uint8_t buffer[4];
    EXPECT_FALSE(in.Read(buffer, 4));
    EXPECT_EQ(in.State().a, kScrambleStart.a);
    EXPECT_EQ(in.State().b, kScrambleStart.b);
    EXPECT_FALSE(in.Seek(0));
    EXPECT_EQ(in.Tell(), -1);
    EXPECT_EQ(in.Size(), 3);
}

using test_support::TempFolder;

std::string Fixture(const char* name) {
    return std::string(TESTDATA_DIR) + "/" + name;
}

// Compiles a text table source: its "text" blocks as the game's document
// reader gives them, written as a text table file.
std::string Compile(const TempFolder& folder, const char* source, const char* out) {
    const std::string target = folder.File(out);
    TextDocument document;
    document.LoadFile(Fixture(source).c_str(), kCombineDuplicate);
    EXPECT_TRUE(WriteTextTableFile(target.c_str(), TextTableEntriesFromSource(document)));
    return target;
}

TEST(TextTable, CompiledSourceLoadsWithMarksTurnedIntoLineFeedsAndBlanks) {
    TempFolder folder;
    const std::string file = Compile(folder, "texts_first.hxm", "duskwold.hxs");
    TextTable table;
    ASSERT_TRUE(table.LoadFile(file.c_str()));
    EXPECT_EQ(table.EntryCount(), 4);

    const Atom lines = AtomTable::Intern("MSG_Lines");
    EXPECT_STREQ(table.Lookup(lines, 0), "First line\nsecond line");
    EXPECT_STREQ(table.Lookup(lines, 1), "Only  blanks");
    // An empty text: Find gives the empty text, Lookup the key.
    EXPECT_STREQ(table.Find(lines, 2), "");
    EXPECT_STREQ(table.Lookup(lines, 2), "MSG_Lines");
    // Out of range and missing keys show the key's own text.
    EXPECT_EQ(table.Find(lines, 3), nullptr);
    EXPECT_EQ(table.Find(lines, -1), nullptr);
    EXPECT_STREQ(table.Lookup(lines, 3), "MSG_Lines");
    const Atom missing = AtomTable::Intern("MSG_NobodyTranslatesThis");
    EXPECT_EQ(table.Find(missing, 0), nullptr);
    EXPECT_STREQ(table.Lookup(missing, 0), "MSG_NobodyTranslatesThis");
    EXPECT_STREQ(table.Lookup(AtomTable::Intern("MSG_Twice"), 0), "first definition");
    EXPECT_EQ(table.Find(AtomTable::Intern("MSG_NotAText"), 0), nullptr);

    // The dump reads the texts as stored, marks kept, flag and order intact.
    TextTableEntryArray entries;
    ASSERT_TRUE(ReadTextTableFile(file.c_str(), entries));
    ASSERT_EQ(entries.Count(), 4);
    EXPECT_TRUE(entries[0].key.IsText("MSG_Lines"));
    EXPECT_EQ(entries[0].flag, 1);
    EXPECT_STREQ(entries[0].texts[0].CStr(), "First~line@second line");
    EXPECT_EQ(entries[1].flag, 0);
    EXPECT_TRUE(entries[3].key.IsText("MSG_Twice"));
}

TEST(TextTable, AFileOfManyKeysReadsBackWholeInOneSizedArray) {
    TempFolder folder;
    TextTableEntryArray written(2999);
    for (int i = 0; i < 2999; ++i) {
        written[i].key = AtomTable::Intern(("KEY_Many" + std::to_string(i)).c_str());
        written[i].flag = static_cast<uint8_t>(i % 2);
        *written[i].texts.AppendOne() = SharedString(std::to_string(i).c_str());
    }
    const std::string file = folder.File("many.hxs");
    ASSERT_TRUE(WriteTextTableFile(file.c_str(), written));
    TextTableEntryArray entries;
    ASSERT_TRUE(ReadTextTableFile(file.c_str(), entries));
    ASSERT_EQ(entries.Count(), 2999);
    EXPECT_EQ(entries.Capacity(), 2999);  // sized once, not grown entry by entry
    for (int i = 0; i < 2999; i += 271) {
        EXPECT_EQ(entries[i].key, written[i].key);
        EXPECT_EQ(entries[i].flag, i % 2);
        EXPECT_STREQ(entries[i].texts[0].CStr(), std::to_string(i).c_str());
    }
}

TEST(TextTable, TheFirstSourceWins) {
    TempFolder folder;
    const std::string first = Compile(folder, "texts_first.hxm", "first.hxs");
    const std::string second = Compile(folder, "texts_second.hxm", "second.hxs");
    TextTable table;
    ASSERT_TRUE(table.LoadFile(first.c_str()));
    ASSERT_TRUE(table.LoadFile(second.c_str()));
    EXPECT_STREQ(table.Lookup(AtomTable::Intern("MSG_Shared"), 0), "from the first source");
    EXPECT_STREQ(table.Lookup(AtomTable::Intern("MSG_OnlySecond"), 0), "second only");
    table.Clear();
    EXPECT_EQ(table.EntryCount(), 0);
    EXPECT_STREQ(table.Lookup(AtomTable::Intern("MSG_Shared"), 0), "MSG_Shared");
}

TEST(TextTable, EveryKeyIsFoundWhileTheTableGrows) {
    // Enough keys to double the table several times, in two files that share
    // every third key: each key finds its text, and a shared key keeps the
    // first file's text.
    TempFolder folder;
    constexpr int kKeys = 5 * TextTable::kBucketCount;
    TextTableEntryArray first(kKeys);
    TextTableEntryArray second(kKeys / 3);
    for (int i = 0; i < kKeys; ++i) {
        first[i].key = AtomTable::Intern(("KEY_Grow" + std::to_string(i)).c_str());
        *first[i].texts.AppendOne() = SharedString(("first " + std::to_string(i)).c_str());
    }
    for (int i = 0; i < kKeys / 3; ++i) {
        second[i].key = first[3 * i].key;
        *second[i].texts.AppendOne() = SharedString("second");
    }
    const std::string firstFile = folder.File("grow_first.hxs");
    const std::string secondFile = folder.File("grow_second.hxs");
    ASSERT_TRUE(WriteTextTableFile(firstFile.c_str(), first));
    ASSERT_TRUE(WriteTextTableFile(secondFile.c_str(), second));
    TextTable table;
    ASSERT_TRUE(table.LoadFile(secondFile.c_str()));
    ASSERT_TRUE(table.LoadFile(firstFile.c_str()));
    EXPECT_EQ(table.EntryCount(), kKeys + kKeys / 3);
    for (int i = 0; i < kKeys; ++i) {
        const bool shared = i % 3 == 0 && i / 3 < kKeys / 3;
        const std::string expected = shared ? "second" : "first " + std::to_string(i);
        ASSERT_STREQ(table.Lookup(first[i].key, 0), expected.c_str()) << i;
    }
    EXPECT_EQ(table.Find(AtomTable::Intern("KEY_GrowNone"), 0), nullptr);
    table.Clear();
    EXPECT_EQ(table.EntryCount(), 0);
    EXPECT_EQ(table.Find(first[1].key, 0), nullptr);
    ASSERT_TRUE(table.LoadFile(firstFile.c_str()));
    EXPECT_STREQ(table.Lookup(first[3].key, 0), "first 3");
}

TEST(TextTable, BadFilesAndSourcesFail) {
    TempFolder folder;
    TextTable table;
    EXPECT_FALSE(table.LoadFile(folder.File("missing.hxs").c_str()));

    // A body that promises three entries but holds two keeps the two.
    MemoryStream stream;
    Archive writer;
    writer.BeginWrite(stream);
    writer.WriteInt32(3);
    for (const char* key : {"KEY_A", "KEY_B"}) {
        TextTableEntry entry;
        entry.key = AtomTable::Intern(key);
        *entry.texts.AppendOne() = SharedString(key);
        ASSERT_TRUE(WriteTextTableEntry(writer, entry));
    }
    ASSERT_TRUE(writer.FinishWrite());
    stream.Seek(0);
    Archive reader;
    ASSERT_TRUE(reader.OpenRead(stream));
    EXPECT_FALSE(table.Load(reader));
    EXPECT_EQ(table.EntryCount(), 2);
    EXPECT_STREQ(table.Lookup(AtomTable::Intern("KEY_B"), 0), "KEY_B");
}

}  // namespace
