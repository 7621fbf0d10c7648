// The engine's socket handles are read as EngineSocketHandle here, apart from
// the model definitions' sockets.
#define ModelSocket EngineSocketHandle
#include "scene/scene_systems.h"
#include "shell/engine_interfaces.h"
#include "shell/systems.h"
#include "testing/game/module_engine.h"
#undef ModelSocket

#include "world/object_proxies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/db_world.h"
#include "database/storage.h"
#include "testing/game/records.h"
#include "testing/temp_folder.h"
#include "world/location_proxy.h"
#include "world/model_definition.h"
#include "world/tests/proxy_world.h"
#include "world/world_hooks.h"

namespace {

using test_support::A;
using test_support::Record;

FootprintValues Values(int32_t mask, int32_t kind, int32_t flags) {
    FootprintValues values;
    values.mask = mask;
    values.kind = kind;
    values.flags = flags;
    values.radiusName = A("outer");
    return values;
}

void ExpectVec(const Vec3& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

TEST(FootprintValuesTest, RadiiCountOnlyAboveOne) {
    struct Row {
        const char* what;
        bool definition;
        float inner, outer;
        FootprintValues event, prop;
    };
    const Row rows[] = {
        {"no definition", false, 40, 40, Values(-1, -1, 0), Values(-1, -1, 0)},
        {"both 40", true, 40, 40, Values(1, 4, 2), Values(0, 2, 1)},
        {"inner 0, outer 40", true, 0, 40, Values(1, 4, 2), Values(0, 2, 4)},
        {"both exactly 1.0", true, 1.0f, 1.0f, Values(-1, -1, 0), Values(-1, -1, 0)},
        {"just above 1.0", true, 1.001f, 1.001f, Values(1, 4, 2), Values(0, 2, 1)},
        {"inner 40, outer 1.0", true, 40, 1.0f, Values(-1, -1, 0), Values(0, 2, 1)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ModelDefinition definition;
        definition.radInner = row.inner;
        definition.radOuter = row.outer;
        const ModelDefinition* given = row.definition ? &definition : nullptr;
        EXPECT_EQ(EventFootprint(given), row.event);
        EXPECT_EQ(PropFootprint(given), row.prop);
    }
    EXPECT_EQ(ExitFootprint(), Values(0, 2, 4));
}

// Each test runs in a fresh folder holding a user and a database source with
// the objects' definition documents, with the scene's managers running in the
// stand-in engine: a shown object has its scene node.
class ObjectProxyTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::ModuleEngine(TESTDATA_DIR);
        FrameworkServer = EngineServer;
        InstallSceneSystems();
        ASSERT_EQ(CreateSystems(), 0);
        folder_.Write("user.txt", "tester\n");
        folder_.Write("Users/tester/global.hxm",
                      "BEGIN database base\n  STRING Source = src\n  ATOM Flags = INSTALL\nEND\n");
        folder_.Write("src/server/Object/PRP_DOOR.hxm",
                      "BEGIN model door\n  FLOAT RadInner = 40\n  FLOAT RadOuter = 40\nEND\n"
                      "BEGIN skin oak\n  ATOM Name = Oak\n  ATOMS Filter = winter\nEND\n"
                      "BEGIN skin pine\n  ATOM Name = Pine\n  ATOMS Filter = summer\nEND\n");
        folder_.Write("src/server/Object/PRP_RUG.hxm",
                      "BEGIN model rug\n  FLOAT RadInner = 0\n  FLOAT RadOuter = 40\nEND\n"
                      "BEGIN skin worn\n  ATOM Name = Worn\n  ATOMS Filter = old\nEND\n"
                      "BEGIN skin plain\n  ATOM Name = Plain\nEND\n");
        folder_.Write("src/server/Object/PRP_COIN.hxm",
                      "BEGIN model coin\n  FLOAT RadInner = 1.0\n  FLOAT RadOuter = 1.0\nEND\n");
        folder_.Write("src/server/Object/EVT_TRAP.hxm",
                      "BEGIN model trap\n  FLOAT RadOuter = 30\nEND\n");
        folder_.Write("src/server/Object/EVT_SNARE.hxm",
                      "BEGIN model snare\n  FLOAT RadOuter = 25\nEND\n"
                      "BEGIN skin hidden\n  ATOM Name = hidden\n  ATOMS Scripts = SCR_SNARE\nEND\n"
                      "BEGIN vars contact\n  ATOM cbCollision = sprung\nEND\n");
        folder_.Write("src/server/Script/SCR_SNARE.hxm",
                      "BEGIN ON sprung\n  VAR Sprung = 1\nEND\n"
                      "BEGIN OFF sprung\n  VAR Sprung = 0\nEND\n");
        folder_.Write("src/server/Object/EVT_SPARK.hxm",
                      "BEGIN model spark\n  FLOAT RadOuter = 1.0\nEND\n");
        world_.Open();
        ASSERT_TRUE(test_support::DefineTemplates({
            {"PRP_DOOR", "prop"},
            {"PRP_RUG", "prop"},
            {"PRP_COIN", "prop"},
            {"PRP_BARE", "prop"},
            {"EXT_GATE", "exit"},
            {"EVT_TRAP", "event"},
            {"EVT_SPARK", "event"},
            {"EVT_SNARE", "event"},
            {"EVT_NONE", "event"},
            {"LOC_YARD", "location"},
        }));
    }
    void TearDown() override {
        world_.Close();
        DestroySystems();
    }

    test_support::TempWorkingFolder folder_{"duskwold_objects"};
    world_test::ProxyWorld world_;
};

TEST_F(ObjectProxyTest, PropsAndExitsGetTheirWorldObjectsWhenCreated) {
    DbObject* door = Record("PRP_DOOR");
    DbObject* gate = Record("EXT_GATE");
    ASSERT_TRUE(door && gate);
    auto* doorProxy = static_cast<WorldProxy*>(door->GetProxy());
    auto* gateProxy = static_cast<WorldProxy*>(gate->GetProxy());
    ASSERT_TRUE(doorProxy && gateProxy);
    EXPECT_TRUE(doorProxy->KindName().IsText("prop"));
    EXPECT_TRUE(gateProxy->KindName().IsText("exit"));
    EXPECT_EQ(doorProxy->GetRecord(), door);
    EXPECT_EQ(gateProxy->GetRecord(), gate);
    EXPECT_NE(FindScriptHost(doorProxy), nullptr);
    EXPECT_NE(doorProxy->QueryComponent(A("TLTOModel")), nullptr);
    EXPECT_EQ(doorProxy->QueryComponent(A("THBVisual")), FindVisualComponent(doorProxy));
    EXPECT_TRUE(IsProp(door));
    EXPECT_FALSE(IsProp(gate));
}

TEST_F(ObjectProxyTest, EventsGetTheirWorldObjectsWhenCreatedOnlyWithADocument) {
    DbObject* trap = Record("EVT_TRAP");
    ASSERT_NE(trap, nullptr);
    auto* proxy = static_cast<WorldProxy*>(trap->GetProxy());
    ASSERT_NE(proxy, nullptr);
    EXPECT_TRUE(proxy->KindName().IsText("event"));
    EXPECT_EQ(proxy->GetRecord(), trap);
    ASSERT_NE(Record("EVT_NONE"), nullptr);
    EXPECT_EQ(Record("EVT_NONE")->GetProxy(), nullptr);
}

// The objects' own footprints stand in the shown location: the snare (an event
// whose outer radius gives it a footprint of mask 1) hears a walker of kind 1
// step on it and off again; props and exits are present and hear nothing; a
// destroyed object leaves the location.
TEST_F(ObjectProxyTest, ShownObjectsFootprintsTakePartInContacts) {
    LocationProxy* yard =
        LocationProxy::FromProxy(static_cast<WorldProxy*>(Record("LOC_YARD")->GetProxy()));
    ASSERT_NE(yard, nullptr);
    yard->SetShown(true);
    ASSERT_EQ(LocationProxy::GetActive(), yard);

    auto* snare = static_cast<EventProxy*>(Record("EVT_SNARE")->GetProxy());
    ASSERT_NE(snare, nullptr);
    snare->position = Vec3{100.0f, 0.0f, 100.0f};
    snare->SetShown(true);
    ASSERT_FALSE(snare->IsHidden());
    EXPECT_EQ(snare->Presence().shape.radius, 25.0f);
    PropProxy* rug = PropProxy::Create(Record("PRP_RUG"));
    ExitProxy* gate = ExitProxy::Create(Record("EXT_GATE"));
    PropProxy* coin = PropProxy::Create(Record("PRP_COIN"));
    for (WorldProxy* object : {static_cast<WorldProxy*>(rug), static_cast<WorldProxy*>(gate),
                               static_cast<WorldProxy*>(coin)}) {
        FindVisualComponent(object)->position = Vec3{100.0f, 0.0f, 100.0f};
        object->SetShown(true);
    }
    EXPECT_EQ(yard->PresentCount(), 3) << "snare, rug and gate; the coin has no footprint";

    // A walker of kind 1 (as a character's body) steps onto the snare.
    PathFootprint walker(0, 1, 0);
    walker.shape.centre = Vec3{110.0f, 0.0f, 100.0f};
    walker.shape.radius = 10.0f;
    LocationProxy::AddPresent(yard, &walker);
    LocationProxy::AddMoved(yard, &walker);
    yard->Update(0);
    EXPECT_EQ(snare->FindVariable(A("Sprung")).ToInt(), 1);
    EXPECT_EQ(snare->FindVariable(A("$")).ToAtom(), Atom()) << "the walker has no world object";
    EXPECT_EQ(walker.contacts.Count(), 1) << "only the snare reacts to it";
    // It stays: no new notice; it steps off: "OFF".
    snare->SetVarInteger(A("Sprung"), 5);
    LocationProxy::AddMoved(yard, &walker);
    yard->Update(0);
    EXPECT_EQ(snare->FindVariable(A("Sprung")).ToInt(), 5);
    walker.shape.centre = Vec3{400.0f, 0.0f, 400.0f};
    LocationProxy::AddMoved(yard, &walker);
    yard->Update(0);
    EXPECT_EQ(snare->FindVariable(A("Sprung")).ToInt(), 0);

    // Back on it, then the snare goes: the walker's contact ends with it.
    walker.shape.centre = Vec3{100.0f, 0.0f, 100.0f};
    LocationProxy::AddMoved(yard, &walker);
    yard->Update(0);
    ASSERT_EQ(walker.contacts.Count(), 1);
    rug->Release();
    gate->Release();
    coin->Release();
    EXPECT_EQ(yard->PresentCount(), 2);
    snare->SetShown(false);
    EXPECT_EQ(walker.contacts.Count(), 0);
    EXPECT_EQ(yard->PresentCount(), 1);
    LocationProxy::RemoveContacts(yard, &walker);
    yard->SetShown(false);
}

TEST_F(ObjectProxyTest, FootprintsComeFromTheDefinitionsRadii) {
    struct Row {
        const char* id;
        FootprintValues footprint;
    };
    const Row rows[] = {
        {"PRP_DOOR", Values(0, 2, 1)},
        {"PRP_RUG", Values(0, 2, 4)},
        {"PRP_COIN", Values(-1, -1, 0)},
        {"PRP_BARE", Values(-1, -1, 0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        PropProxy* proxy = PropProxy::Create(Record(row.id));
        ASSERT_NE(proxy, nullptr);
        EXPECT_EQ(proxy->Footprint(), row.footprint);
        proxy->Release();
    }
    // An exit's footprint does not depend on any definition.
    ExitProxy* exit = ExitProxy::Create(Record("EXT_GATE"));
    EXPECT_EQ(exit->Footprint(), Values(0, 2, 4));
    exit->Release();
}

TEST_F(ObjectProxyTest, EventsNeedAnObjectDocument) {
    EXPECT_EQ(EventProxy::Create(Record("EVT_NONE")), nullptr);
    EXPECT_EQ(EventProxy::Create(nullptr), nullptr);
    EventProxy* trap = EventProxy::Create(Record("EVT_TRAP"));
    ASSERT_NE(trap, nullptr);
    EXPECT_TRUE(trap->KindName().IsText("event"));
    EXPECT_EQ(trap->Footprint(), Values(1, 4, 2));
    trap->Release();
    EventProxy* spark = EventProxy::Create(Record("EVT_SPARK"));
    ASSERT_NE(spark, nullptr);
    EXPECT_EQ(spark->Footprint(), Values(-1, -1, 0));
    spark->Release();
}

TEST_F(ObjectProxyTest, ShowingAppliesThePlacementToTheModel) {
    ExitProxy* gate = ExitProxy::Create(Record("EXT_GATE"));
    ASSERT_NE(gate, nullptr);
    gate->position = Vec3{1.0f, 2.0f, 3.0f};
    gate->orientation = Vec3{0.0f, -90.0f, 0.0f};
    gate->SetShown(true);
    EXPECT_FALSE(gate->IsHidden());
    ExpectVec(gate->Model().GetPosition(), 1.0f, 2.0f, 3.0f);
    ExpectVec(gate->Model().GetRotation(), 0.0f, 270.0f, 0.0f);
    // Showing again changes nothing.
    gate->position = Vec3{5.0f, 5.0f, 5.0f};
    gate->SetShown(true);
    ExpectVec(gate->Model().GetPosition(), 1.0f, 2.0f, 3.0f);
    gate->SetShown(false);
    EXPECT_TRUE(gate->IsHidden());
    ExpectVec(gate->Model().GetPosition(), 5.0f, 5.0f, 5.0f);
    gate->Release();
}

TEST_F(ObjectProxyTest, TheModelPartMakesTheSceneNodeWhileShown) {
    PropProxy* door = PropProxy::Create(Record("PRP_DOOR"));
    ASSERT_NE(door, nullptr);
    // Scripts and the common properties reach the same part as a TLTOModel.
    EXPECT_EQ(door->QueryComponent(A("TLTOModel")),
              static_cast<void*>(static_cast<TLTOModel*>(&door->Model())));
    EXPECT_EQ(door->Model().Node(), nullptr);
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        door->SetShown(true);
        ASSERT_NE(door->Model().Node(), nullptr);
        EXPECT_FALSE(door->IsHidden());
        door->SetShown(false);
        EXPECT_EQ(door->Model().Node(), nullptr);
        EXPECT_TRUE(door->IsHidden());
    }
    door->Release();
}

TEST_F(ObjectProxyTest, ARecordOfAnotherKindIsNotBound) {
    ExitProxy* exit = ExitProxy::Create(Record("PRP_DOOR"));
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->GetRecord(), nullptr);
    EXPECT_EQ(exit->GetLocation(), nullptr);
    exit->Release();
    PropProxy* prop = PropProxy::Create(Record("EXT_GATE"));
    EXPECT_EQ(prop->GetRecord(), nullptr);
    EXPECT_EQ(prop->GetLocation(), nullptr);
    prop->Release();
}

// "VISUAL" is the atom of the record's printed handle: the id alone for
// number 0, "id.number" otherwise, also when the record is not bound.
TEST_F(ObjectProxyTest, VisualNamesTheObjectByItsRecordsPrintedHandle) {
    DbObject* gate = Record("EXT_GATE");
    DbObject* third = DbFindOrCreate(ObjectHandle(A("EXT_GATE"), 3));
    ASSERT_TRUE(gate && third);
    const struct {
        const char* what;
        DbObject* record;
        bool exit;
        const char* visual;
    } rows[] = {
        {"number 0", gate, true, "EXT_GATE"},
        {"number 3", third, true, "EXT_GATE.3"},
        {"an unbound prop record", Record("PRP_DOOR"), true, "PRP_DOOR"},
        {"a location", Record("LOC_YARD"), false, "LOC_YARD"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        WorldProxy* proxy = row.exit ? static_cast<WorldProxy*>(ExitProxy::Create(row.record))
                                     : static_cast<WorldProxy*>(LocationProxy::Create(row.record));
        ASSERT_NE(proxy, nullptr);
        EXPECT_EQ(proxy->FindVariable(A("VISUAL")).ToAtom(), A(row.visual));
        proxy->Release();
    }
}

// The common properties keep their order: the own variables, the bound
// views (the placement's, the model part's) and the saved names.
TEST_F(ObjectProxyTest, TheCommonPropertiesComeInTheirOrder) {
    ExitProxy* gate = ExitProxy::Create(Record("EXT_GATE"));
    ASSERT_NE(gate, nullptr);
    ScriptVariables& variables = gate->Host().Variables();
    auto texts = [](const AtomArray& names) {
        std::vector<std::string> out;
        for (const Atom name : names)
            out.emplace_back(name.Text());
        return out;
    };
    EXPECT_EQ(texts(variables.SavedNames()), (std::vector<std::string>{"Anchor", "Skin"}));
    EXPECT_EQ(
        texts(variables.ValueNames()),
        (std::vector<std::string>{"BRANCH", "VISUAL", "Name", "Replica", "Type", "Interface"}));
    EXPECT_EQ(texts(variables.BoundNames()),
              (std::vector<std::string>{
                  "PosX",       "PosY",       "PosZ",       "OriX",       "OriY",     "OriZ",
                  "SpotGroup",  "SpotName",   "SpotIndex",  "Anchor",     "fDropFac", "fDropMin",
                  "fDropFloor", "fRiseFac",   "fRiseMin",   "fRiseFloor", "fFloor",   "fType",
                  "fColliding", "fSurfLimit", "fCollision", "Skin"}));
    EXPECT_EQ(gate->FindVariable(A("OriY")).AsFloat(), &gate->orientation.y);
    EXPECT_EQ(gate->FindVariable(A("SpotIndex")).AsInteger(), &gate->SpotIndex);
    EXPECT_EQ(gate->FindVariable(A("fType")).AsAtom(), &gate->Model().placement);
    EXPECT_EQ(gate->FindVariable(A("fCollision")).AsInteger(), &gate->Model().headroomTest);
    EXPECT_EQ(gate->FindVariable(A("Skin")).AsAtom(), &gate->Host().VariantRef());
    EXPECT_EQ(gate->FindVariable(A("Replica")).ToInt(), 0);
    gate->Release();
}

TEST_F(ObjectProxyTest, APropWearsAVariantWithoutFilterElseTheFirst) {
    PropProxy* door = PropProxy::Create(Record("PRP_DOOR"));
    ASSERT_NE(door, nullptr);
    ASSERT_NE(door->Model().Variant(), nullptr);
    EXPECT_TRUE(door->Model().Variant()->name.IsText("Oak"));
    EXPECT_TRUE(door->Host().Variant().IsText("Oak"));
    EXPECT_TRUE(door->FindVariable(A("Skin")).ToAtom().IsText("Oak"));
    door->Release();
    PropProxy* rug = PropProxy::Create(Record("PRP_RUG"));
    ASSERT_NE(rug->Model().Variant(), nullptr);
    EXPECT_TRUE(rug->Model().Variant()->name.IsText("Plain"));
    EXPECT_TRUE(rug->Host().Variant().IsText("Plain"));
    rug->Release();
}

TEST_F(ObjectProxyTest, TheColliderSwitchTurnsTheFootprintOffAndOn) {
    PropProxy* door = PropProxy::Create(Record("PRP_DOOR"));
    ASSERT_NE(door, nullptr);
    door->SetShown(true);
    ASSERT_FALSE(door->IsHidden());
    EXPECT_EQ(door->FindVariable(A("fCollider")).ToFloat(), 1.0f);
    door->SetVarInteger(A("fCollider"), 0);
    door->Update(1);  // only the logic pass looks at the switch
    EXPECT_TRUE(door->Footprint().active);
    door->Update(0);
    EXPECT_FALSE(door->Footprint().active);
    door->SetVarInteger(A("fCollider"), 1);
    door->Update(0);
    EXPECT_TRUE(door->Footprint().active);
    // Hidden, the switch waits.
    door->SetShown(false);
    ASSERT_TRUE(door->IsHidden());
    door->SetVarInteger(A("fCollider"), 0);
    door->Update(0);
    EXPECT_TRUE(door->Footprint().active);
    door->Release();

    // An exit has no switch.
    ExitProxy* gate = ExitProxy::Create(Record("EXT_GATE"));
    EXPECT_EQ(gate->FindVariable(A("fCollider")).kind, kTypeInvalid);
    gate->Release();
}

}  // namespace
