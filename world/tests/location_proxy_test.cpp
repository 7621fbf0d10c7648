#include "world/location_proxy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "database/archive.h"
#include "database/db_world.h"
#include "database/storage.h"
#include "foundation/memory_stream.h"
#include "foundation/text_document.h"
#include "script/script_switches.h"
#include "testing/game/records.h"
#include "testing/temp_folder.h"

#include "world/magic_proxy.h"
#include "world/path_grid.h"
#include "world/visual_instance.h"
#include "world/world_hooks.h"

namespace {

namespace fs = std::filesystem;
using test_support::A;
using test_support::Record;

// What the fake UI documents hold: the last value set per field name.
struct FakeDocument {
    std::string schema;
    std::map<std::string, double> numbers;
    std::map<std::string, std::string> texts;
};

FakeDocument* Fake(UiDocument* document) {
    return reinterpret_cast<FakeDocument*>(document);
}

struct HookLog {
    int saves = 0;
    bool justLoaded = false;
    std::string world = "<none>";
};
HookLog hookLog;

void InstallFakeHooks() {
    WorldHooks& hooks = GetWorldHooks();
    hooks = WorldHooks();
    hooks.saveGame = [] { ++hookLog.saves; };
    hooks.justLoaded = [] { return hookLog.justLoaded; };
    hooks.loadWorldFile = [](const char* name) {
        hookLog.world = name;
        return true;
    };
    hooks.createDocument = [](Atom schema) {
        auto* document = new FakeDocument;
        document->schema = schema.Text();
        return reinterpret_cast<UiDocument*>(document);
    };
    hooks.destroyDocument = [](UiDocument* document) { delete Fake(document); };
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
    hooks.setDocumentString = [](UiDocument* document, Atom field, const char* text) {
        Fake(document)->texts[field.Text()] = text;
    };
}

// Each test runs in a fresh folder holding a user, a database source with the
// locations' definition documents and the user's settings.
class LocationTest : public ::testing::Test {
protected:
    void SetUp() override {
        Write("user.txt", "tester\n");
        Write("Users/tester/global.hxm",
              "BEGIN database base\n  STRING Source = src\n  ATOM Flags = INSTALL\nEND\n");
        Write("Users/tester/server.hxm", "BEGIN settings server\n  ATOM Episode = EPI\nEND\n");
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
        StorageInit(A("server"));

        savedWorldHooks_ = GetWorldRecordHooks();
        InstallFakeHooks();
        hookLog = HookLog();
        InstallWorldServices();
        DbInit();
        DbRegistry::ClearClassList();
        ASSERT_TRUE(test_support::DefineTemplates(
            {{"LOC_HALL", "location"}, {"LOC_BARE", "location"}, {"PRP_DOOR", "prop"}}));
    }

    void TearDown() override {
        DbRegistry::Reset();
        DbRegistry::ClearClassList();
        GetWorldRecordHooks() = savedWorldHooks_;
        GetWorldHooks() = WorldHooks();
        StorageRelease();
    }

    // A file in the working folder.
    void Write(const std::string& path, const std::string& text) { folder_.Write(path, text); }

    static LocationProxy* Hall() {
        return LocationProxy::FromProxy(FindLocationProxy(ObjectHandle(A("LOC_HALL"), 0)));
    }

    test_support::TempWorkingFolder folder_{"duskwold_world"};
    WorldRecordHooks savedWorldHooks_;
};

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

TEST_F(LocationTest, TheRecordLevelBindsLocationsAndAnswersForThePlace) {
    LocationProxy* hall = Hall();
    ASSERT_NE(hall, nullptr);
    auto* bareRecord = static_cast<DbLocation*>(DbFindOrCreate(ObjectHandle(A("LOC_BARE"), 0)));
    LocationProxy* bare = LocationProxy::FromProxy(ProxyOfRecord(bareRecord));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->Record(), bareRecord);
    // The enclosing location is the record's own "Location", when a location.
    EXPECT_EQ(bare->GetLocation(), nullptr);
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
    ASSERT_TRUE(hall->FindSpot(A("DECOR"), A("lamp"), 1));
    const Vec3 lamp = hall->GetSpotPosition();
    EXPECT_FLOAT_EQ(lamp.x, 15.0f);
    EXPECT_FLOAT_EQ(lamp.y, 5.0f);
    EXPECT_FLOAT_EQ(lamp.z, 5.0f);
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

TEST_F(LocationTest, ShowingBuildsTheDecorAndMakesTheLocationActive) {
    LocationProxy* hall = Hall();
    ASSERT_TRUE(hall->IsHidden());
    hall->SetShown(true);
    EXPECT_FALSE(hall->IsHidden());
    EXPECT_EQ(LocationProxy::GetActive(), hall);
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

    UserSettings().SetEntry(A("ATOM"), A("DECOR"), "OFF");
    hall->SetShown(true);
    EXPECT_EQ(hall->DecorCount(), 0);
    hall->SetShown(false);
}

TEST_F(LocationTest, SaveAndLoadReproduceThePlacementAndTheScriptState) {
    LocationProxy* hall = Hall();
    hall->position = Vec3(-0.0f, 1.5f, -3.25f);
    hall->orientation = Vec3(0.0f, 359.5f, 1e-30f);
    hall->SpotGroup = A("EXITS");
    hall->SpotName = A("gate");
    hall->SpotIndex = 2;
    *hall->Host().DefaultList().AppendOne() = ScriptValue::Integer(7);
    hall->Host().SetVarAtom(A("mood"), A("grim"));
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

TEST_F(LocationTest, APlacedObjectTakesAFreeSpotOrKeepsItsOwn) {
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
    EXPECT_FLOAT_EQ(object.position.x, object.SpotIndex == 0 ? 11.0f : 15.0f);
    object.LeaveSpot();
    EXPECT_FALSE(object.SpotGroup.IsValid());
}

TEST(VisualInstance, IdsAreReusedLastReleasedFirst) {
    static int created = 0;
    static int changed = 0;
    created = changed = 0;
    GetWorldHooks().sendVisualCreated = [](const VisualInstance&) { ++created; };
    GetWorldHooks().sendVisualChanged = [](const VisualInstance&) { ++changed; };
    VisualInstance::ResetPool();
    VisualInstance a(1);
    VisualInstance b(1);
    VisualInstance c(1);
    VisualInstance::Publish(a);
    VisualInstance::Publish(b);
    VisualInstance::Withdraw(a);
    VisualInstance::Publish(c);
    EXPECT_EQ(b.id, 1);
    EXPECT_EQ(c.id, 0);
    EXPECT_EQ(a.id, -1);
    EXPECT_EQ(VisualInstance::PoolCounter(), 2);

    VisualInstance plain(0);
    VisualInstance::Publish(plain);
    VisualInstance::PublishChange(plain);
    EXPECT_EQ(plain.id, -1);
    EXPECT_EQ(created, 4);  // announced although it has no id
    EXPECT_EQ(changed, 0);
    GetWorldHooks() = WorldHooks();
}

TEST(MagicProxy, NamesCountFromZeroAfterAReset) {
    MagicProxy::ResetNameCounter();
    EXPECT_STREQ(MagicProxy::NextName().CStr(), "MAGIC_0");
    EXPECT_STREQ(MagicProxy::NextName().CStr(), "MAGIC_1");
    MagicProxy::ResetNameCounter();
    EXPECT_STREQ(MagicProxy::NextName().CStr(), "MAGIC_0");
}

}  // namespace
