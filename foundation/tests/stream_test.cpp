#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "foundation/engine_file_stream.h"
#include "foundation/file_stream.h"
#include "foundation/memory_stream.h"
#include "foundation/wfile.h"
#include "testing/memory_file_service.h"
#include "testing/temp_folder.h"

namespace {

// A file path of this test's own in this program's own temporary folder.
std::string TempPath(const char* name) {
    static const test_support::TempFolder folder("stream_test");
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return folder.File(std::string(info->name()) + "_" + name);
}

// ---------------------------------------------------------------- MemoryStream

TEST(MemoryStream, WritesReadsAndSeeks) {
    MemoryStream s;
    EXPECT_EQ(s.Size(), 0);
    char four[4];
    EXPECT_FALSE(s.Read(four, 4));

    EXPECT_TRUE(s.Write("abcde", 5));
    EXPECT_TRUE(s.Write("fgh", 3));
    EXPECT_EQ(s.Size(), 8);
    EXPECT_EQ(s.Tell(), 8);
    char eight[9] = {};
    EXPECT_TRUE(s.Seek(0));
    EXPECT_TRUE(s.Read(eight, 8));
    EXPECT_STREQ(eight, "abcdefgh");

    // A read past the end copies nothing and leaves the position.
    EXPECT_TRUE(s.Seek(6));
    std::memset(four, '.', 4);
    EXPECT_FALSE(s.Read(four, 4));
    EXPECT_EQ(four[0], '.');
    EXPECT_EQ(s.Tell(), 6);
    EXPECT_TRUE(s.ReadItems(four, 1, 2));
    EXPECT_EQ(s.Tell(), 8);
    EXPECT_FALSE(s.ReadItems(four, 0x10000, 0x10000));  // the byte count overflows

    EXPECT_TRUE(s.Seek(2));
    EXPECT_TRUE(s.Write("0123456789", 10));
    EXPECT_EQ(s.Size(), 12);

    // Seeking past the end is legal; the next write fills the gap.
    EXPECT_TRUE(s.Seek(20));
    EXPECT_TRUE(s.Write("z", 1));
    EXPECT_EQ(s.Size(), 21);
    // A negative position would let the next transfer reach before the buffer.
    EXPECT_FALSE(s.Seek(-4));
    EXPECT_EQ(s.Tell(), 21);
    EXPECT_FALSE(s.Write("x", -1));
}

TEST(MemoryStream, GrowsInPagesOf8096Bytes) {
    MemoryStream s;
    s.Write("a", 1);
    EXPECT_EQ(s.Bytes().Capacity(), 1);  // the first storage is exact
    s.Write("b", 1);
    EXPECT_EQ(s.Bytes().Capacity(), 8096);
    const uint8_t* page = s.Bytes().Data();
    const std::string chunk(1000, 'k');
    for (int i = 0; i < 8; ++i)
        s.Write(chunk.data(), 1000);  // 8002 bytes: same page
    EXPECT_EQ(s.Bytes().Data(), page);
    s.Write(chunk.data(), 100);  // 8102 bytes: second page, old bytes copied
    EXPECT_EQ(s.Bytes().Capacity(), 2 * 8096);
    EXPECT_EQ(s.Size(), 8102);
    EXPECT_EQ(s.Bytes()[0], 'a');
    EXPECT_EQ(s.Bytes()[1], 'b');
    EXPECT_EQ(s.Bytes()[8101], 'k');
}

TEST(MemoryStream, ManySmallWritesMoveTheStorageRarely) {
    // One byte at a time over 64 pages: the page count doubles when the
    // storage is full, so the bytes move a handful of times, not once a page.
    MemoryStream s;
    const int32_t total = 64 * 8096;
    int moves = 0;
    const uint8_t* storage = nullptr;
    for (int32_t i = 0; i < total; ++i) {
        const uint8_t byte = static_cast<uint8_t>(i * 7);
        ASSERT_TRUE(s.Write(&byte, 1));
        if (s.Data() != storage) {
            ++moves;
            storage = s.Data();
        }
    }
    EXPECT_LE(moves, 9);
    ASSERT_EQ(s.Size(), total);
    // Bytes() gives exactly the bytes written, whole pages of storage.
    const PageBuffer& bytes = s.Bytes();
    ASSERT_EQ(bytes.Count(), total);
    EXPECT_EQ(bytes.Capacity() % 8096, 0);
    for (int32_t i = 0; i < total; i += 4099)
        EXPECT_EQ(bytes[i], static_cast<uint8_t>(i * 7));
    // Writing on after Bytes() keeps every byte.
    ASSERT_TRUE(s.Write("end", 3));
    EXPECT_EQ(s.Size(), total + 3);
    EXPECT_EQ(s.Bytes()[total + 2], 'd');
    EXPECT_EQ(s.Bytes()[total - 1], static_cast<uint8_t>((total - 1) * 7));
}

TEST(MemoryStream, WordsAndGapsReadAsStreamWritesWouldLeaveThem) {
    // Words written straight into the storage, across page boundaries and
    // after Bytes() trimmed it, against the same words through the Stream
    // interface; a gap left by seeking past the end reads as zero bytes,
    // although growing the storage does not zero it.
    MemoryStream direct;
    MemoryStream through;
    for (int32_t i = 0; i < 3 * 8096; ++i) {
        const auto word = static_cast<int32_t>(static_cast<uint32_t>(i) * 0x01010101u - 7u);
        ASSERT_TRUE(direct.WriteInt32LE(word));
        ASSERT_TRUE(StreamWriteInt32(through, word));
        if (i == 5000) {
            EXPECT_EQ(direct.Bytes().Count(), direct.Size());
        }
    }
    for (MemoryStream* s : {&direct, &through}) {
        ASSERT_TRUE(s->Seek(s->Size() + 9000));
        ASSERT_TRUE(s->Write("end", 3));
        ASSERT_TRUE(s->Seek(s->Size() + 3));
        ASSERT_TRUE(s->WriteInt32LE(-1));
    }
    ASSERT_EQ(direct.Size(), through.Size());
    EXPECT_EQ(std::memcmp(direct.Data(), through.Data(), static_cast<size_t>(direct.Size())), 0);
    const int32_t words = 3 * 8096 * 4;
    for (int32_t i = words; i < words + 9000; ++i)
        ASSERT_EQ(direct.Data()[i], 0) << i;
    EXPECT_EQ(direct.Data()[words + 9003], 0);

    // A word patched in place; outside the bytes written nothing changes.
    const std::vector<uint8_t> before(direct.Data(), direct.Data() + direct.Size());
    EXPECT_TRUE(direct.PatchInt32LE(4, 0x11223344));
    EXPECT_EQ(direct.Data()[4], 0x44);
    EXPECT_EQ(direct.Data()[7], 0x11);
    EXPECT_EQ(direct.Tell(), direct.Size());
    EXPECT_FALSE(direct.PatchInt32LE(direct.Size() - 3, 1));
    EXPECT_FALSE(direct.PatchInt32LE(-1, 1));
    EXPECT_EQ(std::memcmp(direct.Data() + 8, before.data() + 8, before.size() - 8), 0);
}

TEST(MemoryStream, AssignBytesMakesAPrivateCopy) {
    PageBuffer bytes(3);
    bytes.CopyIn(reinterpret_cast<const uint8_t*>("xyz"), 3);
    MemoryStream s;
    s.Write("old content", 11);
    s.AssignBytes(bytes);
    EXPECT_EQ(s.Size(), 3);
    EXPECT_EQ(s.Tell(), 0);
    EXPECT_FALSE(s.Bytes().SharesWith(bytes));
    bytes[0] = 'q';
    char out[4] = {};
    EXPECT_TRUE(s.Read(out, 3));
    EXPECT_STREQ(out, "xyz");
}

// ---------------------------------------------------------------- FileStream

TEST(FileStream, ModesRefuseTheOtherDirection) {
    const std::string path = TempPath("modes.bin");
    {
        FileStream w(path.c_str(), true);
        char c;
        EXPECT_FALSE(w.Read(&c, 1));
        EXPECT_TRUE(w.Write("0123456789", 10));
    }
    FileStream r(path.c_str(), false);
    EXPECT_FALSE(r.Write("x", 1));
    char buf[8] = {};
    EXPECT_TRUE(r.Read(buf, 4));
    EXPECT_EQ(r.Size(), 10);
    EXPECT_EQ(r.Tell(), 4);  // Size leaves the position where it was
    EXPECT_TRUE(r.ReadItems(buf, 2, 3));
    EXPECT_EQ(std::string(buf, 6), "456789");
    EXPECT_FALSE(r.Read(buf, 1));  // a short read fails
    EXPECT_TRUE(r.Seek(8));
    EXPECT_FALSE(r.Read(buf, 3));
    EXPECT_FALSE(r.Seek(-1));
    std::remove(path.c_str());
}

TEST(FileStream, MissingFileFailsEveryTransfer) {
    FileStream s(TempPath("missing/none.bin").c_str(), false);
    char c;
    EXPECT_FALSE(s.Read(&c, 1));
    EXPECT_FALSE(s.Write(&c, 1));
    EXPECT_FALSE(s.Seek(0));
    EXPECT_EQ(s.Tell(), 0);
    EXPECT_EQ(s.Size(), 0);
}

// ---------------------------------------------------------------- WFile

TEST(WFile, OpenModesAndClose) {
    const std::string path = TempPath("modes.txt");
    WFile none(path.c_str(), WFileBase::kModeNone);
    EXPECT_FALSE(none.IsOpen());
    EXPECT_STREQ(none.GetName(), path.c_str());
    EXPECT_EQ(none.Close(), 1);
    EXPECT_EQ(none.Open(path.c_str(), 7), 1);
    EXPECT_EQ(none.GetMode(), 7);
    EXPECT_EQ(none.Write("x", 1), -1);
    EXPECT_EQ(none.GetSize(), -1);
    EXPECT_EQ(none.Seek(0, 0), -1);

    {
        WFile w(path.c_str(), WFileBase::kModeWrite);
        ASSERT_TRUE(w.IsOpen());
        EXPECT_EQ(w.Write("abc", 3), 3);
        EXPECT_EQ(w.Flush(), 0);
    }
    {
        WFile a(path.c_str(), WFileBase::kModeAppend);
        EXPECT_EQ(a.Write("de", 2), 2);
        EXPECT_EQ(a.GetSize(), 5);
        EXPECT_EQ(a.Close(), 0);
        EXPECT_EQ(a.Close(), 1);
    }
    WFile r(path.c_str(), WFileBase::kModeRead);
    EXPECT_EQ(r.GetMode(), WFileBase::kModeRead);
    EXPECT_EQ(r.Seek(-2, WFileBase::kSeekEnd), 0);
    char buf[8] = {};
    EXPECT_EQ(r.Read(buf, 8), 2);  // a short count, not a failure code
    EXPECT_STREQ(buf, "de");
    EXPECT_EQ(r.IsEof(), 1);
    EXPECT_EQ(r.Seek(1, WFileBase::kSeekStart), 0);
    EXPECT_EQ(r.Seek(1, WFileBase::kSeekCurrent), 0);
    EXPECT_EQ(r.Tell(), 2);
    EXPECT_EQ(r.GetSize(), 5);
    EXPECT_EQ(r.Tell(), 2);
    r.Close();
    std::remove(path.c_str());

    WFile missing(TempPath("missing/none.txt").c_str(), WFileBase::kModeRead);
    EXPECT_FALSE(missing.IsOpen());
}

TEST(WFile, ReadLineStripsLineEnds) {
    const std::string path = TempPath("lines.txt");
    test_support::WriteBytes(path, "first\r\n\nthird\rfourth-is-long\nlast");
    WFile f(path.c_str(), WFileBase::kModeRead);
    char buf[8];
    struct Row {
        int32_t result;
        const char* text;
    };
    // fgets stops after max - 1 characters, so the line holding a lone CR comes in parts.
    const Row expected[] = {
        {5, "first"},  // CR LF both removed
        {0, ""},       // an empty line
        {7, "third\rf"}, {7, "ourth-i"},
        {6, "s-long"},   {4, "last"},  // a final line without a line end
        {0, ""},                       // nothing left
    };
    for (const Row& r : expected) {
        EXPECT_EQ(f.ReadLine(buf, 8), r.result) << r.text;
        EXPECT_STREQ(buf, r.text);
    }
    std::remove(path.c_str());
}

// ---------------------------------------------------------------- EngineFileStream

class EngineFileStreamTest : public ::testing::Test {
protected:
    void SetUp() override { EngineFileStream::SetService(&service_); }
    void TearDown() override {
        EngineFileStream::SetService(nullptr);
        EXPECT_EQ(service_.openStreams, 0);
    }
    test_support::MemoryFileService service_;
};

TEST_F(EngineFileStreamTest, OpensOnlyForReading) {
    service_.files["worlds/a.path"] = "0123456789";
    EngineFileStream f;
    EXPECT_EQ(f.Read(nullptr, 1), -1);
    EXPECT_EQ(f.Close(), 1);
    const int32_t refused[] = {WFileBase::kModeNone, WFileBase::kModeWrite, WFileBase::kModeAppend,
                               9};
    for (int32_t mode : refused) {
        EXPECT_EQ(f.Open("worlds/a.path", mode), 1) << mode;
        EXPECT_FALSE(f.IsOpen());
    }
    EXPECT_EQ(f.Open("worlds/missing.path", WFileBase::kModeRead), 1);
    ASSERT_EQ(f.Open("worlds/a.path", WFileBase::kModeRead), 0);
    EXPECT_EQ(f.GetMode(), WFileBase::kModeRead);
    EXPECT_EQ(f.GetName(), nullptr);
    EXPECT_EQ(f.Write("x", 1), 0);
    EXPECT_EQ(f.Flush(), -1);

    char buf[16] = {};
    EXPECT_EQ(f.Read(buf, 4), 4);
    EXPECT_EQ(f.Tell(), 4);
    EXPECT_EQ(f.GetSize(), 10);
    EXPECT_EQ(f.Read(buf, 7), 0);  // a short read: the engine reports an error
    EXPECT_EQ(f.Seek(-2, WFileBase::kSeekEnd), 0);
    EXPECT_EQ(f.Tell(), 8);
    EXPECT_EQ(f.Seek(-3, WFileBase::kSeekCurrent), 0);
    EXPECT_EQ(f.Tell(), 5);
    EXPECT_EQ(f.Seek(3, 5), 0);  // an unknown origin does nothing
    EXPECT_EQ(f.Tell(), 5);
    EXPECT_EQ(f.Seek(-6, WFileBase::kSeekCurrent), -1);
    EXPECT_EQ(f.IsEof(), 0);
    EXPECT_EQ(f.Seek(10, WFileBase::kSeekStart), 0);
    EXPECT_EQ(f.IsEof(), 1);

    // Reopening closes the open stream first.
    EXPECT_EQ(f.Open("worlds/a.path", WFileBase::kModeRead), 0);
    EXPECT_EQ(service_.openStreams, 1);
    EXPECT_EQ(f.Close(), 0);
    EXPECT_EQ(f.Close(), 1);

    EngineFileStream::SetService(nullptr);  // before the server is initialised
    EXPECT_EQ(f.Open("worlds/a.path", WFileBase::kModeRead), 1);
}

TEST_F(EngineFileStreamTest, ReadLineByteByByte) {
    service_.files["models/default.hitbox"] = "abc\n\nx\r\ny\rzlong-line-here\nlast";
    EngineFileStream f;
    ASSERT_EQ(f.Open("models/default.hitbox", WFileBase::kModeRead), 0);
    char buf[9];  // max + 1 bytes
    struct Row {
        int32_t result;
        const char* text;
    };
    const Row rows[] = {
        {3, "abc"},                    // LF ends a line
        {0, ""},                       // an empty line
        {1, "x"},                      // CR LF counts as one line end
        {1, "y"},                      // CR consumes the byte after it ("z")
        {8, "long-lin"},               // max characters; the rest comes next
        {6, "e-here"},   {4, "last"},  // a final line without a line end
        {-1, ""},                      // the end of the data
        {-1, ""},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(f.ReadLine(buf, 8), r.result) << r.text;
        EXPECT_STREQ(buf, r.text);
    }
    // Without a limit the reader could run past any buffer: it reads nothing.
    char one[1] = {'q'};
    EXPECT_EQ(f.ReadLine(one, 0), -1);
    EXPECT_EQ(one[0], '\0');
    EXPECT_EQ(f.ReadLine(one, -1), -1);
}

}  // namespace
