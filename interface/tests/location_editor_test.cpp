// The location editor's keys acting on the spots of the current location:
// motion, turning and scaling of the selected spot, undo, and the content
// list sent when the editor opens.

#include "interface/location_editor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "database/db_world.h"
#include "database/storage.h"
#include "interface/db_interface.h"
#include "interface/text_grid.h"
#include "shell/channel/client_channel.h"
#include "testing/game/fake_engine.h"
#include "testing/game/records.h"
#include "testing/temp_folder.h"
#include "world/location_proxy.h"
#include "world/world_hooks.h"

namespace {

using test_support::A;

const ClientChannel* theLink = nullptr;

class LocationEditorKeys : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.WriteTesterDatabase();
        folder_.Write("src/server/Location/LOC_EDIT.hxm",
                      "BEGIN world edit\n  FLOATS Origin = 10 0 0\nEND\n"
                      "BEGIN spot EXITS\n  ATOM Name = gate\n  FLOATS Pos = 0 0 5\nEND\n");
        StorageInit(A("server"));
        savedRecordHooks_ = GetWorldRecordHooks();
        GetWorldHooks() = WorldHooks();
        InstallWorldServices();
        DbInit();
        DbRegistry::ClearClassList();
        ASSERT_TRUE(test_support::DefineTemplates({{"LOC_EDIT", "location"}}));
        game_ = std::make_unique<DbGame>();
        *game_->ActiveLocations.AppendOne() = test_support::Record("LOC_EDIT");
        location_ = LocationProxy::FromProxy(FindLocationProxy(ObjectHandle(A("LOC_EDIT"), 0)));
        ASSERT_NE(location_, nullptr);

        savedTable_ = GetClientTableAccess();
        theLink = &link_;
        GetClientTableAccess().count = [] { return 1; };
        GetClientTableAccess().linkAt = [](int) { return theLink; };
        LocationEditor::Reset();
        LocationEditor::ClearUndo();
        LocationEditor::OnKey(' ');
        LocationEditor::OnKey('+');
        LocationEditor::OnKey('M');
    }

    void TearDown() override {
        LocationEditor::Select(Atom(), Atom(), 0);
        LocationEditor::ClearUndo();
        LocationEditor::SetLocation(nullptr);
        GetClientTableAccess() = savedTable_;
        game_.reset();
        DbRegistry::Reset();
        DbRegistry::ClearClassList();
        GetWorldRecordHooks() = savedRecordHooks_;
        GetWorldHooks() = WorldHooks();
        StorageRelease();
    }

    const SpotRecord& Gate() const { return location_->Spots()[0]; }

    test_support::TempWorkingFolder folder_{"location_editor"};
    test_support::FakeEngine engine_;
    ClientChannel link_{9};
    ClientTableAccess savedTable_;
    WorldRecordHooks savedRecordHooks_;
    std::unique_ptr<DbGame> game_;
    LocationProxy* location_ = nullptr;
};

TEST_F(LocationEditorKeys, HeldKeysMoveTurnAndScaleTheSelectedSpot) {
    LocationEditor::Select(A("EXITS"), A("gate"), 0);
    LocationEditor::OnKey('l');  // saved for undo, then held
    LocationEditor::OnKey('l');  // the same key: ignored, no second undo record
    EXPECT_EQ(LocationEditor::UndoCount(), 1);
    LocationEditor::MoveHeld();
    EXPECT_FLOAT_EQ(Gate().position.x, 10.0f);
    LocationEditor::OnKey('-');
    LocationEditor::MoveHeld();
    EXPECT_FLOAT_EQ(Gate().position.x, 11.0f);
    EXPECT_FLOAT_EQ(Gate().position.z, 5.0f);

    LocationEditor::OnKey('R');
    LocationEditor::MoveHeld();  // 'l' turns about the vertical axis, whatever the step
    EXPECT_FLOAT_EQ(Gate().orientation.y, 10.0f);
    EXPECT_FLOAT_EQ(Gate().position.x, 11.0f);

    LocationEditor::OnKey('+');
    LocationEditor::OnKey('S');
    LocationEditor::MoveHeld();  // a scale of 1.0 grows by 1.0 per frame
    EXPECT_FLOAT_EQ(Gate().scale.x, 2.0f);
    LocationEditor::OnKey('r');
    EXPECT_EQ(LocationEditor::UndoCount(), 2);
    for (int frame = 0; frame < 3; ++frame)
        LocationEditor::MoveHeld();
    EXPECT_FLOAT_EQ(Gate().scale.x, 0.0f);  // never below 0
    location_->Spots()[0].scale.y = 0.5f;
    LocationEditor::OnKey('u');
    LocationEditor::MoveHeld();  // below 1.0 a tenth as fast
    EXPECT_FLOAT_EQ(Gate().scale.y, 0.6f);
    LocationEditor::Undo();  // the 'u' record

    // Undo gives back the spot as it was before each motion key, newest first.
    LocationEditor::Undo();
    EXPECT_FLOAT_EQ(Gate().scale.x, 2.0f);
    EXPECT_FLOAT_EQ(Gate().position.x, 11.0f);
    LocationEditor::Undo();
    EXPECT_FLOAT_EQ(Gate().scale.x, 1.0f);
    EXPECT_FLOAT_EQ(Gate().position.x, 0.0f);
    EXPECT_FLOAT_EQ(Gate().orientation.y, 0.0f);
    EXPECT_EQ(LocationEditor::UndoCount(), 0);
    LocationEditor::Undo();  // an empty stack: nothing
    EXPECT_EQ(LocationEditor::SelectionName(), A("gate"));
}

TEST_F(LocationEditorKeys, ASpotThatIsNotFoundIsNeitherMovedNorSaved) {
    LocationEditor::Select(A("EXITS"), A("gate"), 1);
    LocationEditor::OnKey('f');
    LocationEditor::MoveHeld();
    EXPECT_EQ(LocationEditor::UndoCount(), 0);
    EXPECT_FLOAT_EQ(Gate().position.z, 5.0f);
}

TEST_F(LocationEditorKeys, OpeningTheEditorSendsTheContentList) {
    engine_.ClearSent();
    LocationEditor::SetActive(true, nullptr);
    LocationEditor::SetActive(false, nullptr);
    const std::vector<test_support::DataChunk> blobs = engine_.Blobs();
    ASSERT_EQ(blobs.size(), 2u);
    EXPECT_EQ(blobs[0].kind, 1000u);
    EXPECT_EQ(blobs[0].bytes.size(), 4u + 44u);
    EXPECT_EQ(blobs[1].kind, 1001u);
}

// The page's clicks on the same location: new spots at the point last
// picked, the spot table of a group, deleting a spot.
TEST_F(LocationEditorKeys, ThePageAddsSpotsAtThePickedPointAndDeletesThem) {
    DbInterface console;
    console.OnCreated();
    LocationEditor::SetPlacePosition(Vec3(14.0f, 0.0f, 3.0f));
    LocationEditor::OnClick(console, A("grp"), A("EXITS"), 0);
    EXPECT_TRUE(LocationEditor::CategoryIsGroup());
    EXPECT_EQ(LocationEditor::CategoryCode(), 3);
    for (int32_t index : {0, 1}) {
        console.SetConsoleDirty(false);
        LocationEditor::OnClick(console, A("add"), A("well"), 0);
        EXPECT_TRUE(console.IsConsoleDirty());
        EXPECT_EQ(LocationEditor::SelectionName(), A("well"));
        EXPECT_EQ(LocationEditor::SelectionIndex(), index);
    }
    ASSERT_EQ(location_->Spots().Count(), 3);
    const SpotRecord& added = location_->Spots()[2];
    EXPECT_EQ(added.group, A("EXITS"));
    EXPECT_EQ(added.index, 1);
    EXPECT_FLOAT_EQ(added.position.x, 4.0f);  // stored relative to the origin (10, 0, 0)
    EXPECT_FLOAT_EQ(added.position.z, 3.0f);

    // The spot table of the group, then the first new spot deleted.
    LocationEditor::OnClick(console, A("spots"), Atom(), 0);
    LocationEditor::OnClick(console, A("grpset"), A("EXITS"), 0);
    LocationEditor::OnClick(console, A("spotset"), A("well"), 1);
    EXPECT_EQ(LocationEditor::SelectionIndex(), 1);
    TextGrid::Resize(120, 53);
    console.SetConsoleOn(true);
    console.RunConsoleCommand(A("view"), A("edit"), 0);
    console.BuildConsolePage();
    const TextWindow& list = console.Window(kWinEditorList);
    const TextWindow& groups = console.Window(kWinEditorGroups);
    EXPECT_EQ(groups.CellAt(0, 0)->character, 'E');
    EXPECT_EQ(groups.CellAt(0, 0)->attribute, 3);  // the page group
    EXPECT_EQ(list.CellAt(1, 2)->character, 'w');  // gate, well 0, well 1
    EXPECT_EQ(list.CellAt(1, 2)->attribute, 3);    // the page spot
    EXPECT_EQ(list.CellAt(41, 1)->character, '0');
    EXPECT_EQ(list.CellAt(41, 1)->attribute, 4);
    EXPECT_EQ(list.CellAt(45, 1)->command, A("spotdel"));

    console.RunConsoleCommand(A("spotdel"), A("well"), 0);
    EXPECT_EQ(location_->Spots().Count(), 2);
    EXPECT_EQ(LocationEditor::SelectionName(), Atom());
    LocationEditor::OnKey('f');  // no selection: the keys move nothing
    LocationEditor::MoveHeld();
    EXPECT_FLOAT_EQ(location_->Spots()[1].position.x, 4.0f);
    console.RunConsoleCommand(A("cancel"), Atom(), 0);
    EXPECT_FALSE(LocationEditor::IsActive());
}

TEST_F(LocationEditorKeys, TheBarsUndoIsTheKeyU) {
    DbInterface console;
    console.OnCreated();
    LocationEditor::Select(A("EXITS"), A("gate"), 0);
    LocationEditor::OnKey('u');
    LocationEditor::MoveHeld();
    ASSERT_FLOAT_EQ(Gate().position.y, 10.0f);
    LocationEditor::OnClick(console, A("undo"), Atom(), 0);
    EXPECT_FLOAT_EQ(Gate().position.y, 0.0f);
    EXPECT_EQ(LocationEditor::UndoCount(), 0);
    EXPECT_EQ(LocationEditor::PageGroup(), A("EXITS"));  // undo restores the page's choice
    EXPECT_EQ(LocationEditor::PageSpotName(), A("gate"));
    EXPECT_TRUE(console.IsConsoleDirty());
}

// A motion moves only the spot whose copy its key saved: leaving the editor,
// choosing another spot and undoing let go of the held key, so that every
// move can be undone with 'U'.
TEST_F(LocationEditorKeys, LeavingOrChoosingLetsGoOfTheHeldKey) {
    TextGrid::Resize(120, 53);
    DbInterface console;
    console.OnCreated();
    console.SetConsoleOn(true);
    auto chooseGate = [&] {
        console.RunConsoleCommand(A("view"), A("edit"), 0);
        console.RunConsoleCommand(A("spots"), Atom(), 0);
        console.RunConsoleCommand(A("grpset"), A("EXITS"), 0);
        console.RunConsoleCommand(A("spotset"), A("gate"), 0);
    };
    chooseGate();
    LocationEditor::OnKey('l');
    LocationEditor::MoveHeld();
    ASSERT_FLOAT_EQ(Gate().position.x, 10.0f);
    console.RunConsoleCommand(A("cancel"), Atom(), 0);
    EXPECT_EQ(LocationEditor::HeldKey(), 0);
    chooseGate();
    LocationEditor::MoveHeld();
    EXPECT_FLOAT_EQ(Gate().position.x, 10.0f);  // choosing the spot moves nothing

    // The same key again is a new motion with its own undo record; 'U' stops
    // it where it put the spot back.
    LocationEditor::OnKey('l');
    LocationEditor::MoveHeld();
    EXPECT_FLOAT_EQ(Gate().position.x, 20.0f);
    EXPECT_EQ(LocationEditor::UndoCount(), 2);
    LocationEditor::OnKey('U');
    LocationEditor::MoveHeld();
    EXPECT_FLOAT_EQ(Gate().position.x, 10.0f);
    LocationEditor::OnKey('U');
    LocationEditor::MoveHeld();
    EXPECT_FLOAT_EQ(Gate().position.x, 0.0f);
    EXPECT_EQ(LocationEditor::UndoCount(), 0);

    // Every click that chooses the selection lets go of the key too.
    struct Click {
        const char* command;
        const char* object;
        int32_t number;
    };
    for (const Click& click :
         {Click{"grp", "ITEMS", 0}, Click{"grpset", "EXITS", 0}, Click{"spotset", "gate", 0},
          Click{"add", "well", 0}, Click{"undo", nullptr, 0}, Click{"locset", "LOC_EDIT", 0},
          Click{"spotdel", "well", 0}}) {
        LocationEditor::Select(A("EXITS"), A("gate"), 0);
        LocationEditor::OnKey('f');
        ASSERT_EQ(LocationEditor::HeldKey(), 'f');
        console.RunConsoleCommand(A(click.command), click.object ? A(click.object) : Atom(),
                                  click.number);
        EXPECT_EQ(LocationEditor::HeldKey(), 0) << click.command;
    }
    LocationEditor::MoveHeld();
    EXPECT_FLOAT_EQ(Gate().position.z, 5.0f);
    console.RunConsoleCommand(A("cancel"), Atom(), 0);
}

TEST_F(LocationEditorKeys, ACharactersWaypointSpotsHereAreOfferedForAdding) {
    ASSERT_TRUE(test_support::DefineTemplates({{"CHA_Guard", "character"}}));
    DbCharacter* guard = test_support::Record<DbCharacter>("CHA_Guard");
    ASSERT_NE(guard, nullptr);
    guard->WayptLocations.Release();
    guard->WayptSpots.Release();
    for (auto [where, spot] : {std::pair{"LOC_EDIT", "post"},
                               {"LOC_Inn", "bench"},
                               {"LOC_EDIT", "post"},
                               {"LOC_EDIT", "gate"}}) {
        *guard->WayptLocations.AppendOne() = A(where);
        *guard->WayptSpots.AppendOne() = A(spot);
    }
    TextGrid::Resize(120, 53);
    DbInterface console;
    console.OnCreated();
    console.SetConsoleOn(true);
    console.RunConsoleCommand(A("view"), A("edit"), 0);
    console.RunConsoleCommand(A("grp"), A("camera"), 0);
    EXPECT_EQ(LocationEditor::CategoryCode(), 0);
    console.BuildConsolePage();
    const TextWindow& list = console.Window(kWinEditorList);
    const TextWindow& groups = console.Window(kWinEditorGroups);
    EXPECT_EQ(list.CellAt(1, 0)->command, A("chasel"));
    EXPECT_EQ(list.CellAt(1, 0)->object, A("CHA_Guard"));

    console.RunConsoleCommand(A("chasel"), A("CHA_Guard"), 0);
    LocationEditor::SetPlacePosition(Vec3(10.0f, 0.0f, 0.0f));
    console.RunConsoleCommand(A("add"), A("post"), 0);
    console.BuildConsolePage();
    // Each spot of this location once; the one the location has in colour 4.
    EXPECT_EQ(groups.CellAt(0, 0)->character, 'p');
    EXPECT_EQ(groups.CellAt(0, 0)->attribute, 4);
    EXPECT_EQ(groups.CellAt(0, 0)->command, A("add"));
    EXPECT_EQ(groups.CellAt(0, 1)->character, 'g');
    EXPECT_EQ(groups.CellAt(0, 1)->attribute, 0);
    EXPECT_EQ(groups.CellAt(0, 2)->character, ' ');
    EXPECT_EQ(list.CellAt(1, 0)->attribute, 3);  // the page group
    const SpotRecord& added = location_->Spots()[location_->Spots().Count() - 1];
    EXPECT_EQ(added.group, A("CHA_Guard"));
    EXPECT_EQ(added.name, A("post"));

    // The location picker, and choosing a location empties the undo stack.
    LocationEditor::Select(A("EXITS"), A("gate"), 0);
    LocationEditor::OnKey('u');
    ASSERT_EQ(LocationEditor::UndoCount(), 1);
    console.RunConsoleCommand(A("location"), Atom(), 0);
    console.BuildConsolePage();
    EXPECT_EQ(list.CellAt(1, 0)->command, A("locset"));
    EXPECT_EQ(list.CellAt(9, 0)->character, ':');  // "LOC_EDIT:0"
    console.RunConsoleCommand(A("locset"), A("LOC_EDIT"), 0);
    EXPECT_EQ(LocationEditor::UndoCount(), 0);
    EXPECT_EQ(LocationEditor::PageView(), Atom());
    EXPECT_EQ(LocationEditor::SelectionName(), Atom());
    console.RunConsoleCommand(A("cancel"), Atom(), 0);
}

}  // namespace
