/*
 * Drives locations through their record, script host, spots, decor and environment against a
 * throwaway folder of definition documents, and checks visual ids and magic names at the end. The
 * fixture writes the documents first, opens the storage, installs fake world hooks and then
 * defines the templates, so a location found by id reads its blocks from that folder. The fake
 * hooks keep what the location publishes in plain maps and a log, which the tests read back. Tests
 * that write more documents reopen the storage before they define the new templates. Global state
 * such as the hooks, the node manager and the client table is put back after use.
 */
#include "world/location_proxy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "database/archive.h"
#include "database/db_world.h"
#include "database/storage.h"
#include "foundation/memory_stream.h"
#include "foundation/random.h"
#include "foundation/text_document.h"
#include "script/script_switches.h"
#include "shell/anode.h"
#include "shell/channel/client_channel.h"
#include "shell/wnode_mng.h"
#include "testing/game/fake_engine.h"
#include "testing/game/records.h"
#include "testing/temp_folder.h"

#include "world/location_path_grid.h"
#include "world/magic_proxy.h"
#include "world/record_proxy.h"
#include "world/visual_instance.h"
#include "world/world_hooks.h"

namespace {

namespace fs = std::filesystem;
using test_support::A;
using test_support::Record;

// What the fake UI documents hold: the last value set per field name.
struct FakeDocument {
    // Set when a document is made and again when it is reset, so a test can tell which schema the
    // location asked for.
    std::string schema;
    // Integers and floats share this map, since a double holds every int32_t and every float
    // exactly.
    std::map<std::string, double> numbers;
    std::map<std::string, std::string> texts;
};

// The fake hooks hand out the address of a FakeDocument under the type UiDocument, and this turns
// it back. It holds only for documents made by the createDocument hook below; the pointer must not
// be used as a real UiDocument.
FakeDocument* Fake(UiDocument* document) {
    return reinterpret_cast<FakeDocument*>(document);
}

// What the fake hooks saw, together with the one answer they give: justLoaded is set by a test and
// read by the hook, while saves and world are written by the hooks.
struct HookLog {
    int saves = 0;
    bool justLoaded = false;
    // A value no location here names, so a load with an empty world name can be told from no load
    // at all.
    std::string world = "<none>";
};
// The hook lambdas capture nothing, so their log lives at namespace scope. SetUp starts it afresh
// for each test, and a test that enters a world several times resets it in between.
HookLog hookLog;

// Puts every hook back to its default before setting the fakes, so nothing a previous test
// installed stays in force. The document hooks belong together: each one relies on the pointer
// having come from createDocument.
void InstallFakeHooks() {
    WorldHooks& hooks = GetWorldHooks();
    hooks = WorldHooks();
    hooks.saveGame = [] { ++hookLog.saves; };
    hooks.justLoaded = [] { return hookLog.justLoaded; };
    hooks.loadWorldFile = [](const char* name) {
        hookLog.world = name;
        return true;
    };
    // The document is made with new here and ends in destroyDocument below, which casts it back to
    // FakeDocument before the delete, so that the right destructor frees its maps.
    hooks.createDocument = [](Atom schema) {
        auto* document = new FakeDocument;
        document->schema = schema.Text();
        return reinterpret_cast<UiDocument*>(document);
    };
    hooks.destroyDocument = [](UiDocument* document) { delete Fake(document); };
    // A reset drops every value published so far and keeps only the new schema. A field seen after
    // it was therefore published again.
    hooks.resetDocument = [](UiDocument* document, Atom schema) {
        *Fake(document) = FakeDocument();
        Fake(document)->schema = schema.Text();
    };
    hooks.setDocumentInt = [](UiDocument* document, Atom field, int32_t value) {
        Fake(document)->numbers[field.Text()] = value;
    };
    hooks.setDocumentFloat = [](UiDocument* document, Atom field, float value) {
        Fake(document)->numbers[field.Text()] = value;
    };
    // The text is copied into the map, so the check doesn't depend on how long the caller's buffer
    // lives. It must not be null, as a std::string can't be assigned from a null pointer.
    hooks.setDocumentString = [](UiDocument* document, Atom field, const char* text) {
        Fake(document)->texts[field.Text()] = text;
    };
}

// Each test runs in a fresh folder holding a user, a database source with the
// locations' definition documents and the user's settings.
class LocationTest : public ::testing::Test {
protected:
    // The order matters: the documents are on disk before StorageInit opens the source, and the
    // hooks and world services are in place before DbInit and the templates. The record hooks are
    // saved before InstallWorldServices so that TearDown can put back what stood there before the
    // test.
    void SetUp() override {
        folder_.WriteTesterDatabase();
        Write("Users/tester/server.hxm", "BEGIN settings server\n  ATOM Episode = EPI\nEND\n");
        // Gives three usable spots: the two lamps at table indices 0 and 1 and the player spot
        // "Gate" at 2, as the nameless DECOR spot is left out. The second lamp's single value 5
        // fills all three components. The origin (10, 0, 0) shows which reads are relative to it.
        Write("src/server/Location/LOC_HALL.hxm",
              "BEGIN world hall\n"
              "  STRING Filename = hall\n"
              "  STRING FilenamePathfinding = hallgrid\n"
              "  FLOATS Origin = 10 0 0\n"
              "  FLOAT FogNearZ = 300\n"
              "  INTEGER Interior = 1\n"
              "END\n"
              "BEGIN spot DECOR\n  ATOM Name = lamp\n  FLOATS Pos = 1 2 3\nEND\n"
              "BEGIN spot DECOR\n  ATOM Name = lamp\n  INTEGER Index = 1\n  FLOATS Pos = 5\nEND\n"
              "BEGIN spot DECOR\n  FLOATS Pos = 9 9 9\nEND\n"
              "BEGIN spot player\n  ATOM Name = Gate\nEND\n"
              "BEGIN vars common\n  ATOM fxSkyBox = stormy\nEND\n");
        // Mixes entries that name bound properties (PosX, PosY, fDropMin, fType) with free
        // variables. PosY is written as an integer although its property is a float, and count
        // appears in both blocks with different kinds, so the conversions can be checked.
        Write("src/server/Location/LOC_VARS.hxm",
              "BEGIN vars common\n"
              "  FLOAT PosX = 100\n"
              "  INTEGER PosY = 7\n"
              "  FLOAT fDropMin = 12\n"
              "  ATOM fType = grounded\n"
              "  INTEGER count = 1\n"
              "  REFERENCE target = GuardA\n"
              "  STRING motto = skipped\n"
              "END\n"
              "BEGIN vars SAVE\n  FLOAT count = 2.5\n  INTEGER coins = 3\nEND\n");
        StorageInit(A("server"));

        savedWorldHooks_ = GetWorldRecordHooks();
        InstallFakeHooks();
        hookLog = HookLog();
        InstallWorldServices();
        DbInit();
        DbRegistry::ClearClassList();
        // LOC_BARE gets no document and so shows the defaults; PRP_DOOR is the record that exists
        // but isn't a location.
        ASSERT_TRUE(test_support::DefineTemplates({{"LOC_HALL", "location"},
                                                   {"LOC_BARE", "location"},
                                                   {"LOC_VARS", "location"},
                                                   {"PRP_DOOR", "prop"}}));
    }

    // The registry is reset while the fake hooks still stand, so a document destroyed along with
    // its location reaches the lambda that knows its real type. The storage is released last,
    // after the records that were read from it.
    void TearDown() override {
        DbRegistry::Reset();
        DbRegistry::ClearClassList();
        GetWorldRecordHooks() = savedWorldHooks_;
        GetWorldHooks() = WorldHooks();
        StorageRelease();
    }

    // A file in the working folder.
    void Write(const std::string& path, const std::string& text) { folder_.Write(path, text); }

    // Looks the location up by id on each call, so repeated calls within a test give the same
    // proxy. It belongs to its record: tests delete only the locations they make themselves with
    // LocationProxy::Create.
    static LocationProxy* Hall() {
        return LocationProxy::FromProxy(FindLocationProxy(ObjectHandle(A("LOC_HALL"), 0)));
    }

    test_support::TempWorkingFolder folder_{"duskwold_world"};
    WorldRecordHooks savedWorldHooks_;
};

// The lookup has two ways to answer null, and the test keeps them apart: PRP_DOOR has a record of
// another family, which DbFindObject still finds, while LOC_NOWHERE has no template behind it.
TEST_F(LocationTest, FindLocationProxyAnswersLocationsOnly) {
    WorldProxy* hall = FindLocationProxy(ObjectHandle(A("LOC_HALL"), 0));
    ASSERT_NE(hall, nullptr);
    EXPECT_TRUE(hall->KindName().IsText("location"));
    EXPECT_EQ(hall->GetRecord(), DbFindObject(A("LOC_HALL"), 0));
    EXPECT_EQ(FindScriptHost(hall), &LocationProxy::FromProxy(hall)->Host());

    EXPECT_EQ(FindLocationProxy(ObjectHandle(A("PRP_DOOR"), 0)), nullptr);
    EXPECT_NE(DbFindObject(A("PRP_DOOR"), 0), nullptr);
    EXPECT_EQ(FindLocationProxy(ObjectHandle(A("LOC_NOWHERE"), 0)), nullptr);
}

// Covers the tie between a record and its proxy in both directions, the enclosing location taken
// from the record, and the calls made through the base level instead of LocationProxy itself.
TEST_F(LocationTest, TheRecordLevelBindsLocationsAndAnswersForThePlace) {
    LocationProxy* hall = Hall();
    ASSERT_NE(hall, nullptr);
    auto* bareRecord = static_cast<DbLocation*>(DbFindOrCreate(ObjectHandle(A("LOC_BARE"), 0)));
    LocationProxy* bare = LocationProxy::FromProxy(ProxyOfRecord(bareRecord));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->Record(), bareRecord);
    // The enclosing location is the record's own "Location", when a location.
    EXPECT_EQ(bare->GetLocation(), nullptr);
    // The record's field is changed directly and the next GetLocation already follows it, so the
    // answer isn't kept from an earlier call. A prop in the same field gives null, not a proxy of
    // the wrong kind.
    bareRecord->Location = DbFindObject(A("LOC_HALL"), 0);
    EXPECT_EQ(bare->GetLocation(), hall);
    bareRecord->Location = DbFindObject(A("PRP_DOOR"), 0);
    EXPECT_EQ(bare->GetLocation(), nullptr);
    bareRecord->Location = nullptr;

    // A record of another family gives a location without a record.
    LocationProxy* unbound = LocationProxy::Create(DbFindObject(A("PRP_DOOR"), 0));
    EXPECT_EQ(unbound->GetRecord(), nullptr);
    EXPECT_TRUE(unbound->KindName().IsText("location"));
    EXPECT_EQ(unbound->GetLocation(), nullptr);
    // Made by Create without a record to hold it, so the test has to delete it.
    delete unbound;

    // The operations of a place reach the location through its record level.
    // Without a grid the location's path is [from, to], where a place that
    // takes no paths answers none.
    world::LocationLevel* place = hall;
    const Vec3 point(3.5f, -1.0f, 2.0f);
    EXPECT_EQ(place->FindPath(point, Vec3()).Count(), 2);
    EXPECT_EQ(place->GetFreePoint(point).x, 3.5f);
    EXPECT_FLOAT_EQ(place->GetIllumination(point).y, hall->GetIllumination(point).y);
}

// An exit's or event's location is the first location whose list holds it,
// whether the listing index is open or not; an indexed answer follows the
// lists as they change.
TEST_F(LocationTest, AnExitsLocationIsTheFirstThatListsItWithOrWithoutTheIndex) {
    LocationProxy* hall = Hall();
    ASSERT_NE(hall, nullptr);
    auto* hallRecord = static_cast<DbLocation*>(hall->GetRecord());
    auto* bareRecord = static_cast<DbLocation*>(DbFindOrCreate(ObjectHandle(A("LOC_BARE"), 0)));
    PlacedProxy* bare = FindVisualComponent(ProxyOfRecord(bareRecord));
    ASSERT_NE(bare, nullptr);
    // Both records live on the stack while the lists hold their addresses. The lists must be
    // emptied before the test ends, or they would keep pointers to objects that are gone.
    DbExit gate;
    DbEvent snare;
    // Each pass ends with empty lists, so the indexed pass starts from the same state as the
    // searched one and has to give the same answers.
    for (const bool indexed : {false, true}) {
        SCOPED_TRACE(indexed ? "indexed" : "searched");
        *bareRecord->Exits.AppendOne() = &gate;
        *hallRecord->Events.AppendOne() = &snare;
        // The optional opens the index for the second pass only and closes it at the end of that
        // pass. It opens after the first entries are listed, so the later moves happen while the
        // index is already in use.
        std::optional<world::ListingIndexScope> scope;
        if (indexed) scope.emplace();
        EXPECT_EQ(world::FindListingLocation(&gate, true), bare);
        // The flag chooses the list that is searched: true looks through Exits, false through
        // Events. The gate is listed as an exit only, so the same record isn't found with false.
        EXPECT_EQ(world::FindListingLocation(&gate, false), nullptr);
        EXPECT_EQ(world::FindListingLocation(&snare, false), hall);
        // Moved from the bare place into the hall: found there.
        bareRecord->Exits = RecordArray();
        *hallRecord->Exits.AppendOne() = &gate;
        EXPECT_EQ(world::FindListingLocation(&gate, true), hall);
        hallRecord->Exits = RecordArray();
        hallRecord->Events = RecordArray();
        EXPECT_EQ(world::FindListingLocation(&gate, true), nullptr);
        EXPECT_EQ(world::FindListingLocation(&snare, false), nullptr);
    }
}

// Follows one document into the two things a location makes of it, the published environment and
// the spot table, then sets a location without a document beside it.
TEST_F(LocationTest, TheDefinitionGivesTheEnvironmentAndTheSpots) {
    LocationProxy* hall = Hall();
    ASSERT_NE(hall, nullptr);
    EXPECT_STREQ(hall->WorldFile().CStr(), "hall");
    EXPECT_STREQ(hall->PathGridFile().CStr(), "hallgrid");

    auto* document = Fake(static_cast<UiDocument*>(
        hall->QueryComponent(WorldProxy::ComponentName(WorldProxy::kEnvironment))));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->schema, "EEnvironment");
    EXPECT_FLOAT_EQ(document->numbers["Illumination"], 0.5f);   // an interior
    EXPECT_FLOAT_EQ(document->numbers["FogNearestZ"], 300.0f);  // follows FogNearZ
    EXPECT_FLOAT_EQ(document->numbers["FogFarZ"], 5000.0f);
    EXPECT_FLOAT_EQ(document->numbers["FogR"], 255.0f);
    EXPECT_EQ(document->numbers["Interior"], 1);

    // The spot without a name is skipped; positions are relative to the origin.
    ASSERT_EQ(hall->Spots().Count(), 3);
    // Finding a spot also selects it, and the position read next is that of the selection: origin
    // (10, 0, 0) plus (5, 5, 5) gives (15, 5, 5).
    ASSERT_TRUE(hall->FindSpot(A("DECOR"), A("lamp"), 1));
    const Vec3 lamp = hall->GetSpotPosition();
    EXPECT_FLOAT_EQ(lamp.x, 15.0f);
    EXPECT_FLOAT_EQ(lamp.y, 5.0f);
    EXPECT_FLOAT_EQ(lamp.z, 5.0f);
    // A failed search moves the selection back to 0 instead of leaving it on the lamp found
    // before, which is at 1.
    EXPECT_FALSE(hall->FindSpot(A("DECOR"), A("lamp"), 2));
    EXPECT_EQ(hall->SelectedSpot(), 0);

    // Without a definition document the defaults stand.
    LocationProxy* bare =
        LocationProxy::FromProxy(FindLocationProxy(ObjectHandle(A("LOC_BARE"), 0)));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->Spots().Count(), 0);
    EXPECT_FLOAT_EQ(bare->Environs().illumination, 1.0f);
    EXPECT_FLOAT_EQ(bare->GetSpotPosition().x, 0.0f);  // no spot to read
}

// Entering a world saves the game once, except right after a slot was loaded. The world file is
// loaded in both cases, and the missing grid file leaves the result true but the grid flag false.
TEST_F(LocationTest, EnteringTheWorldAutosavesUnlessASlotWasJustLoaded) {
    const struct {
        bool justLoaded;
        int saves;
    } rows[] = {{false, 1}, {true, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.justLoaded);
        hookLog = HookLog();
        hookLog.justLoaded = row.justLoaded;
        PathGridLoaded = false;
        EXPECT_TRUE(LocationProxy::LoadPathGrid(Hall()));
        EXPECT_EQ(hookLog.saves, row.saves);
        EXPECT_EQ(hookLog.world, "hall");
        EXPECT_FALSE(PathGridLoaded);  // "hallgrid.path" is not there
    }
    hookLog = HookLog();
    EXPECT_TRUE(LocationProxy::LoadPathGrid(FindLocationProxy(ObjectHandle(A("LOC_BARE"), 0))));
    EXPECT_FALSE(PathGridLoaded);
    EXPECT_EQ(hookLog.world, "");
    EXPECT_FALSE(LocationProxy::LoadPathGrid(nullptr));
}

// Showing is what builds the decor and makes the location the active one, and hiding undoes both.
// A second show must change nothing, or each repeated call would add two more hosts.
TEST_F(LocationTest, ShowingBuildsTheDecorAndMakesTheLocationActive) {
    LocationProxy* hall = Hall();
    ASSERT_TRUE(hall->IsHidden());
    hall->SetShown(true);
    EXPECT_FALSE(hall->IsHidden());
    EXPECT_EQ(LocationProxy::GetActive(), hall);
    // Two of the hall's spots count: the DECOR spot without a name is skipped and the player spot
    // belongs to another group. Index 0 gives the plain name "lamp", while index 1 is appended as
    // "lamp.1".
    ASSERT_EQ(hall->DecorCount(), 2);
    EXPECT_STREQ(hall->DecorHostAt(0)->OwnerName().CStr(), "lamp");
    EXPECT_STREQ(hall->DecorHostAt(1)->OwnerName().CStr(), "lamp.1");
    auto* document = Fake(hall->Environment());
    EXPECT_EQ(document->texts["SkyBox"], "stormy");

    hall->SetShown(true);  // shown already: nothing is built again
    EXPECT_EQ(hall->DecorCount(), 2);

    hall->SetShown(false);
    EXPECT_TRUE(hall->IsHidden());
    EXPECT_EQ(LocationProxy::GetActive(), nullptr);
    EXPECT_EQ(hall->DecorCount(), 0);

    // The setting is looked at when the location is shown, so it has to be written while the hall
    // is hidden. With OFF the spots stay in the table but no host is made for them.
    UserSettings().SetEntry(A("ATOM"), A("DECOR"), "OFF");
    hall->SetShown(true);
    EXPECT_EQ(hall->DecorCount(), 0);
    hall->SetShown(false);
}

// Writes the hall into an archive record and reads it into a location that has no record. Whatever
// the copy holds afterwards came from the archive and not from a definition document.
TEST_F(LocationTest, SaveAndLoadReproduceThePlacementAndTheScriptState) {
    LocationProxy* hall = Hall();
    // Values that a lossy round trip would change: the sign of -0.0 and the very small 1e-30. They
    // are compared with memcmp below, because == takes -0.0 and 0.0 as equal.
    hall->position = Vec3(-0.0f, 1.5f, -3.25f);
    hall->orientation = Vec3(0.0f, 359.5f, 1e-30f);
    hall->SpotGroup = A("EXITS");
    hall->SpotName = A("gate");
    hall->SpotIndex = 2;
    *hall->Host().DefaultList().AppendOne() = ScriptValue::Integer(7);
    hall->Host().SetVarAtom(A("mood"), A("grim"));
    // "mood" is put among the host's saved names before the write; the copy is asked for it after
    // the load.
    AtomArray saved(1);
    saved[0] = A("mood");
    hall->Host().Variables().MarkSaved(saved, true);

    MemoryStream stream;
    Archive writer;
    writer.BeginWrite(stream);
    ArchiveRecord header;
    header.id = A("LOC_HALL");
    ASSERT_TRUE(writer.BeginRecord(header));
    ASSERT_TRUE(hall->Save(writer));
    ASSERT_TRUE(writer.EndRecord(header));
    ASSERT_TRUE(writer.FinishWrite());

    LocationProxy* copy = LocationProxy::Create(nullptr);
    // The reader gets a stream of its own with the same bytes, so it starts at the beginning
    // whatever position the written stream was left at.
    MemoryStream stored;
    stored.AssignBytes(stream.Bytes());
    Archive reader;
    ASSERT_TRUE(reader.OpenRead(stored));
    ArchiveRecord read;
    ASSERT_TRUE(reader.BeginRecord(read));
    ASSERT_TRUE(copy->Load(reader));
    ASSERT_TRUE(reader.EndRecord(read));

    EXPECT_EQ(std::memcmp(&copy->position, &hall->position, sizeof(Vec3)), 0);
    EXPECT_EQ(std::memcmp(&copy->orientation, &hall->orientation, sizeof(Vec3)), 0);
    EXPECT_EQ(copy->SpotGroup, A("EXITS"));
    EXPECT_EQ(copy->SpotName, A("gate"));
    EXPECT_EQ(copy->SpotIndex, 2);
    ASSERT_EQ(copy->Host().DefaultList().Count(), 1);
    EXPECT_EQ(copy->Host().DefaultList()[0].integer, 7);
    EXPECT_EQ(copy->Host().GetVarAtom(A("mood")), A("grim"));
    delete copy;
}

// The object takes a spot from the location that its GetLocation names. A failed try must leave
// group, name and index as they were, since the object still stands on its old spot.
TEST_F(LocationTest, APlacedObjectTakesAFreeSpotOrKeepsItsOwn) {
    // Overrides GetLocation so that the object can stand in the hall without a record of its own.
    struct Standing : PlacedProxy {
        PlacedProxy* location = nullptr;
        PlacedProxy* GetLocation() override { return location; }
    } object;
    object.location = Hall();
    object.SpotGroup = A("EXITS");
    object.SpotName = A("old");
    object.SpotIndex = 4;
    EXPECT_FALSE(object.TryTakeFreeSpot(A("NOGROUP"), Atom()));
    EXPECT_EQ(object.SpotGroup, A("EXITS"));
    EXPECT_EQ(object.SpotName, A("old"));
    EXPECT_EQ(object.SpotIndex, 4);

    ASSERT_TRUE(object.TryTakeFreeSpot(A("DECOR"), A("lamp")));
    EXPECT_EQ(object.SpotGroup, A("DECOR"));
    EXPECT_EQ(object.SpotName, A("lamp"));
    // Both lamps are free and either may be drawn, so the expected position follows the index
    // taken: 10 + 1 = 11 for index 0 and 10 + 5 = 15 for index 1.
    EXPECT_FLOAT_EQ(object.position.x, object.SpotIndex == 0 ? 11.0f : 15.0f);
    object.LeaveSpot();
    EXPECT_FALSE(object.SpotGroup.IsValid());
}

// ---------------------------------------------------------------------------
// Bound properties and vars blocks

TEST_F(LocationTest, VarsBlocksWriteBoundPropertiesAndMarkTheirSavedNames) {
    // Nothing has to be shown or run for the vars blocks to take effect: the checks on the
    // variables read the location as the lookup returns it.
    LocationProxy* place =
        LocationProxy::FromProxy(FindLocationProxy(ObjectHandle(A("LOC_VARS"), 0)));
    ASSERT_NE(place, nullptr);
    ScriptHost& host = place->Host();
    TLTOModel& model = place->Model();
    // Entries naming bound properties write the members, in their own kinds.
    EXPECT_EQ(place->position.x, 100.0f);
    // The document gives PosY as an INTEGER, but the bound member is a float and keeps its kind;
    // only the value 7 is converted.
    EXPECT_EQ(host.FindVariable(A("PosY")).kind, kTypeFloat);
    EXPECT_EQ(host.FindVariable(A("PosY")).ToFloat(), 7.0f);
    EXPECT_EQ(model.dropMin, 12.0f);
    EXPECT_EQ(model.placement, A("grounded"));
    // A later block converts into the kind an earlier one created.
    EXPECT_EQ(host.FindVariable(A("count")).kind, kTypeInteger);
    // The common block creates count as the integer 1. The SAVE block then writes the float 2.5
    // into that integer variable, which leaves 2.
    EXPECT_EQ(host.FindVariable(A("count")).ToInt(), 2);
    EXPECT_EQ(host.GetVarAtom(A("target")), A("GuardA"));
    // A STRING entry makes no variable, so the search for it answers with the invalid kind.
    EXPECT_EQ(host.FindVariable(A("motto")).kind, kTypeInvalid);
    // The names in the SAVE block are marked as saved, including count, which an earlier block
    // created. PosX, set only in the common block, isn't marked, while Anchor and Skin are,
    // although no block here names them.
    const AtomArray& saved = host.Variables().SavedNames();
    EXPECT_GE(saved.IndexOf(A("coins")), 0);
    EXPECT_GE(saved.IndexOf(A("count")), 0);
    EXPECT_LT(saved.IndexOf(A("PosX")), 0);
    EXPECT_GE(saved.IndexOf(A("Anchor")), 0);
    EXPECT_GE(saved.IndexOf(A("Skin")), 0);

    // Showing the object puts its model where the properties say.
    place->SetShown(true);
    EXPECT_EQ(model.GetPosition().x, 100.0f);
    EXPECT_EQ(model.GetPosition().y, 7.0f);
    place->SetShown(false);
}

// Each script name must be a view of the model's own member and not a copy of it. The table checks
// the kind, the default and the address, and the writes through the host must then show up in the
// model.
TEST_F(LocationTest, TheModelPartsSettingsAreBoundProperties) {
    LocationProxy* hall = Hall();
    ScriptHost& host = hall->Host();
    TLTOModel& model = hall->Model();
    const struct {
        const char* name;
        int kind;
        float value;
        const void* member;
    } rows[] = {
        {"fDropFac", kTypeFloat, 1.0f, &model.dropFac},
        {"fDropMin", kTypeFloat, 30.0f, &model.dropMin},
        {"fDropFloor", kTypeFloat, 100.0f, &model.dropFloor},
        {"fRiseFac", kTypeFloat, 1.0f, &model.riseFac},
        {"fRiseMin", kTypeFloat, 30.0f, &model.riseMin},
        {"fRiseFloor", kTypeFloat, 20.0f, &model.riseFloor},
        {"fFloor", kTypeFloat, 40.0f, &model.floor},
        {"fType", kTypeAtom, 1.0f, &model.placement},
        {"fColliding", kTypeInteger, 1.0f, &model.colliding},
        {"fSurfLimit", kTypeFloat, 0.5f, &model.surfLimit},
        {"fCollision", kTypeInteger, 0.0f, &model.headroomTest},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The value is compared through ToFloat for every kind. For the atom fType that gives only
        // 1, so its text is checked separately after the loop.
        const TypedValue view = host.FindVariable(A(row.name));
        EXPECT_EQ(view.kind, row.kind);
        EXPECT_EQ(view.ToFloat(), row.value);
        // Equal addresses prove the binding: a copy with the right value would pass the checks
        // above but lose what scripts write.
        EXPECT_EQ(static_cast<const void*>(view.address), row.member);
    }
    EXPECT_EQ(host.GetVarAtom(A("fType")), A("floating"));
    host.SetVarFloat(A("fSurfLimit"), 0.25f);
    host.SetVarInteger(A("fCollision"), 1);
    host.SetVarAtom(A("fType"), A("grounded"));
    EXPECT_EQ(model.surfLimit, 0.25f);
    EXPECT_EQ(model.headroomTest, 1);
    EXPECT_EQ(model.placement, A("grounded"));
}

// A motion started by a script command moves both the object's position and the PosY variable
// bound to it, and it ends exactly on its target.
TEST_F(LocationTest, PlayMovesTheObjectAndItsStoredPlacement) {
    LocationProxy* hall = Hall();
    hall->SetShown(true);
    // FrameTime is global and sets how far each Update carries the motion: 20 updates of 0.1 make
    // up the 2 that "IN" asks for. It goes back to 0 at the end so that later tests don't run with
    // it.
    FrameTime = 0.1f;
    float to = 50.0f;
    float in = 2.0f;
    Atom words[2] = {A("TO"), A("IN")};
    // The values are bound by address to the locals above, so those have to live until RunCommand
    // returns.
    TypedValueArray arguments(4);
    arguments[0] = TypedValue::BindAtom(&words[0]);
    arguments[1] = TypedValue::BindFloat(&to);
    arguments[2] = TypedValue::BindAtom(&words[1]);
    arguments[3] = TypedValue::BindFloat(&in);
    EXPECT_TRUE(hall->RunCommand(A("PLAY"), A("PositionY"), arguments, -1));
    for (int frame = 0; frame < 20; ++frame)
        hall->Update(1);
    EXPECT_EQ(hall->position.y, 50.0f);
    EXPECT_EQ(hall->Host().FindVariable(A("PosY")).ToFloat(), 50.0f);
    FrameTime = 0.0f;
    hall->SetShown(false);
}

// Angles that scripts put beyond any number of turns end at once; finite ones
// keep their results.
TEST_F(LocationTest, ScriptAnglesReachTheModelAndTheTurnsAtOnce) {
    LocationProxy* hall = Hall();
    // Starts from a zero placement so that the turn has a known result: the target lies straight
    // behind the object, half a turn away.
    hall->position = Vec3();
    hall->orientation = Vec3();
    EXPECT_EQ(hall->TurnAngleTo(Vec3(0, 0, -10)), 180.0f);  // AngleDelta (180, 0)

    float one = 1.0f;
    float zero = 0.0f;
    Atom slash = A("/");
    TypedValueArray division(3);
    // Spells out 1 / 0 as script arguments. The division yields infinity, which is written through
    // the bound name OriY into orientation.y.
    division[0] = TypedValue::BindFloat(&one);
    division[1] = TypedValue::BindAtom(&slash);
    division[2] = TypedValue::BindFloat(&zero);
    hall->RunCommand(A("VAR"), A("OriY"), division, -1);  // VAR OriY = 1 / 0
    EXPECT_TRUE(std::isinf(hall->orientation.y));
    const float turn = hall->TurnAngleTo(Vec3(0, 0, -10));
    // A NaN would fail this check too, as each comparison with it is false. The turn therefore has
    // to be a real angle within half a turn even from an infinite orientation.
    EXPECT_LE(std::fabs(turn), 180.0f);
    hall->SetShown(true);
    EXPECT_TRUE(std::isnan(hall->Model().GetRotation().y));
    // The point of this call is that it returns: reducing an infinite angle by repeated steps of
    // 360 would never end.
    hall->Update(1);
    hall->SetShown(false);
}

// ---- the environment

TEST_F(LocationTest, TheWorldBlocksGiveTheEnvironmentTable) {
    // Each row is a document and the values published from it. A location without a world block
    // has illumination 1, one with a plain block 0 and an interior 0.5. A given FogNearZ also sets
    // FogNearestZ unless the block names that itself, and the single FogColor value 7 fills red
    // and blue alike.
    const struct {
        const char* id;
        const char* document;
        float illumination, fogNearZ, fogNearestZ, farZ, fogR, fogB;
        int interior;
    } rows[] = {
        {"LOC_ENV_INTERIOR", "BEGIN world a\n  INTEGER Interior = 1\nEND\n", 0.5f, 500.0f, 500.0f,
         30000.0f, 255.0f, 255.0f, 1},
        {"LOC_ENV_NONE", "BEGIN spot PROPS\n  ATOM Name = crate\nEND\n", 1.0f, 500.0f, 500.0f,
         30000.0f, 255.0f, 255.0f, 0},
        {"LOC_ENV_NEAR", "BEGIN world a\n  FLOAT FogNearZ = 320\n  FLOATS FogColor = 7\nEND\n",
         0.0f, 320.0f, 320.0f, 30000.0f, 7.0f, 7.0f, 0},
        // A second block keeps FogNearZ and FarZ of the first; Interior and the
        // illumination that follows it fall back to their constant defaults.
        {"LOC_ENV_TWO",
         "BEGIN world a\n  FLOAT FogNearZ = 320\n  FLOAT FarZ = 900\n  INTEGER Interior = 1\n"
         "  FLOATS FogColor = 1 2 3\nEND\nBEGIN world b\n  FLOAT FogNearestZ = 40\nEND\n",
         0.0f, 320.0f, 40.0f, 900.0f, 255.0f, 255.0f, 0},
    };
    for (const auto& row : rows)
        Write(std::string("src/server/Location/") + row.id + ".hxm", row.document);
    // Reopens the storage so that the source is read with the documents just written, before any
    // of their templates is defined.
    StorageRelease();
    StorageInit(A("server"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        LocationProxy* location = LocationProxy::Create(nullptr);
        ASSERT_TRUE(test_support::DefineTemplates({{row.id, "location"}}));
        delete location;
        LocationProxy* place =
            LocationProxy::FromProxy(FindLocationProxy(ObjectHandle(A(row.id), 0)));
        ASSERT_NE(place, nullptr);
        FakeDocument* document = Fake(place->Environment());
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->schema, "EEnvironment");
        EXPECT_FLOAT_EQ(document->numbers["Illumination"], row.illumination);
        EXPECT_FLOAT_EQ(document->numbers["FogNearZ"], row.fogNearZ);
        EXPECT_FLOAT_EQ(document->numbers["FogNearestZ"], row.fogNearestZ);
        EXPECT_FLOAT_EQ(document->numbers["FarZ"], row.farZ);
        EXPECT_FLOAT_EQ(document->numbers["FogR"], row.fogR);
        EXPECT_FLOAT_EQ(document->numbers["FogB"], row.fogB);
        EXPECT_EQ(document->numbers["Interior"], row.interior);
        // Every field of the schema but the sky box is published at once.
        for (const char* field : {"FogG", "FogFarZ", "HorizonLow", "FarCamera", "Fog", "FPCamera"})
            EXPECT_EQ(document->numbers.count(field), 1u) << field;
        // Asked with count, because operator[] on a std::map would add the missing entry and so
        // hide that it wasn't published.
        EXPECT_EQ(document->texts.count("SkyBox"), 0u);
    }
}

// The level is worked out at each call from the current game's Time: the field is changed
// directly, with no update in between, and the next answer follows. Time 7, outside the 0 to 3 of
// the other rows, gives the same 1.0 as time 1.
TEST_F(LocationTest, IlluminationFollowsThePartOfTheDay) {
    ASSERT_TRUE(test_support::DefineTemplates({{"GAME", "game"}}));
    DbGame* game = Record<DbGame>("GAME");
    ASSERT_EQ(CurrentGame(), game);
    LocationProxy* hall = Hall();  // illumination 0.5 (an interior), ambient 1
    const struct {
        int32_t time;
        float level;
    } rows[] = {{0, 0.9f}, {1, 1.0f}, {2, 0.9f}, {3, 0.6f}, {7, 1.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.time);
        game->Time = row.time;
        const Vec3 light = hall->GetIllumination(Vec3(5.0f, 5.0f, 5.0f));
        EXPECT_FLOAT_EQ(light.x, row.level);
        EXPECT_FLOAT_EQ(light.y, row.level);
        EXPECT_FLOAT_EQ(light.z, row.level);
    }
}

// ---- showing and hiding

// Writes down each SetShown it receives as "<name> on|off".
std::vector<std::string> shownLog;
// Stands in for any content of a location. It keeps its own hidden flag and answers IsHidden from
// it, so a show or hide changes nothing but this flag and the log. It starts hidden, as content
// does before its location is shown.
struct ShowLogger : PlacedProxy {
    explicit ShowLogger(std::string name_) : name(std::move(name_)) {}
    void SetShown(bool shown) override {
        shownLog.push_back(name + (shown ? " on" : " off"));
        hidden = !shown;
    }
    bool IsHidden() override { return hidden; }
    std::string name;
    bool hidden = true;
};

// The lists are visited in the order props, exits, items, characters, effects, events, and each is
// walked from its last entry to its first. That is why PRP_2 comes before PRP_1 and MAGIC_1 before
// MAGIC_0.
TEST_F(LocationTest, ShowingWalksTheContentsInOrderFromLastToFirst) {
    ASSERT_TRUE(test_support::DefineTemplates({{"PRP_1", "prop"},
                                               {"PRP_2", "prop"},
                                               {"EXT_1", "prop"},
                                               {"ITM_1", "prop"},
                                               {"CHA_1", "prop"},
                                               {"CHA_2", "prop"},
                                               {"EVT_1", "prop"}}));
    LocationProxy* hall = Hall();
    auto* record = static_cast<DbLocation*>(hall->GetRecord());
    // Gives the record a logger as its proxy before listing it, so the walk meets the logger and
    // not a proxy of the prop's own.
    auto add = [](RecordArray& list, const char* id) {
        DbObject* object = Record(id);
        object->SetProxy(new ShowLogger(id));
        *list.AppendOne() = object;
    };
    add(record->Props, "PRP_1");
    add(record->Props, "PRP_2");
    add(record->Exits, "EXT_1");
    add(record->Items, "ITM_1");
    add(record->Characters, "CHA_1");
    add(record->Characters, "CHA_2");
    add(record->Events, "EVT_1");
    *record->Items.AppendOne() = nullptr;  // a hole in a list is passed over
    hall->AddEffect(new ShowLogger("MAGIC_0"));
    hall->AddEffect(new ShowLogger("MAGIC_1"));

    shownLog.clear();
    hall->SetShown(true);
    const std::vector<std::string> order = {"PRP_2", "PRP_1",   "EXT_1",   "ITM_1", "CHA_2",
                                            "CHA_1", "MAGIC_1", "MAGIC_0", "EVT_1"};
    std::vector<std::string> expected;
    for (const std::string& name : order)
        expected.push_back(name + " on");
    EXPECT_EQ(shownLog, expected);

    // A prop that, shown, takes the other prop and itself out of the list:
    // the walk goes on with the list as it is and reads nothing past its end.
    hall->SetShown(false);
    struct Leaving : ShowLogger {
        using ShowLogger::ShowLogger;
        DbLocation* from = nullptr;
        // Logs first and empties the list afterwards, so the prop's own show is still written down
        // although it removes itself.
        void SetShown(bool shown) override {
            ShowLogger::SetShown(shown);
            if (shown) from->Props.RemoveRange(0, from->Props.Count());
        }
    };
    auto* leaving = new Leaving("PRP_2");
    leaving->from = record;
    Record("PRP_2")->SetProxy(leaving);
    shownLog.clear();
    hall->SetShown(true);
    // PRP_2 is shown first, as the last prop, and takes PRP_1 out before its turn. One line of the
    // nine is missing, and the walk goes straight on to the exit.
    EXPECT_EQ(shownLog.size(), expected.size() - 1);
    EXPECT_EQ(shownLog[0], "PRP_2 on");
    EXPECT_EQ(shownLog[1], "EXT_1 on");
    hall->SetShown(false);
}

// A magic object whose every logic pass makes its successor (as a spell
// that crafts the next from its update): each pass ends, visiting only what
// the list held at its start, and the successor is updated first in the next
// pass, after its maker.
struct Successor : ShowLogger {
    using ShowLogger::ShowLogger;
    LocationProxy* location = nullptr;
    std::vector<std::string>* updates = nullptr;
    int* made = nullptr;
    // Only phase 0 makes a successor; other phases just log. The new effect joins the list while
    // the location is still walking it, which is the case under test. The counter is shared by all
    // makers, so names stay unique: the first one made is MAGIC_1.
    void Update(int32_t phase) override {
        updates->push_back(name);
        if (phase != 0) return;
        auto* next = new Successor("MAGIC_" + std::to_string(++*made));
        next->hidden = false;
        next->location = location;
        next->updates = updates;
        next->made = made;
        location->AddEffect(next);
    }
};

TEST_F(LocationTest, ALogicPassVisitsOnlyWhatItsListsHeldAtItsStart) {
    LocationProxy* hall = Hall();
    hall->SetShown(true);
    // The effects keep pointers to these two locals, so no update of the hall may run once the
    // test has ended.
    std::vector<std::string> updates;
    int made = 0;
    auto* first = new Successor("MAGIC_0");
    first->hidden = false;
    first->location = hall;
    first->updates = &updates;
    first->made = &made;
    hall->AddEffect(first);

    hall->Update(0);
    EXPECT_EQ(updates, std::vector<std::string>({"MAGIC_0"}));
    EXPECT_EQ(LocationProxy::EffectCount(hall), 2);
    updates.clear();
    hall->Update(0);
    EXPECT_EQ(updates, std::vector<std::string>({"MAGIC_0", "MAGIC_1"}));
    // Each pass doubles the list: MAGIC_0 made MAGIC_1 in the first, and in the second both made
    // one more, giving 1, 2 and then 4. A pass that also visited new entries would never end.
    EXPECT_EQ(LocationProxy::EffectCount(hall), 4);
    hall->SetShown(false);
}

// Characters whose updates take entries out of the list and add some: each
// character listed at the pass's start is updated once while it is listed, none
// after one that left is passed over, and one added waits for the next pass.
TEST_F(LocationTest, ALogicPassUpdatesEachListedEntryOnceWhateverLeaves) {
    // CHA_E is in no row's starting list; it is there to be added during a pass.
    const char* ids[] = {"CHA_A", "CHA_B", "CHA_C", "CHA_D", "CHA_E"};
    ASSERT_TRUE(test_support::DefineTemplates({{"CHA_A", "prop"},
                                               {"CHA_B", "prop"},
                                               {"CHA_C", "prop"},
                                               {"CHA_D", "prop"},
                                               {"CHA_E", "prop"}}));
    LocationProxy* hall = Hall();
    auto* record = static_cast<DbLocation*>(hall->GetRecord());
    std::vector<std::string> updates;
    // Each update runs the character's action: "self" leaves the list, "<id>"
    // takes that one out, "+<id>" lists that one.
    struct Acting : ShowLogger {
        using ShowLogger::ShowLogger;
        DbLocation* in = nullptr;
        std::vector<std::string>* log = nullptr;
        std::string action;
        // Changes the very list the location is walking. The log comes first, so a character that
        // takes itself out still counts as updated.
        void Update(int32_t) override {
            log->push_back(name);
            if (action.empty()) return;
            RecordArray& list = in->Characters;
            const bool adding = action[0] == '+';
            // The bool counts as 0 or 1 in the pointer sum and so steps over the leading '+':
            // "+CHA_E" looks up CHA_E, while "CHA_A" is used whole.
            DbObject* other = Record(action == "self" ? name.c_str() : action.c_str() + adding);
            if (adding) {
                *list.AppendOne() = other;
                return;
            }
            // The other character may have left already, and a negative index then means there is
            // nothing to take out.
            const int at = list.IndexOf(other);
            if (at >= 0) list.RemoveRange(at, 1);
        }
    };
    std::map<std::string, Acting*> acting;
    for (const char* id : ids) {
        auto* proxy = new Acting(id);
        proxy->hidden = false;
        proxy->in = record;
        proxy->log = &updates;
        acting[id] = proxy;
        Record(id)->SetProxy(proxy);
    }
    struct Case {
        const char* listed;  // the ids' last letters
        std::map<std::string, std::string> actions;
        std::vector<std::string> updated;
    };
    // In the third row A takes out C before its turn and B lists E, so A, B and D are updated and
    // E waits. In the second row B takes out A, which moves C into B's old place, and C must still
    // get its turn. In the last row B leaves before it can act, so E is never listed.
    const Case cases[] = {
        {"ABC", {{"CHA_A", "self"}}, {"CHA_A", "CHA_B", "CHA_C"}},
        {"ABCD", {{"CHA_B", "CHA_A"}}, {"CHA_A", "CHA_B", "CHA_C", "CHA_D"}},
        {"ABCD", {{"CHA_A", "CHA_C"}, {"CHA_B", "+CHA_E"}}, {"CHA_A", "CHA_B", "CHA_D"}},
        {"ABC", {{"CHA_A", "+CHA_E"}, {"CHA_B", "self"}}, {"CHA_A", "CHA_B", "CHA_C"}},
        {"AB", {{"CHA_A", "CHA_B"}, {"CHA_B", "+CHA_E"}}, {"CHA_A"}},
    };
    for (const Case& c : cases) {
        // The last case has changed the list, so each one builds its own from the letters: "AB"
        // lists CHA_A and CHA_B.
        record->Characters = RecordArray();
        for (const char* letter = c.listed; *letter != '\0'; ++letter)
            *record->Characters.AppendOne() = Record((std::string("CHA_") + *letter).c_str());
        for (auto& [id, proxy] : acting) {
            const auto action = c.actions.find(id);
            // A character the case doesn't mention gets an empty action, which also clears the one
            // left from the case before.
            proxy->action = action != c.actions.end() ? action->second : "";
        }
        updates.clear();
        hall->Update(1);
        EXPECT_EQ(updates, c.updated) << c.listed;
    }
    record->Characters = RecordArray();
}

// Follows a decor from its spot to its script: the spot's name picks the skin, the skin names the
// script, and the script's Show handler stores who showed it.
TEST_F(LocationTest, DecorHostsHearTheShowWithTheLocationInDollar) {
    Write("src/server/Decor/Torch.hxm",
          "BEGIN skin torch\n  ATOM Name = torch\n  ATOM Scripts = SCR_Torch\nEND\n");
    Write("src/server/Script/SCR_Torch.hxm",
          "BEGIN VISUAL Show\n  VAR shownBy = VAR $\nEND\n"
          "BEGIN VISUAL Hide\n  VAR hidden = 1\nEND\n");
    // The world block with the origin comes after the spots, and the origin still applies to them:
    // the first torch stands at x = 10 + 1 = 11.
    Write(
        "src/server/Location/LOC_YARD.hxm",
        "BEGIN spot DECOR\n  ATOM Name = Torch\n  FLOATS Pos = 1 2 3\n  FLOATS Ori = 0 90 0\nEND\n"
        "BEGIN spot DECOR\n  ATOM Name = Torch\n  INTEGER Index = 1\nEND\n"
        "BEGIN world yard\n  FLOATS Origin = 10 0 0\nEND\n");
    StorageRelease();
    StorageInit(A("server"));
    ASSERT_TRUE(test_support::DefineTemplates({{"LOC_YARD", "location"}}));
    LocationProxy* yard =
        LocationProxy::FromProxy(FindLocationProxy(ObjectHandle(A("LOC_YARD"), 0)));
    ASSERT_NE(yard, nullptr);

    yard->SetShown(true);
    ASSERT_EQ(yard->DecorCount(), 2);
    const char* names[] = {"Torch", "Torch.1"};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        ScriptHost* host = yard->DecorHostAt(k);
        EXPECT_STREQ(host->OwnerName().CStr(), names[k]);
        // The handler copies $ into shownBy, so this shows both that each decor's handler ran and
        // that $ was the location at that moment.
        EXPECT_EQ(host->GetVarAtom(A("shownBy")), A("LOC_YARD"));
    }
    // The decor stands on its spot: origin + the spot's position, its orientation.
    auto* torch = static_cast<TLTOModel*>(yard->DecorHostAt(0)->Model());
    EXPECT_FLOAT_EQ(torch->GetPosition().x, 11.0f);
    EXPECT_FLOAT_EQ(torch->GetPosition().z, 3.0f);
    EXPECT_FLOAT_EQ(torch->GetRotation().y, 90.0f);

    // "PLAY" "Decor" fires (argument 0, argument 1) on the decor named in the
    // location's default list.
    *yard->Host().DefaultList().AppendOne() = ScriptValue::FromAtom(A("Torch"));
    Atom words[2] = {A("VISUAL"), A("Show")};
    TypedValueArray arguments(2);
    arguments[0] = TypedValue::BindAtom(&words[0]);
    arguments[1] = TypedValue::BindAtom(&words[1]);
    // Cleared first, as the show has already set it; otherwise the check after the command would
    // pass even if nothing had been fired.
    yard->DecorHostAt(0)->SetVarAtom(A("shownBy"), Atom());
    EXPECT_TRUE(yard->RunCommand(A("PLAY"), A("Decor"), arguments, -1));
    EXPECT_EQ(yard->DecorHostAt(0)->GetVarAtom(A("shownBy")), A("LOC_YARD"));

    // The other forms of the command are taken and fire nothing; "PLAY" with
    // another sub-word is the host's (a motion channel).
    struct Row {
        const char* subWord;
        int32_t argumentCount;
        bool emptyList;
    };
    // One argument too few, an empty default list, and a sub-word other than Decor. Each form
    // still returns true, and shownBy must stay cleared.
    const Row rows[] = {{"Decor", 1, false}, {"Decor", 2, true}, {"Magic", 2, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.subWord) + " " + std::to_string(row.argumentCount));
        if (row.emptyList) yard->Host().DefaultList() = ScriptValueList();
        yard->DecorHostAt(0)->SetVarAtom(A("shownBy"), Atom());
        TypedValueArray some(row.argumentCount);
        for (int32_t i = 0; i < row.argumentCount; ++i)
            some[i] = TypedValue::BindAtom(&words[i]);
        EXPECT_TRUE(yard->RunCommand(A("PLAY"), A(row.subWord), some, -1));
        EXPECT_EQ(yard->DecorHostAt(0)->GetVarAtom(A("shownBy")), Atom());
    }
    Atom to = A("TO");
    float height = 5.0f;
    // A channel with TO but no IN has no duration, so the model reaches 5 within the command
    // itself and no Update is needed.
    TypedValueArray channel(2);
    channel[0] = TypedValue::BindAtom(&to);
    channel[1] = TypedValue::BindFloat(&height);
    EXPECT_TRUE(yard->RunCommand(A("PLAY"), A("PositionY"), channel, -1));
    EXPECT_FLOAT_EQ(yard->Model().GetPosition().y, 5.0f);
    yard->SetShown(false);
    EXPECT_EQ(yard->DecorCount(), 0);
}

TEST_F(LocationTest, ADecorThatHidesItsLocationWhileShownIsNotDeletedUnderItsHandler) {
    Write("src/server/Decor/Snuff.hxm",
          "BEGIN skin snuff\n  ATOM Name = snuff\n  ATOM Scripts = SCR_Snuff\nEND\n");
    // The script hides its own location in the middle of being shown and then goes on to set a
    // variable. Its host must therefore outlive the Hide, although the hide removes the location's
    // decor.
    Write("src/server/Script/SCR_Snuff.hxm",
          "BEGIN VISUAL Show\n  VISUAL Hide = LOC_DARK\n  VAR after = 1\nEND\n");
    Write("src/server/Location/LOC_DARK.hxm",
          "BEGIN spot DECOR\n  ATOM Name = Snuff\nEND\n"
          "BEGIN spot DECOR\n  ATOM Name = Snuff\n  INTEGER Index = 1\nEND\n"
          "BEGIN spot player\n  ATOM Name = corner\nEND\n");
    StorageRelease();
    StorageInit(A("server"));
    ASSERT_TRUE(test_support::DefineTemplates({{"LOC_DARK", "location"}}));
    LocationProxy* dark =
        LocationProxy::FromProxy(FindLocationProxy(ObjectHandle(A("LOC_DARK"), 0)));
    ASSERT_NE(dark, nullptr);
    // The node manager is a global pointer, set here to a local one so that the map nodes can be
    // inspected. It is put back before the local manager goes out of scope.
    WNodeMng* saved = TheNodeMng;
    ANodeMng nodes;
    TheNodeMng = &nodes;

    dark->SetShown(true);
    // The hide inside the handler wins over the show that was still running: the outer call must
    // not go on to make the location active or add its map node once the script has hidden it.
    EXPECT_TRUE(dark->IsHidden());
    EXPECT_EQ(dark->DecorCount(), 0);
    EXPECT_EQ(LocationProxy::GetActive(), nullptr);
    EXPECT_EQ(nodes.FindNodeByName("__map_corner"), nullptr);
    dark->Update(0);  // the first decor, kept while its handler ran, goes now
    TheNodeMng = saved;
}

TEST_F(LocationTest, MapNodesStandOnThePlayerSpotsOnlyWhileShown) {
    WNodeMng* saved = TheNodeMng;
    ANodeMng nodes;
    TheNodeMng = &nodes;
    LocationProxy* hall = Hall();  // a "player" spot named "Gate" at (0, 0, 0)
    // Index 2 is the player spot, after the two lamps. It gets a position of its own so that a
    // node moved by the origin would stand at x = 20 and not at 10.
    hall->Spots()[2].position = Vec3(10.0f, 0.0f, 5.0f);
    // Counts all nodes of that name instead of finding one, so a node left over from an earlier
    // round would be noticed. The spot's name "Gate" appears in lower case in the node's name, and
    // empty places in the manager are passed over.
    auto count = [&nodes] {
        int found = 0;
        for (int i = 0; i < nodes.GetNodeCount(); ++i) {
            const WNode* node = nodes.GetNode(i);
            if (node && std::string(node->NameText()) == "__map_gate") ++found;
        }
        return found;
    };
    // Repeated because a hide that left its node behind would show only from the next show on.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        hall->SetShown(true);
        EXPECT_EQ(count(), 1);
        WNode* node = nodes.FindNodeByName("__map_gate");
        ASSERT_NE(node, nullptr);
        // The spot's own position, not moved by the origin (10, 0, 0).
        const Vec4 at = node->GetPosition(nullptr);
        EXPECT_FLOAT_EQ(at.x, 10.0f);
        EXPECT_FLOAT_EQ(at.z, 5.0f);
        hall->SetShown(false);
        EXPECT_EQ(count(), 0);
    }
    TheNodeMng = saved;
}

// ---- spots

TEST_F(LocationTest, AFreeSpotIsChosenInTheOrderOfTheFourLists) {
    // Candidates are taken in four steps: free spots with the wanted name, free spots with the
    // wanted filter, then taken ones by name and taken ones by filter. A spot counts as taken when
    // a prop listed in the hall stands on it.
    LocationProxy* hall = Hall();
    ASSERT_TRUE(test_support::DefineTemplates({{"PRP_ON", "prop"}}));
    ASSERT_TRUE(test_support::DefineTemplates({{"PRP_ON2", "prop"}}));
    // Two props that stand on the spots a row names.
    PlacedProxy* placed[2];
    const char* ids[2] = {"PRP_ON", "PRP_ON2"};
    for (int k = 0; k < 2; ++k) {
        placed[k] = new PlacedProxy();
        Record(ids[k])->SetProxy(placed[k]);
        *static_cast<DbLocation*>(hall->GetRecord())->Props.AppendOne() = Record(ids[k]);
    }

    // Spots of group G: "direct" by name, "other" reachable by the filter "f".
    auto spot = [](const char* name, int32_t index, const char* filter) {
        SpotRecord record;
        record.group = A("G");
        record.name = A(name);
        record.index = index;
        if (filter) *record.filter.AppendOne() = A(filter);
        return record;
    };
    // In the second row a prop stands on the spot named "f", so the free spot "x" that carries the
    // filter "f" is chosen, at index 1. In the third row both are taken and the name match at
    // index 1 wins again, although it comes later in the table.
    const struct {
        const char* name;
        std::vector<SpotRecord> spots;
        std::vector<int> taken;  // the table indices the props stand on
        const char* filter;
        int chosen;  // table index, -1 for none
    } rows[] = {
        {"free direct first", {spot("x", 0, "f"), spot("f", 0, nullptr)}, {}, "f", 1},
        {"free filter before taken direct",
         {spot("f", 0, nullptr), spot("x", 0, "f")},
         {0},
         "f",
         1},
        {"taken direct before taken filter",
         {spot("x", 0, "f"), spot("f", 0, nullptr)},
         {0, 1},
         "f",
         1},
        {"taken filter last", {spot("x", 0, "f")}, {0}, "f", 0},
        {"filter -1 takes every spot", {spot("x", 0, nullptr)}, {}, nullptr, 0},
        {"no candidate", {spot("x", 0, nullptr)}, {}, "f", -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        hall->Spots() = SpotTable();
        for (const SpotRecord& record : row.spots)
            *hall->Spots().AppendOne() = record;
        for (int k = 0; k < 2; ++k) {
            const bool stands = k < static_cast<int>(row.taken.size());
            // Props beyond the row's taken list get an invalid group, which takes them off the
            // spots of the row before. The index stays 0 because every spot in the table has index
            // 0.
            placed[k]->SpotGroup = stands ? A("G") : Atom();
            placed[k]->SpotName = stands ? row.spots[row.taken[k]].name : Atom();
            placed[k]->SpotIndex = 0;
        }
        // Puts the selection on the first spot, so that the row without a candidate can show that
        // a failed choice leaves it there.
        ASSERT_TRUE(hall->FindFirstSpot(A("G")));
        const SpotChoice choice = hall->ChooseFreeSpot(A("G"), row.filter ? A(row.filter) : Atom());
        if (row.chosen < 0) {
            EXPECT_FALSE(choice.name.IsValid());
            EXPECT_EQ(hall->SelectedSpot(), 0);  // unchanged
        } else {
            EXPECT_EQ(choice.name, row.spots[row.chosen].name);
            EXPECT_EQ(hall->SelectedSpot(), row.chosen);
        }
    }

    // Among several candidates the draw is seeded: the same seed, the same spot.
    hall->Spots() = SpotTable();
    for (int i = 0; i < 5; ++i)
        *hall->Spots().AppendOne() = spot("x", i, nullptr);
    // Both props leave their spots so that all five candidates are free and the choice rests on
    // the draw alone.
    placed[0]->SpotGroup = placed[1]->SpotGroup = Atom();
    SeedRandom(7);
    const int32_t first = hall->ChooseFreeSpot(A("G"), Atom()).index;
    SeedRandom(7);
    EXPECT_EQ(hall->ChooseFreeSpot(A("G"), Atom()).index, first);
}

TEST_F(LocationTest, SpotReadsAnswerZerosWithoutASelectedSpot) {
    LocationProxy* bare =
        LocationProxy::FromProxy(FindLocationProxy(ObjectHandle(A("LOC_BARE"), 0)));
    ASSERT_NE(bare, nullptr);
    // Emptied here as well, so the test doesn't depend on what a location without a document
    // starts with.
    bare->Spots() = SpotTable();
    EXPECT_FALSE(bare->FindSpot(A("DECOR"), A("lamp"), 0));
    EXPECT_FLOAT_EQ(bare->GetSpotPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(bare->GetSpotOrientation().y, 0.0f);

    // A spot deleted after it was selected: zeros, not the spot past the table.
    LocationProxy* hall = Hall();  // origin (10, 0, 0)
    ASSERT_TRUE(hall->FindSpot(A("player"), A("Gate"), 0));
    EXPECT_EQ(hall->SelectedSpot(), 2);
    // Leaves two spots while the selection still says 2, one past the end. The reads must check
    // the selection against the table each time, and they give plain zeros: the origin's x of 10
    // isn't added either.
    hall->Spots().RemoveRange(2, 1);
    const Vec3 position = hall->GetSpotPosition();
    EXPECT_FLOAT_EQ(position.x, 0.0f);
    EXPECT_FLOAT_EQ(position.y, 0.0f);
    EXPECT_FLOAT_EQ(position.z, 0.0f);
    EXPECT_FLOAT_EQ(hall->GetSpotOrientation().y, 0.0f);
}

TEST(VisualInstance, IdsAreReusedLastReleasedFirst) {
    // Every visual goes to each client of the table through its channel.
    test_support::FakeEngine engine;
    // Static so that the linkAt lambda below can return its address without a capture.
    static ClientChannel link(1);
    const ClientTableAccess savedTable = GetClientTableAccess();
    GetClientTableAccess().count = [] { return 1; };
    GetClientTableAccess().linkAt = [](int) -> const ClientChannel* { return &link; };
    // The pool is shared by all visuals, so it is reset to make the ids start at 0 whatever ran
    // before.
    VisualInstance::ResetPool();
    VisualInstance a(1);
    VisualInstance b(1);
    VisualInstance c(1);
    VisualInstance::Publish(a);
    VisualInstance::Publish(b);
    // Releases id 0 and sets the visual's own id to -1. The next publish takes the released 0
    // before any new number, so c gets 0 and the counter stays at 2.
    VisualInstance::Withdraw(a);
    VisualInstance::Publish(c);
    EXPECT_EQ(b.id, 1);
    EXPECT_EQ(c.id, 0);
    EXPECT_EQ(a.id, -1);
    EXPECT_EQ(VisualInstance::PoolCounter(), 2);

    // Made with 0 where the others have 1: it is announced when published but never gets an id,
    // and a change to it sends nothing.
    VisualInstance plain(0);
    VisualInstance::Publish(plain);
    VisualInstance::PublishChange(plain);
    EXPECT_EQ(plain.id, -1);
    int created = 0;
    int changed = 0;
    for (const test_support::DataChunk& blob : engine.Blobs()) {
        created += blob.kind == kDataVisualCreated;
        changed += blob.kind == kDataVisualChanged;
    }
    // Counts a, b, c and the plain visual, each sent once to the single client of the table.
    EXPECT_EQ(created, 4);  // announced although it has no id
    EXPECT_EQ(changed, 0);
    GetClientTableAccess() = savedTable;
}

// The counter is shared by all magic objects, and other code may have moved it on, so the test
// resets it before reading the first name.
TEST(MagicProxy, NamesCountFromZeroAfterAReset) {
    MagicProxy::ResetNameCounter();
    EXPECT_STREQ(MagicProxy::NextName().CStr(), "MAGIC_0");
    EXPECT_STREQ(MagicProxy::NextName().CStr(), "MAGIC_1");
    MagicProxy::ResetNameCounter();
    EXPECT_STREQ(MagicProxy::NextName().CStr(), "MAGIC_0");
}

}  // namespace
