/*
 * Checks that BlockStream, which keeps its bytes in separate blocks, holds the same bytes as one
 * continuous buffer would. The larger tests make the same writes to a BlockStream and a
 * MemoryStream, or keep the source run, and compare the contents at the end. Sizes are mostly
 * derived from the stream's own block constants so that writes land near block ends. The other
 * tests cover patching, refused calls, reserved room, bytes put in place and reuse after Clear().
 */
#include "foundation/block_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/memory_stream.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Contents(const BlockStream& stream) {
    // CopyTo gets only a pointer, so the vector must already have room for all Written() bytes.
    Bytes bytes(static_cast<size_t>(stream.Written()));
    stream.CopyTo(bytes.data());
    // The blocks one after the other are the same bytes.
    Bytes joined;
    for (int32_t i = 0; i < stream.BlockCount(); ++i)
        joined.insert(joined.end(), stream.BlockData(i),
                      stream.BlockData(i) + stream.BlockBytes(i));
    EXPECT_EQ(joined, bytes);
    return bytes;
}

Bytes Contents(const MemoryStream& stream) {
    const PageBuffer& buffer = stream.Bytes();
    return Bytes(buffer.Data(), buffer.Data() + buffer.Count());
}

// A byte run of `size` bytes that differs from its neighbours.
Bytes ByteRun(int32_t size, int32_t seed) {
    // The step of 7 makes the values repeat only after 256 bytes, so a shifted or lost byte shows.
    // With seed 3 the run starts 3, 10, 17.
    Bytes run(static_cast<size_t>(size));
    for (int32_t i = 0; i < size; ++i)
        run[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 + seed);
    return run;
}

TEST(BlockStream, HoldsWhatAMemoryStreamHoldsAcrossBlocks) {
    // Writes of every kind landing on, before and across block ends: words,
    // single bytes, runs larger than a block, and patches behind the position
    // (straddling block ends too).
    struct Case {
        const char* name;
        std::vector<int32_t> runs;  // a run's size; 0 writes a word, -1 a byte, -2 four words
    };
    const int32_t big = BlockStream::kBlockBytes;
    const Case cases[] = {
        {"words only", std::vector<int32_t>(3000, 0)},
        {"odd runs", {3, 4093, 0, 0, 1, -1, 8191, 5, 0, 16381, 0, 32771}},
        {"word groups across block ends", {4090, -2, 8180, -2, -2, 16371, -2, 1, -2}},
        {"one run larger than a block", {-1, big + 12345, 0, -1}},
        {"runs around the largest block", {big - 3, 0, 0, big, -1, 0, big + 1, 7}},
    };
    for (const Case& c : cases) {
        BlockStream blocks;
        MemoryStream memory;
        // Remembers where single words start, so that they can be patched once all blocks exist;
        // the words of a group of four are not recorded.
        std::vector<int32_t> wordOffsets;
        int32_t seed = 0;
        for (int32_t size : c.runs) {
            // Stops at the first step where the positions part, since the offsets recorded below
            // are used for both streams.
            ASSERT_EQ(blocks.Tell(), memory.Tell()) << c.name;
            if (size == 0) {
                wordOffsets.push_back(blocks.Tell());
                ASSERT_TRUE(blocks.WriteInt32LE(0x01020304 + seed));
                ASSERT_TRUE(memory.WriteInt32LE(0x01020304 + seed));
            } else if (size == -2) {
                // The group goes to the block stream in one call and to the memory stream word by
                // word, so both ways must give the same little-endian bytes.
                const int32_t words[4] = {seed, -seed, 0x7F00FF00 + seed, 77};
                ASSERT_TRUE(blocks.WriteInt32sLE(words, 4));
                for (const int32_t word : words)
                    ASSERT_TRUE(memory.WriteInt32LE(word));
            } else if (size < 0) {
                const uint8_t byte = static_cast<uint8_t>(seed);
                ASSERT_TRUE(blocks.Write(&byte, 1));
                ASSERT_TRUE(memory.Write(&byte, 1));
            } else {
                const Bytes run = ByteRun(size, seed);
                ASSERT_TRUE(blocks.Write(run.data(), size));
                ASSERT_TRUE(memory.Write(run.data(), size));
            }
            ++seed;
        }
        // Every word is patched again, wherever it lies.
        for (size_t i = 0; i < wordOffsets.size(); ++i) {
            // The values 0, -977, -1954 and so on differ from each other and from the words first
            // written, so a patch that is skipped or lands on the wrong word changes the
            // comparison.
            const int32_t value = -static_cast<int32_t>(i) * 977;
            ASSERT_TRUE(blocks.PatchInt32LE(wordOffsets[i], value)) << c.name;
            ASSERT_TRUE(memory.PatchInt32LE(wordOffsets[i], value)) << c.name;
        }
        EXPECT_EQ(blocks.Size(), memory.Size()) << c.name;
        // The condition keeps BlockBytes from being asked for block -1 when there are no blocks.
        EXPECT_LE(blocks.BlockCount() > 0 ? blocks.BlockBytes(blocks.BlockCount() - 1) : 0,
                  BlockStream::kBlockBytes);
        EXPECT_TRUE(Contents(blocks) == Contents(memory)) << c.name;
    }
}

TEST(BlockStream, PatchesStraddlingABlockEnd) {
    BlockStream stream;
    // The run ends two bytes short of the first block's size, so the four-byte word that follows
    // does not fit in what is left of it.
    const Bytes first = ByteRun(BlockStream::kFirstBlockBytes - 2, 1);
    ASSERT_TRUE(stream.Write(first.data(), static_cast<int32_t>(first.size())));
    const int32_t at = stream.Tell();
    ASSERT_TRUE(stream.WriteInt32LE(0));
    ASSERT_TRUE(stream.WriteInt32LE(0));
    ASSERT_EQ(stream.BlockCount(), 2);
    ASSERT_TRUE(stream.PatchInt32LE(at, 0x44332211));
    const Bytes bytes = Contents(stream);
    // The four bytes of 0x44332211 all differ, so a swapped or misplaced half of the patch is seen
    // at once; the lowest byte comes first.
    EXPECT_EQ(bytes[static_cast<size_t>(at)], 0x11);
    EXPECT_EQ(bytes[static_cast<size_t>(at) + 1], 0x22);
    EXPECT_EQ(bytes[static_cast<size_t>(at) + 2], 0x33);
    EXPECT_EQ(bytes[static_cast<size_t>(at) + 3], 0x44);
    // Nothing beyond the bytes written is patched.
    EXPECT_FALSE(stream.PatchInt32LE(stream.Tell() - 3, 1));
    EXPECT_FALSE(stream.PatchInt32LE(-1, 1));
    EXPECT_EQ(Contents(stream), bytes);
}

TEST(BlockStream, RefusesWhatItCannotDo) {
    BlockStream stream;
    uint8_t byte = 0;
    EXPECT_FALSE(stream.Read(&byte, 1));
    EXPECT_FALSE(stream.Write(&byte, -1));
    EXPECT_FALSE(stream.Write(nullptr, 1));
    EXPECT_FALSE(stream.WriteInt32sLE(nullptr, -1));
    // A null pointer is refused only when there are bytes to take from it; writing zero bytes
    // succeeds.
    EXPECT_TRUE(stream.Write(nullptr, 0));
    // Position 0 is the end of an empty stream, so this seek succeeds. After the four-byte word
    // below, the same call fails and only 4 is accepted.
    EXPECT_TRUE(stream.Seek(0));
    ASSERT_TRUE(stream.WriteInt32LE(5));
    // The position is always the end.
    EXPECT_FALSE(stream.Seek(0));
    EXPECT_TRUE(stream.Seek(4));
    EXPECT_EQ(stream.Tell(), 4);
    EXPECT_FALSE(stream.CallSizesMatter());
}

TEST(BlockStream, ReserveKeepsTheNextBytesInOneBlock) {
    BlockStream stream;
    // Puts a first block in use, so Reserve has to deal with a stream already begun. The 4 bytes
    // stay in block 0 and the whole reserved run lands in block 1.
    ASSERT_TRUE(stream.WriteInt32LE(1));
    const int32_t size = 100000;
    stream.Reserve(size);
    const Bytes run = ByteRun(size, 3);
    ASSERT_TRUE(stream.Write(run.data(), size));
    ASSERT_EQ(stream.BlockCount(), 2);
    EXPECT_EQ(stream.BlockBytes(1), size);
    const Bytes bytes = Contents(stream);
    EXPECT_EQ(Bytes(bytes.begin() + 4, bytes.end()), run);
}

TEST(BlockStream, BytesPutInPlaceAreTheBytesWritten) {
    // Runs put in place, some filling less of their room than they asked
    // for, between ordinary writes, landing before, on and across block ends.
    struct Run {
        int32_t room;  // 0: an ordinary word
        int32_t put;
    };
    const int32_t big = BlockStream::kBlockBytes;
    // The pairs are room asked for and bytes really put. {200, 3} must add 3 bytes to the stream,
    // not 200, and the next write must follow directly after them.
    const std::vector<Run> runs = {{0, 0}, {4000, 4000}, {200, 3},     {1, 1},
                                   {0, 0}, {9000, 100},  {8000, 8000}, {big, big - 1},
                                   {0, 0}, {2, 2},       {big, 5},     {0, 0}};
    BlockStream blocks;
    MemoryStream memory;
    int32_t seed = 0;
    for (const Run& run : runs) {
        if (run.room == 0) {
            ASSERT_TRUE(blocks.WriteInt32LE(seed));
            ASSERT_TRUE(memory.WriteInt32LE(seed));
        } else {
            uint8_t* at = blocks.RoomFor(run.room);
            ASSERT_NE(at, nullptr);
            // The room may be larger than asked for, but not smaller.
            ASSERT_GE(blocks.RoomEnd() - at, run.room);
            const Bytes bytes = ByteRun(run.put, seed);
            std::memcpy(at, bytes.data(), bytes.size());
            // Advance takes the address just past the last byte put, and only then do the bytes
            // count as written. Any room behind it is not part of the contents.
            blocks.Advance(at + run.put);
            ASSERT_TRUE(memory.Write(bytes.data(), run.put));
        }
        ASSERT_EQ(blocks.Tell(), memory.Tell());
        ++seed;
    }
    EXPECT_TRUE(Contents(blocks) == Contents(memory));
    // Room it cannot give in one piece.
    EXPECT_EQ(blocks.RoomFor(0), nullptr);
    EXPECT_EQ(blocks.RoomFor(-1), nullptr);
    EXPECT_EQ(blocks.RoomFor(big + 1), nullptr);
    // The refused requests must leave the stream as it was.
    EXPECT_TRUE(Contents(blocks) == Contents(memory));
}

TEST(BlockStream, ClearedAndWrittenAgainHoldsOnlyTheNewBytes) {
    // The second stream gets the blocks the first let go.
    Bytes expected;
    for (int round = 0; round < 2; ++round) {
        BlockStream stream;
        // One and a half times the largest block size needs more than one block, so Clear() has
        // several to let go. The seed differs per round, so bytes left from the first round would
        // not match the second.
        const Bytes run = ByteRun(3 * BlockStream::kBlockBytes / 2 + round, round);
        ASSERT_TRUE(stream.Write(run.data(), static_cast<int32_t>(run.size())));
        EXPECT_EQ(Contents(stream), run);
        stream.Clear();
        EXPECT_EQ(stream.Size(), 0);
        EXPECT_EQ(stream.BlockCount(), 0);
        ASSERT_TRUE(stream.WriteInt32LE(round));
        // Bytes left over from before Clear() would show here: in round 0 the run began 0, 7, 14,
        // 21, while the new word must read as four zeros.
        EXPECT_EQ(Contents(stream), Bytes({static_cast<uint8_t>(round), 0, 0, 0}));
    }
}

}  // namespace
