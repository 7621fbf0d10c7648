/*
 * Checks colliders and their manager: how shapes are made, how the list is kept, and how moves and
 * segment queries report what they hit. A collider owns a body in the engine's server, and the
 * manager maps engine handles back to colliders and brush nodes, which is how a hit gets its
 * names. Callers pass a ColliderHit that is both input (group lists, polygon request) and output,
 * and some fields keep their old value on a miss. The server outlives the systems, so world boxes
 * are cleared around each test.
 */
#include "scene/collider.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/plugin_mng.h"
#include "scene/brush.h"
#include "scene/scene_classes.h"
#include "scene/scene_systems.h"
#include "scene/tests/scene_engine.h"
#include "shell/anode.h"
#include "shell/systems.h"

namespace {

using platform::engine::Server;
using platform::engine::ServerObject;

// Group texts are read in two ways: leading digits as a number up to 99999, or else up to four
// characters packed into an integer.
TEST(ColliderGroupTest, TextGivesNumberPackedCharactersOrZero) {
    struct Case {
        const char* text;
        int32_t group;
    };
    const Case cases[] = {
        {"12", 12},
        {"99999", 99999},
        {"100000", 0},  // above the limit and too long to pack
        {"7up", 7},
        {"0", 0},
        {"wrld", kWorldGroup},
        {"ab", 0x61620000},
        {"1234567", 0},
        {"12345678901234567890", 0},  // no overflow on long digit strings
        {"abcde", 0},
        {"", 0},
        {nullptr, 0},
    };
    // "ab" packs from the top byte down: 0x61 and 0x62 followed by two zero bytes give 0x61620000.
    // "7up" stops at the first character that is no digit and gives 7, and "abcde" is one
    // character too long. The null text is replaced in the message because a null pointer must not
    // be streamed.
    for (const Case& test : cases)
        EXPECT_EQ(ColliderGroupFromText(test.text), test.group) << (test.text ? test.text : "null");
}

// Colliders in the stand-in engine with fresh systems: each test builds its own
// nodes and boxes.
class ColliderTest : public ::testing::Test {
protected:
    // The order matters: the engine must exist before the scene classes are installed, and both
    // before the systems are created from them.
    void SetUp() override {
        SceneTestEngine();
        InstallSceneSystems();
        ASSERT_EQ(CreateSystems(), 0);
        server_.ClearWorldBoxes();
    }
    void TearDown() override {
        server_.ClearWorldBoxes();
        DestroySystems();
    }

    // A collider of the kind on a new node at (x, y, z), with the group and the
    // radius (half size for boxes).
    WCollider* Place(int kind, const char* name, float x, float y, float z, float size,
                     const char* group = nullptr) {
        // The node gets its place before the collider is made on it, so the body starts out there.
        ANode* node = ANodeMng::MakeNode(name, nullptr);
        node->SetPosition(Vec4(x, y, z, 1.0f), nullptr);
        WCollider* collider = TheColliderMng->CreateCollider(kind, node);
        if (collider == nullptr) return nullptr;
        if (group != nullptr) collider->SetGroupId(ColliderGroupFromText(group));
        // Only the matching cast succeeds, so the size reaches spheres and boxes. A cylinder would
        // keep its default measures.
        if (auto* sphere = dynamic_cast<AColliderSphere*>(collider)) sphere->SetRadius(size);
        if (auto* box = dynamic_cast<AColliderBox*>(collider))
            box->SetSize(Vec4(size, size, size, 1.0f));
        return collider;
    }
    // The body is looked up by the present handle on each call, since a collider can change its
    // body, as the cylinder does when it goes on a node. Do not keep the pointer across such a
    // change.
    const ServerObject* Body(const WCollider* collider) {
        return server_.FindObject(collider->GetEngineObject());
    }

    // Initialized with the fixture object, before SetUp runs, so SetUp can already use it.
    Server& server_ = SceneTestEngine().GetServer();
};

TEST_F(ColliderTest, RegistryMakesTheShapesWithTheirPropertiesAndDefaults) {
    struct Case {
        const char* className;
        int shapeKind;
        uint32_t flags2;
    };
    const Case cases[] = {
        {"AColliderSphere", WCollider::kShapeSphere, 0},
        {"AColliderBox", WCollider::kShapeBox, 0},
        {"AColliderCylinder", WCollider::kShapeCylinder, 8},
    };
    for (const Case& test : cases) {
        PluginObject* object = GlobalPluginMng().CreateByPlugin(test.className, "ColliderPlugin");
        auto* collider = dynamic_cast<WCollider*>(object);
        ASSERT_NE(collider, nullptr) << test.className;
        EXPECT_EQ(collider->GetTypeCode(), 6);
        EXPECT_EQ(collider->GetShapeKind(), test.shapeKind);
        EXPECT_TRUE(collider->IsActive());
        EXPECT_EQ(collider->GroupId(), 0);
        const ServerObject* body = Body(collider);
        ASSERT_NE(body, nullptr) << test.className;
        // The body exists as soon as the registry has made the collider, without Initialize or a
        // node. The cylinder alone has a second flag word that is not zero.
        EXPECT_EQ(body->record->flags, 0x12001u);
        EXPECT_EQ(body->record->flags2, test.flags2);
        EXPECT_EQ(TheColliderMng->FindByEngineObject(collider->GetEngineObject()), collider);
        // Deleted in each round, so that the counts further down see only the two colliders made
        // there.
        delete collider;
    }
    EXPECT_EQ(GlobalPluginMng().CreateByPlugin("AColliderSphere", "AreaPlugin"), nullptr);

    // Properties: the sphere's radius and group, the box's size applied at Start.
    auto* sphere = dynamic_cast<AColliderSphere*>(
        GlobalPluginMng().CreateByPlugin("AColliderSphere", "ColliderPlugin"));
    auto* box = dynamic_cast<AColliderBox*>(
        GlobalPluginMng().CreateByPlugin("AColliderBox", "ColliderPlugin"));
    ASSERT_NE(sphere, nullptr);
    ASSERT_NE(box, nullptr);
    // One value object serves the properties in turn. Changing it later does not disturb those
    // already added: the radius still reads 3 after the value has become a string.
    PropertyValue value;
    value.SetFloat(3.0f);
    sphere->AddProperty("radius", value);
    value.SetString("wrld");
    sphere->AddProperty("groupid", value);
    value.SetFloat(2.0f);
    box->AddProperty("sizex", value);
    value.SetString("4");  // a property of the wrong kind gives the default, 0
    box->AddProperty("sizey", value);
    sphere->Initialize();
    box->Initialize();
    EXPECT_FLOAT_EQ(sphere->GetRadius(), 3.0f);
    // The sphere passes its radius to the body during Initialize, while the box below waits for
    // Start.
    EXPECT_FLOAT_EQ(Body(sphere)->dims.y, 3.0f);
    EXPECT_EQ(sphere->GroupId(), kWorldGroup);
    EXPECT_FLOAT_EQ(box->GetSize().x, 2.0f);
    EXPECT_FLOAT_EQ(box->GetSize().y, 0.0f);
    EXPECT_FLOAT_EQ(box->GetSize().w, 1.0f);
    EXPECT_FLOAT_EQ(Body(box)->dims.x, 0.0f);  // stored only; Start applies it
    box->Start();
    EXPECT_FLOAT_EQ(Body(box)->dims.x, 2.0f);
    EXPECT_EQ(TheColliderMng->GetCount(), 2);
    delete sphere;
    delete box;
    EXPECT_EQ(TheColliderMng->GetCount(), 0);
}

TEST_F(ColliderTest, CreateColliderMakesTheKindOnTheNode) {
    ANode* node = ANodeMng::MakeNode("holder", nullptr);
    const char* classes[] = {"AColliderBox", "AColliderSphere", "AColliderCylinder"};
    // The kind is the index into this table: 0 box, 1 sphere, 2 cylinder. The values 3 and -1
    // further down lie just outside it and give null.
    for (int kind = 0; kind < 3; ++kind) {
        WCollider* collider = TheColliderMng->CreateCollider(kind, node);
        ASSERT_NE(collider, nullptr) << kind;
        EXPECT_STREQ(collider->ClassNameText(), classes[kind]);
        EXPECT_EQ(collider->Node(), node);
        // Up to three colliders share the node "holder" in this loop, and the lookup answers the
        // one listed first.
        EXPECT_EQ(TheColliderMng->FindByName("holder"), TheColliderMng->GetAt(0));
    }
    EXPECT_EQ(TheColliderMng->GetCount(), 3);
    EXPECT_EQ(TheColliderMng->CreateCollider(3, node), nullptr);
    EXPECT_EQ(TheColliderMng->CreateCollider(-1, nullptr), nullptr);
    EXPECT_EQ(TheColliderMng->FindByName("elsewhere"), nullptr);
}

// The manager's list: a collider goes last once, and one that is deleted is replaced
// by the last; RemoveAll deletes them all.
TEST_F(ColliderTest, TheListKeepsItsOrderAsCollidersComeAndGo) {
    std::vector<WCollider*> made;
    for (const char* name : {"c0", "c1", "c2", "c3", "c4"}) {
        made.push_back(Place(1, name, 0.0f, 0.0f, 0.0f, 10.0f));
        ASSERT_NE(made.back(), nullptr);
    }
    // Reads the list by index, so the comparisons check the order and not just which colliders are
    // present.
    auto listed = [] {
        std::vector<WCollider*> out;
        for (int i = 0; i < TheColliderMng->GetCount(); ++i)
            out.push_back(TheColliderMng->GetAt(i));
        return out;
    };
    ASSERT_EQ(listed(), made);
    TheColliderMng->Add(made[3]);
    EXPECT_EQ(listed(), made) << "listed once";
    // The last entry moves into the gap: 0, 1, 2, 3, 4 becomes 0, 4, 2, 3. The delete itself takes
    // the collider off the list.
    delete made[1];
    EXPECT_EQ(listed(), (std::vector<WCollider*>{made[0], made[4], made[2], made[3]}));
    // Remove unlists without deleting, which is why made[0] can be added again below.
    TheColliderMng->Remove(made[0]);
    EXPECT_EQ(listed(), (std::vector<WCollider*>{made[3], made[4], made[2]}));
    TheColliderMng->Remove(made[0]);  // not listed: nothing
    TheColliderMng->Add(made[0]);
    EXPECT_EQ(listed(), (std::vector<WCollider*>{made[3], made[4], made[2], made[0]}));
    // The ones moved into freed places are known where they stand now.
    TheColliderMng->Remove(made[4]);
    // made[4] was moved to place 1 earlier, so it must be found there and not at its first place
    // 4. Then made[0], the last, fills the gap.
    EXPECT_EQ(listed(), (std::vector<WCollider*>{made[3], made[0], made[2]}));
    TheColliderMng->Remove(made[3]);
    EXPECT_EQ(listed(), (std::vector<WCollider*>{made[2], made[0]}));
    // The two go back on the list so that RemoveAll deletes them as well; an unlisted collider
    // would be left over.
    TheColliderMng->Add(made[3]);
    TheColliderMng->Add(made[4]);
    TheColliderMng->RemoveAll();
    EXPECT_EQ(TheColliderMng->GetCount(), 0);
}

TEST_F(ColliderTest, BlockedMoveReportsTheStopAndAnExactMoveLeavesTheHit) {
    server_.AddWorldBox(EngineVector{5.0f, -10.0f, -10.0f}, EngineVector{6.0f, 10.0f, 10.0f});
    WCollider* mover = Place(WCollider::kShapeSphere, "mover", 0.0f, 0.0f, 0.0f, 1.0f);
    ASSERT_NE(mover, nullptr);

    ColliderHit exact;
    exact.distance = 123.0f;
    // The sphere's front goes from 1 to 3 and the box begins at 5, so the move succeeds in full.
    // The hit is then left as it was, including the 123 set above.
    mover->MoveBy(Vec4(2.0f, 0.0f, 0.0f, 0.0f), exact);
    EXPECT_EQ(exact.kind, ColliderHit::kNothing);
    EXPECT_FLOAT_EQ(exact.distance, 123.0f);

    ColliderHit blocked;
    // The face at x = 5 less the radius of 1 stops the centre at 4. The distance of 4 counts from
    // the node at 0, not from the 2 reached by the move before.
    mover->MoveTo(Vec4(10.0f, 0.0f, 0.0f, 1.0f), blocked);
    EXPECT_EQ(blocked.kind, ColliderHit::kBlocked);
    EXPECT_NEAR(blocked.stop.x, 4.0f, 1e-4f);
    EXPECT_NEAR(blocked.distance, 4.0f, 1e-4f);
    // The plane's normal points back towards the mover. World geometry belongs to no collider, so
    // that field stays null.
    EXPECT_NEAR(blocked.plane.x, -1.0f, 1e-4f);
    EXPECT_EQ(blocked.collider, nullptr);
    // The filter is taken off again.
    EXPECT_TRUE(server_.CollisionFilters().empty());
}

TEST_F(ColliderTest, MovesPassInactiveCollidersAndFollowTheGroupLists) {
    WCollider* mover = Place(WCollider::kShapeSphere, "mover", 0.0f, 0.0f, 0.0f, 1.0f);
    WCollider* wall = Place(WCollider::kShapeBox, "wall", 5.0f, 0.0f, 0.0f, 1.0f, "12");
    ASSERT_NE(mover, nullptr);
    ASSERT_NE(wall, nullptr);
    const Vec4 delta(10.0f, 0.0f, 0.0f, 0.0f);

    ColliderHit hit;
    // The wall's near face is at 5 - 1 = 4, and the sphere's radius of 1 stops its centre at 3.
    // With both group lists empty, the wall counts whatever its group.
    mover->MoveBy(delta, hit);
    EXPECT_EQ(hit.kind, ColliderHit::kBlocked);
    EXPECT_NEAR(hit.stop.x, 3.0f, 1e-4f);
    EXPECT_EQ(hit.collider, wall);  // the collision report names what stopped it
    EXPECT_EQ(hit.node, wall->Node());

    struct Case {
        const char* label;
        bool wallActive;
        int32_t include;  // 0: none
        int32_t exclude;  // 0: none
        bool blocked;
    };
    const Case cases[] = {
        {"inactive", false, 0, 0, false},
        {"active again", true, 0, 0, true},
        {"include its group", true, 12, 0, true},
        {"include wrld only", true, kWorldGroup, 0, false},
        {"exclude its group", true, 0, 12, false},
        {"exclude another group", true, 0, 13, true},
    };
    for (const Case& test : cases) {
        // Each row sets the state anew, so no row depends on the one before. Being active shows in
        // the 0x3000 bits of the body's flags.
        wall->SetActive(test.wallActive);
        EXPECT_EQ(wall->IsActive(), test.wallActive) << test.label;
        EXPECT_EQ((Body(wall)->flags[0] & 0x3000u) != 0, test.wallActive) << test.label;
        // The node stays where it was: its engine object goes back there.
        mover->Node()->SetPosition(Vec4(0.0f, 0.0f, 0.0f, 1.0f), nullptr);
        // A new record for each row, so that the group lists do not pile up from row to row.
        ColliderHit probe;
        if (test.include != 0) probe.include.Add(test.include);
        if (test.exclude != 0) probe.exclude.Add(test.exclude);
        // The wall is in group 12. A filled include list lets only its groups block, so "wrld"
        // alone lets the mover through; an exclude list matters only if it names 12.
        mover->MoveBy(delta, probe);
        EXPECT_EQ(probe.kind == ColliderHit::kBlocked, test.blocked) << test.label;
    }
}

TEST_F(ColliderTest, StepHeightSetsTheEngineFlagsAndTheStairHeight) {
    WCollider* mover = Place(WCollider::kShapeSphere, "mover", 0.0f, 0.0f, 0.0f, 1.0f);
    ASSERT_NE(mover, nullptr);
    mover->SetStepHeight(0.75f);
    // A step height above 0 turns on both bits of 0x60000, and a height of 0 turns both off again.
    EXPECT_EQ(Body(mover)->flags[0] & 0x60000u, 0x60000u);
    ColliderHit hit;
    mover->MoveBy(Vec4(1.0f, 0.0f, 0.0f, 0.0f), hit);
    // The stair height is a setting of the server and not of the body, so it is read there once a
    // move has been made.
    EXPECT_FLOAT_EQ(server_.StairHeight(), 0.75f);
    mover->SetStepHeight(0.0f);
    EXPECT_EQ(Body(mover)->flags[0] & 0x60000u, 0u);
    EXPECT_FLOAT_EQ(mover->GetStepHeight(), 0.0f);
}

TEST_F(ColliderTest, SegmentQueriesAnswerCollidersWorldAndNothing) {
    WCollider* near = Place(WCollider::kShapeBox, "near", 3.0f, 0.0f, 0.0f, 1.0f, "5");
    WCollider* far = Place(WCollider::kShapeBox, "far", 6.0f, 0.0f, 0.0f, 0.5f, "wrld");
    ASSERT_NE(near, nullptr);
    ASSERT_NE(far, nullptr);
    const Vec4 from(0.0f, 0.0f, 0.0f, 1.0f);
    const Vec4 to(10.0f, 0.0f, 0.0f, 1.0f);

    // The near box covers x from 2 to 4 and the far one from 5.5 to 6.5. The query answers the
    // first face on the way, at 2.
    ColliderHit first;
    TheColliderMng->TestSegment(from, to, first);
    EXPECT_EQ(first.kind, ColliderHit::kCollider);
    EXPECT_EQ(first.collider, near);
    EXPECT_EQ(first.node, near->Node());
    EXPECT_NEAR(first.point.x, 2.0f, 1e-4f);
    EXPECT_NEAR(first.distance, 2.0f, 1e-4f);
    EXPECT_NEAR(first.plane.x, -1.0f, 1e-4f);
    EXPECT_EQ(first.hitObject, near->GetEngineObject());

    ColliderHit worldOnly;
    // The near box is in group 5 and is passed over, so the far box answers at 6 - 0.5 = 5.5.
    worldOnly.include.Add(kWorldGroup);
    TheColliderMng->TestSegment(from, to, worldOnly);
    EXPECT_EQ(worldOnly.collider, far);
    EXPECT_NEAR(worldOnly.distance, 5.5f, 1e-4f);

    // World geometry behind both, with its polygon's surface when asked.
    const uint32_t polygon =
        server_.AddWorldBox(EngineVector{8.0f, -1.0f, -1.0f}, EngineVector{9.0f, 1.0f, 1.0f}, 77);
    ColliderHit world;
    world.exclude.Add(5);
    world.exclude.Add(kWorldGroup + 1);
    // The far box moves to a group of its own that can be excluded. World geometry answers to
    // kWorldGroup, as the include lists of the next test show, and so still counts at x = 8.
    far->SetGroupId(kWorldGroup + 1);
    world.polygonRequest = 0;
    // An old node is put in on purpose: a hit on the world has to clear it.
    world.node = far->Node();
    TheColliderMng->TestSegment(from, to, world);
    EXPECT_EQ(world.kind, ColliderHit::kBlocked);
    EXPECT_EQ(world.node, nullptr);
    EXPECT_EQ(world.polygon, polygon);
    // 77 is the surface given to AddWorldBox. It comes back because the polygon was requested.
    EXPECT_EQ(world.surface, 77u);
    EXPECT_EQ(world.surface2, 77u);
    EXPECT_NEAR(world.distance, 8.0f, 1e-4f);

    ColliderHit none;
    // The segment at y = 50 passes above the boxes. A miss clears the node and sets the distance
    // to 100000 but leaves the kind, so a caller who reuses a record cannot tell a miss by the
    // kind unless it is reset first.
    none.kind = 42;
    none.node = near->Node();
    TheColliderMng->TestSegment(Vec4(0.0f, 50.0f, 0.0f, 1.0f), Vec4(10.0f, 50.0f, 0.0f, 1.0f),
                                none);
    EXPECT_EQ(none.kind, 42);
    EXPECT_EQ(none.node, nullptr);
    EXPECT_FLOAT_EQ(none.distance, 100000.0f);
    EXPECT_EQ(none.extra, -1);
}

// A hit record reused for another query: after Reset it answers as a new one
// would, its group lists empty, so that nothing of the last query leaks into the next.
TEST_F(ColliderTest, AResetHitAnswersTheNextQueryAsANewOne) {
    WCollider* near = Place(WCollider::kShapeBox, "near", 3.0f, 0.0f, 0.0f, 1.0f, "5");
    ASSERT_NE(near, nullptr);
    server_.AddWorldBox(EngineVector{8.0f, -1.0f, -1.0f}, EngineVector{9.0f, 1.0f, 1.0f}, 77);
    const Vec4 from(0.0f, 0.0f, 0.0f, 1.0f);
    const Vec4 to(10.0f, 0.0f, 0.0f, 1.0f);

    ColliderHit hit;
    // Including only the world group skips the near box, and the query fills the polygon fields
    // from the world box behind it.
    hit.include.Add(kWorldGroup);
    hit.exclude.Add(9);
    hit.polygonRequest = 0;
    TheColliderMng->TestSegment(from, to, hit);
    ASSERT_EQ(hit.kind, ColliderHit::kBlocked);
    // These fields were not filled by the query, so they are set by hand to give Reset something
    // to clear.
    hit.stop = Vec4(1.0f, 2.0f, 3.0f, 4.0f);
    hit.collider = near;
    hit.extra = 5;

    hit.Reset();
    // Comparing with a new record keeps the test right if a default changes. A field added to the
    // record needs its own line here.
    const ColliderHit fresh;
    EXPECT_EQ(hit.kind, fresh.kind);
    EXPECT_EQ(hit.distance, fresh.distance);
    EXPECT_EQ(hit.point.x, fresh.point.x);
    EXPECT_EQ(hit.plane.x, fresh.plane.x);
    EXPECT_EQ(hit.stop.w, fresh.stop.w);
    EXPECT_EQ(hit.node, nullptr);
    EXPECT_EQ(hit.collider, nullptr);
    EXPECT_TRUE(hit.include.IsEmpty());
    EXPECT_TRUE(hit.exclude.IsEmpty());
    EXPECT_EQ(hit.polygonRequest, fresh.polygonRequest);
    EXPECT_EQ(hit.polygon, fresh.polygon);
    EXPECT_EQ(hit.hitObject, fresh.hitObject);
    EXPECT_EQ(hit.surface, fresh.surface);
    EXPECT_EQ(hit.surface2, fresh.surface2);
    EXPECT_EQ(hit.extra, fresh.extra);

    // Only the collider's group now: the world box behind it no longer counts.
    hit.include.Add(5);
    TheColliderMng->TestSegment(from, to, hit);
    EXPECT_EQ(hit.kind, ColliderHit::kCollider);
    EXPECT_EQ(hit.collider, near);
    // The earlier query left 77 in this field. The collider's hit must not carry it on.
    EXPECT_EQ(hit.surface, 0u);
}

TEST_F(ColliderTest, ASegmentHitOnABrushObjectAnswersTheBrushNode) {
    WCollider* stand = Place(WCollider::kShapeSphere, "stand", 0.0f, 0.0f, 0.0f, 1.0f);
    ASSERT_NE(stand, nullptr);
    ANode* brushNode = ANodeMng::MakeNode("door", nullptr);
    auto* brush = new ABrush;
    brushNode->AttachObject(brush);
    // The handle is just a number with no object behind it here; the map needs no more than the
    // pair of handle and brush.
    const EngineHandle brushObject = 4242;
    TheColliderMng->AddBrush(brush, brushObject);
    EXPECT_EQ(TheColliderMng->FindBrushNode(brushObject), brushNode);

    // With no object 4242 in the server, the hit is queued by hand and becomes the answer to the
    // next segment query.
    SegmentHit queued;
    queued.object = brushObject;
    queued.point = EngineVector{1.0f, 0.0f, 0.0f};
    server_.QueueSegmentHit(queued);
    ColliderHit hit;
    TheColliderMng->TestSegment(Vec4(0.0f, 0.0f, 0.0f, 1.0f), Vec4(5.0f, 0.0f, 0.0f, 1.0f), hit);
    // A brush is not a collider, so the kind is the same as for world geometry; the node is what
    // tells the two apart.
    EXPECT_EQ(hit.kind, ColliderHit::kBlocked);
    EXPECT_EQ(hit.node, brushNode);
    TheColliderMng->RemoveBrush(brushObject);
    EXPECT_EQ(TheColliderMng->FindBrushNode(brushObject), nullptr);
}

TEST_F(ColliderTest, ACylinderOnANodeLeavesNoHandleOfItsFirstBody) {
    auto* cylinder = dynamic_cast<AColliderCylinder*>(
        GlobalPluginMng().CreateByPlugin("AColliderCylinder", "ColliderPlugin"));
    ASSERT_NE(cylinder, nullptr);
    const EngineHandle first = cylinder->GetEngineObject();
    ASSERT_NE(first, 0u);
    // Set while the first body is still in use. The new body has to take this radius over, as the
    // check of dims.x below shows.
    cylinder->SetRadius(2.0f);
    ANode* node = ANodeMng::MakeNode("pillar", nullptr);
    node->SetPosition(Vec4(7.0f, 0.0f, 0.0f, 1.0f), nullptr);
    node->AttachObject(cylinder);
    // Hanging the cylinder on a node replaces its body. The handle must be read again here, since
    // the first one is removed from the server and from the manager's map.
    const EngineHandle second = cylinder->GetEngineObject();
    EXPECT_NE(second, first);
    EXPECT_EQ(TheColliderMng->FindByEngineObject(first), nullptr);
    EXPECT_TRUE(server_.WasRemoved(first));
    EXPECT_EQ(TheColliderMng->FindByEngineObject(second), cylinder);
    // Exactly one handle may lead to the cylinder. A leftover of the first would still point at it
    // after the delete below.
    EXPECT_EQ(TheColliderMng->CountHandlesOf(cylinder), 1);
    const ServerObject* body = Body(cylinder);
    ASSERT_NE(body, nullptr);
    EXPECT_FLOAT_EQ(body->position.x, 7.0f);
    EXPECT_FLOAT_EQ(body->dims.x, 2.0f);
    EXPECT_FLOAT_EQ(body->dims.y, 1.0f);
    // The new body is created while the collider is active, so it needs the 0x3000 bits as well.
    EXPECT_EQ(body->flags[0] & 0x3000u, 0x3000u);

    delete cylinder;
    EXPECT_EQ(TheColliderMng->CountHandlesOf(cylinder), 0);
    EXPECT_EQ(TheColliderMng->FindByEngineObject(first), nullptr);
    EXPECT_EQ(TheColliderMng->FindByEngineObject(second), nullptr);
    // The delete removes the second body; the first went when the cylinder was attached.
    EXPECT_TRUE(server_.WasRemoved(second));
}

TEST_F(ColliderTest, FindInSphereTakesTheBoundary) {
    WCollider* inside = Place(WCollider::kShapeSphere, "inside", 1.0f, 0.0f, 0.0f, 0.1f);
    WCollider* edge = Place(WCollider::kShapeSphere, "edge", 0.0f, 2.0f, 0.0f, 0.1f);
    Place(WCollider::kShapeSphere, "outside", 0.0f, 0.0f, 2.5f, 0.1f);
    DynArray<WCollider*> found;
    found.Add(nullptr);  // what the caller had stays in front
    // The centres lie 1, 2 and 2.5 from the origin, and the one at exactly 2 counts. The result is
    // the array's full length: the null entry put in front plus the two found.
    EXPECT_EQ(TheColliderMng->FindInSphere(Vec4(0.0f, 0.0f, 0.0f, 1.0f), 2.0f, found), 3);
    EXPECT_EQ(found[1], inside);
    EXPECT_EQ(found[2], edge);
    found.Release();
}

}  // namespace
