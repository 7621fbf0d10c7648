// The engine's socket handles are read as EngineSocketHandle here, apart from
// the model definitions' sockets.
#define ModelSocket EngineSocketHandle
#include "platform/engine/server.h"
#include "scene/collider.h"
#include "scene/model.h"
#include "scene/model_instance.h"
#include "scene/model_mng.h"
#include "scene/scene_classes.h"
#include "shell/anode.h"
#include "shell/wnode_mng.h"
#undef ModelSocket

#include "world/model_part.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/text_document.h"
#include "script/script_host.h"
#include "script/script_table.h"
#include "testing/atoms.h"
#include "world/placed_proxy.h"
#include "world/tests/model_part_fixture.h"
#include "world/world_rays.h"

namespace {

using test_support::A;

float NodeY(const ModelPart& model) {
    return model.Node()->WorldMatrix().At(3, 1);
}

// A queued answer of the engine's next segment test: world geometry at the
// origin with the normal (0, y, z).
SegmentHit FloorHit(float normalY) {
    SegmentHit hit;
    hit.object = 0;
    hit.point = EngineVector{0.0f, 0.0f, 0.0f};
    hit.planeNormal = EngineVector{0.0f, normalY, std::sqrt(1.0f - normalY * normalY)};
    return hit;
}

// The lines of the log that refuse something.
size_t Refusals(const MainLogCapture& log) {
    size_t count = 0;
    for (const std::string& line : log.Lines())
        if (line.find("refused") != std::string::npos) ++count;
    return count;
}

class ModelPartTest : public ModelPartFixture {
protected:
    // A model part without definition, shown, grounded.
    void ShowGrounded(ModelPart& model, const char* name) {
        model.placement = A("grounded");
        model.CreateEngineObject(name);
        ASSERT_TRUE(model.HasObject());
    }
    // The document's lamp for the owner, shown as "Target" and updated once,
    // with its sphere collider.
    void ShowTarget(ModelPart& model, PlacedProxy& owner) {
        model.SetOwner(&owner, nullptr);
        model.SetDefinition(&document_, nullptr, nullptr);
        model.CreateEngineObject("Target");
        model.Update();
        ASSERT_NE(model.SphereCollider(), nullptr);
    }
};

TEST_F(ModelPartTest, AGroundedObjectSinksToTheFloorThreeUnitsAFrame) {
    AddFloor();
    ModelPart model;
    ShowGrounded(model, "Sinker");
    model.SetPosition(Vec3(0.0f, 30.0f, 0.0f));
    std::vector<float> heights;
    for (int frame = 0; frame < 12; ++frame) {
        model.Update();
        heights.push_back(NodeY(model));
    }
    for (int frame = 0; frame < 10; ++frame)
        EXPECT_NEAR(heights[static_cast<size_t>(frame)], 27.0f - 3.0f * frame, 1e-3f) << frame;
    EXPECT_NEAR(heights[11], 0.0f, 1e-3f);
    EXPECT_LE(std::fabs(model.FloorOffset()), 0.1f);
    EXPECT_NEAR(model.GetPosition().y, 0.0f, 1e-3f);
    EXPECT_FALSE(model.worldCollision);
}

TEST_F(ModelPartTest, AGroundedMoveOfEightyUnitsLandsInOneFrame) {
    AddFloor();
    ModelPart model;
    ShowGrounded(model, "Runner");
    model.SetPosition(Vec3(0.0f, 10.0f, 0.0f));
    model.AddMove(Vec3(80.0f, 0.0f, 0.0f));
    model.Update();
    EXPECT_NEAR(model.GetPosition().x, 80.0f, 1e-3f);
    EXPECT_NEAR(model.GetPosition().y, 0.0f, 1e-3f);
    EXPECT_NEAR(model.GetMoveSpeed().x, 80.0f, 1e-3f);
    EXPECT_NEAR(model.GetMoveSpeed().y, -10.0f, 1e-3f);
    EXPECT_EQ(model.moved, 1);
}

TEST_F(ModelPartTest, AFloorSteeperThanTheSurfaceLimitRefusesTheMove) {
    struct Case {
        float normalY;
        bool refused;
    };
    const Case cases[] = {{0.49f, true}, {0.5f, false}};
    for (const Case& test : cases) {
        ModelPart model;
        ShowGrounded(model, "Climber");
        model.SetPosition(Vec3(0.0f, 5.0f, 0.0f));
        model.AddMove(Vec3(10.0f, 0.0f, 0.0f));
        Server().QueueSegmentHit(FloorHit(test.normalY));
        model.Update();
        EXPECT_EQ(model.worldCollision, test.refused) << test.normalY;
        // A refused move leaves the node where the placement put it.
        EXPECT_NEAR(model.GetPosition().x, test.refused ? 0.0f : 10.0f, 1e-3f) << test.normalY;
        EXPECT_NEAR(model.GetPosition().y, test.refused ? 5.0f : 0.0f, 1e-3f) << test.normalY;
    }
}

TEST_F(ModelPartTest, ARefusedFloorReachesTheHostsNextLogicPass) {
    ModelPart model;
    ScriptHost host(&model, A("Object"), A("PRP_NONE"), "Props", SharedString("Lamp7"));
    model.placement = A("grounded");
    host.Show(true);
    ASSERT_TRUE(model.HasObject());
    // The handler of ("ON", the value of "cbCollisionWorld") notes the event.
    const char* lines[] = {"BEGIN ON bumped", "  VAR landed = 1", "END"};
    SharedStringArray text(3);
    for (int i = 0; i < 3; ++i)
        text[i] = lines[i];
    TextDocument script;
    script.Parse(text, kCombineDuplicate);
    ScriptTableCache::Add(ScriptTable::Parse(A("SCR_FLOOR"), script));
    AtomArray nodes(1);
    nodes[0] = A("SCR_FLOOR");
    host.BuildTables(nodes);
    host.SetVarAtom(A("cbCollisionWorld"), A("bumped"));
    // More than 100 units above the floor: the probe ends before it.
    AddFloor();
    model.SetPosition(Vec3(0.0f, 150.0f, 0.0f));
    model.Update();
    EXPECT_TRUE(model.worldCollision);
    EXPECT_NEAR(model.GetPosition().y, 150.0f, 1e-3f);
    EXPECT_FALSE(host.FindVariable(A("landed")).IsValid());
    host.Update(0);
    EXPECT_FALSE(model.worldCollision);
    EXPECT_EQ(host.FindVariable(A("landed")).ToInt(), 1);
    ScriptTableCache::Clear();
}

TEST_F(ModelPartTest, FloatingObjectsMoveByTheirOffsetAndCastNoRay) {
    ModelPart model;
    model.CreateEngineObject("Floater");
    model.SetPosition(Vec3(0.0f, 30.0f, 0.0f));
    model.SetRotation(Vec3(0.0f, 90.0f, 0.0f));
    model.Update();
    const size_t queries = Server().SegmentQueries().size();
    model.AddMove(Vec3(0.0f, 0.0f, 10.0f));
    model.AddTurn(Vec3(0.0f, 10.0f, 0.0f));
    model.Update();
    EXPECT_EQ(Server().SegmentQueries().size(), queries);
    EXPECT_NEAR(model.GetPosition().y, 30.0f, 1e-3f);
    // The move is turned by the node's orientation: 10 units, horizontally.
    const Vec3 p = model.GetPosition();
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.z * p.z), 10.0f, 1e-3f);
    EXPECT_NEAR(model.GetRotation().y, 100.0f, 1e-3f);
    EXPECT_NEAR(model.GetTurnSpeed().y, 10.0f, 1e-3f);
}

TEST_F(ModelPartTest, InitBindsTheDefinitionModelCollidersScaleAndColour) {
    ModelPart model;
    model.SetDefinition(&document_, nullptr, nullptr);
    model.CreateEngineObject("Lamp1");
    ASSERT_NE(model.Model(), nullptr);
    ASSERT_NE(model.Instance(), nullptr);
    ASSERT_NE(model.SphereCollider(), nullptr);
    EXPECT_EQ(model.BoxCollider(), nullptr);
    EXPECT_STREQ(model.Node()->NameText(), "Lamp1");
    EXPECT_STREQ(model.Pivot()->NameText(), "Pivot");
    EXPECT_EQ(model.Pivot()->Parent(), model.Node());
    EXPECT_EQ(model.Instance()->Node(), model.Pivot());
    EXPECT_EQ(model.SphereCollider()->GroupId(), kModelColliderGroup);
    EXPECT_EQ(model.SphereCollider()->Owner(), static_cast<ScriptModelPart*>(&model));

    const ModelInfo& info = model.Model()->Info();
    EXPECT_STREQ(info.fileName.Text(), "Models/Props/b/lamp.ltb");
    ASSERT_EQ(info.texturePacks.Count(), 1);
    const TexturePack& pack = info.texturePacks[0];
    ASSERT_EQ(pack.entries.Count(), 2);
    EXPECT_STREQ(pack.entries[0].name.Text(), "ModelTextures/_missing.dtx");
    EXPECT_EQ(pack.entries[0].value, 0);
    EXPECT_STREQ(pack.entries[1].name.Text(), "ModelTextures/Props/g/t.dtx");
    EXPECT_EQ(pack.entries[1].value, 1);

    // The layer's piece is hidden; the variant's colour is scaled to 0..1.
    EXPECT_EQ(model.Instance()->IsPieceVisibleByName("shade"), 0);
    float color[4] = {};
    model.Instance()->GetColor(color);
    EXPECT_NEAR(color[0], 1.0f, 1e-5f);
    EXPECT_NEAR(color[1], 0.2f, 1e-5f);
    EXPECT_NEAR(color[2], 0.0f, 1e-5f);
    EXPECT_NEAR(model.Instance()->GetFarFadeBegin(), 3000.0f, 1e-3f);
    EXPECT_NEAR(model.Instance()->GetFarFadeEnd(), 3100.0f, 1e-3f);

    // The variant's Scale (1, 0.5, 1) times the scale set.
    EXPECT_NEAR(model.GetScale().y, 0.5f, 1e-6f);
    model.SetScale(Vec3(2.0f, 2.0f, 2.0f));
    EXPECT_NEAR(model.GetScale().x, 2.0f, 1e-6f);
    EXPECT_NEAR(model.GetScale().y, 1.0f, 1e-6f);
    EXPECT_NEAR(model.GetScale().z, 2.0f, 1e-6f);
    EXPECT_NEAR(model.ScaleH(), 2.0f, 1e-6f);
    EXPECT_NEAR(model.Radius(), 50.0f, 1e-4f);
    EXPECT_NEAR(model.SphereCollider()->GetRadius(), (2.0f + 1.0f + 2.0f) / 3.0f * 30.0f, 1e-3f);
    float scale[4] = {};
    model.Instance()->GetScale(scale);
    EXPECT_NEAR(scale[1], 1.0f, 1e-6f);
    EXPECT_NEAR(model.GetSize().y, 20.0f, 1e-4f);
}

TEST_F(ModelPartTest, SocketsAnchorsAndParentNodes) {
    ModelPart model;
    model.SetDefinition(&document_, nullptr, nullptr);
    model.CreateEngineObject("Lamp2");
    WNode* light = model.FindNode(A("light"));
    ASSERT_NE(light, nullptr);
    EXPECT_STREQ(light->NameText(), "lamp");
    EXPECT_EQ(model.FindNode(A("nosuch")), nullptr);
    EXPECT_STREQ(model.GetSocketAddress(A("socket"), A("light"), 0).CStr(), "Lamp2@lamp");
    EXPECT_STREQ(model.GetSocketAddress(Atom(), A("light"), 0).CStr(), "Lamp2@lamp");
    EXPECT_STREQ(model.GetSocketAddress(A("socket"), A("nosuch"), 0).CStr(), "Lamp2");
    EXPECT_STREQ(model.ResolveSpot("@socket@light").CStr(), "Lamp2@lamp");
    EXPECT_STREQ(model.ResolveSpot("@light").CStr(), "Lamp2@lamp");

    // The pivot sits at the definition's pivot, or below the selected anchor.
    model.Update();
    EXPECT_NEAR(model.Pivot()->WorldMatrix().At(3, 1), 5.0f, 1e-4f);  // 10 x scale y 0.5
    model.SelectAnchor(A("feet"));
    EXPECT_TRUE(model.Anchor().IsText("feet"));
    model.Update();
    EXPECT_NEAR(model.Pivot()->WorldMatrix().At(3, 1), -2.5f, 1e-4f);
    model.SelectAnchor(A("nosuch"));
    EXPECT_FALSE(model.Anchor().IsValid());

    // Hung under another object's socket, the object follows it; its own node
    // or a node below it is refused (it would be its own ancestor).
    ModelPart other;
    other.CreateEngineObject("Holder");
    other.SetPosition(Vec3(100.0f, 0.0f, 0.0f));
    other.Update();
    MainLogCapture log;
    model.SetParentNode(light);
    model.SetParentNode(model.Node());
    EXPECT_EQ(model.ParentNode(), nullptr);
    EXPECT_EQ(Refusals(log), 2u);
    model.SetParentNode(other.Node());
    EXPECT_EQ(model.ParentNode(), other.Node());
    model.Update();
    EXPECT_NEAR(model.GetPosition().x, 100.0f, 1e-3f);
    model.SetParentNode(nullptr);
    EXPECT_EQ(model.Node()->Parent(), TheNodeMng->GetRoot());
}

// Objects as the "VISUAL" commands find them: a model part with its host,
// named by the host's owner name.
struct HostedModel : RecordProxy {
    ModelPart model;
    ScriptHost host;
    explicit HostedModel(const char* name)
        : host(&model, A("Object"), Atom(), "Props", SharedString(name)) {
        model.SetOwner(this, nullptr);
    }
};
std::vector<HostedModel*> hostedModels;

// "VISUAL" "Home" hangs the model's engine object under a socket node of
// another object's model, and back under the scene root when the target, its
// model or the kind says so; a socket the target lacks changes nothing.
TEST_F(ModelPartTest, VisualHomeHangsTheObjectUnderASocketAndBack) {
    HostedModel holder("Holder");
    HostedModel held("Held");
    hostedModels = {&holder, &held};
    GetScriptHostServices().resolveObjectPath = [](ScriptHost&, Atom path) -> RecordProxy* {
        for (HostedModel* object : hostedModels)
            if (object->host.OwnerName().CStr() == std::string(path.Text())) return object;
        return nullptr;
    };
    GetScriptHostServices().hostOfProxy = [](RecordProxy* proxy) {
        return &static_cast<HostedModel*>(proxy)->host;
    };
    holder.model.SetDefinition(&document_, nullptr, nullptr);
    holder.model.CreateEngineObject("Holder");
    held.model.CreateEngineObject("Held");
    WNode* light = holder.model.FindNode(A("light"));
    ASSERT_NE(light, nullptr);

    std::vector<Atom> words;
    auto home = [&](std::vector<const char*> names) {
        words.clear();
        for (const char* name : names)
            words.push_back(A(name));
        TypedValueArray views(static_cast<int>(words.size()));
        for (size_t i = 0; i < words.size(); ++i)
            views[static_cast<int>(i)] = TypedValue::BindAtom(&words[i]);
        return held.host.RunCommand(A("VISUAL"), A("Home"), views, -1);
    };
    struct Case {
        std::vector<const char*> arguments;
        bool underLight;
    };
    const Case cases[] = {
        {{"Holder", "light"}, true},
        {{"Holder", "socket", "nosuch"}, true},  // no such socket: unchanged
        {{}, false},
        {{"Holder", "socket", "light"}, true},
        {{"Holder", "node", "light"}, false},  // another kind: the scene root
        {{"Holder", "light"}, true},
        {{"Holder"}, false},  // no node: the scene root
        {{"Holder", "light"}, true},
        {{"Nobody", "light"}, false},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(home(c.arguments));
        EXPECT_EQ(held.model.ParentNode() == light, c.underLight) << c.arguments.size();
        EXPECT_EQ(held.model.Node()->Parent() == TheNodeMng->GetRoot(), !c.underLight);
    }

    // "Anchor" selects the named anchor, and none without an argument.
    Atom feet = A("feet");
    TypedValueArray anchor(1);
    anchor[0] = TypedValue::BindAtom(&feet);
    holder.host.RunCommand(A("VISUAL"), A("Anchor"), anchor, -1);
    EXPECT_TRUE(holder.model.Anchor().IsText("feet"));
    EXPECT_TRUE(holder.host.Anchor().IsText("feet"));
    holder.host.RunCommand(A("VISUAL"), A("Anchor"), TypedValueArray(), -1);
    EXPECT_FALSE(holder.model.Anchor().IsValid());
    EXPECT_FALSE(holder.host.Anchor().IsValid());

    GetScriptHostServices().resolveObjectPath = nullptr;
    GetScriptHostServices().hostOfProxy = nullptr;
    hostedModels.clear();
    held.model.ReleaseEngineObject();
    holder.model.ReleaseEngineObject();
}

TEST_F(ModelPartTest, AHundredShowAndHideCyclesLeaveNoEngineObjectBehind) {
    const size_t objects = Server().Objects().size();
    const int nodes = TheNodeMng->GetNodeCount();
    const int models = TheModelMng->GetModelCount();
    const int instances = TheModelMng->GetInstanceCount();
    const int colliders = TheColliderMng->GetCount();
    ModelPart model;
    model.SetDefinition(&document_, nullptr, nullptr);
    for (int cycle = 0; cycle < 100; ++cycle) {
        model.CreateEngineObject("Cycler");
        ASSERT_NE(model.Instance(), nullptr) << cycle;
        model.SetPosition(Vec3(1.0f, 2.0f, 3.0f));
        model.Update();
        model.ReleaseEngineObject();
        EXPECT_FALSE(model.HasObject());
    }
    Server().FlushRemovals();
    EXPECT_EQ(Server().Objects().size(), objects);
    EXPECT_EQ(TheNodeMng->GetNodeCount(), nodes);
    EXPECT_EQ(TheModelMng->GetModelCount(), models);
    EXPECT_EQ(TheModelMng->GetInstanceCount(), instances);
    EXPECT_EQ(TheColliderMng->GetCount(), colliders);
    // Shown again, the object stands where it was.
    model.CreateEngineObject("Cycler");
    model.Update();
    EXPECT_NEAR(model.GetPosition().z, 3.0f, 1e-4f);
}

TEST_F(ModelPartTest, HidingAnObjectLetsThoseHungOnItsSocketsGo) {
    ModelPart holder;
    holder.SetDefinition(&document_, nullptr, nullptr);
    holder.CreateEngineObject("Holder");
    ModelPart held;
    held.CreateEngineObject("Held");
    held.SetParentNode(holder.FindNode(A("light")));
    ASSERT_NE(held.ParentNode(), nullptr);
    held.Update();
    const int nodes = TheNodeMng->GetNodeCount();
    holder.ReleaseEngineObject();
    // The holder's node, pivot and socket node went; the held object's node stays.
    EXPECT_EQ(TheNodeMng->GetNodeCount(), nodes - 3);
    ASSERT_TRUE(held.HasObject());
    EXPECT_EQ(held.ParentNode(), nullptr);
    EXPECT_EQ(held.Node()->Parent(), TheNodeMng->GetRoot());
    held.SetPosition(Vec3(7.0f, 0.0f, 0.0f));
    held.Update();
    EXPECT_NEAR(held.GetPosition().x, 7.0f, 1e-4f);
}

TEST_F(ModelPartTest, TwoObjectsOfOneVisualNameNeverShareAModelResource) {
    ModelPart first;
    ModelPart second;
    first.SetDefinition(&document_, nullptr, nullptr);
    second.SetDefinition(&document_, nullptr, nullptr);
    first.CreateEngineObject("Twin");
    second.CreateEngineObject("Twin");
    ASSERT_NE(first.Model(), nullptr);
    ASSERT_NE(second.Model(), nullptr);
    EXPECT_NE(first.Model(), second.Model());
    first.ReleaseEngineObject();
    // The second object's resource lives on.
    EXPECT_EQ(TheModelMng->FindModel(second.Model()->Name().Text()), second.Model());
    EXPECT_EQ(second.Instance()->GetModel(), second.Model());
}

TEST_F(ModelPartTest, RefusedSlotsAndPathsLogOneLineEach) {
    // A layer naming texture slot 40 and a style naming render-style slot 9.
    ModelDefinition& definition = document_.definitions[0];
    ModelLayer& layer = definition.layers[0];
    layer.textureSlots = IntArray(1);
    layer.textureSlots[0] = 40;
    layer.textureLists = TextureListArray(1);
    layer.textureLists[0] = SharedStringArray(1);
    layer.textureLists[0][0] = "x";
    ModelStyle& wet = definition.styles[1];
    wet.values[1] = 9;
    ModelPart model;
    model.SetDefinition(&document_, nullptr, nullptr);
    model.CreateEngineObject("Lamp3");
    ASSERT_NE(model.Instance(), nullptr);
    {
        MainLogCapture log;
        model.ShowLayer(A("shade"), true);
        model.ShowStyle(A("wet"), true);
        EXPECT_EQ(Refusals(log), 2u);
    }
    // A texture name that makes a path of 128 bytes.
    const std::string longName(128 - std::string("ModelTextures/Props/g/.dtx").size(), 'n');
    layer.textureSlots[0] = 1;
    layer.textureLists[0][0] = longName.c_str();
    {
        MainLogCapture log;
        model.ShowLayer(A("shade"), true);
        EXPECT_EQ(Refusals(log), 1u);
    }
    // A model file name that makes a path of 128 bytes: no resource is made.
    model.ReleaseEngineObject();
    definition.fileName = std::string(128 - std::string("Models/Props/b/.ltb").size(), 'm').c_str();
    const int models = TheModelMng->GetModelCount();
    {
        MainLogCapture log;
        model.CreateEngineObject("Lamp3");
        EXPECT_EQ(Refusals(log), 1u);
    }
    EXPECT_EQ(model.Model(), nullptr);
    EXPECT_EQ(model.Instance(), nullptr);
    EXPECT_EQ(TheModelMng->GetModelCount(), models);
    EXPECT_TRUE(model.HasObject());
}

TEST_F(ModelPartTest, WorldRaysTellWorldGeometryFromTheModelsOfWorldObjects) {
    PlacedProxy owner;
    ModelPart model;
    ASSERT_NO_FATAL_FAILURE(ShowTarget(model, owner));
    const Vec3 from(-100.0f, 5.0f, 0.0f);
    const Vec3 to(100.0f, 5.0f, 0.0f);

    WorldRayResult hit;
    ASSERT_TRUE(CastWorldRay(from, to, hit, kRayWorld | kRayObjects));
    EXPECT_EQ(hit.kind, 2);
    EXPECT_EQ(hit.object, &owner);
    EXPECT_EQ(hit.objectId, static_cast<int32_t>(model.SphereCollider()->GetEngineObject()));
    EXPECT_NEAR(hit.point.x, -25.0f, 1e-3f);
    // World geometry only: the model's collider is let through.
    EXPECT_FALSE(CastWorldRay(from, to, hit, kRayWorld));
    EXPECT_EQ(hit.kind, 0);

    AddFloor();
    ASSERT_TRUE(CastWorldRayFrom(Vec3(300.0f, 50.0f, 0.0f), Vec3(0.0f, -2.0f, 0.0f), hit,
                                 kRayWorld | kRayObjects));
    EXPECT_EQ(hit.kind, 1);
    EXPECT_EQ(hit.object, nullptr);
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-5f);
    // The rays share one hit record: each ray's filter stands alone. Objects
    // only: the floor below is let through; world only: the model is.
    EXPECT_FALSE(
        CastWorldRayFrom(Vec3(300.0f, 50.0f, 0.0f), Vec3(0.0f, -2.0f, 0.0f), hit, kRayObjects));
    EXPECT_EQ(hit.kind, 0);
    ASSERT_TRUE(CastWorldRay(from, to, hit, kRayObjects));
    EXPECT_EQ(hit.object, &owner);
    EXPECT_FALSE(CastWorldRay(from, to, hit, kRayWorld));
    EXPECT_EQ(hit.object, nullptr);

    // A zero direction casts a zero-length segment.
    CastWorldRayFrom(Vec3(1.0f, 2.0f, 3.0f), Vec3(), hit, kRayWorld);
    const SegmentQuery& query = Server().SegmentQueries().back();
    EXPECT_FLOAT_EQ(query.to.x, 1.0f);
    EXPECT_FLOAT_EQ(query.to.y, 2.0f);
    EXPECT_FLOAT_EQ(query.to.z, 3.0f);
    model.ReleaseEngineObject();
}

// The pivot keeps its place under the node frame after frame, and takes a new
// one as soon as its scale changes, its node moves or something else set it.
TEST_F(ModelPartTest, ThePivotFollowsItsScaleItsNodeAndWhatSetItMeanwhile) {
    ModelPart model;
    model.SetDefinition(&document_, nullptr, nullptr);
    model.CreateEngineObject("Lamp4");
    ASSERT_NE(model.Pivot(), nullptr);
    auto pivotAt = [&model](int column) { return model.Pivot()->WorldMatrix().At(3, column); };
    for (int frame = 0; frame < 3; ++frame) {
        model.Update();
        EXPECT_NEAR(pivotAt(1), 5.0f, 1e-4f) << frame;  // 10 x scale y 0.5
    }
    // Set from outside between two frames: the next frame puts it back.
    model.Pivot()->SetMatrix(IdentityMatrix(), model.Node());
    EXPECT_NEAR(pivotAt(1), 0.0f, 1e-4f);
    model.Update();
    EXPECT_NEAR(pivotAt(1), 5.0f, 1e-4f);
    // A new scale: the offset is scaled anew (y 0.5 x 2).
    model.SetScale(Vec3(2.0f, 2.0f, 2.0f));
    model.Update();
    EXPECT_NEAR(pivotAt(1), 10.0f, 1e-4f);
    // The node moves: the pivot goes with it.
    model.SetPosition(Vec3(100.0f, 0.0f, -40.0f));
    model.Update();
    EXPECT_NEAR(pivotAt(0), 100.0f, 1e-4f);
    EXPECT_NEAR(pivotAt(1), 10.0f, 1e-4f);
    EXPECT_NEAR(pivotAt(2), -40.0f, 1e-4f);
    model.Update();
    EXPECT_NEAR(pivotAt(0), 100.0f, 1e-4f);
    // Shown again, the new pivot is placed at the first frame.
    model.ReleaseEngineObject();
    model.CreateEngineObject("Lamp4");
    model.Update();
    EXPECT_NEAR(pivotAt(0), 100.0f, 1e-4f);
    EXPECT_NEAR(pivotAt(1), 10.0f * model.GetScale().y, 1e-4f);
    EXPECT_NE(pivotAt(1), 0.0f);
}

// The world-only test answers what a world-only cast would, whatever the
// casts before it asked for: the model's collider never blocks it, the floor
// does, and a ray that meets nothing is free.
TEST_F(ModelPartTest, TheWorldOnlyTestAgreesWithAWorldOnlyCast) {
    PlacedProxy owner;
    ModelPart model;
    ASSERT_NO_FATAL_FAILURE(ShowTarget(model, owner));
    AddFloor();
    const struct {
        const char* name;
        Vec3 from, to;
        bool blocked;
    } rows[] = {
        {"through the model only", {-100.0f, 5.0f, 0.0f}, {100.0f, 5.0f, 0.0f}, false},
        {"down into the floor", {300.0f, 50.0f, 0.0f}, {300.0f, -20.0f, 0.0f}, true},
        {"through the model into the floor", {-100.0f, 5.0f, 0.0f}, {100.0f, -5.0f, 0.0f}, true},
        {"above everything", {-100.0f, 500.0f, 0.0f}, {100.0f, 500.0f, 0.0f}, false},
        {"zero length in the air", {1.0f, 200.0f, 3.0f}, {1.0f, 200.0f, 3.0f}, false},
    };
    WorldRayResult result;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CastWorldRay(row.from, row.to, result, kRayWorld), row.blocked);
        EXPECT_EQ(IsWorldRayBlocked(row.from, row.to), row.blocked);
        // A cast for the objects between two tests changes neither answer.
        CastWorldRay(Vec3(-100.0f, 5.0f, 0.0f), Vec3(100.0f, 5.0f, 0.0f), result, kRayObjects);
        EXPECT_EQ(result.object, &owner);
        EXPECT_EQ(IsWorldRayBlocked(row.from, row.to), row.blocked);
    }
    model.ReleaseEngineObject();
}

}  // namespace

TEST_F(ModelPartTest, HidingAnObjectLetsGoOnlyThePartsHungOnIt) {
    ModelPart holder;
    holder.SetDefinition(&document_, nullptr, nullptr);
    holder.CreateEngineObject("Holder");
    ModelPart other;
    other.SetDefinition(&document_, nullptr, nullptr);
    other.CreateEngineObject("Other");
    ModelPart onSocket;
    onSocket.CreateEngineObject("OnSocket");
    onSocket.SetParentNode(holder.FindNode(A("light")));
    ModelPart onNode;
    onNode.CreateEngineObject("OnNode");
    onNode.SetParentNode(holder.Node());
    // Hung on the holder, then on the other object.
    ModelPart moved;
    moved.CreateEngineObject("Moved");
    moved.SetParentNode(holder.Node());
    moved.SetParentNode(other.FindNode(A("light")));
    // Hung on the part that hangs on the holder's socket.
    ModelPart below;
    below.CreateEngineObject("Below");
    below.SetParentNode(onSocket.Node());
    {
        // A part that goes while it hangs on the holder.
        ModelPart gone;
        gone.CreateEngineObject("Gone");
        gone.SetParentNode(holder.Node());
    }
    // A part hidden after it hung on the holder hangs on nothing.
    ModelPart hidden;
    hidden.CreateEngineObject("Hidden");
    hidden.SetParentNode(holder.Node());
    hidden.ReleaseEngineObject();
    ASSERT_EQ(hidden.ParentNode(), nullptr);

    holder.ReleaseEngineObject();
    // The parts are checked newest first: the one below the socket's part still
    // hung in the holder's tree when its turn came.
    for (ModelPart* part : {&onSocket, &onNode, &below}) {
        ASSERT_TRUE(part->HasObject());
        EXPECT_EQ(part->ParentNode(), nullptr);
        EXPECT_EQ(part->Node()->Parent(), TheNodeMng->GetRoot());
    }
    // The one hung elsewhere stays where it is.
    EXPECT_EQ(moved.ParentNode(), other.FindNode(A("light")));

    // Hiding the other object now lets the moved part go; the list of hung
    // parts held each part once.
    moved.SetParentNode(other.FindNode(A("light")));
    other.ReleaseEngineObject();
    EXPECT_EQ(moved.ParentNode(), nullptr);
    EXPECT_EQ(moved.Node()->Parent(), TheNodeMng->GetRoot());
}
