// The location's hold on the path grid: entering a location's world loads the grid
// file it names, and the location answers the game's path queries from the grid.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "database/db_world.h"
#include "database/storage.h"
#include "foundation/engine_file_stream.h"
#include "platform/engine/resource_files.h"
#include "scene/pathfile/path_file.h"
#include "script/script_host.h"
#include "script/script_model_part.h"
#include "testing/game/module_engine.h"
#include "testing/game/records.h"
#include "testing/temp_folder.h"
#include "world/location_path_grid.h"
#include "world/location_proxy.h"
#include "world/path_footprint.h"
#include "world/world_hooks.h"

namespace {

using test_support::A;

// A grid of 3 x 3 ground cells of 0.75 file units (48 world units) from the
// origin (0, 0, 0), vertical size 2; cell k = 3 ix + iz, linked to its four
// straight neighbours at cost 10. The given cells are blocked.
PathFile Yard(const std::vector<int>& blocked = {}) {
    PathFile file;
    file.verticalCellSize = 2.0f;
    file.horizontalCellSize = 0.75f;
    for (int ix = 0; ix < 3; ++ix) {
        for (int iz = 0; iz < 3; ++iz) {
            PathFileCell& cell = file.cells.emplace_back();
            cell.index = 3 * ix + iz;
            cell.x = static_cast<int16_t>(ix);
            cell.z = static_cast<int16_t>(iz);
            cell.centre = Vec4((ix + 0.5f) * 0.75f, 1.0f, (iz + 0.5f) * 0.75f, 1.0f);
            cell.radius = 0.375f;
            const int steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            for (const auto& step : steps) {
                const int jx = ix + step[0];
                const int jz = iz + step[1];
                if (jx >= 0 && jx < 3 && jz >= 0 && jz < 3)
                    cell.links.push_back({10, 0.0f, 3 * jx + jz});
            }
        }
    }
    for (int k : blocked)
        file.cells[static_cast<size_t>(k)].flags = PathRecord::kBlocked;
    return file;
}

// The world position (world units) of the centre of cell (ix, 0, iz) of Yard.
Vec3 CentreOf(int ix, int iz) {
    return Vec3((ix + 0.5f) * 48.0f, 64.0f, (iz + 0.5f) * 48.0f);
}

struct WorldLoads {
    std::string world;
    bool answer = true;
};
WorldLoads worldLoads;

// A folder with a user, a database source whose locations name their grid files,
// and the grid files the test writes; the engine's file service reads the folder.
class LocationPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.WriteTesterDatabase();
        folder_.Write("Users/tester/server.hxm", "BEGIN settings server\nEND\n");
        folder_.Write("src/server/Location/LOC_YARD.hxm",
                      "BEGIN world yard\n  STRING Filename = yard\n"
                      "  STRING FilenamePathfinding = yard\nEND\n");
        folder_.Write("src/server/Location/LOC_LOST.hxm",
                      "BEGIN world lost\n  STRING Filename = lost\n"
                      "  STRING FilenamePathfinding = missing\nEND\n");
        folder_.Write("src/server/Location/LOC_BARE.hxm",
                      "BEGIN world bare\n  STRING Filename = bare\nEND\n");
        StorageInit(A("server"));
        files_.AddRoot(folder_.Path().string());
        EngineFileStream::SetService(&files_);

        savedRecordHooks_ = GetWorldRecordHooks();
        GetWorldHooks() = WorldHooks();
        GetWorldHooks().justLoaded = [] { return true; };
        GetWorldHooks().loadWorldFile = [](const char* name) {
            worldLoads.world = name;
            return worldLoads.answer;
        };
        worldLoads = WorldLoads();
        InstallWorldServices();
        DbInit();
        DbRegistry::ClearClassList();
        ASSERT_TRUE(test_support::DefineTemplates(
            {{"LOC_YARD", "location"}, {"LOC_LOST", "location"}, {"LOC_BARE", "location"}}));
        GlobalPathGrid().Clear();
        PathGridLoaded = false;
        PathCellScale = 0.0f;
    }

    void TearDown() override {
        GlobalPathGrid().Clear();
        PathGridLoaded = false;
        PathCellScale = 0.0f;
        DbRegistry::Reset();
        DbRegistry::ClearClassList();
        GetWorldRecordHooks() = savedRecordHooks_;
        GetWorldHooks() = WorldHooks();
        EngineFileStream::SetService(nullptr);
        StorageRelease();
    }

    void WriteGrid(const std::string& name, const PathFile& file) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WritePathFile(file, bytes));
        folder_.Write("worlds/" + name + ".path", std::string(bytes.begin(), bytes.end()));
    }

    static WorldProxy* Location(const char* id) {
        return FindLocationProxy(ObjectHandle(A(id), 0));
    }
    static LocationProxy* Yard() { return LocationProxy::FromProxy(Location("LOC_YARD")); }

    test_support::TempWorkingFolder folder_{"duskwold_location_path"};
    platform::engine::ResourceFiles files_;
    WorldRecordHooks savedRecordHooks_;
};

TEST_F(LocationPathTest, EnteringAWorldLoadsItsGridAndSetsTheCellScale) {
    WriteGrid("yard", ::Yard());
    ASSERT_NE(Yard(), nullptr);
    EXPECT_TRUE(LocationProxy::LoadPathGrid(Yard()));
    EXPECT_EQ(worldLoads.world, "yard");
    EXPECT_TRUE(PathGridLoaded);
    EXPECT_EQ(GlobalPathGrid().CellCount(), 9);
    EXPECT_FLOAT_EQ(PathCellScale, 0.75f * 192.0f);

    // The answer is the world file's load, whatever the grid.
    worldLoads.answer = false;
    EXPECT_FALSE(LocationProxy::LoadPathGrid(Yard()));
    EXPECT_TRUE(PathGridLoaded);
}

TEST_F(LocationPathTest, AGridThatDoesNotLoadIsNotReplacedByThePreviousOne) {
    // A missing file, a damaged one (a link beyond the cells), and grid names
    // that are not plain file names: the flag stays false and the yard's grid,
    // loaded before each, is gone; the world itself loads. A world name that is
    // not plain is refused before anything changes: the yard stays entered.
    PathFile damaged = ::Yard();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WritePathFile(damaged, bytes));
    bytes[68 + 53 + 1] = 9;  // cell 0's first link now points at cell 9 of 9
    WriteGrid("yard", ::Yard());
    folder_.Write("worlds/damaged.path", std::string(bytes.begin(), bytes.end()));
    folder_.Write("outside.path", "");
    const struct {
        const char* name;
        const char* definition;
        bool worldLoads;
    } rows[] = {
        {"missing", "  STRING Filename = lost\n  STRING FilenamePathfinding = missing\n", true},
        {"damaged", "  STRING Filename = lost\n  STRING FilenamePathfinding = damaged\n", true},
        {"grid leaves the folder",
         "  STRING Filename = lost\n  STRING FilenamePathfinding = ../outside\n", true},
        {"grid name with a blank", "  STRING Filename = lost\n  STRING FilenamePathfinding = a b\n",
         true},
        {"world leaves the folder",
         "  STRING Filename = ../lost\n  STRING FilenamePathfinding = yard\n", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The location's definition, read when its record is made.
        folder_.Write("src/server/Location/LOC_TEST.hxm",
                      std::string("BEGIN world test\n") + row.definition + "END\n");
        DbRegistry::Reset();
        StorageRelease();
        StorageInit(A("server"));
        DbInit();
        DbRegistry::ClearClassList();
        ASSERT_TRUE(
            test_support::DefineTemplates({{"LOC_TEST", "location"}, {"LOC_YARD", "location"}}));
        ASSERT_TRUE(LocationProxy::LoadPathGrid(Yard()));
        ASSERT_TRUE(PathGridLoaded);

        worldLoads.world = "<none>";
        EXPECT_EQ(LocationProxy::LoadPathGrid(Location("LOC_TEST")), row.worldLoads);
        EXPECT_EQ(worldLoads.world, row.worldLoads ? "lost" : "<none>");
        EXPECT_EQ(PathGridLoaded, !row.worldLoads);
        EXPECT_EQ(GlobalPathGrid().CellCount(), row.worldLoads ? 0 : 9);
        EXPECT_EQ(LocationProxy::FindFreeCell(CentreOf(1, 1)) != nullptr, !row.worldLoads);
    }
}

// A definition that names no world file falls back to the world "LINGO" and says
// why on the engine's console, at the first entry only; one that names its world,
// even "LINGO", says nothing.
TEST_F(LocationPathTest, ADefinitionWithoutAWorldFileSaysWhyLingoIsLoaded) {
    platform::engine::Server& server = test_support::ModuleEngine(TESTDATA_DIR).GetServer();
    const struct {
        const char* name;
        const char* document;  // nullptr: the location has no document
        const char* world;
        const char* problem;  // "": no line
    } rows[] = {
        {"no document", nullptr, "", "is missing"},
        {"no world block", "BEGIN spot EXITS\n  ATOM Name = door\nEND\n", "",
         "has no \"world\" block"},
        {"damaged header", "BEGN world test\n  STRING Filename = yard\nEND\n", "",
         "has no \"world\" block"},
        {"no file name", "BEGIN world test\n  STRING Filenme = yard\nEND\n", "LINGO",
         "has no \"Filename\" in its \"world\" block"},
        {"empty file name", "BEGIN world test\n  STRING Filename =\nEND\n", "LINGO",
         "names an empty \"Filename\" in its \"world\" block"},
        {"named LINGO", "BEGIN world test\n  STRING Filename = LINGO\nEND\n", "LINGO", ""},
        {"named", "BEGIN world test\n  STRING Filename = yard\nEND\n", "yard", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::error_code ignored;
        std::filesystem::remove(folder_.File("src/server/Location/LOC_TEST.hxm"), ignored);
        if (row.document) folder_.Write("src/server/Location/LOC_TEST.hxm", row.document);
        DbRegistry::Reset();
        StorageRelease();
        StorageInit(A("server"));
        DbInit();
        DbRegistry::ClearClassList();
        ASSERT_TRUE(test_support::DefineTemplates({{"LOC_TEST", "location"}}));
        server.ClearConsole();
        for (int entry = 0; entry < 2; ++entry) {
            worldLoads.world = "<none>";
            EXPECT_TRUE(LocationProxy::LoadPathGrid(Location("LOC_TEST")));
            EXPECT_EQ(worldLoads.world, row.world);
        }
        std::vector<std::string> expected;
        if (row.problem[0] != '\0')
            expected.push_back(std::string("LocationProxy: the location document "
                                           "'Location/LOC_TEST' ") +
                               row.problem + "; the world 'LINGO' is loaded in its place");
        EXPECT_EQ(server.ConsoleLines(), expected);
    }
}

TEST_F(LocationPathTest, WithoutAGridTheQueriesGiveTheirPlainAnswers) {
    // The yard's grid goes when a location without a grid file is entered.
    WriteGrid("yard", ::Yard());
    ASSERT_TRUE(LocationProxy::LoadPathGrid(Yard()));
    LocationProxy* bare = LocationProxy::FromProxy(Location("LOC_BARE"));
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(LocationProxy::LoadPathGrid(bare));
    EXPECT_FALSE(PathGridLoaded) << "an empty file name leaves the flag false";
    EXPECT_EQ(GlobalPathGrid().CellCount(), 0);

    const Vec3 from = CentreOf(0, 0);
    const Vec3 to = CentreOf(2, 2);
    const PathPoints points = bare->FindPath(from, to);
    ASSERT_EQ(points.Count(), 2);
    EXPECT_FLOAT_EQ(points[0].x, from.x);
    EXPECT_FLOAT_EQ(points[1].z, to.z);
    EXPECT_EQ(LocationProxy::FindFreeCell(from), nullptr);
    PathRecord hint;
    EXPECT_EQ(LocationProxy::TrackCell(from, &hint), nullptr);
    EXPECT_EQ(LocationProxy::FindCell(bare, from, nullptr), nullptr);
    const Vec3 point(1.0f, 2.0f, 3.0f);
    const Vec3 free = bare->GetFreePoint(point);
    EXPECT_FLOAT_EQ(free.x, 1.0f);
    EXPECT_FLOAT_EQ(free.y, 2.0f);
    EXPECT_FLOAT_EQ(free.z, 3.0f);
}

TEST_F(LocationPathTest, FootprintsThatBlockMarkTheCellsUnderThem) {
    // A footprint of radius 30 at the centre of cell (1, 0, 1): the sphere holds
    // that cell's centre only (the neighbours' centres lie 48 units away).
    PathFootprint footprint(PathFootprint::kMarksCells, 1, 0);
    footprint.shape.centre = CentreOf(1, 1);
    footprint.shape.radius = 30.0f;
    // Without a grid nothing is marked and nothing fails.
    LocationProxy::MarkPathOccupancy(Yard(), &footprint, true);

    WriteGrid("yard", ::Yard());
    ASSERT_TRUE(LocationProxy::LoadPathGrid(Yard()));
    LocationProxy::MarkPathOccupancy(Yard(), &footprint, true);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(GlobalPathGrid().Cell(k)->IsBlocked(), k == 4) << k;
    // Paths now go round it: the free cell for its centre is another one.
    EXPECT_NE(LocationProxy::FindFreeCell(CentreOf(1, 1)), GlobalPathGrid().Cell(4));
    LocationProxy::MarkPathOccupancy(Yard(), &footprint, false);
    EXPECT_FALSE(GlobalPathGrid().Cell(4)->IsBlocked());
    LocationProxy::MarkPathOccupancy(Yard(), nullptr, true);
}

// An object whose outer shape value is 30, with its script host: the host
// registers, moves and takes away the object's footprint.
struct Blocker : PlacedProxy {
    Blocker() { model.SetOwner(this, nullptr); }
    float GetShapeValue(Atom name) override { return name.IsText("outer") ? 30.0f : 0.0f; }

    ScriptModelPart model;
    ScriptHost host{&model, A("Object"), A("blocker"), "Props", SharedString("blocker")};
};

TEST_F(LocationPathTest, TheHostMarksItsObjectsCellsWhileItStandsAndIsSwitchedOn) {
    WriteGrid("yard", ::Yard());
    ASSERT_TRUE(LocationProxy::LoadPathGrid(Yard()));
    // The host stands in the yard once it is active.
    ScriptHostServices& services = GetScriptHostServices();
    const ScriptHostServices saved = services;
    services.findHostLocation = [](ScriptHost&) -> RecordProxy* { return Yard(); };
    Blocker blocker;
    blocker.position = CentreOf(1, 1);
    blocker.host.Activate(true);
    services = saved;
    ASSERT_EQ(blocker.host.Location(), Yard());

    PathFootprint footprint(PathFootprint::kMarksCells, 2, 0);
    footprint.owner = &blocker.host;
    footprint.shapeName = A("outer");
    auto blocked = [] {
        std::vector<int> cells;
        for (int k = 0; k < 9; ++k) {
            if (GlobalPathGrid().Cell(k)->IsBlocked()) cells.push_back(k);
        }
        return cells;
    };
    blocker.host.UpdatePathOccupancy(true, footprint);
    EXPECT_EQ(Yard()->PresentCount(), 1);
    EXPECT_EQ(blocked(), std::vector<int>{4});

    // Moved into the next cell: the old cell is free again.
    blocker.position = CentreOf(1, 2);
    blocker.host.MovePathOccupancy(footprint);
    EXPECT_EQ(blocked(), std::vector<int>{5});
    // Switched off and moved: it blocks nothing, although its cells were
    // marked while it was on.
    footprint.active = 0;
    blocker.host.MovePathOccupancy(footprint);
    EXPECT_EQ(blocked(), std::vector<int>{});
    footprint.active = 1;
    blocker.host.MovePathOccupancy(footprint);
    EXPECT_EQ(blocked(), std::vector<int>{5});

    // Leaving clears its cells and takes it out of the yard; leaving again
    // clears nobody else's cells.
    blocker.host.UpdatePathOccupancy(false, footprint);
    EXPECT_EQ(Yard()->PresentCount(), 0);
    EXPECT_EQ(blocked(), std::vector<int>{});
    PathFootprint other(PathFootprint::kMarksCells, 2, 0);
    other.shape.centre = CentreOf(1, 2);
    other.shape.radius = 30.0f;
    LocationProxy::MarkPathOccupancy(Yard(), &other, true);
    blocker.host.UpdatePathOccupancy(false, footprint);
    EXPECT_EQ(blocked(), std::vector<int>{5});

    // A footprint with flags 0 is never registered.
    PathFootprint none;
    blocker.host.UpdatePathOccupancy(true, none);
    EXPECT_EQ(Yard()->PresentCount(), 0);
    blocker.host.Activate(false);
}

// ---- the queries on a loaded grid

TEST_F(LocationPathTest, FreePointIsTheCentreOfTheFreeCell) {
    WriteGrid("yard", ::Yard());
    ASSERT_TRUE(LocationProxy::LoadPathGrid(Yard()));
    // A point off the centre of cell (1, 0, 2) moves to that centre.
    const Vec3 free = Yard()->GetFreePoint(Vec3(60.0f, 10.0f, 130.0f));
    EXPECT_FLOAT_EQ(free.x, 72.0f);
    EXPECT_FLOAT_EQ(free.y, 64.0f);
    EXPECT_FLOAT_EQ(free.z, 120.0f);
    EXPECT_EQ(LocationProxy::FindFreeCell(Vec3(60.0f, 10.0f, 130.0f)), GlobalPathGrid().Cell(5));
}

TEST_F(LocationPathTest, FreeCellPassesOverABlockedCell) {
    WriteGrid("yard", ::Yard({4}));
    ASSERT_TRUE(LocationProxy::LoadPathGrid(Yard()));
    // The centre cell is blocked and nothing lies above or below it: the first free
    // neighbour in the order dx = -1, 0, 1 and dz = -1, 0, 1 is (0, 0, 0).
    EXPECT_EQ(LocationProxy::FindFreeCell(CentreOf(1, 1)), GlobalPathGrid().Cell(0));
    // A point far away: the nearest free cell by straight distance.
    EXPECT_EQ(LocationProxy::FindFreeCell(Vec3(1000.0f, 64.0f, 24.0f)), GlobalPathGrid().Cell(6));
}

TEST_F(LocationPathTest, FindCellTracksFromItsHint) {
    WriteGrid("yard", ::Yard({4}));
    ASSERT_TRUE(LocationProxy::LoadPathGrid(Yard()));
    PathRecord* centre = GlobalPathGrid().Cell(4);
    // Within 20 world units of the hint's centre the hint stays, blocked or not.
    const Vec3 near(CentreOf(1, 1).x + 10.0f, 64.0f, CentreOf(1, 1).z);
    EXPECT_EQ(LocationProxy::FindCell(Yard(), near, centre), centre);
    // Without a hint: the free cell, never the blocked centre.
    EXPECT_NE(LocationProxy::FindCell(Yard(), near, nullptr), centre);
    // Farther out the nearest neighbour of the hint takes over.
    EXPECT_EQ(LocationProxy::FindCell(Yard(), CentreOf(2, 1), centre), GlobalPathGrid().Cell(7));
}

TEST_F(LocationPathTest, PathsRunThroughTheCellCentres) {
    WriteGrid("yard", ::Yard());
    ASSERT_TRUE(LocationProxy::LoadPathGrid(Yard()));
    // Both points in one cell: no way points.
    EXPECT_EQ(Yard()->FindPath(Vec3(10.0f, 64.0f, 10.0f), CentreOf(0, 0)).Count(), 0);

    // Along the first row: the route's cell centres, ending at the goal cell's
    // centre, not at the target itself; neither end point is added.
    const Vec3 target(CentreOf(0, 2).x + 5.0f, 64.0f, CentreOf(0, 2).z + 5.0f);
    const PathPoints points = Yard()->FindPath(CentreOf(0, 0), target);
    ASSERT_GE(points.Count(), 1);
    EXPECT_LE(points.Count(), 3);
    const Vec3 last = points[points.Count() - 1];
    EXPECT_FLOAT_EQ(last.x, CentreOf(0, 2).x);
    EXPECT_FLOAT_EQ(last.y, CentreOf(0, 2).y);
    EXPECT_FLOAT_EQ(last.z, CentreOf(0, 2).z);
}

}  // namespace
