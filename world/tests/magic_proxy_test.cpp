/*
 * Checks how a magic request owns its effect, how the object built from it counts down, and how
 * that object answers as a placed object. The effect type is replaced by a small fake, reached
 * only through hooks that the fixture installs in the global service tables. Copying and
 * destroying go through those hooks and move a shared counter, so the tests can read ownership as
 * a number. The hooks must be in place before a request with an effect is built, and must stay
 * until its destructor has run.
 */
#include "world/magic_proxy.h"

#include <gtest/gtest.h>

#include "database/archive.h"
#include "foundation/memory_stream.h"
#include "script/script_craft.h"
#include "testing/atoms.h"
#include "world/object_path.h"
#include "world/world_hooks.h"

namespace {

using test_support::A;

// The effect as the fake rules hooks see it; they count the live copies.
struct FakeEffect {
    // The duration hook hands out this field's address, so a countdown on the object writes
    // straight into the fake.
    float duration = 0.0f;
    float craft = 0.0f;
};
// Copies made minus copies destroyed through the hooks; a plain delete of a fake leaves it
// unchanged.
int liveCopies = 0;

// The pointer is only a disguise: it may be passed around as a MagicEffect but must go back
// through Fake before its fields are read.
MagicEffect* AsEffect(FakeEffect* effect) {
    return reinterpret_cast<MagicEffect*>(effect);
}
FakeEffect* Fake(MagicEffect* effect) {
    return reinterpret_cast<FakeEffect*>(effect);
}

class MagicObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        liveCopies = 0;
        CraftServices& craft = GetCraftServices();
        craft = CraftServices();
        craft.copyEffect = [](const MagicEffect* effect) {
            ++liveCopies;
            return AsEffect(new FakeEffect(*reinterpret_cast<const FakeEffect*>(effect)));
        };
        craft.destroyEffect = [](MagicEffect* effect) {
            --liveCopies;
            delete Fake(effect);
        };
        WorldHooks& hooks = GetWorldHooks();
        // Starting from an empty table leaves the duration hook as the only world hook set.
        hooks = WorldHooks();
        hooks.magicEffectDuration = [](MagicEffect* effect) { return &Fake(effect)->duration; };
        // Names are numbered from a shared counter, so without this reset the expected MAGIC_0
        // would depend on which tests ran earlier.
        MagicProxy::ResetNameCounter();
    }
    void TearDown() override {
        GetWorldHooks() = WorldHooks();
        GetCraftServices() = CraftServices();
    }

    // A request holding its own copy of the effect.
    static MagicRequest RequestWith(float duration, float craft) {
        // This one lives on the stack and is never counted; the request gets a heap copy from the
        // hook, which raises the counter by one.
        FakeEffect original{duration, craft};
        MagicRequest request;
        request.effect = GetCraftServices().copyEffect(AsEffect(&original));
        request.visual = A("FX_Spark");
        request.hitEnemy = A("once");
        request.targetPosition = Vec3(1.0f, 2.0f, 3.0f);
        request.spotIndex = 7;
        return request;
    }
};

TEST_F(MagicObjectTest, AnEmptyRequestHasNoEffectAndNoTargets) {
    const MagicRequest empty;
    EXPECT_EQ(empty.effect, nullptr);
    EXPECT_EQ(empty.owner, nullptr);
    EXPECT_EQ(empty.location, nullptr);
    EXPECT_EQ(empty.focus, nullptr);
    for (Atom atom : {empty.visual, empty.spotGroup, empty.spotName, empty.hitEnemy, empty.hitAlly,
                      empty.hitOwner, empty.hitFocus})
        EXPECT_FALSE(atom.IsValid());
    EXPECT_EQ(empty.spotIndex, 0);
    EXPECT_EQ(empty.originOrientation.z, 0.0f);
}

TEST_F(MagicObjectTest, RequestsCopyTheirEffectWholeAndDestroyTheirOwnCopy) {
    {
        MagicRequest request = RequestWith(30.0f, 2.0f);
        MagicRequest copy = request;
        ASSERT_NE(copy.effect, nullptr);
        EXPECT_NE(copy.effect, request.effect);
        EXPECT_EQ(Fake(copy.effect)->craft, 2.0f);
        EXPECT_EQ(copy.visual, A("FX_Spark"));
        EXPECT_EQ(copy.hitEnemy, A("once"));
        EXPECT_EQ(copy.spotIndex, 7);
        EXPECT_EQ(copy.targetPosition.y, 2.0f);
        EXPECT_EQ(liveCopies, 2);

        MagicRequest assigned = RequestWith(5.0f, 1.0f);
        EXPECT_EQ(liveCopies, 3);
        assigned = copy;  // its old effect goes, a copy of the new one comes
        EXPECT_EQ(liveCopies, 3);
        EXPECT_EQ(Fake(assigned.effect)->duration, 30.0f);
        // Self-assignment through a reference: an assignment that destroyed the old effect before
        // copying would have nothing left to copy.
        MagicRequest& same = assigned;
        assigned = same;
        EXPECT_EQ(liveCopies, 3);
        // An empty source brings no copy, so the old effect is destroyed without a replacement and
        // the count drops from 3 to 2.
        assigned = MagicRequest();
        EXPECT_EQ(assigned.effect, nullptr);
        EXPECT_EQ(liveCopies, 2);
    }
    // The closing brace destroyed the two requests that still held an effect, taking the count
    // from 2 to 0.
    EXPECT_EQ(liveCopies, 0);
}

TEST_F(MagicObjectTest, TheBaseKeepsTheDurationAndCountsTheSpawnDownInTheEffectCopy) {
    MagicRequest request = RequestWith(30.0f, 2.0f);
    {
        MagicProxyBase base(request);
        EXPECT_EQ(base.duration, 30.0f);
        EXPECT_EQ(base.powerInner, 1.0f);
        EXPECT_EQ(base.powerOuter, 1.0f);
        ASSERT_NE(base.request.effect, nullptr);
        // The full 30 seconds stay in the base's own field, while the copied effect's duration is
        // overwritten with the 15 second countdown.
        EXPECT_EQ(Fake(base.request.effect)->duration, 15.0f);
        // The countdown comes back by reference, so 15 less 0.5 shows up as 14.5 in the effect
        // copy.
        base.SpawnCountdown() -= 0.5f;
        EXPECT_EQ(Fake(base.request.effect)->duration, 14.5f);
        // The given request keeps its own effect as it was.
        EXPECT_EQ(Fake(request.effect)->duration, 30.0f);
        EXPECT_EQ(liveCopies, 2);
    }
    EXPECT_EQ(liveCopies, 1);

    // Without an effect (or without the rules' services to copy one) the
    // countdown is the object's own and still starts at 15 seconds.
    GetCraftServices() = CraftServices();
    // The request still has an effect, but with no copy hook the new object ends up with none,
    // hence a duration of 0 rather than 30.
    MagicProxyBase bare(request);
    EXPECT_EQ(bare.request.effect, nullptr);
    EXPECT_EQ(bare.duration, 0.0f);
    EXPECT_EQ(bare.SpawnCountdown(), 15.0f);
    bare.SpawnCountdown() = 2.0f;
    EXPECT_EQ(bare.SpawnCountdown(), 2.0f);
    // With the services gone the request's own effect is freed here.
    delete Fake(request.effect);
    // Cleared so that the request's destructor does not meet a pointer that was already freed.
    request.effect = nullptr;
}

TEST_F(MagicObjectTest, AMagicObjectIsAPlacedObjectWithoutARecord) {
    MagicProxy* first = MagicProxy::Create(RequestWith(30.0f, 2.0f));
    MagicProxy* second = MagicProxy::Create(MagicRequest());
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->Host().OwnerName().CStr(), "MAGIC_0");
    EXPECT_STREQ(second->Host().OwnerName().CStr(), "MAGIC_1");
    EXPECT_EQ(first->Host().Kind(), A("Magic"));
    // The definition name is taken from the request's visual.
    EXPECT_EQ(first->Host().DefinitionName(), A("FX_Spark"));
    EXPECT_EQ(first->Model().Owner(), first);
    EXPECT_EQ(first->Model().OwnerRecord(), nullptr);
    EXPECT_EQ(first->Model().Host(), &first->Host());

    EXPECT_STREQ(first->KindName().Text(), "magic");
    EXPECT_EQ(first->GetRecord(), nullptr);
    EXPECT_EQ(first->GetLocation(), nullptr);
    EXPECT_EQ(FindVisualComponent(first), first);
    EXPECT_EQ(FindScriptHost(first), &first->Host());
    EXPECT_EQ(first->QueryComponent(WorldProxy::ComponentName(WorldProxy::kModel)),
              &first->Model());
    for (WorldProxy::Component other :
         {WorldProxy::kCharacter, WorldProxy::kActor, WorldProxy::kQueue, WorldProxy::kEnvironment})
        EXPECT_EQ(first->QueryComponent(WorldProxy::ComponentName(other)), nullptr);
    // An index of 0 adds no suffix to the address; the path parsed below ends in ".2" and yields
    // the number 2.
    EXPECT_STREQ(first->GetNodeAddress(A("socket"), A("tip"), 0).CStr(), "@socket@tip");

    // A relative path resolves to the object itself, its parts the anchor.
    Atom group;
    ObjectHandle link;
    EXPECT_EQ(first->FindProxyByPathWithLinks(ObjectPath("@socket@tip.2"), group, link), first);
    EXPECT_EQ(group, A("socket"));
    EXPECT_EQ(link.id, A("tip"));
    EXPECT_EQ(link.number, 2);

    // The save slot part is the placement alone: nine words.
    first->position = Vec3(-0.0f, 4.0f, 5.0f);
    MemoryStream stream;
    Archive writer;
    ASSERT_TRUE(writer.BeginWrite(stream));
    ASSERT_TRUE(first->Save(writer));
    EXPECT_EQ(writer.BodyBytes().Count(), 9 * 4);

    // The test owns both objects. Only the first had an effect, so its deletion must bring the
    // count back to 0.
    delete first;
    delete second;
    EXPECT_EQ(liveCopies, 0);
}

}  // namespace
