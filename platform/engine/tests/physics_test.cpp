/*
 * Places a few boxes along the x axis and checks what the engine's object services do with them:
 * flag words, moves, segment casts, stale handles and the call log. Each test gets a fresh engine
 * from the fixture, whose set-up ends by clearing the log, so a test sees only its own calls.
 * Moves ask the pushed collision filter which boxes block and report the stop to it, while a
 * segment query carries its own filter function. Several steps lean on state left by earlier ones,
 * such as the mover's position or a queued hit, so their order matters.
 */
#include "platform/engine/physics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/tests/plain_object.h"

namespace platform::engine {
namespace {

// A collision filter that refuses the objects listed and notes what it was asked and
// told.
struct Refusing {
    std::vector<EngineHandle> refused;
    // Grows in step with types: entry i of both comes from the same question.
    std::vector<EngineHandle> asked;
    std::vector<uint16_t> types;
    std::vector<CollisionInfo> reports;
    CollisionFilter filter;

    Refusing() {
        // The filter points back at this instance, so a copied Refusing would still write into the
        // original, and the instance must outlive its time as the pushed filter.
        filter.userData = this;
        // The lambda captures nothing; its state comes back through the userData pointer. True
        // means the object blocks the move, so an object missing from the refused list stops it.
        filter.accept = [](EngineHandle object, uint16_t type, void* self) {
            auto* me = static_cast<Refusing*>(self);
            me->asked.push_back(object);
            me->types.push_back(type);
            return std::find(me->refused.begin(), me->refused.end(), object) == me->refused.end();
        };
        filter.report = [](EngineHandle, const CollisionInfo& collision, void* self) {
            static_cast<Refusing*>(self)->reports.push_back(collision);
        };
    }
};

// Handle 0 stands for the world's own geometry, so this lets a segment hit world boxes and pass
// through objects.
bool RefuseObjects(EngineHandle object, void*) {
    return object == 0;
}

// A mover of half extents 1 at the origin; boxes of half extents 1 at x = 10 and 20
// (the first of object type 4) and a world box from x = 30 to 31.
class ObjectServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_.SetCallLogOn(true);
        mover_ = test::MakeObject(server_, EngineVector{0, 0, 0});
        near_ = test::MakeObject(server_, EngineVector{10, 0, 0}, nullptr, 4);
        far_ = test::MakeObject(server_, EngineVector{20, 0, 0});
        for (EngineHandle object : {mover_, near_, far_})
            ASSERT_EQ(physics_.SetObjectDims(object, EngineVector{1, 1, 1}, 0), kEngineOk);
        // The return value is the polygon number that segment hits carry; 77 is the surface later
        // looked up from it.
        wall_ = server_.AddWorldBox(EngineVector{30, -5, -5}, EngineVector{31, 5, 5}, 77);
        server_.ClearCallLog();
    }

    // The status of GetObjectPos is dropped, so pass only the handle of a live object.
    EngineVector Position(EngineHandle object) {
        EngineVector position;
        server_.GetObjectPos(object, &position);
        return position;
    }

    // Must stay the first member: the references below are bound from it, and members are
    // initialised in the order they are declared.
    Engine engine_;
    Server& server_ = engine_.GetServer();
    Physics& physics_ = engine_.GetPhysics();
    TovelInterface& tovel_ = engine_.GetTovel();
    Common& common_ = engine_.GetCommon();
    EngineHandle mover_ = 0;
    EngineHandle near_ = 0;
    EngineHandle far_ = 0;
    uint32_t wall_ = 0;
};

TEST_F(ObjectServicesTest, FlagWordsChangeOnlyTheBitsOfTheMask) {
    ASSERT_EQ(common_.SetObjectFlags(mover_, kFlagSetMain, 0xF0F0F0F0u, 0xFFFFFFFFu), kEngineOk);
    // Bits outside the mask stay and those inside are replaced: 0xF0F0F0F0 keeps 0xF0F0F000, and
    // its low byte F0 becomes 0F, giving 0xF0F0F00F.
    ASSERT_EQ(common_.SetObjectFlags(mover_, kFlagSetMain, 0x0000000Fu, 0x000000FFu), kEngineOk);
    ASSERT_EQ(common_.SetObjectFlags(mover_, kFlagSetSecond, 0x8u, 0x8u), kEngineOk);
    uint32_t flags = 0;
    common_.GetObjectFlags(mover_, kFlagSetMain, &flags);
    EXPECT_EQ(flags, 0xF0F0F00Fu);
    common_.GetObjectFlags(mover_, kFlagSetSecond, &flags);
    EXPECT_EQ(flags, 0x8u);
    // Only the word index is wrong here; the object is live, so the refusal comes from index 2.
    EXPECT_NE(common_.SetObjectFlags(mover_, 2, 1, 1), kEngineOk);
}

TEST_F(ObjectServicesTest, AMoveStopsAtTheFirstBoxTheFilterAccepts) {
    Refusing filter;
    filter.refused = {near_};
    // Starts from an empty filter stack, which the later check that a second pop fails depends on.
    tovel_.ResetCollisionFilters();
    ASSERT_EQ(tovel_.PushCollisionFilter(&filter.filter), kEngineOk);
    ASSERT_EQ(physics_.MoveObject(mover_, EngineVector{50, 0, 0}, 0), kEngineOk);

    // Passed through the refused box, stopped touching the next one.
    EXPECT_FLOAT_EQ(Position(mover_).x, 18.0f);
    // Boxes are asked about in the order the move meets them, and the asking ends with the one
    // that blocks.
    EXPECT_EQ(filter.asked, (std::vector<EngineHandle>{near_, far_}));
    EXPECT_EQ(filter.types, (std::vector<uint16_t>{4, 0}));
    ASSERT_EQ(filter.reports.size(), 1u);
    const CollisionInfo& hit = filter.reports[0];
    EXPECT_EQ(hit.object, far_);
    // The near face of the box at 20 is at 20 - 1 = 19, and the mover's centre stops its own half
    // extent short of that, at 18. The plane distance is normal times point: -1 * 19 = -19.
    EXPECT_FLOAT_EQ(hit.point.x, 19.0f);
    EXPECT_FLOAT_EQ(hit.planeNormal.x, -1.0f);
    EXPECT_FLOAT_EQ(hit.planeDistance, -19.0f);
    ASSERT_TRUE(server_.LastCollision());
    EXPECT_EQ(server_.LastCollision()->object, far_);

    // Refusing every object: the world box stops it (object 0).
    filter.refused = {near_, far_};
    // Starts from x = 18, where the last move ended. The wall's face is at 30, so the centre stops
    // at 30 - 1 = 29.
    ASSERT_EQ(physics_.MoveObject(mover_, EngineVector{50, 0, 0}, 0), kEngineOk);
    EXPECT_FLOAT_EQ(Position(mover_).x, 29.0f);
    EXPECT_EQ(filter.reports.back().object, 0u);

    // Without a filter every box blocks; a box the mover starts inside does not.
    ASSERT_EQ(tovel_.PushCollisionFilter(nullptr), kEngineOk);
    EXPECT_NE(tovel_.PushCollisionFilter(nullptr), kEngineOk);  // nothing left to pop
    server_.SetObjectPos(mover_, EngineVector{20, 0, 0});
    // The mover now sits at the centre of far_, which lets it out. Going left it meets the right
    // face of near_ at 10 + 1 = 11 and stops with its centre at 12.
    ASSERT_EQ(physics_.MoveObject(mover_, EngineVector{0, 0, 0}, 0), kEngineOk);
    EXPECT_FLOAT_EQ(Position(mover_).x, 12.0f);

    // A move that meets nothing reaches its target and reports nothing.
    ASSERT_EQ(physics_.MoveObject(mover_, EngineVector{12, 40, 3}, 0), kEngineOk);
    // This move began touching near_ at x = 11 and ran along its face; mere contact does not
    // block.
    EXPECT_FLOAT_EQ(Position(mover_).y, 40.0f);
    // The last collision belongs to the latest move, so the stop at x = 12 is gone.
    EXPECT_FALSE(server_.LastCollision());
    // Still the two stops made while the filter was pushed; the stop at x = 12 came after it was
    // popped.
    EXPECT_EQ(filter.reports.size(), 2u);
}

TEST_F(ObjectServicesTest, ASegmentHitsTheNearestBoxTheFilterAccepts) {
    SegmentQuery query;
    query.from = EngineVector{0, 0, 0};
    query.to = EngineVector{50, 0, 0};
    SegmentHit hit;
    // The mover's own box holds the start and is passed through.
    ASSERT_TRUE(server_.IntersectSegment(query, &hit));
    EXPECT_EQ(hit.object, near_);
    // A segment has no extents, so the hit lies on the face itself, 10 - 1 = 9.
    EXPECT_FLOAT_EQ(hit.point.x, 9.0f);
    EXPECT_FLOAT_EQ(hit.planeNormal.x, -1.0f);

    // Refusing the objects leaves the world box, with its polygon and surface.
    query.filter = RefuseObjects;
    ASSERT_TRUE(server_.IntersectSegment(query, &hit));
    EXPECT_EQ(hit.object, 0u);
    EXPECT_EQ(hit.polygon, wall_);
    EXPECT_FLOAT_EQ(hit.point.x, 30.0f);
    uint32_t surface = 0;
    ASSERT_EQ(common_.GetPolygonSurface(hit.polygon, &surface), kEngineOk);
    EXPECT_EQ(surface, 77u);
    EXPECT_NE(common_.GetPolygonSurface(0, &surface), kEngineOk);

    // A queued hit comes first; a segment that misses everything hits nothing.
    SegmentHit queued;
    queued.object = far_;
    server_.QueueSegmentHit(queued);
    // The query still refuses objects, yet the queued hit on far_ comes back: queued answers skip
    // the filter.
    ASSERT_TRUE(server_.IntersectSegment(query, &hit));
    EXPECT_EQ(hit.object, far_);
    query.to = EngineVector{0, 50, 0};
    EXPECT_FALSE(server_.IntersectSegment(query, &hit));
}

// Segments are counted with the latest kept, and none goes to the call log: the
// characters' sight tests cast thousands a tick.
TEST_F(ObjectServicesTest, SegmentsAreCountedButNotLogged) {
    SegmentHit queued;
    queued.object = far_;
    server_.QueueSegmentHit(queued);
    // The order of the cases matters: the first one uses up the queued hit, so the second has to
    // find a real box.
    const struct {
        EngineVector to;
        bool hits;
    } cases[] = {
        {{50, 0, 0}, true},  // the queued hit
        {{50, 0, 0}, true},  // the near box
        {{0, 50, 0}, false},
    };
    std::size_t count = server_.SegmentQueries().size();
    for (const auto& c : cases) {
        SegmentQuery query;
        query.to = c.to;
        SegmentHit hit;
        EXPECT_EQ(server_.IntersectSegment(query, &hit), c.hits);
        // The expected count rises by one per case, misses included. The assertion also keeps
        // back() from running on an empty list.
        ASSERT_EQ(server_.SegmentQueries().size(), ++count);
        EXPECT_EQ(server_.SegmentQueries().back().to.y, c.to.y);
    }
    EXPECT_TRUE(server_.CallLog().empty());
}

TEST_F(ObjectServicesTest, AHandleUsedAfterItsObjectWentFailsLoudly) {
    ASSERT_EQ(server_.RemoveObject(near_), kEngineOk);
    ASSERT_EQ(server_.FindObject(near_), nullptr);
    EngineVector position;
    EXPECT_NE(server_.GetObjectPos(near_, &position), kEngineOk);
    EXPECT_NE(physics_.MoveObject(near_, EngineVector{}, 0), kEngineOk);
    EXPECT_NE(engine_.GetModel().AddTracker(near_, 1), kEngineOk);
    uint32_t flags = 0;
    EXPECT_NE(common_.GetObjectFlags(near_, 0, &flags), kEngineOk);
    EXPECT_NE(server_.RemoveObject(near_), kEngineOk);
    // A handle never given out is only unknown.
    EXPECT_NE(server_.GetObjectPos(999, &position), kEngineOk);

    // Only the failed uses of near_ are listed, in call order. The FindObject lookup and the
    // unknown handle 999 leave no entry.
    const std::vector<ServiceCall>& uses = server_.RemovedHandleUses();
    std::vector<std::string> names;
    for (const ServiceCall& use : uses) {
        names.push_back(use.name);
        EXPECT_EQ(use.object, near_);
        EXPECT_NE(use.result, kEngineOk);
        EXPECT_EQ(use.error, "handle of a removed object");
    }
    EXPECT_EQ(names, (std::vector<std::string>{"GetObjectPos", "MoveObject", "AddTracker",
                                               "GetObjectFlags", "RemoveObject"}));
    // The removed object's box no longer stops moves.
    ASSERT_EQ(physics_.MoveObject(mover_, EngineVector{15, 0, 0}, 0), kEngineOk);
    // With near_ still in place the mover would have stopped at 10 - 1 - 1 = 8.
    EXPECT_FLOAT_EQ(Position(mover_).x, 15.0f);
}

TEST_F(ObjectServicesTest, WithTheCallLogOffCallsAnswerAlikeAndOnlyRemovedHandlesAreKept) {
    server_.SetCallLogOn(false);
    // A negative half extent is refused with the same code as when the log is on.
    EXPECT_EQ(physics_.SetObjectDims(near_, EngineVector{-1, 1, 1}, 0), kEngineInvalidParams);
    EXPECT_EQ(physics_.SetObjectDims(near_, EngineVector{2, 2, 2}, 0), kEngineOk);
    EXPECT_FLOAT_EQ(server_.FindObject(near_)->dims.x, 2.0f);
    EXPECT_EQ(engine_.GetModel().AddTracker(near_, 1), kEngineNotFound);  // not a model object
    EXPECT_TRUE(server_.CallLog().empty());

    // The use of a removed object's handle is kept, and still fails.
    ASSERT_EQ(server_.RemoveObject(far_), kEngineOk);
    EXPECT_NE(engine_.GetModel().AddTracker(far_, 1), kEngineOk);
    EXPECT_NE(physics_.SetObjectDims(far_, EngineVector{1, 1, 1}, 0), kEngineOk);
    ASSERT_EQ(server_.RemovedHandleUses().size(), 2u);
    // Even with the log off, the two calls on the removed handle are written to it; the successful
    // removal before them is not.
    ASSERT_EQ(server_.CallLog().size(), 2u);
    EXPECT_EQ(server_.CallLog()[0].name, "AddTracker");
    EXPECT_EQ(server_.CallLog()[1].ToString(),
              "SetObjectDims(" + std::to_string(far_) +
                  ", dims=(1 1 1) flags=0) = 2 error: handle of a removed object");

    // On again, every call is kept as before.
    server_.ClearCallLog();
    server_.SetCallLogOn(true);
    physics_.SetStairHeight(12.0f);
    ASSERT_EQ(server_.CallLog().size(), 1u);
    // A call that concerns no object is logged with handle 0.
    EXPECT_EQ(server_.CallLog()[0].ToString(), "SetStairHeight(0, height=12.000000) = 0");
}

TEST_F(ObjectServicesTest, TheCallLogKeepsEveryServiceCallInOrder) {
    // Refused for its negative extent, but still logged, with its status 3.
    physics_.SetObjectDims(near_, EngineVector{-1, 1, 1}, 0);
    physics_.SetStairHeight(12.0f);
    EngineCreateRecord record;
    // Fills the second skin and leaves the first empty, which is why the expected log line ends in
    // an empty skin0.
    CopyBounded(record.skinNames[1], sizeof(record.skinNames[1]), "Skins/rust.dtx");
    CopyBounded(record.renderStyleNames[0], sizeof(record.renderStyleNames[0]), "RS/glow.ltb");
    ASSERT_EQ(common_.SetObjectFilenames(near_, &record), kEngineOk);
    EXPECT_STREQ(server_.FindObject(near_)->record->skinNames[1], "Skins/rust.dtx");
    EXPECT_STREQ(server_.FindObject(near_)->record->renderStyleNames[0], "RS/glow.ltb");
    ASSERT_EQ(server_.SetLightColor(near_, 1.0f, 0.5f, 0.0f), kEngineOk);
    EXPECT_FLOAT_EQ(server_.FindObject(near_)->lightColor.y, 0.5f);
    engine_.GetModel().AddTracker(near_, 1);  // not a model object

    std::vector<std::string> lines;
    for (const ServiceCall& call : server_.CallLog())
        lines.push_back(call.ToString());
    const std::string near = std::to_string(near_);
    // The status follows the equals sign, so refused calls show as 3 and 2 among the successful
    // ones. The FindObject lookups between the calls add no lines.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "SetObjectDims(" + near + ", dims=(-1 1 1) flags=0) = 3",
                         "SetStairHeight(0, height=12.000000) = 0",
                         "SetObjectFilenames(" + near + ", skin0=) = 0",
                         "SetLightColor(" + near + ", r=1 g=0.5 b=0) = 0",
                         "AddTracker(" + near + ", tracker=1) = 2",
                     }));
    // Clearing the log below drops the record of the call, while the height itself is server
    // state.
    EXPECT_FLOAT_EQ(server_.StairHeight(), 12.0f);
    server_.ClearCallLog();
    EXPECT_TRUE(server_.CallLog().empty());
}

}  // namespace
}  // namespace platform::engine
