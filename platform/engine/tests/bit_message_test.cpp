/*
 * Values go in through a WriteMessage and come back through the ILTMessageRead that its Read()
 * returns; the tests compare bytes, sizes in bits and the failure flag. The stream holds nothing
 * but the payload bits, so reads must repeat the order and widths of the writes. Both sides are
 * reference counted, and the two small holders release them when a test ends, even after a failed
 * assertion.
 */
#include "platform/engine/bit_message.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace platform::engine {
namespace {

// Holds one reference of each message and gives it back.
struct WriteRef {
    WriteMessage* message = WriteMessage::Create();
    // Create hands over one reference and this gives it back, so a WriteRef must not be copied:
    // the implicit copy would release the same reference a second time.
    ~WriteRef() { message->Release(); }
    WriteMessage* operator->() { return message; }
};
struct ReadRef {
    ILTMessageRead* message;
    explicit ReadRef(ILTMessageRead* m) : message(m) {}
    ~ReadRef() { message->Release(); }
    ILTMessageRead* operator->() { return message; }
};

TEST(BitMessage, WholeBytesAndIntegersLieLittleEndianInOrder) {
    WriteRef w;
    w->WriteBits(0xAB, 8);
    w->WriteBits(0x1234, 16);
    w->WriteBits(0xDEADBEEF, 32);
    const uint8_t text[] = {'h', 'i'};
    w->WriteData(text, 16);
    EXPECT_EQ(w->Bytes(),
              (std::vector<uint8_t>{0xAB, 0x34, 0x12, 0xEF, 0xBE, 0xAD, 0xDE, 'h', 'i'}));
    EXPECT_EQ(w->Size(), 72u);

    ReadRef r(w->Read());
    EXPECT_EQ(r->ReadBits(8), 0xABu);
    EXPECT_EQ(r->ReadBits(16), 0x1234u);
    EXPECT_EQ(r->ReadBits(32), 0xDEADBEEFu);
    char back[2];
    r->ReadData(back, 16);
    EXPECT_EQ(std::memcmp(back, "hi", 2), 0);
    EXPECT_FALSE(r->Failed());
    // TellEnd counts the bits still unread: 8 + 16 + 32 + 16 were read of 72.
    EXPECT_EQ(r->TellEnd(), 0u);
}

TEST(BitMessage, BitsArePackedLeastSignificantFirstAcrossBytes) {
    WriteRef w;
    w->WriteBits(0x5, 3);            // 101
    w->WriteBits(0x3FF, 10);         // ten ones, crossing a byte boundary
    // This value starts at bit 13 and ends at bit 44, so it touches five bytes.
    w->WriteBits(0x12345678, 32);    // unaligned 32-bit value
    EXPECT_EQ(w->Bytes()[0], 0xFD);  // 101 then five ones
    ReadRef r(w->Read());
    EXPECT_EQ(r->ReadBits(3), 0x5u);
    EXPECT_EQ(r->ReadBits(10), 0x3FFu);
    EXPECT_EQ(r->ReadBits(32), 0x12345678u);
    EXPECT_FALSE(r->Failed());
}

TEST(BitMessage, ReadingPastTheEndGivesZerosAndSetsTheFailureFlag) {
    WriteRef w;
    w->WriteBits(0xFF, 8);
    ReadRef r(w->Read());
    EXPECT_EQ(r->ReadBits(16), 0xFFu);  // the missing half reads as zero
    EXPECT_TRUE(r->Failed());
    EXPECT_EQ(r->ReadBits(32), 0u);
    uint8_t bytes[4] = {1, 2, 3, 4};
    r->ReadData(bytes, 32);
    EXPECT_EQ(bytes[0] | bytes[1] | bytes[2] | bytes[3], 0);
    // Past the end an object reads as 0, the same answer as for an object the resolver does not
    // know.
    EXPECT_EQ(r->ReadObject(), 0u);
    r->Seek(1000);  // clamped
    EXPECT_EQ(r->Tell(), 8u);
}

TEST(BitMessage, UnalignedRawDataKeepsItsBytes) {
    WriteRef w;
    w->WriteBits(1, 1);
    const uint8_t data[] = {0x01, 0x80, 0xFF, 0x7E};
    w->WriteData(data, 32);
    ReadRef r(w->Read());
    EXPECT_EQ(r->ReadBits(1), 1u);
    uint8_t back[4] = {};
    r->ReadData(back, 32);
    EXPECT_EQ(std::memcmp(back, data, 4), 0);
    EXPECT_FALSE(r->Failed());
}

TEST(BitMessage, CompactFormsHaveTheirSizesAndKeepValuesClose) {
    WriteRef w;
    w->WriteCompVector(EngineVector{1.5f, -300.25f, 0.001f});
    EXPECT_EQ(w->Size(), 48u);
    w->WriteCompRotation(EngineRotation{0.0f, 0.70710677f, 0.0f, 0.70710677f});
    // The size is 112 bits here: 48 for the vector's three components and 64 for the rotation's
    // four.
    EXPECT_EQ(w->Size(), 112u);
    ReadRef r(w->Read());
    EngineVector v = r->ReadCompVector();
    EXPECT_FLOAT_EQ(v.x, 1.5f);
    EXPECT_NEAR(v.y, -300.25f, 0.2f);
    EXPECT_NEAR(v.z, 0.001f, 1e-5f);
    EngineRotation q = r->ReadCompRotation();
    EXPECT_NEAR(q.y, 0.70710677f, 1e-4f);
    EXPECT_NEAR(q.w, 0.70710677f, 1e-4f);
    EXPECT_EQ(q.x, 0.0f);
}

TEST(BitMessage, HalfFloatConversionCoversSpecialValues) {
    EXPECT_EQ(FloatToHalf(0.0f), 0x0000);
    // The exponent field starts at bit 10 with a bias of 15: 1.0 is 15 << 10 = 0x3C00, and -2.0 is
    // 16 << 10 with the sign bit, 0xC000.
    EXPECT_EQ(FloatToHalf(1.0f), 0x3C00);
    EXPECT_EQ(FloatToHalf(-2.0f), 0xC000);
    EXPECT_EQ(FloatToHalf(1e9f), 0x7C00);  // too large: infinity
    // NaN compares unequal even to itself, so isnan has to decide.
    EXPECT_TRUE(std::isnan(HalfToFloat(FloatToHalf(NAN))));
    EXPECT_FLOAT_EQ(HalfToFloat(FloatToHalf(6.1035156e-05f)), 6.1035156e-05f);  // smallest normal
    EXPECT_FLOAT_EQ(HalfToFloat(0x0001), 5.9604645e-08f);  // smallest subnormal
}

TEST(BitMessage, ObjectsAreMappedBackThroughTheReadersResolver) {
    // The resolver knows one number, turning 7 into 70 and the rest into 0.
    WriteMessage* w = WriteMessage::Create([](uint32_t number) { return number == 7 ? 70u : 0u; });
    w->WriteObject(7);
    w->WriteObject(8);
    ILTMessageRead* r = w->Read();
    EXPECT_EQ(r->ReadObject(), 70u);
    EXPECT_EQ(r->ReadObject(), 0u);  // unknown on the reading side
    r->Release();
    w->Release();
}

TEST(BitMessage, ReadViewIsASnapshotOfWhatWasWritten) {
    WriteRef w;
    w->WriteBits(1, 8);
    // Taken between the two writes, this view must stay at 8 bits while the later one has 16.
    ReadRef early(w->Read());
    w->WriteBits(2, 8);
    ReadRef late(w->Read());
    EXPECT_EQ(early->Size(), 8u);
    EXPECT_EQ(late->Size(), 16u);
}

}  // namespace
}  // namespace platform::engine
