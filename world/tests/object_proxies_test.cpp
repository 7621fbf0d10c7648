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

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "database/archive.h"
#include "database/db_world.h"
#include "database/storage.h"
#include "foundation/memory_stream.h"
#include "testing/game/records.h"
#include "testing/temp_folder.h"
#include "world/location_proxy.h"
#include "world/model_definition.h"
#include "world/tests/expect_values.h"
#include "world/tests/proxy_world.h"
#include "world/world_hooks.h"

namespace {

using test_support::A;
using test_support::Record;
using world_test::ExpectVec3;

// Builds an expected footprint from the three fields that vary between the cases. The radius name
// is "outer" in each expectation, also in the (-1, -1, 0) result that stands for no footprint.
FootprintValues Values(int32_t mask, int32_t kind, int32_t flags) {
    FootprintValues values;
    values.mask = mask;
    values.kind = kind;
    values.flags = flags;
    values.radiusName = A("outer");
    return values;
}

// The two object kinds read the radii differently. An event looks at the outer radius alone and
// gets (1, 4, 2) when it is above 1.0. A prop looks at the inner radius first, which gives flags
// 1, then at the outer one, which gives flags 4. So inner 40 with outer 1.0 leaves an event
// without a footprint, while a prop still gets (0, 2, 1).
TEST(FootprintValuesTest, RadiiCountOnlyAboveOne) {
    struct Row {
        const char* what;
        bool definition;
        float inner, outer;
        FootprintValues event, prop;
    };
    // The pair 1.0 and 1.001 pins the comparison as strictly greater: at exactly 1.0 neither kind
    // has a footprint, just above it both do.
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
        // The first row carries radii of 40 but passes null, so its empty result comes from the
        // missing definition and not from small radii.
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
    // Order matters here: the engine starts first, the documents are in the folder before the
    // world opens, and the templates are defined last, once the world is open. A new object needs
    // its document written above the Open call and its id in the template list.
    void SetUp() override {
        ASSERT_TRUE(world_test::StartSceneEngine());
        folder_.WriteTesterDatabase();
        // Both variants carry a filter, so neither is the preferred one and the first, Oak, is
        // worn. Both radii are 40, which gives the prop footprint flags 1.
        folder_.Write("src/server/Object/PRP_DOOR.hxm",
                      "BEGIN model door\n  FLOAT RadInner = 40\n  FLOAT RadOuter = 40\nEND\n"
                      "BEGIN skin oak\n  ATOM Name = Oak\n  ATOMS Filter = winter\nEND\n"
                      "BEGIN skin pine\n  ATOM Name = Pine\n  ATOMS Filter = summer\nEND\n");
        // The first variant has a filter and the second has none, so the rug wears Plain although
        // it comes second. Inner 0 with outer 40 gives the footprint flags 4 instead of the door's
        // 1.
        folder_.Write("src/server/Object/PRP_RUG.hxm",
                      "BEGIN model rug\n  FLOAT RadInner = 0\n  FLOAT RadOuter = 40\nEND\n"
                      "BEGIN skin worn\n  ATOM Name = Worn\n  ATOMS Filter = old\nEND\n"
                      "BEGIN skin plain\n  ATOM Name = Plain\nEND\n");
        folder_.Write("src/server/Object/PRP_COIN.hxm",
                      "BEGIN model coin\n  FLOAT RadInner = 1.0\n  FLOAT RadOuter = 1.0\nEND\n");
        // No inner radius is given, because an event's footprint depends on the outer one alone;
        // 30 is enough for (1, 4, 2).
        folder_.Write("src/server/Object/EVT_TRAP.hxm",
                      "BEGIN model trap\n  FLOAT RadOuter = 30\nEND\n");
        // The skin attaches the script, and cbCollision names the event that a contact fires. The
        // name "sprung" must match the ON and OFF blocks of SCR_SNARE, or a contact would leave
        // the variable Sprung untouched.
        folder_.Write("src/server/Object/EVT_SNARE.hxm",
                      "BEGIN model snare\n  FLOAT RadOuter = 25\nEND\n"
                      "BEGIN skin hidden\n  ATOM Name = hidden\n  ATOMS Scripts = SCR_SNARE\nEND\n"
                      "BEGIN vars contact\n  ATOM cbCollision = sprung\nEND\n");
        folder_.Write("src/server/Script/SCR_SNARE.hxm",
                      "BEGIN ON sprung\n  VAR Sprung = 1\nEND\n"
                      "BEGIN OFF sprung\n  VAR Sprung = 0\nEND\n");
        // The radii are the same as the door's, so a prop with this document would mark path
        // cells. That makes the item's missing footprint a result of its kind, not of its numbers.
        folder_.Write("src/server/Object/ITM_HERB.hxm",
                      "BEGIN model herb\n  FLOAT RadInner = 40\n  FLOAT RadOuter = 40\nEND\n"
                      "BEGIN skin sprig\n  ATOM Name = sprig\n  ATOMS Scripts = SCR_HERB\nEND\n");
        // Two separate triggers: "VISUAL Create" runs when the item is shown and sets Seen, while
        // "ON tick" waits for a fired event and sets Ticks.
        folder_.Write("src/server/Script/SCR_HERB.hxm",
                      "BEGIN VISUAL Create\n  VAR Seen = 1\nEND\n"
                      "BEGIN ON tick\n  VAR Ticks = 1\nEND\n");
        // Two spots share the group and the name north and differ in their index, so a request for
        // north 1 has to go by the index. The south spot's index 4 tells a found spot from a
        // default of 0 or 1.
        folder_.Write("src/server/Location/LOC_FIELD.hxm",
                      "BEGIN spot well\n  ATOM Name = north\nEND\n"
                      "BEGIN spot well\n  ATOM Name = north\n  INTEGER Index = 1\nEND\n"
                      "BEGIN spot well\n  ATOM Name = south\n  INTEGER Index = 4\nEND\n");
        // This event has a document, so it gets a world object, but its radius of exactly 1.0
        // gives it no footprint. EVT_NONE is the other case: no document and therefore no world
        // object.
        folder_.Write("src/server/Object/EVT_SPARK.hxm",
                      "BEGIN model spark\n  FLOAT RadOuter = 1.0\nEND\n");
        world_.Open();
        // PRP_BARE, EXT_GATE, EVT_NONE and LOC_YARD are defined without a document being written
        // for them above. Tests rely on that for the prop without footprint and the event without
        // world object, so adding documents for these ids would change what they prove.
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
            {"LOC_FIELD", "location"},
            {"ITM_HERB", "potion"},
        }));
    }
    // Undoes SetUp in reverse: the world closes while the engine's systems still exist, and these
    // are destroyed after it.
    void TearDown() override {
        world_.Close();
        DestroySystems();
    }

    // A walker's footprint of radius 10 enters the location at the point, as
    // a moved footprint.
    static void Enter(LocationProxy* location, PathFootprint& walker, const Vec3& at) {
        walker.shape.centre = at;
        walker.shape.radius = 10.0f;
        // The location is handed the walker's address, not a copy. The walkers are locals of the
        // tests, so a test that uses this must call RemoveContacts before its walker goes out of
        // scope. Contacts are read after the location's next Update(0).
        LocationProxy::AddPresent(location, &walker);
        LocationProxy::AddMoved(location, &walker);
    }

    // The location's world object, shown (the active location).
    static LocationProxy* ShowLocation(const char* id) {
        // This is the proxy the record already owns, not a new one from Create, so callers hide it
        // at the end and do not release it. The id must be one of those defined in SetUp; callers
        // assert that the result is not null.
        LocationProxy* location =
            LocationProxy::FromProxy(static_cast<WorldProxy*>(Record(id)->GetProxy()));
        if (location) location->SetShown(true);
        return location;
    }

    // Declared before the world so that it is destroyed after it: members go in reverse order, and
    // the folder has to outlast the world that works in it.
    test_support::TempWorkingFolder folder_{"duskwold_objects"};
    world_test::ProxyWorld world_;
};

// The proxies are taken from the records without any call to Create, which shows that finding the
// record was enough to give it a bound world object.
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
    // The record itself exists, so the null proxy below comes from the missing document and not
    // from an unknown id.
    ASSERT_NE(Record("EVT_NONE"), nullptr);
    EXPECT_EQ(Record("EVT_NONE")->GetProxy(), nullptr);
}

// The objects' own footprints stand in the shown location: the snare (an event
// whose outer radius gives it a footprint of mask 1) hears a walker of kind 1
// step on it and off again; props and exits are present and hear nothing; a
// destroyed object leaves the location.
TEST_F(ObjectProxyTest, ShownObjectsFootprintsTakePartInContacts) {
    LocationProxy* yard = ShowLocation("LOC_YARD");
    ASSERT_NE(yard, nullptr);
    ASSERT_EQ(LocationProxy::GetActive(), yard);

    auto* snare = static_cast<EventProxy*>(Record("EVT_SNARE")->GetProxy());
    ASSERT_NE(snare, nullptr);
    // The place is set before the object is shown, since showing is what applies the placement.
    // The same order holds for the objects in the loop below.
    snare->position = Vec3{100.0f, 0.0f, 100.0f};
    snare->SetShown(true);
    ASSERT_FALSE(snare->IsHidden());
    EXPECT_EQ(snare->Presence().shape.radius, 25.0f);
    PropProxy* rug = PropProxy::Create(Record("PRP_RUG"));
    ExitProxy* gate = ExitProxy::Create(Record("EXT_GATE"));
    PropProxy* coin = PropProxy::Create(Record("PRP_COIN"));
    for (WorldProxy* object : {static_cast<WorldProxy*>(rug), static_cast<WorldProxy*>(gate),
                               static_cast<WorldProxy*>(coin)}) {
        // The loop holds plain WorldProxy pointers, so the position is reached through the visual
        // component that props and exits both have.
        FindVisualComponent(object)->position = Vec3{100.0f, 0.0f, 100.0f};
        object->SetShown(true);
    }
    EXPECT_EQ(yard->PresentCount(), 3) << "snare, rug and gate; the coin has no footprint";

    // A walker of kind 1 (as a character's body) steps onto the snare.
    PathFootprint walker(0, 1, 0);
    // The walker stands 10 away from the snare, and the radii 10 and 25 add up to 35, so the two
    // overlap.
    Enter(yard, walker, Vec3{110.0f, 0.0f, 100.0f});
    yard->Update(0);
    EXPECT_EQ(snare->FindVariable(A("Sprung")).ToInt(), 1);
    EXPECT_EQ(snare->FindVariable(A("$")).ToAtom(), Atom()) << "the walker has no world object";
    // The rug and the gate stand at the same point as the snare, but their mask is 0 where the
    // event's is 1, so they add no contact of their own.
    EXPECT_EQ(walker.contacts.Count(), 1) << "only the snare reacts to it";
    // It stays: no new notice; it steps off: "OFF".
    snare->SetVarInteger(A("Sprung"), 5);
    LocationProxy::AddMoved(yard, &walker);
    yard->Update(0);
    // The 5 is a marker: a repeated ON would have written 1 and an OFF would have written 0, so
    // its survival proves that neither ran.
    EXPECT_EQ(snare->FindVariable(A("Sprung")).ToInt(), 5);
    // 300 away on both axes is a distance of about 424, far beyond the 35 at which the footprints
    // touch.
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
    // Releasing a shown object also takes its footprint out. Four were present, the walker
    // included; without rug and gate the snare and the walker remain.
    EXPECT_EQ(yard->PresentCount(), 2);
    // Hiding ends the contact at once. There is no location update between this call and the
    // checks below, and the one footprint still counted is the walker's.
    snare->SetShown(false);
    EXPECT_EQ(walker.contacts.Count(), 0);
    EXPECT_EQ(yard->PresentCount(), 1);
    LocationProxy::RemoveContacts(yard, &walker);
    yard->SetShown(false);
}

// Script arguments: atoms and numbers, each a view of its own value.
class Arguments {
public:
    // A word becomes a number only if strtof consumes all of it: "400" is a float, while "TO"
    // stays an atom because nothing was read, and "4x" would too because text is left over. Words
    // that strtof knows as numbers, such as "inf" or "nan", would also turn into floats.
    Arguments(std::initializer_list<const char*> words) {
        for (const char* word : words) {
            char* end = nullptr;
            const float number = std::strtof(word, &end);
            if (end != word && *end == '\0') {
                values_.push_back({kTypeFloat, Atom(), number});
            } else {
                values_.push_back({kTypeAtom, A(word), 0.0f});
            }
        }
    }
    // The views point into values_, so this object must live as long as the returned array is in
    // use. The list is filled in the constructor and never grows afterwards, which keeps the
    // addresses valid.
    TypedValueArray Views() {
        TypedValueArray views(static_cast<int>(values_.size()));
        for (size_t i = 0; i < values_.size(); ++i) {
            Value& value = values_[i];
            views[static_cast<int>(i)] = value.kind == kTypeAtom
                                             ? TypedValue::BindAtom(&value.atom)
                                             : TypedValue::BindFloat(&value.number);
        }
        return views;
    }

private:
    // The kind decides which of the other two members counts; the unused one just holds an empty
    // atom or zero.
    struct Value {
        int32_t kind;
        Atom atom;
        float number;
    };
    std::vector<Value> values_;
};

// A script that moves an object (PLAY) takes its footprint along: the logic
// pass after the engine pass that moved the node reads the host's moved flag,
// and the footprint's contacts are those of the new place.
TEST_F(ObjectProxyTest, AFootprintFollowsItsObjectWhenAScriptMovesIt) {
    LocationProxy* yard = ShowLocation("LOC_YARD");
    ASSERT_NE(yard, nullptr);
    auto* snare = static_cast<EventProxy*>(Record("EVT_SNARE")->GetProxy());
    ASSERT_NE(snare, nullptr);
    snare->position = Vec3{100.0f, 0.0f, 100.0f};
    snare->SetShown(true);
    PathFootprint walker(0, 1, 0);
    Enter(yard, walker, Vec3{400.0f, 0.0f, 400.0f});
    snare->Update(1);
    snare->Update(0);
    yard->Update(0);
    // An invalid kind means the variable has never been set: neither the ON nor the OFF block has
    // run. A check for 0 could not tell that from a finished contact.
    EXPECT_EQ(snare->FindVariable(A("Sprung")).kind, kTypeInvalid) << "not on the walker yet";

    Arguments toPlace{"TO", "400", "IN", "0"};
    const TypedValueArray play = toPlace.Views();
    // One command moves one axis, so going to (400, 400) takes two. Both share the same argument
    // views, and toPlace stays alive for the door's command further down. With "IN 0" a single
    // engine pass is enough to arrive.
    EXPECT_TRUE(snare->RunCommand(A("PLAY"), A("PositionX"), play, -1));
    EXPECT_TRUE(snare->RunCommand(A("PLAY"), A("PositionZ"), play, -1));
    snare->Update(1);  // the engine pass moves the node
    snare->Update(0);  // the logic pass moves the footprint
    yard->Update(0);
    EXPECT_FLOAT_EQ(snare->Presence().shape.centre.x, 400.0f);
    EXPECT_FLOAT_EQ(snare->Presence().shape.centre.z, 400.0f);
    // The walker has not moved since it entered and is not added as moved again; the contact comes
    // from the snare's own footprint arriving on it.
    EXPECT_EQ(snare->FindVariable(A("Sprung")).ToInt(), 1);
    EXPECT_EQ(walker.contacts.Count(), 1);

    // A prop that marks path cells takes them along the same way.
    PropProxy* door = PropProxy::Create(Record("PRP_DOOR"));
    ASSERT_NE(door, nullptr);
    door->position = Vec3{100.0f, 0.0f, 100.0f};
    door->SetShown(true);
    // Flags 1 is the kind of footprint that marks path cells, so this guards the premise of the
    // checks that follow.
    ASSERT_EQ(door->Footprint().flags, 1);
    EXPECT_FLOAT_EQ(door->Presence().shape.centre.x, 100.0f);
    EXPECT_TRUE(door->RunCommand(A("PLAY"), A("PositionX"), play, -1));
    door->Update(1);
    door->Update(0);
    EXPECT_FLOAT_EQ(door->Presence().shape.centre.x, 400.0f);
    // PositionX alone was played, so z keeps its starting value of 100.
    EXPECT_FLOAT_EQ(door->Presence().shape.centre.z, 100.0f);
    door->Release();

    snare->SetShown(false);
    LocationProxy::RemoveContacts(yard, &walker);
    yard->SetShown(false);
}

// An item's world object has the model and scripts of its "Object" document
// and no footprint, whatever its radii: shown, it runs its scripts and touches
// neither the path grid nor the contacts.
TEST_F(ObjectProxyTest, AnItemShowsWithItsScriptsAndNoFootprint) {
    LocationProxy* yard = ShowLocation("LOC_YARD");
    ASSERT_NE(yard, nullptr);
    // Taken before the item exists, so the later comparisons show that neither showing nor hiding
    // it changes the number of footprints.
    const int32_t present = yard->PresentCount();
    ItemProxy* herb = ItemProxy::Create(Record("ITM_HERB"));
    ASSERT_NE(herb, nullptr);
    EXPECT_TRUE(herb->KindName().IsText("item"));
    EXPECT_EQ(herb->GetRecord(), Record("ITM_HERB"));
    EXPECT_TRUE(herb->IsHidden());
    herb->position = Vec3{100.0f, 0.0f, 100.0f};
    herb->SetShown(true);
    ASSERT_FALSE(herb->IsHidden());
    EXPECT_NE(herb->Model().Node(), nullptr);
    EXPECT_EQ(herb->FindVariable(A("Seen")).ToInt(), 1);
    EXPECT_EQ(herb->Footprint().flags, 0);
    EXPECT_EQ(herb->Presence().cellsMarked, 0);
    EXPECT_EQ(yard->PresentCount(), present);
    herb->FireEvent(A("ON"), A("tick"), 0.0f);
    // The fired event's effect is checked after a logic pass, so the update has to stay between
    // FireEvent and the check of Ticks.
    herb->Update(0);
    EXPECT_EQ(herb->FindVariable(A("Ticks")).ToInt(), 1);
    herb->SetShown(false);
    EXPECT_TRUE(herb->IsHidden());
    EXPECT_EQ(yard->PresentCount(), present);
    herb->Release();
    yard->SetShown(false);
}

// An item's part of a save slot: its place comes back, and
// the empty part a slot saved while items had a bare world object loads as
// nothing to read (the slot stays loadable).
TEST_F(ObjectProxyTest, AnItemsPartOfASlotComesBackAndAnEmptyPartLoadsAsNothing) {
    LocationProxy* yard = ShowLocation("LOC_YARD");
    ASSERT_NE(yard, nullptr);
    // Reads in the order in which partOf writes: open, record header, the item's own data, record
    // end. The && chain stops at the first step that fails, so a true result means that the record
    // was also closed properly.
    const auto loadInto = [](ItemProxy& item, const PageBuffer& bytes) {
        MemoryStream stored;
        stored.AssignBytes(bytes);
        Archive reader;
        ArchiveRecord header;
        return reader.OpenRead(stored) && reader.BeginReadRecord(header) && item.Load(reader) &&
               reader.EndReadRecord(header);
    };
    // With a null item the record has a header and an end but nothing between them, which is the
    // empty part that the load must accept. The EXPECT on a chain reports a failed write without
    // leaving the lambda, as ASSERT would do in a function that returns a value.
    const auto partOf = [](ItemProxy* item) {
        MemoryStream stream;
        Archive writer;
        ArchiveRecord header;
        header.id = A("ITM_HERB");
        EXPECT_TRUE(writer.BeginWrite(stream) && writer.BeginRecord(header));
        if (item) {
            EXPECT_TRUE(item->Save(writer));
        }
        EXPECT_TRUE(writer.EndRecord(header) && writer.FinishWrite());
        return stream.Bytes();
    };
    ItemProxy* herb = ItemProxy::Create(Record("ITM_HERB"));
    ASSERT_NE(herb, nullptr);
    herb->position = Vec3{100.0f, 0.0f, 50.0f};
    herb->SetShown(true);
    const PageBuffer saved = partOf(herb);
    herb->SetShown(false);
    herb->Release();

    ItemProxy* again = ItemProxy::Create(Record("ITM_HERB"));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(loadInto(*again, saved));
    EXPECT_FLOAT_EQ(again->position.x, 100.0f);
    EXPECT_FLOAT_EQ(again->position.z, 50.0f);
    // The place is changed to values found in neither part. If x is still 7 after the load, the
    // empty part has left the position alone; 100 would mean that old data came back.
    again->position = Vec3{7.0f, 0.0f, 8.0f};
    EXPECT_TRUE(loadInto(*again, partOf(nullptr)));
    EXPECT_FLOAT_EQ(again->position.x, 7.0f);
    again->Release();
    yard->SetShown(false);
}

// "VISUAL" "Skin" chooses the variant for the next activation; "Spot" takes a
// free spot of a group and name, or the spot of an index, into the object's
// spot fields; "Download" puts one value of the object into the emptied
// default list.
TEST_F(ObjectProxyTest, VisualSkinSpotAndDownload) {
    LocationProxy* field = ShowLocation("LOC_FIELD");
    ASSERT_NE(field, nullptr);
    PropProxy* door = PropProxy::Create(Record("PRP_DOOR"));
    ASSERT_NE(door, nullptr);
    door->SetShown(true);
    // The arguments are taken by value, so the views are bound to the lambda's own copy, which
    // lives until RunCommand has returned.
    auto visual = [door](const char* sub, Arguments arguments) {
        door->RunCommand(A("VISUAL"), A(sub), arguments.Views(), -1);
    };

    visual("Skin", {"summer"});
    // The host holds the chosen variant and the model the worn one. They differ until the door is
    // hidden and shown again.
    EXPECT_TRUE(door->Host().Variant().IsText("Pine"));
    EXPECT_TRUE(door->Model().Variant()->name.IsText("Oak")) << "applies at the next activation";
    door->SetShown(false);
    door->SetShown(true);
    EXPECT_TRUE(door->Model().Variant()->name.IsText("Pine"));

    struct SpotCase {
        Arguments arguments;
        const char* name;
        int32_t index;
    };
    // The rows build on each other and must keep their order: a request that fails expects the
    // spot left by the row before it, which is why the last three still read north 1.
    SpotCase spots[] = {
        {{"well", "south"}, "south", 4},
        {{"well", "north", "1"}, "north", 1},
        {{"well", "north", "7"}, "north", 1},  // no such spot: unchanged
        {{"well"}, "north", 1},                // one argument: nothing
        {{"barn", "loft"}, "north", 1},        // no spot of the group
    };
    for (SpotCase& c : spots) {
        visual("Spot", c.arguments);
        EXPECT_TRUE(door->SpotGroup.IsText("well"));
        EXPECT_TRUE(door->SpotName.IsText(c.name)) << c.name;
        EXPECT_EQ(door->SpotIndex, c.index);
    }

    ScriptValueList& list = door->Host().DefaultList();
    door->Host().IconRef() = A("door_icon");
    visual("Download", {"ATOM", "icon"});
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0].atom, A("door_icon"));
    visual("Download", {"ATOM", "mass"});
    ASSERT_EQ(list.Count(), 1);
    // An unknown value name still yields one entry, an empty atom, so the list's length depends on
    // the type asked for and not on whether the value was found.
    EXPECT_EQ(list[0].atom, Atom());
    visual("Download", {"Vector", "size"});
    ASSERT_EQ(list.Count(), 3);
    for (const ScriptValue& value : list)
        EXPECT_EQ(value.type, kTypeFloat);
    visual("Download", {"FLOAT", "outer"});
    ASSERT_EQ(list.Count(), 1);
    // The 40 is RadOuter from the door's document, which ties the downloaded value to the model
    // definition.
    EXPECT_FLOAT_EQ(list[0].real, 40.0f);
    visual("Download", {"ATOM"});  // fewer than two arguments: nothing
    // The single entry is the one left by the "outer" request: with too few arguments the command
    // stops before it empties the list. The unknown type below has two arguments, so there the
    // list is emptied and nothing is put in.
    EXPECT_EQ(list.Count(), 1);
    visual("Download", {"Other", "x"});
    EXPECT_EQ(list.Count(), 0);

    door->Release();
    field->SetShown(false);
}

// Takes the rules of FootprintValuesTest through the whole path, from document text over the
// loaded definition to the proxy. PRP_BARE stands for the null definition and PRP_COIN for radii
// of exactly 1.0.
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

// Create returns null both for a null record and for one without a document. This differs from
// props and exits, which are made even for a record they cannot bind.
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
    ExpectVec3(gate->Model().GetPosition(), 1.0f, 2.0f, 3.0f);
    // The model reports angles in the positive range: -90 comes back as 360 - 90 = 270, while the
    // proxy's own field was set to -90.
    ExpectVec3(gate->Model().GetRotation(), 0.0f, 270.0f, 0.0f);
    // Showing again changes nothing.
    gate->position = Vec3{5.0f, 5.0f, 5.0f};
    gate->SetShown(true);
    ExpectVec3(gate->Model().GetPosition(), 1.0f, 2.0f, 3.0f);
    gate->SetShown(false);
    EXPECT_TRUE(gate->IsHidden());
    // The position set while the gate was shown is not lost. Once the gate is hidden, the model
    // answers with it.
    ExpectVec3(gate->Model().GetPosition(), 5.0f, 5.0f, 5.0f);
    gate->Release();
}

TEST_F(ObjectProxyTest, TheModelPartMakesTheSceneNodeWhileShown) {
    PropProxy* door = PropProxy::Create(Record("PRP_DOOR"));
    ASSERT_NE(door, nullptr);
    // Scripts and the common properties reach the same part as a TLTOModel.
    EXPECT_EQ(door->QueryComponent(A("TLTOModel")),
              static_cast<void*>(static_cast<TLTOModel*>(&door->Model())));
    EXPECT_EQ(door->Model().Node(), nullptr);
    // Two rounds show that hiding leaves the part in a state from which a later show makes a node
    // again.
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

// A wrong record does not make Create fail: the proxy exists but has neither record nor location.
// Callers therefore cannot take a non-null result as proof that the record was bound.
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
        // Both branches are cast to the base class because the conditional operator needs one
        // common type for the two proxies.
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
    // Turns the names into strings so that whole lists compare at once, order included, and a
    // mismatch prints readable text.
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
    // These checks compare addresses, not values: the variable is a view of the member itself, so
    // what a script writes there lands in the proxy, the model part or the host.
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
    // The variant is already chosen when Create returns; the door has not been shown here. Host,
    // model and the Skin variable all have to name the same one.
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
    // The switch is already 0 at this point but the footprint is still active, because the pass
    // with argument 1 does not read it.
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
    // The switch is 0 and a logic pass has run, yet the footprint keeps its last state, since a
    // hidden door does not read the switch.
    EXPECT_TRUE(door->Footprint().active);
    door->Release();

    // An exit has no switch.
    ExitProxy* gate = ExitProxy::Create(Record("EXT_GATE"));
    // An invalid kind shows that the variable does not exist on an exit at all, as opposed to
    // being present with the value 0.
    EXPECT_EQ(gate->FindVariable(A("fCollider")).kind, kTypeInvalid);
    gate->Release();
}

}  // namespace
