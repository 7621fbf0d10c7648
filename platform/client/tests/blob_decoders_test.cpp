/*
 * Builds blobs value by value with Bytes and checks what the decoders make of them. The Sample
 * functions return well-formed blobs that two tests share: one compares the decoded values, the
 * other cuts the blobs short and lengthens them. A decoder has to return true only for a blob that
 * holds its whole form and ends there. A change to a sample therefore needs the matching change in
 * the values expected by ReadTheServersForms.
 */
#include "platform/client/blob_decoders.h"

#include <gtest/gtest.h>

#include <functional>

#include "testing/bytes.h"

namespace platform::client {
namespace {

using test_support::Bytes;

// A UHealth-like reply behind tag 7: ints [100] [], floats [0.5 2], strings
// ["Edrith" "" ""] where the second is written with L = 1 and the third with L = 0.
std::vector<uint8_t> SampleDocument() {
    Bytes w;
    w.I32(7);
    // Each section is a field count, then for each field a value count and its values: here two
    // int fields, one holding 100 and one empty.
    w.I32(2).I32(1).I32(100).I32(0);
    w.I32(1).I32(2).F32(0.5f).F32(2.0f);
    w.I32(1).I32(3).WireString("Edrith").I32(1).U8(0).I32(0);
    return w.data;
}

// After the code come five counted sections in a fixed order: strings, records of four ints,
// floats, atoms, ints. Atoms carry their bare length, so "Panel" is written as 5 with no ending
// zero byte.
std::vector<uint8_t> SampleCommand() {
    Bytes w;
    w.I32(1);
    w.I32(2).WireString("movie").I32(0);
    w.I32(1).I32(1).I32(2).I32(3).I32(4);
    w.I32(1).F32(0.25f);
    w.I32(2).I32(5).Raw("Panel").I32(0);
    w.I32(1).I32(-9);
    return w.data;
}

std::vector<uint8_t> SampleVisual() {
    Bytes w;
    w.I32(3).I32(1).WireString("test");
    // Position first, then the X, Y and Z axes, three floats each: the origin with unit axes.
    for (float v : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f})
        w.F32(v);
    // The spot text, empty with a count of 0; the scale, 2, comes right after it.
    w.I32(0);
    w.F32(2).F32(1).F32(1).F32(1);
    return w.data;
}

TEST(BlobDecoders, ReadTheServersForms) {
    Document document;
    ASSERT_TRUE(DecodeDocument(SampleDocument(), &document));
    EXPECT_EQ(document.tag, 7);
    EXPECT_EQ(document.ints, (std::vector<std::vector<int32_t>>{{100}, {}}));
    EXPECT_EQ(document.floats, (std::vector<std::vector<float>>{{0.5f, 2.0f}}));
    EXPECT_EQ(document.strings, (std::vector<std::vector<std::string>>{{"Edrith", "", ""}}));

    Command command;
    ASSERT_TRUE(DecodeCommand(SampleCommand(), &command));
    EXPECT_EQ(command.code, 1);
    EXPECT_EQ(command.strings, (std::vector<std::string>{"movie", ""}));
    // An ASSERT, because records[0] below must not be reached on an empty vector.
    ASSERT_EQ(command.records.size(), 1u);
    EXPECT_EQ(command.records[0], (std::array<int32_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(command.floats, std::vector<float>{0.25f});
    EXPECT_EQ(command.atoms, (std::vector<std::string>{"Panel", ""}));
    EXPECT_EQ(command.ints, std::vector<int32_t>{-9});

    Bytes text;
    text.WireString("notice").WireString("MSG_AutoSave");
    TextMessage message;
    ASSERT_TRUE(DecodeTextMessage(text.data, &message));
    EXPECT_EQ(message.messageClass, "notice");
    EXPECT_EQ(message.text, "MSG_AutoSave");

    Visual visual;
    ASSERT_TRUE(DecodeVisual(SampleVisual(), &visual));
    EXPECT_EQ(visual.id, 3);
    EXPECT_EQ(visual.name, "test");
    EXPECT_EQ(visual.axisZ, (std::array<float, 3>{0, 0, 1}));
    EXPECT_EQ(visual.scale, 2.0f);

    Bytes editor;
    editor.I32(1).I32(1).I32(0);
    // The first three of these nine floats come back as vectors[0].
    for (float v : {5.f, 6.f, 7.f, 0.f, 0.f, 0.f, 1.f, 1.f, 1.f})
        editor.F32(v);
    std::vector<EditorRecord> records;
    ASSERT_TRUE(DecodeEditorRecords(editor.data, &records));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].vectors[0], (std::array<float, 3>{5, 6, 7}));
}

// A visual instance description with a different value in every field, so that a
// field read from the wrong place shows.
TEST(BlobDecoders, VisualInstancesFieldByField) {
    Bytes created;
    created.I32(7).I32(0x113).WireString("Sparks");
    for (float v : {1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f, 8.f, 9.f, 10.f, 11.f, 12.f})
        created.F32(v);
    created.WireString("PRP_Torch@flame").F32(13).F32(14).F32(15).F32(16);
    Visual visual;
    ASSERT_TRUE(DecodeVisual(created.data, &visual));
    EXPECT_EQ(visual.id, 7);
    EXPECT_EQ(visual.flags, 0x113);
    EXPECT_EQ(visual.name, "Sparks");
    EXPECT_EQ(visual.position, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(visual.axisX, (std::array<float, 3>{4, 5, 6}));
    EXPECT_EQ(visual.axisY, (std::array<float, 3>{7, 8, 9}));
    EXPECT_EQ(visual.axisZ, (std::array<float, 3>{10, 11, 12}));
    EXPECT_EQ(visual.spot, "PRP_Torch@flame");
    EXPECT_EQ(visual.scale, 13.0f);
    EXPECT_EQ(visual.duration, 14.0f);
    EXPECT_EQ(visual.intensity, 15.0f);
    EXPECT_EQ(visual.density, 16.0f);

    // An effect without a pooled id, with empty texts written as n = 0.
    Bytes unpooled;
    unpooled.I32(-1).I32(0).I32(0);
    for (int i = 0; i < 12; ++i)
        unpooled.F32(0.5f);
    unpooled.I32(0).F32(1).F32(1).F32(1).F32(1);
    // The same visual is decoded into again, so the empty name and spot also show that "Sparks"
    // and "PRP_Torch@flame" do not linger from the first blob.
    ASSERT_TRUE(DecodeVisual(unpooled.data, &visual));
    EXPECT_EQ(visual.id, -1);
    EXPECT_EQ(visual.flags, 0);
    EXPECT_EQ(visual.name, "");
    EXPECT_EQ(visual.spot, "");
    EXPECT_EQ(visual.axisZ, (std::array<float, 3>{0.5f, 0.5f, 0.5f}));

    // A name whose count runs past the blob is refused, not read beyond it.
    Bytes overrun;
    overrun.I32(1).I32(1).I32(1000).Raw("abc");
    EXPECT_FALSE(DecodeVisual(overrun.data, &visual));

    // Withdrawn (kind 12): the id alone.
    int32_t id = 0;
    ASSERT_TRUE(DecodeInt(Bytes().I32(7).data, &id));
    EXPECT_EQ(id, 7);
    // Eight bytes where the form is four: the leading 7 is readable, but the leftover int makes
    // the blob invalid.
    EXPECT_FALSE(DecodeInt(Bytes().I32(7).I32(0).data, &id));
}

// Every decoder refuses every cut-short copy of a good blob, and the blob with one
// byte more.
TEST(BlobDecoders, RefuseShortAndOverlongBlobs) {
    struct Case {
        const char* name;
        std::vector<uint8_t> blob;
        // Gives decoders with different output types one signature; each lambda decodes into a
        // fresh local, so no attempt sees another's result.
        std::function<bool(const std::vector<uint8_t>&)> decode;
    };
    Bytes text;
    text.WireString("notice").WireString("hi");
    Bytes ints;
    ints.I32(2).I32(4).I32(-1);
    const Case cases[] = {
        {"document", SampleDocument(),
         [](const std::vector<uint8_t>& b) {
             Document d;
             return DecodeDocument(b, &d);
         }},
        {"command", SampleCommand(),
         [](const std::vector<uint8_t>& b) {
             Command c;
             return DecodeCommand(b, &c);
         }},
        {"text", text.data,
         [](const std::vector<uint8_t>& b) {
             TextMessage m;
             return DecodeTextMessage(b, &m);
         }},
        {"visual", SampleVisual(),
         [](const std::vector<uint8_t>& b) {
             Visual v;
             return DecodeVisual(b, &v);
         }},
        {"ints", ints.data,
         [](const std::vector<uint8_t>& b) {
             std::vector<int32_t> v;
             return DecodeInts(b, &v);
         }},
    };
    for (const Case& c : cases) {
        // The whole blob must decode first, or the refusals below would prove nothing about the
        // cuts.
        ASSERT_TRUE(c.decode(c.blob)) << c.name;
        // Starts at the empty blob and ends one byte short. For "ints", a cut at 8 leaves a count
        // of 2 with only one value.
        for (size_t n = 0; n < c.blob.size(); ++n) {
            EXPECT_FALSE(c.decode(std::vector<uint8_t>(c.blob.begin(), c.blob.begin() + n)))
                << c.name << " cut to " << n;
        }
        std::vector<uint8_t> longer = c.blob;
        longer.push_back(0);
        EXPECT_FALSE(c.decode(longer)) << c.name << " with a byte more";
    }
}

TEST(BlobDecoders, RefuseCountsTheBytesCannotHold) {
    // Field and value counts far beyond the blob, and negative ones, allocate nothing.
    Bytes hugeFields;
    hugeFields.I32(0).I32(0x7fffffff);
    Bytes hugeValues;
    // One int field claiming 0x40000000 values with four bytes left. At four bytes each that is
    // 2^32, which wraps to 0 in 32 bits, so a size check done in that width would let it through.
    hugeValues.I32(0).I32(1).I32(0x40000000).I32(0);
    Bytes negative;
    negative.I32(0).I32(-1);
    Bytes hugeString;
    // No int or float fields, then one string whose length has no bytes behind it. Added to the 24
    // bytes already read, 0x7ffffff0 passes the largest int32.
    hugeString.I32(0).I32(0).I32(0).I32(1).I32(1).I32(0x7ffffff0);
    Document d;
    EXPECT_FALSE(DecodeDocument(hugeFields.data, &d));
    EXPECT_FALSE(DecodeDocument(hugeValues.data, &d));
    EXPECT_FALSE(DecodeDocument(negative.data, &d));
    EXPECT_FALSE(DecodeDocument(hugeString.data, &d));

    // An atom text above 1024 characters is not the atom form.
    Bytes longAtom;
    // All 1025 characters and the closing int count are present, so the length alone is the reason
    // to refuse.
    longAtom.I32(1).I32(0).I32(0).I32(0).I32(1).I32(1025).Raw(std::string(1025, 'a')).I32(0);
    Command c;
    EXPECT_FALSE(DecodeCommand(longAtom.data, &c));
}

}  // namespace
}  // namespace platform::client
