// The engine's socket handles are read as EngineSocketHandle here, apart from
// the model definitions' sockets.
#define ModelSocket EngineSocketHandle
#include "scene/model_instance.h"
#include "shell/channel/client_channel.h"
#undef ModelSocket

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/typed_value.h"
#include "testing/atoms.h"
#include "world/model_part.h"
#include "world/tests/model_part_fixture.h"

namespace {

using test_support::A;

// The arguments of one command: atoms and floats, each a view of its own value.
class Arguments {
public:
    Arguments& Word(const char* text) {
        // The kind is stored beside the value, so kinds_ keeps the order in which words and
        // numbers were mixed, which the two value vectors alone would lose.
        atoms_.push_back(A(text));
        kinds_.push_back(kTypeAtom);
        return *this;
    }
    Arguments& Number(float value) {
        floats_.push_back(value);
        kinds_.push_back(kTypeFloat);
        return *this;
    }
    // Rebuilds the mixed order with one cursor for each value vector: Word("scale").Number(3.0f)
    // gives an atom bound to atoms_[0], then a float bound to floats_[0]. The views point into the
    // vectors, so they hold only while this object lives, and a later Word or Number may move the
    // storage under them.
    TypedValueArray Views() {
        TypedValueArray views(static_cast<int>(kinds_.size()));
        size_t atom = 0;
        size_t number = 0;
        for (size_t i = 0; i < kinds_.size(); ++i) {
            views[static_cast<int>(i)] = kinds_[i] == kTypeAtom
                                             ? TypedValue::BindAtom(&atoms_[atom++])
                                             : TypedValue::BindFloat(&floats_[number++]);
        }
        return views;
    }

private:
    // kinds_ is as long as atoms_ and floats_ together; Views relies on that to stay within both.
    std::vector<Atom> atoms_;
    std::vector<float> floats_;
    std::vector<int32_t> kinds_;
};

class VisualCommandTest : public ModelPartFixture {
protected:
    // The definition is set before the engine object is made, and the blobs are cleared last, so
    // that a test counts its own blobs from index 0. The name Lamp9 comes back in the spot of a
    // created visual, as Lamp9@lamp.
    void SetUp() override {
        ModelPartFixture::SetUp();
        model_.SetDefinition(&document_, nullptr, nullptr);
        model_.CreateEngineObject("Lamp9");
        ClearBlobs();
    }
    // model_ is a member and outlives TearDown, so its engine object is released here, before the
    // base fixture takes its own state down.
    void TearDown() override {
        model_.ReleaseEngineObject();
        ModelPartFixture::TearDown();
    }

    // Taking the arguments by value keeps the bound atoms and floats alive until the command has
    // returned.
    bool Fx(const char* key, Arguments arguments) {
        return model_.RunVisualCommand(A("FX"), A(key), arguments.Views());
    }
    // Checks with EXPECT because gtest's ASSERT macros need a void function. The separate bounds
    // check then returns a default visual instead of reading past the list.
    DecodedVisual Decode(size_t index, uint32_t kind) {
        DecodedVisual visual;
        EXPECT_LT(index, Blobs().size());
        if (index >= Blobs().size()) return visual;
        EXPECT_EQ(Blobs()[index].kind, kind);
        EXPECT_TRUE(DecodeVisual(Blobs()[index].bytes, &visual));
        return visual;
    }
    // Reads the four bytes lowest first: 01 00 00 00 gives 1. A missing blob gives -2, which
    // cannot be mistaken for -1, the id of an effect sent without one.
    int32_t ReleasedId(size_t index) {
        EXPECT_LT(index, Blobs().size());
        if (index >= Blobs().size()) return -2;
        EXPECT_EQ(Blobs()[index].kind, static_cast<uint32_t>(kDataVisualReleased));
        EXPECT_EQ(Blobs()[index].bytes.size(), 4u);
        int32_t id = 0;
        for (size_t i = 0; i < 4 && i < Blobs()[index].bytes.size(); ++i)
            id |= static_cast<int32_t>(Blobs()[index].bytes[i]) << (8 * i);
        return id;
    }

    ModelPart model_;
};

void ExpectVector(const std::array<float, 3>& v, float x, float y, float z, const char* what) {
    EXPECT_FLOAT_EQ(v[0], x) << what;
    EXPECT_FLOAT_EQ(v[1], y) << what;
    EXPECT_FLOAT_EQ(v[2], z) << what;
}

TEST_F(VisualCommandTest, RunningAnEffectTwiceTakesTwoIdsAndTerminateWithdrawsTheSecond) {
    EXPECT_TRUE(Fx("Sparks", Arguments().Word("run")));
    EXPECT_TRUE(Fx("Sparks", Arguments().Word("run")));
    ASSERT_EQ(Blobs().size(), 2u);
    const DecodedVisual first = Decode(0, kDataVisualCreated);
    const DecodedVisual second = Decode(1, kDataVisualCreated);
    EXPECT_EQ(first.id, 0);
    EXPECT_EQ(second.id, 1);
    EXPECT_EQ(second.flags, 2);  // "server"
    EXPECT_EQ(second.name, "fx_sparks");
    // The spot names the socket's scene node on the object's node.
    EXPECT_EQ(second.spot, "Lamp9@lamp");
    ExpectVector(second.position, 0.0f, 0.0f, 0.0f, "position");
    // The axes follow the model scale (1, 0.5, 1).
    ExpectVector(second.axisX, 1.0f, 0.0f, 0.0f, "axisX");
    ExpectVector(second.axisY, 0.0f, 0.5f, 0.0f, "axisY");
    ExpectVector(second.axisZ, 0.0f, 0.0f, 1.0f, "axisZ");
    EXPECT_FLOAT_EQ(second.scale, 1.0f);
    EXPECT_FLOAT_EQ(second.duration, 2.0f);
    EXPECT_FLOAT_EQ(second.intensity, 1.0f);
    EXPECT_FLOAT_EQ(second.density, 1.0f);

    // Only the instance's current id is withdrawn; the first stays on the clients.
    EXPECT_TRUE(Fx("Sparks", Arguments().Word("terminate")));
    ASSERT_EQ(Blobs().size(), 3u);
    EXPECT_EQ(ReleasedId(2), 1);
    // The instance holds no id any more, so the command is taken and sends nothing.
    EXPECT_TRUE(Fx("Sparks", Arguments().Word("terminate")));
    EXPECT_EQ(Blobs().size(), 3u);
    // The released id comes back first; the counter stays.
    EXPECT_TRUE(Fx("Sparks", Arguments().Word("run")));
    EXPECT_EQ(Decode(3, kDataVisualCreated).id, 1);
    // The counter tells how many ids were made, not how many are in use: the first two runs made 0
    // and 1, and the third took 1 from the released ones.
    EXPECT_EQ(VisualInstance::PoolCounter(), 2);
}

// Without an id the clients have nothing by which a later change or release could find the effect,
// so scale, update and terminate are taken but send nothing, and the pool hands out no number.
TEST_F(VisualCommandTest, AnEffectWithoutFlagsIsSentOnceWithoutAnId) {
    EXPECT_TRUE(Fx("Puff", Arguments().Word("run")));
    ASSERT_EQ(Blobs().size(), 1u);
    EXPECT_EQ(Decode(0, kDataVisualCreated).id, -1);
    EXPECT_EQ(Decode(0, kDataVisualCreated).flags, 0);
    EXPECT_TRUE(Fx("Puff", Arguments().Word("scale").Number(3.0f)));
    EXPECT_TRUE(Fx("Puff", Arguments().Word("update")));
    EXPECT_TRUE(Fx("Puff", Arguments().Word("terminate")));
    EXPECT_EQ(Blobs().size(), 1u);
    EXPECT_EQ(VisualInstance::PoolCounter(), 0);
}

// One value fills all three components, three set them one by one, none sets zeros, and two count
// as one: {4, 5} gives 4, 4, 4.
TEST_F(VisualCommandTest, AxesTakeOneThreeOrNoValuesAndReachTheClientsWithUpdate) {
    struct Case {
        std::vector<float> values;
        float x, y, z;
    };
    const Case cases[] = {
        {{2.0f}, 2.0f, 2.0f, 2.0f},
        {{1.0f, 0.0f, 0.0f}, 1.0f, 0.0f, 0.0f},
        {{}, 0.0f, 0.0f, 0.0f},
        {{4.0f, 5.0f}, 4.0f, 4.0f, 4.0f},
    };
    ASSERT_TRUE(Fx("Sparks", Arguments().Word("run")));
    for (const Case& test : cases) {
        ClearBlobs();
        Arguments arguments;
        arguments.Word("X");
        for (const float value : test.values)
            arguments.Number(value);
        EXPECT_TRUE(Fx("Sparks", arguments));
        // Setting an axis changes the stored instance alone; the clients hear of it with the
        // update command.
        EXPECT_TRUE(Blobs().empty());
        EXPECT_TRUE(Fx("Sparks", Arguments().Word("update")));
        ASSERT_EQ(Blobs().size(), 1u);
        const DecodedVisual changed = Decode(0, kDataVisualChanged);
        EXPECT_EQ(changed.id, 0);
        // The model scale (1, 0.5, 1) works on the components of each axis, so a stored (2, 2, 2)
        // arrives as (2, 1, 2).
        ExpectVector(changed.axisX, test.x, test.y * 0.5f, test.z, "axisX");
    }
}

TEST_F(VisualCommandTest, InstanceValuesChangeOnlyWithAValue) {
    ASSERT_TRUE(Fx("Sparks", Arguments().Word("run")));
    // intensity without a number leaves the value at 1.0, whereas an axis without numbers becomes
    // zero.
    EXPECT_TRUE(Fx("Sparks", Arguments().Word("intensity")));
    EXPECT_TRUE(Fx("Sparks", Arguments().Word("density").Number(0.25f)));
    EXPECT_TRUE(Fx("Sparks", Arguments().Word("Duration").Number(9.0f)));
    EXPECT_TRUE(Fx("Sparks", Arguments().Word("Name").Word("fx_other")));
    EXPECT_TRUE(Fx("Sparks", Arguments().Word("Position").Number(2.0f).Number(4.0f).Number(6.0f)));
    ClearBlobs();
    EXPECT_TRUE(Fx("Sparks", Arguments().Word("update")));
    const DecodedVisual changed = Decode(0, kDataVisualChanged);
    EXPECT_FLOAT_EQ(changed.intensity, 1.0f);
    EXPECT_FLOAT_EQ(changed.density, 0.25f);
    EXPECT_FLOAT_EQ(changed.duration, 9.0f);
    EXPECT_EQ(changed.name, "fx_other");
    // The position is scaled like the axes: y goes in as 4 and comes out as 4 * 0.5 = 2.
    ExpectVector(changed.position, 2.0f, 2.0f, 6.0f, "position");
}

TEST_F(VisualCommandTest, NoScaleYKeepsAxisYWhileTheRestFollowsTheModelScale) {
    model_.SetUniformScale(2.0f);  // (2, 1, 2) with the variant's Scale
    model_.StartAutorunEffects();
    ASSERT_EQ(Blobs().size(), 1u);
    const DecodedVisual glow = Decode(0, kDataVisualCreated);
    EXPECT_EQ(glow.name, "fx_glow");
    EXPECT_EQ(glow.id, -1);
    ExpectVector(glow.axisX, 2.0f, 0.0f, 0.0f, "axisX");
    ExpectVector(glow.axisY, 0.0f, 1.0f, 0.0f, "axisY");
    ExpectVector(glow.axisZ, 0.0f, 0.0f, 2.0f, "axisZ");
    ExpectVector(glow.position, 2.0f, 1.0f, 2.0f, "position");
}

// The result says whether the word was recognised, not whether anything happened: FX and VISUAL
// answer true even for an unknown key.
TEST_F(VisualCommandTest, WordsKeysAndHiddenObjects) {
    // Another word is not taken; an unknown key or a missing action does nothing.
    EXPECT_FALSE(model_.RunVisualCommand(A("PLAY"), A("Sparks"), Arguments().Word("run").Views()));
    EXPECT_TRUE(Fx("Nowhere", Arguments().Word("run")));
    EXPECT_TRUE(Fx("Sparks", Arguments()));
    EXPECT_TRUE(model_.RunVisualCommand(A("VISUAL"), A("Unknown"), Arguments().Word("x").Views()));
    EXPECT_TRUE(Blobs().empty());
    // Published instances are withdrawn when the object is hidden; commands
    // then do nothing and are still taken.
    ASSERT_TRUE(Fx("Sparks", Arguments().Word("run")));
    // Withdraws id 0 as the second blob. TearDown releases the object again, so a repeated release
    // has to be harmless.
    model_.ReleaseEngineObject();
    ASSERT_EQ(Blobs().size(), 2u);
    EXPECT_EQ(ReleasedId(1), 0);
    EXPECT_TRUE(Fx("Sparks", Arguments().Word("run")));
    EXPECT_EQ(Blobs().size(), 2u);
}

TEST_F(VisualCommandTest, LayersAndStylesSwitchPiecesAndRenderStyles) {
    ASSERT_NE(model_.Instance(), nullptr);
    EXPECT_TRUE(
        model_.RunVisualCommand(A("VISUAL"), A("ShowLayer"), Arguments().Word("shade").Views()));
    EXPECT_EQ(model_.Instance()->IsPieceVisibleByName("shade"), 1);
    EXPECT_TRUE(
        model_.RunVisualCommand(A("VISUAL"), A("HideLayer"), Arguments().Word("shade").Views()));
    EXPECT_EQ(model_.Instance()->IsPieceVisibleByName("shade"), 0);
    // A reference, not a copy, so the checks below see each later ShowStyle.
    const EngineCreateRecord& record = model_.Instance()->CreationRecord();
    EXPECT_STREQ(record.renderStyleNames[0], "");  // "base" is not the shown style
    model_.ShowStyle(A("base"), true);
    EXPECT_STREQ(record.renderStyleNames[0], "RenderStyles/plain.ltb");
    // "wet" is shown on top of "base" and sets slots 0 and 3, so it replaces the plain style in
    // slot 0.
    model_.ShowStyle(A("wet"), true);
    EXPECT_STREQ(record.renderStyleNames[0], "RenderStyles/gloss.ltb");
    EXPECT_STREQ(record.renderStyleNames[3], "RenderStyles/gloss.ltb");
    // Hidden, "wet" gives slot 0 back to the first style; slot 3, which that
    // style does not list, keeps what "wet" set.
    model_.ShowStyle(A("wet"), false);
    EXPECT_STREQ(record.renderStyleNames[0], "RenderStyles/plain.ltb");
    EXPECT_STREQ(record.renderStyleNames[3], "RenderStyles/gloss.ltb");
}

}  // namespace
