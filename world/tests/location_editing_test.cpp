// The location editor's back end: spots added, read, changed, deleted and
// saved in the current location, and the lists the clients receive.

#include "world/location_editing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "database/db_world.h"
#include "database/storage.h"
#include "foundation/text_document.h"
#include "script/script_vectors.h"
#include "shell/channel/client_channel.h"
#include "testing/bytes.h"
#include "testing/game/fake_engine.h"
#include "testing/game/records.h"
#include "testing/temp_folder.h"
#include "world/location_proxy.h"
#include "world/world_hooks.h"

namespace {

namespace fs = std::filesystem;
using test_support::A;
using test_support::Bytes;

constexpr EngineClient kClient = 7;
// The linkAt lambda captures nothing, so it reaches the running fixture's link through this
// pointer. SetUp sets it again for every test, because link_ dies with its fixture.
const ClientChannel* theLink = nullptr;

// Filled by the moveTo hook as "prop target", with "-" for a null target. It outlives the fixture,
// so SetUp empties it.
std::vector<std::string> travelled;

// The location's definition: a world block (origin 10 0 0), a vars block and
// three spots, one of them with filter names.
const char* const kEditDocument =
    "BEGIN world edit\n"
    "  STRING Filename = edit\n"
    "  FLOATS Origin = 10 0 0\n"
    "END\n"
    "BEGIN spot PROPS\n  ATOM Name = PRP_Door\n  FLOATS Pos = 1 0 0\nEND\n"
    "BEGIN vars common\n  INTEGER count = 3\nEND\n"
    "BEGIN spot EXITS\n  ATOM Name = gate\n  ATOMS Filter = north road\n"
    "  FLOATS Pos = 0 0 5\n  FLOATS Ori = 0 90 0\nEND\n"
    "BEGIN spot CHA_Guard\n  ATOM Name = post\n  INTEGER Index = 4\nEND\n";

// Builds a small world on disk and in the database for a test, with one listed location and one
// client whose traffic the fake engine records. Spots are edited through the static
// LocationEditing calls, which act on the current location. The results show up in that location's
// proxy, in the blobs sent and in the saved document. Hooks, client table and current location are
// global, so TearDown has to undo what SetUp changes.
class LocationEditingTest : public ::testing::Test {
protected:
    // Order matters: the files must exist before StorageInit reads the folder, the global hooks
    // are saved before they are replaced, and records can be created once DbInit has run and the
    // templates are defined.
    void SetUp() override {
        folder_.WriteTesterDatabase();
        folder_.Write("Users/tester/server.hxm", "BEGIN settings server\nEND\n");
        folder_.Write("src/server/Location/LOC_EDIT.hxm", kEditDocument);
        folder_.Write("src/server/Location/LOC_OTHER.hxm", "BEGIN world other\nEND\n");
        fs::create_directories("Users/tester/Work/server/Location");
        StorageInit(A("server"));

        savedRecordHooks_ = GetWorldRecordHooks();
        GetWorldHooks() = WorldHooks();
        savedPlaceHooks_ = GetPlaceRecordHooks();
        // A spot's new prop travels into its location by its own move.
        GetPlaceRecordHooks().moveTo = [](DbProp& prop, DbObject* target) {
            travelled.push_back(std::string(prop.Id().Text()) + " " +
                                (target ? target->Id().Text() : "-"));
        };
        travelled.clear();
        InstallWorldServices();
        DbInit();
        DbRegistry::ClearClassList();
        // A template's class decides the content type of a spot whose group names it. PRP_Window
        // and PRP_Chest are left undefined on purpose, so spots with those names have no
        // definition behind them.
        ASSERT_TRUE(test_support::DefineTemplates({{"LOC_EDIT", "location"},
                                                   {"LOC_OTHER", "location"},
                                                   {"PRP_Door", "prop"},
                                                   {"CHA_Guard", "character"},
                                                   {"ITM_Key", "weapon"},
                                                   {"QST_Plain", "quest"}}));
        // LOC_OTHER has a document and a template but is not listed here, which lets a test offer
        // a real location that may not be edited.
        game_ = std::make_unique<DbGame>();
        *game_->ActiveLocations.AppendOne() = test_support::Record("LOC_EDIT");
        // The current location is static and would carry over from an earlier test. With null, the
        // next lookup falls back to the first listed location.
        LocationEditing::SetLocation(nullptr);

        savedTable_ = GetClientTableAccess();
        theLink = &link_;
        GetClientTableAccess().count = [] { return 1; };
        GetClientTableAccess().linkAt = [](int) { return theLink; };
        // Drops whatever was sent during setup, so that the blobs a test reads come from its own
        // calls.
        engine_.ClearSent();
    }

    void TearDown() override {
        GetClientTableAccess() = savedTable_;
        // The game refers to records, so it goes before the registry is reset. The current
        // location is cleared ahead of the reset for the same reason: no pointer to a record may
        // outlast it.
        game_.reset();
        LocationEditing::SetLocation(nullptr);
        DbRegistry::Reset();
        DbRegistry::ClearClassList();
        GetWorldRecordHooks() = savedRecordHooks_;
        GetPlaceRecordHooks() = savedPlaceHooks_;
        GetWorldHooks() = WorldHooks();
        StorageRelease();
    }

    // Finds the proxy by handle and not through the list of active locations, so it still works
    // after a test has emptied that list. Callers check for null before relying on it.
    static LocationProxy* Edit() {
        return LocationProxy::FromProxy(FindLocationProxy(ObjectHandle(A("LOC_EDIT"), 0)));
    }

    // Index, filter, orientation and scale keep their defaults. The default index 0 addresses the
    // first spot of that group and name, and the default scale is 1 on each axis, which is listed
    // as 10.
    static SpotRecord Spot(const char* group, const char* name, Vec3 position = Vec3()) {
        SpotRecord spot;
        spot.group = A(group);
        spot.name = A(name);
        spot.position = position;
        return spot;
    }

    // The blobs the client received since the last call, as {kind, bytes}.
    std::vector<test_support::DataChunk> Received() {
        std::vector<test_support::DataChunk> blobs = engine_.Blobs();
        engine_.ClearSent();
        return blobs;
    }

    // Appends one placement as the client receives it: two 32-bit integers and nine floats, 8 + 36
    // = 44 bytes. It returns the same buffer, so the caller's earlier content stays in front.
    static Bytes& Record(Bytes& bytes, int32_t type, int32_t flag, Vec3 position, Vec3 orientation,
                         Vec3 scale) {
        bytes.I32(type).I32(flag);
        for (const Vec3& v : {position, orientation, scale})
            bytes.F32(v.x).F32(v.y).F32(v.z);
        return bytes;
    }

    // Declared first and therefore destroyed last, so the folder is still there while the other
    // members go.
    test_support::TempWorkingFolder folder_{"location_editing"};
    test_support::FakeEngine engine_;
    ClientChannel link_{kClient};
    ClientTableAccess savedTable_;
    WorldRecordHooks savedRecordHooks_;
    PlaceRecordHooks savedPlaceHooks_;
    // Held by pointer so that TearDown can destroy it at a chosen moment; as a plain member it
    // would outlive the registry reset.
    std::unique_ptr<DbGame> game_;
};

// AddSpot picks the next index for the pair of group and name and writes it back into the caller's
// record, replacing the 0 that was passed in.
TEST_F(LocationEditingTest, NewSpotsAreNumberedWithinTheirGroupAndName) {
    LocationProxy* edit = Edit();
    ASSERT_NE(edit, nullptr);
    // The document's door is index 0 already.
    for (int32_t expected : {1, 2, 3}) {
        SpotRecord spot = Spot("PROPS", "PRP_Door");
        ASSERT_TRUE(LocationEditing::AddSpot(spot));
        EXPECT_EQ(spot.index, expected);
        // A new spot goes to the end of the table and becomes the selected one.
        EXPECT_EQ(edit->SelectedSpot(), edit->Spots().Count() - 1);
    }
    // No template is called PRP_Window, so these spots are added without a prop and leave no entry
    // in travelled.
    for (int32_t expected : {0, 1, 2}) {
        SpotRecord spot = Spot("PROPS", "PRP_Window");
        ASSERT_TRUE(LocationEditing::AddSpot(spot));
        EXPECT_EQ(spot.index, expected);
    }
    SpotRecord other = Spot("ITEMS", "PRP_Window");  // another group starts at 0 too
    ASSERT_TRUE(LocationEditing::AddSpot(other));
    EXPECT_EQ(other.index, 0);
    // A "PROPS" spot gets its object when its name is a definition.
    EXPECT_EQ(travelled, (std::vector<std::string>{"PRP_Door LOC_EDIT", "PRP_Door LOC_EDIT",
                                                   "PRP_Door LOC_EDIT"}));
}

// AddSpot takes a world position and subtracts the location's origin: x 12 with origin 10 is
// stored as 2. ListContents adds the origin again for the clients.
TEST_F(LocationEditingTest, PositionsAreStoredRelativeAndListedInTheWorld) {
    LocationProxy* edit = Edit();
    ASSERT_NE(edit, nullptr);
    SpotRecord spot = Spot("marks", "m", Vec3(12, 0, 4));
    ASSERT_TRUE(LocationEditing::AddSpot(spot));
    const SpotRecord& stored = edit->Spots()[edit->Spots().Count() - 1];
    EXPECT_FLOAT_EQ(stored.position.x, 2.0f);
    EXPECT_FLOAT_EQ(stored.position.z, 4.0f);
    // The caller's record is converted too, so after the call it holds the relative position and
    // must not be added again as if it were still in world space.
    EXPECT_FLOAT_EQ(spot.position.x, 2.0f);

    // Reading gives the stored relative position, not the world position.
    SpotRecord read = Spot("marks", "m");
    ASSERT_TRUE(LocationEditing::GetSpot(read));
    EXPECT_FLOAT_EQ(read.position.x, 2.0f);

    Received();
    LocationEditing::ListContents();
    // The list is a count followed by one record per spot in table order. The door at relative x 1
    // is listed at 11, and scale 1 is sent as 10.
    Bytes expected;
    expected.I32(4);
    Record(expected, 1, 1, Vec3(11, 0, 0), Vec3(), Vec3(10, 10, 10));
    Record(expected, 4, 0, Vec3(10, 0, 5), Vec3(0, 90, 0), Vec3(10, 10, 10));
    // This spot has no position in the document, so it lies on the origin. Its type 3 comes from
    // the character template its group names.
    Record(expected, 3, 0, Vec3(10, 0, 0), Vec3(), Vec3(10, 10, 10));
    Record(expected, 0, 0, Vec3(12, 0, 4), Vec3(), Vec3(10, 10, 10));
    const std::vector<test_support::DataChunk> blobs = Received();
    ASSERT_EQ(blobs.size(), 1u);
    EXPECT_EQ(blobs[0].kind, 1000u);
    EXPECT_EQ(blobs[0].bytes, expected.data);
    EXPECT_EQ(blobs[0].bytes.size(), 4u + 4u * 44u);
}

// Some group names have a fixed type. Another group is looked up as a record and typed by its
// class, and a quest, an unknown name or "player" gives 0. The flag is set for the group PROPS but
// not for a group naming a prop record, though both have type 1.
TEST_F(LocationEditingTest, ContentTypesFollowTheGroupAndTheRecordItNames) {
    LocationProxy* edit = Edit();
    ASSERT_NE(edit, nullptr);
    const struct {
        const char* group;
        int32_t type;
        int32_t flag;
    } rows[] = {
        {"PROPS", 1, 1},     {"EXITS", 4, 0},     {"ITEMS", 2, 0},   {"collider", 5, 0},
        {"camera", 6, 0},    {"CHA_Guard", 3, 0}, {"ITM_Key", 2, 0}, {"PRP_Door", 1, 0},
        {"QST_Plain", 0, 0}, {"nothing", 0, 0},   {"player", 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.group);
        SpotRecord spot = Spot(row.group, "x");
        spot.scale = Vec3(0.5f, 1.0f, 2.0f);
        // The spot is not in the table: MakePlacement works from the record it is given. Relative
        // position 0 becomes x 10, and the scales 0.5 and 2 become 5 and 20.
        const PlacementRecord record = LocationEditing::MakePlacement(*edit, spot);
        EXPECT_EQ(record.first, row.type);
        EXPECT_EQ(record.second, row.flag);
        EXPECT_FLOAT_EQ(record.vectors[0].x, 10.0f);
        EXPECT_FLOAT_EQ(record.vectors[2].x, 5.0f);
        EXPECT_FLOAT_EQ(record.vectors[2].z, 20.0f);
    }
}

TEST_F(LocationEditingTest, SelectionAndGroupListsGoToTheClients) {
    LocationProxy* edit = Edit();
    ASSERT_NE(edit, nullptr);
    Received();
    // A hit sends two blobs, the spot's table position and its placement. The miss on the next
    // line sends just the position, as -1, so the six blobs expected below come from five calls.
    LocationEditing::SelectSpot(A("EXITS"), A("gate"), 0);
    LocationEditing::SelectSpot(A("EXITS"), A("gate"), 1);  // no such spot
    LocationEditing::ListSpotsOfGroup(A("PROPS"));
    LocationEditing::ListSpotsOfGroup(A("none"));
    LocationEditing::ClearClients();

    Bytes selected;
    // The first number here is 1, while the contents list sends 4 for the same spot, so this field
    // must not be read as the content type.
    Record(selected, 1, 0, Vec3(10, 0, 5), Vec3(0, 90, 0), Vec3(10, 10, 10));
    const std::vector<test_support::DataChunk> blobs = Received();
    ASSERT_EQ(blobs.size(), 6u);
    EXPECT_EQ(blobs[0].kind, 1002u);
    EXPECT_EQ(blobs[0].bytes, Bytes().I32(1).data);
    EXPECT_EQ(blobs[1].kind, 1003u);
    EXPECT_EQ(blobs[1].bytes, selected.data);
    EXPECT_EQ(blobs[2].kind, 1002u);
    EXPECT_EQ(blobs[2].bytes, Bytes().I32(-1).data);
    EXPECT_EQ(blobs[3].kind, 1004u);
    // A count of one, then the number 0 for the door. A group without spots still gets an answer,
    // a bare count of 0.
    EXPECT_EQ(blobs[3].bytes, Bytes().I32s({1, 0}).data);
    EXPECT_EQ(blobs[4].kind, 1004u);
    EXPECT_EQ(blobs[4].bytes, Bytes().I32(0).data);
    EXPECT_EQ(blobs[5].kind, 1001u);
    EXPECT_TRUE(blobs[5].bytes.empty());
}

TEST_F(LocationEditingTest, SpotsAreReadChangedAndDeletedByGroupNameAndIndex) {
    LocationProxy* edit = Edit();
    ASSERT_NE(edit, nullptr);
    // Group, name and index form the key; GetSpot fills in the rest from the table.
    SpotRecord gate = Spot("EXITS", "gate");
    ASSERT_TRUE(LocationEditing::GetSpot(gate));
    ASSERT_EQ(gate.filter.Count(), 2);
    EXPECT_EQ(gate.filter[1], A("road"));
    EXPECT_FLOAT_EQ(gate.position.z, 5.0f);

    // Unlike AddSpot, SetSpot does not subtract the origin, so a record from GetSpot can be
    // changed and handed back directly. Passing a world position here would shift the spot by the
    // origin.
    gate.position = Vec3(3, 4, 5);  // relative, as stored
    gate.scale = Vec3(2, 2, 2);
    ASSERT_TRUE(LocationEditing::SetSpot(gate));
    EXPECT_FLOAT_EQ(edit->Spots()[1].position.y, 4.0f);
    EXPECT_FLOAT_EQ(edit->Spots()[1].scale.x, 2.0f);

    SpotRecord missing = Spot("EXITS", "gate");
    missing.index = 3;
    EXPECT_FALSE(LocationEditing::GetSpot(missing));
    EXPECT_FALSE(LocationEditing::SetSpot(missing));

    // Deleting closes the gap: the guard's spot moves from table position 2 to 1. Positions
    // remembered from before a deletion may therefore point at another spot.
    LocationEditing::DeleteSpot(A("EXITS"), A("gate"), 0);
    ASSERT_EQ(edit->Spots().Count(), 2);
    EXPECT_EQ(edit->Spots()[1].group, A("CHA_Guard"));      // moved up
    LocationEditing::DeleteSpot(A("EXITS"), A("gate"), 0);  // gone: nothing
    EXPECT_EQ(edit->Spots().Count(), 2);
}

TEST_F(LocationEditingTest, ObjectsAreSnappedOntoTheirSpots) {
    LocationProxy* edit = Edit();
    ASSERT_NE(edit, nullptr);
    DbObject* door = test_support::Record("PRP_Door");
    ASSERT_NE(door, nullptr);
    *static_cast<DbLocation*>(edit->GetRecord())->Props.AppendOne() = door;
    PlacedProxy* placed = FindVisualComponent(ProxyOfRecord(door));
    ASSERT_NE(placed, nullptr);
    // These three fields tie a placed object to its spot and must match the spot's group, name and
    // index.
    placed->SpotGroup = A("PROPS");
    placed->SpotName = A("PRP_Door");
    placed->SpotIndex = 0;
    // Far from the spot, so a snap that did nothing would show.
    placed->position = Vec3(99, 99, 99);

    // Its position is left at zero, yet the door lands at x 11. The place comes from the table,
    // relative 1 plus origin 10, and not from the record passed in.
    SpotRecord spot = Spot("PROPS", "PRP_Door");
    LocationEditing::SnapObjectToSpot(spot);
    EXPECT_FLOAT_EQ(placed->position.x, 11.0f);
    EXPECT_FLOAT_EQ(placed->position.y, 0.0f);
}

TEST_F(LocationEditingTest, WithoutALocationNothingIsEdited) {
    // With nothing listed there is no current location to fall back on.
    game_->ActiveLocations = RecordArray();
    SpotRecord spot = Spot("PROPS", "PRP_Door");
    EXPECT_FALSE(LocationEditing::AddSpot(spot));
    EXPECT_FALSE(LocationEditing::GetSpot(spot));
    EXPECT_FALSE(LocationEditing::SetSpot(spot));
    EXPECT_EQ(LocationEditing::ValidateLocation(), nullptr);
    // Of the calls that follow, ListContents alone sends something: a count of 0, which tells the
    // clients that there is nothing to show. The others return silently.
    Received();
    LocationEditing::DeleteSpot(A("PROPS"), A("PRP_Door"), 0);
    LocationEditing::ListSpotsOfGroup(A("PROPS"));
    LocationEditing::BroadcastSelection();
    LocationEditing::ListContents();
    const std::vector<test_support::DataChunk> blobs = Received();
    ASSERT_EQ(blobs.size(), 1u);
    EXPECT_EQ(blobs[0].kind, 1000u);
    EXPECT_EQ(blobs[0].bytes, Bytes().I32(0).data);
    // The location's proxy still exists and keeps its three spots, although it is no longer
    // listed.
    EXPECT_EQ(Edit()->Spots().Count(), 3);
}

// ValidateLocation returns the location that was set as long as it is a location and still listed.
// Otherwise it returns the first listed one.
TEST_F(LocationEditingTest, TheCurrentLocationIsAListedLocation) {
    DbObject* edit = test_support::Record("LOC_EDIT");
    DbObject* other = test_support::Record("LOC_OTHER");
    EXPECT_EQ(LocationEditing::ValidateLocation(), edit);  // the first listed
    LocationEditing::SetLocation(other);                   // not listed
    EXPECT_EQ(LocationEditing::ValidateLocation(), edit);
    *game_->ActiveLocations.AppendOne() = other;
    LocationEditing::SetLocation(other);
    EXPECT_EQ(LocationEditing::ValidateLocation(), other);
    // The prop does not leave the earlier choice in force: the result is the first listed
    // location, not LOC_OTHER.
    LocationEditing::SetLocation(test_support::Record("PRP_Door"));  // no location
    EXPECT_EQ(LocationEditing::ValidateLocation(), edit);
    LocationEditing::SetLocation(other);
    // The current location leaves the list: the first listed one takes over.
    game_->ActiveLocations.RemoveRange(1, 1);
    EXPECT_EQ(LocationEditing::ValidateLocation(), edit);
    EXPECT_EQ(LocationEditing::ListLocations().Count(), 1);
}

// A file that cannot be opened reads as an empty text, so callers must check that it exists before
// concluding that something is absent from it.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The blocks of the document as "kind name", in order.
std::vector<std::string> BlockHeads(TextDocument& document) {
    // The walk starts from the top and leaves the document at its end. A caller that goes on to
    // search for blocks has to rewind first.
    std::vector<std::string> heads;
    Atom kind;
    Atom name;
    document.Rewind();
    while (document.NextBlockHeader(kind, name))
        heads.push_back(std::string(kind.Text()) + " " + name.Text());
    return heads;
}

// The source has its vars block between two spots. Saving moves it ahead of them while the spots
// keep their table order, with the added one last.
TEST_F(LocationEditingTest, SavingWritesTheOtherBlocksFirstThenTheSpots) {
    LocationProxy* edit = Edit();
    ASSERT_NE(edit, nullptr);
    SpotRecord spot = Spot("PROPS", "PRP_Chest", Vec3(12.5f, 0, 4));
    spot.orientation = Vec3(0, 45, 0);
    ASSERT_TRUE(LocationEditing::AddSpot(spot));
    EXPECT_TRUE(LocationEditing::SaveAllSpots());

    const std::string path = "Users/tester/Work/server/Location/LOC_EDIT.hxm";
    ASSERT_TRUE(fs::exists(path));
    TextDocument exported;
    // Both "spot PROPS" blocks survive loading as separate blocks, although they share kind and
    // name.
    exported.LoadFile(path.c_str(), kCombineDuplicate);
    EXPECT_EQ(BlockHeads(exported),
              (std::vector<std::string>{"world edit", "vars common", "spot PROPS", "spot EXITS",
                                        "spot CHA_Guard", "spot PROPS"}));
    exported.Rewind();
    // FindBlock searches onward from the current block, so the order of these searches matters.
    // After EXITS and CHA_Guard, the next PROPS block is the new chest and not the door at the
    // top.
    ASSERT_TRUE(exported.FindBlock(A("spot"), A("EXITS")));
    EXPECT_EQ(exported.GetAtomList(exported.FindEntry(A("Filter"))).Count(), 2);
    ASSERT_TRUE(exported.FindBlock(A("spot"), A("CHA_Guard")));
    EXPECT_EQ(exported.FindEntry(A("Filter")), -1);  // an empty filter list is not written
    EXPECT_EQ(exported.GetInt(exported.FindEntry(A("Index")), -1), 4);
    ASSERT_TRUE(exported.FindBlock(A("spot"), A("PROPS")));
    EXPECT_EQ(exported.GetAtom(exported.FindEntry(A("Name")), Atom()), A("PRP_Chest"));
    EXPECT_FLOAT_EQ(exported.GetVector3(exported.FindEntry(A("Pos")), 0, 0, 0).x, 2.5f);
    EXPECT_FLOAT_EQ(exported.GetVector3(exported.FindEntry(A("Ori")), 0, 0, 0).y, 45.0f);
    // The spots have the default scale, which is left out of the file.
    EXPECT_EQ(ReadFile(path).find("Scale"), std::string::npos);

    // The source document holds the new table: a location built now reads it.
    std::unique_ptr<LocationProxy> rebuilt(LocationProxy::Create(edit->GetRecord()));
    // The rebuilt proxy is a second one for the same record, owned by this test. Comparing it with
    // the edited one shows that group, name, index and position survive the round trip.
    ASSERT_EQ(rebuilt->Spots().Count(), edit->Spots().Count());
    for (int32_t s = 0; s < edit->Spots().Count(); ++s) {
        EXPECT_EQ(rebuilt->Spots()[s].group, edit->Spots()[s].group);
        EXPECT_EQ(rebuilt->Spots()[s].name, edit->Spots()[s].name);
        EXPECT_EQ(rebuilt->Spots()[s].index, edit->Spots()[s].index);
        EXPECT_FLOAT_EQ(rebuilt->Spots()[s].position.x, edit->Spots()[s].position.x);
    }
    EXPECT_FLOAT_EQ(rebuilt->Environs().origin.x, 10.0f);
}

// Group, name and filter entries are written as bare tokens. A blank, semicolon, line break or
// quote, or an empty text, would not come back as the same single token. "007" is refused while
// "12" is taken, because a number has to read back exactly as written.
TEST_F(LocationEditingTest, TextsThatAreNotOneTokenAreRefused) {
    LocationProxy* edit = Edit();
    ASSERT_NE(edit, nullptr);
    const struct {
        const char* group;
        const char* name;
        const char* filter;
    } rows[] = {
        {"PROPS", "two words", nullptr},
        {"PROPS", "end;comment", nullptr},
        {"PROPS", "line\nbreak", nullptr},
        {"PROPS", "say\"hi\"", nullptr},
        {"my group", "x", nullptr},
        {"PROPS", "", nullptr},
        {"PROPS", "007", nullptr},
        {"PROPS", "1.5", nullptr},
        {"PROPS", "x", "a b"},
        {"PROPS", "x", "c;d"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.group) + "|" + row.name);
        SpotRecord spot = Spot(row.group, row.name);
        if (row.filter) *spot.filter.AppendOne() = A(row.filter);
        EXPECT_FALSE(LocationEditing::AddSpot(spot));
        // A refused spot leaves the table as it was, with the document's three spots.
        EXPECT_EQ(edit->Spots().Count(), 3);
    }
    SpotRecord gate = Spot("EXITS", "gate");
    ASSERT_TRUE(LocationEditing::GetSpot(gate));
    // Without this, the append below would also change the stored filter, and the count checked
    // after the refusal would be wrong.
    gate.filter.MakeUnique();  // the copy shares the table's filter
    *gate.filter.AppendOne() = A("far away");
    EXPECT_FALSE(LocationEditing::SetSpot(gate));
    EXPECT_EQ(edit->Spots()[1].filter.Count(), 2);

    // Plain names, numbers that read back as written and signs are taken.
    for (const char* name : {"PRP_Chest", "12", "-", "=", "END"}) {
        SpotRecord spot = Spot("PROPS", name);
        EXPECT_TRUE(LocationEditing::AddSpot(spot)) << name;
    }
}

// A location whose id is no plain file name (as a cache may hold one) keeps
// its new spots in the database but is not exported.
TEST_F(LocationEditingTest, AnIdThatIsNoPlainNameIsNotExported) {
    const Atom id = A("../../Escaped");
    const StorageSource* source = StorageSourceAt(0);
    ASSERT_NE(source, nullptr);
    // The class list and the tables run in parallel, so the position of the class selects its
    // table.
    const int32_t c = source->classes.IndexOf(A("Location"));
    ASSERT_GE(c, 0);
    StorageClassTable* table = source->tables[c];
    // Names and documents are parallel arrays as well, so the id and this document are appended
    // together to share a position. The pointer is kept to inspect the document after saving.
    auto* document = new TextDocument();
    document->LoadFile("src/server/Location/LOC_OTHER.hxm", kCombineDuplicate);
    *table->names.AppendOne() = id;
    *table->docs.AppendOne() = document;
    ASSERT_TRUE(test_support::DefineTemplates({{"../../Escaped", "location"}}));
    DbObject* escaped = DbFindOrCreate(ObjectHandle(id, 0));
    ASSERT_NE(escaped, nullptr);
    game_->ActiveLocations = RecordArray();
    *game_->ActiveLocations.AppendOne() = escaped;

    SpotRecord spot = Spot("PROPS", "PRP_Door");
    ASSERT_TRUE(LocationEditing::AddSpot(spot));
    LocationEditing::SaveAllSpots();
    // From the export folder, two steps up lead to Users/tester/Work, where a file built straight
    // from the id would land. The folder above it is checked too.
    EXPECT_FALSE(fs::exists("Users/tester/Work/Escaped.hxm"));
    EXPECT_FALSE(fs::exists("Users/tester/Escaped.hxm"));
    EXPECT_TRUE(fs::is_empty("Users/tester/Work/server/Location"));
    // The spot has still reached the document in memory, so an edit is kept even when no file is
    // written.
    EXPECT_EQ(BlockHeads(*document), (std::vector<std::string>{"world other", "spot PROPS"}));
}

}  // namespace

namespace {

// The vector functions of scripts ask the location their host stands in for
// its light and its free points.
TEST_F(LocationEditingTest, ScriptsAskTheLocationForLightAndFreePoints) {
    LocationProxy* edit = Edit();
    ASSERT_NE(edit, nullptr);
    VectorServices& services = GetVectorServices();
    // SetUp's InstallWorldServices fills these; scripts reach the location through them.
    ASSERT_TRUE(services.illumination.IsFilled());
    ASSERT_TRUE(services.freePoint.IsFilled());
    const Vec3 point(3.0f, 1.0f, 2.0f);
    // The service passes the point on to the location, so its answer must equal a direct call.
    const Vec3 light = services.illumination(edit, point);
    EXPECT_FLOAT_EQ(light.x, edit->GetIllumination(point).x);
    EXPECT_FLOAT_EQ(light.z, edit->GetIllumination(point).z);
    EXPECT_FLOAT_EQ(services.freePoint(edit, point).x, 3.0f);  // no grid: the point itself
    // Something that is not a location lights fully.
    DbObject* door = test_support::Record("PRP_Door");
    EXPECT_FLOAT_EQ(services.illumination(ProxyOfRecord(door), point).y, 1.0f);
}

}  // namespace
