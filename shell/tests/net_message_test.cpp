/*
 * Writes values into a network message and reads them back, either from the same object or after
 * sending it to a client of the test engine. ResetRead makes the written bytes readable on the
 * same object, while a sent message is fetched from the server and wrapped again. Strings travel
 * as a 16-bit length followed by their characters, so some tests write the length by hand to get
 * texts that WriteString would not produce.
 */
#include "shell/net_message.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/plugin_mng.h"
#include "platform/engine/bit_message.h"
#include "shell/tests/test_engine.h"

namespace {

using platform::engine::ClientMessage;
using platform::engine::ReadMessage;

// Gives a test its own client, removed afterwards so that the shared engine does not collect them.
// The fixture releases the engine message in its destructor, after the test's local wrapper is
// gone; received_ has room for one, so call Received once per test.
class NetMessageTest : public ::testing::Test {
protected:
    void SetUp() override { client_ = TestEngine().GetServer().AddClient(); }
    void TearDown() override { TestEngine().GetServer().RemoveClient(client_); }

    // The message the client received last, wrapped for reading.
    std::unique_ptr<ANetMessage> Received() {
        std::vector<ClientMessage> messages = TestEngine().GetServer().TakeClientMessages(client_);
        if (messages.empty()) return nullptr;
        received_ = ReadMessage::Create(messages.back().bytes, messages.back().bitCount);
        return std::make_unique<ANetMessage>(received_);
    }
    ~NetMessageTest() override {
        if (received_ != nullptr) received_->Release();
    }

    EngineClient client_ = 0;
    ReadMessage* received_ = nullptr;
};

TEST_F(NetMessageTest, IsMadeThroughTheClassRegistry) {
    TestEngine();
    PluginObject* made = GlobalPluginMng().CreateByPlugin("ANetMessage", "NetMessagePlugin");
    ASSERT_NE(made, nullptr);
    auto* message = static_cast<ANetMessage*>(made);
    EXPECT_STREQ(message->ClassNameText(), "ANetMessage");
    EXPECT_STREQ(message->PluginNameText(), "NetMessagePlugin");
    delete message;
}

TEST_F(NetMessageTest, ValuesComeBackInOrderAndIntegersKeepTheirLowBits) {
    ANetMessage message;
    message.WriteUInt8(300);
    message.WriteUInt16(0x12345);
    message.WriteUInt32(0xCAFEBABE);
    message.WriteInt32(-2);
    const float f = 2.5f;
    message.WriteRaw(&f, 4);
    message.WriteString(WString("hello"));
    message.WriteString(WString(""));
    message.WriteVector(Vec3(1, 2, 3), 0);
    message.WriteRotation(Vec4(0, 0, 1, 0), 0);
    message.WriteVector(Vec3(0.5f, -4, 8), 1);
    message.WriteObjectHandle(0);
    EXPECT_EQ(message.ReadSize(), 0);  // the read view still shows the empty message

    message.ResetRead(0);
    // 300 = 256 + 44 leaves 44, 0x12345 loses its top digit, and -2 comes back unsigned as
    // 0xFFFFFFFE.
    EXPECT_EQ(message.ReadUInt8(), 44u);
    EXPECT_EQ(message.ReadUInt16(), 0x2345u);
    EXPECT_EQ(message.ReadUInt32(), 0xCAFEBABEu);
    EXPECT_EQ(message.ReadUInt32B(), 0xFFFFFFFEu);
    EXPECT_FLOAT_EQ(message.ReadFloat(), 2.5f);
    EXPECT_STREQ(message.ReadString().Text(), "hello");
    WString empty = message.ReadString();
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(empty.HasBuffer());
    Vec3 v = message.ReadVector(0);
    EXPECT_EQ(v.z, 3.0f);
    Vec4 q = message.ReadRotation(0);
    EXPECT_EQ(q.z, 1.0f);
    EXPECT_EQ(q.w, 0.0f);
    Vec3 compact = message.ReadVector(1);
    EXPECT_FLOAT_EQ(compact.y, -4.0f);
    EXPECT_EQ(message.ReadObjectHandle(), 0u);
    EXPECT_EQ(message.WriteSize(), 0);  // nothing left to read

    // The argument counts bytes: starting at 1 skips the UInt8 and lands on the 16-bit value.
    message.ResetRead(1);
    EXPECT_EQ(message.ReadUInt16(), 0x2345u);
}

TEST_F(NetMessageTest, SendPassesOnlyTheGuaranteedBit) {
    ANetMessage guaranteed;
    guaranteed.WriteUInt32(10);
    // Bit 0 of the flags is the guaranteed bit: 3 has it, 2 does not.
    EXPECT_EQ(guaranteed.Send(client_, 3), 0);
    ANetMessage plain;
    plain.WriteUInt32(11);
    EXPECT_EQ(plain.Send(client_, 2), 0);
    const std::vector<ClientMessage>& sent = TestEngine().GetServer().ClientMessages(client_);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(sent[0].guaranteed);
    EXPECT_FALSE(sent[1].guaranteed);
    EXPECT_EQ(sent[0].bytes, (std::vector<uint8_t>{10, 0, 0, 0}));
    EXPECT_EQ(plain.Send(9999, 1), 1);  // a client the engine does not know
}

// The length is signed: 0xFFFF is -1, and 40 exceeds the 3 bytes that follow. Either way only the
// two length bytes are consumed, so abc is still there and no read runs past the end.
TEST_F(NetMessageTest, BadStringLengthsReadAsEmptyAndConsumeNothingMore) {
    ANetMessage message;
    message.WriteUInt16(0xFFFF);  // -1
    message.WriteUInt16(40);      // longer than what follows
    message.WriteRaw("abc", 3);
    ASSERT_EQ(message.Send(client_, 1), 0);
    std::unique_ptr<ANetMessage> received = Received();
    ASSERT_NE(received, nullptr);
    EXPECT_TRUE(received->ReadString().IsEmpty());
    EXPECT_TRUE(received->ReadString().IsEmpty());
    char rest[3] = {};
    received->ReadRaw(rest, 3);
    EXPECT_EQ(std::string(rest, 3), "abc");  // the characters were not consumed
    EXPECT_FALSE(received_->Failed());
}

// All five announced bytes are consumed though the text ends after two, so the 7 behind them is
// still found.
TEST_F(NetMessageTest, AReceivedTextStopsAtItsFirstZeroByte) {
    ANetMessage message;
    message.WriteUInt16(5);
    message.WriteRaw("ab\0cd", 5);
    message.WriteUInt8(7);
    ASSERT_EQ(message.Send(client_, 1), 0);
    std::unique_ptr<ANetMessage> received = Received();
    WString text = received->ReadString();
    EXPECT_STREQ(text.Text(), "ab");
    EXPECT_EQ(text.Length(), 2);
    EXPECT_EQ(received->ReadUInt8(), 7u);
}

TEST_F(NetMessageTest, OverlongStringsAreCutSoTheirLengthStillReads) {
    ANetMessage message;
    // 40000 does not fit a signed 16-bit length and would come back as -25536, hence as an empty
    // text. Reading 9 afterwards proves that the characters were cut along with the length.
    message.WriteString(WString('z', 40000));
    message.WriteUInt8(9);
    message.ResetRead(0);
    EXPECT_EQ(message.ReadString().Length(), ANetMessage::kMaxStringLength);
    EXPECT_EQ(message.ReadUInt8(), 9u);
}

}  // namespace
