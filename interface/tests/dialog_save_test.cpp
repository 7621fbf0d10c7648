// A save taken while the player has a dialog open loads with the dialog open as
// it was: the client hears "dialog_on" at the first HUD update after the load,
// the panel offers the same answers and an answer gives what it gives, while
// nothing of the dialog's start runs again (no "DIALOG" event, no second
// trigger, no second attitude gain). A save of the older form, whose interface
// record holds only "Player", still loads, with no dialog open.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "database/db_generator.h"
#include "database/db_interface_base.h"
#include "database/db_ops.h"
#include "database/db_schema.h"
#include "interface/tests/player_fixture.h"

namespace {

using interface_test::LoggingProxy;

// The interface record as saves stored it before they held the dialog: the kind
// "interface" with the one field "Player".
class OlderFormInterface : public DbObject {
public:
    Atom GetKind() const override { return AtomTable::Intern("interface"); }
    DB_SCHEMA_DECLARE();
    DbObject* Player = nullptr;
};

const FieldRow OlderFormInterface::kFields[] = {
    DB_FIELD(OlderFormInterface, Reference, Player, "Player", kStateField),
};
DB_SCHEMA_DEFINE(OlderFormInterface, DbObject)

template <typename List, typename T>
List ListOf(std::initializer_list<T> values) {
    List list(static_cast<int>(values.size()));
    int i = 0;
    for (T value : values)
        list[i++] = value;
    return list;
}

class DialogSaveTest : public interface_test::PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        // Hobb's two dialogs as the base database defines them: the errand, once
        // only, whose one answer leads to his thanks.
        DbGenericGenerator errand;
        DbGenericGenerator thanks;
        errand.SetId(A("DLG_Errand"));
        thanks.SetId(A("DLG_Thanks"));
        for (DbGenericGenerator* dialog : {&errand, &thanks}) {
            dialog->Type = A("dialog");
            dialog->FloatPropertyName =
                test_support::Atoms({"AttitudeMin", "AttitudeMax", "AttitudeGain"});
        }
        errand.FloatPropertyValue = ListOf<FloatArray>({-100.0f, 100.0f, 2.0f});
        thanks.FloatPropertyValue = ListOf<FloatArray>({-100.0f, 100.0f, 10.0f});
        errand.IntegerPropertyName = test_support::Atoms({"IsOnce"});
        errand.IntegerPropertyValue = ListOf<IntArray>({1});
        errand.AtomPropertyName = test_support::Atoms({"Answer_STR_0"});
        errand.AtomPropertyValue = test_support::Atoms({"ANS_Rope"});
        errand.LReferencePropertyName = test_support::Atoms({"AnswerDirections_0"});
        errand.LReferencePropertyCount = ListOf<IntArray>({1});
        errand.LReferencePropertyValues = test_support::Atoms({"DLG_Thanks"});
        ASSERT_TRUE(test_support::DefineRecords({&thanks, &errand}));
        ASSERT_TRUE(test_support::DefineTemplates({{"IFC_HERO", "interface"}}));
        SetTexts({{"ANS_Rope", "I'll find the wolf."}});
    }
    // The hero's interface record as the game holds it, bound to the client.
    DbInterface* BindInterface() {
        auto* record = Record<DbInterface>("IFC_HERO");
        EXPECT_NE(record, nullptr);
        if (!record) return nullptr;
        record->SetPlayer(hero_);
        hero_->Interface = record;
        record->SetClientLink(&link_);
        record->BindHudPanels();
        return record;
    }

    // The live records saved and loaded again in their place; the fixture's
    // pointers follow the loaded ones.
    void SaveAndLoad(const RecordArray& records) {
        interface_.SetPlayer(nullptr);
        ASSERT_TRUE(test_support::SaveAndLoadRecords(records));
        hero_ = Record<DbPlayer>("CHA_HERO");
        game_ = Record<DbGame>("GAME");
        ASSERT_NE(hero_, nullptr);
        heroProxy_ = Place<DbCharacter>(hero_);
        brain_ = &GetCombatBrain(*hero_);
        brain_->brainWorld = &moves_;
        events_.clear();
    }

    // The interface events sent to the client since the last ClearSent.
    std::vector<std::string> SentEvents() const {
        std::vector<std::string> events;
        for (const test_support::DataChunk& blob : engine_.Blobs()) {
            if (blob.kind == kDataTextMessage && blob.bytes.size() > 4)
                events.emplace_back(reinterpret_cast<const char*>(blob.bytes.data() + 4));
        }
        return events;
    }
    static int Count(const std::vector<std::string>& events, const char* what) {
        int n = 0;
        for (const std::string& event : events)
            n += event == what ? 1 : 0;
        return n;
    }

    // The answers the dialog panel offers now.
    std::vector<std::string> OfferedAnswers(DbInterface& record) {
        UiDocument panel;
        panel.SetSchema(A("UDialog"));
        panel.Reset();
        EXPECT_TRUE(record.FillPanel(panel, PanelRequestArgs{}));
        return Strings(panel, "Answers");
    }
};

TEST_F(DialogSaveTest, ADialogOpenAtTheSaveIsOpenAfterTheLoadAndItsAnswerWorks) {
    DbInterface* record = BindInterface();
    ASSERT_NE(record, nullptr);
    auto* hobb = Record<DbCharacter>("CHA_GUARD");
    auto* errand = Record<DbDialog>("DLG_Errand");
    ASSERT_NE(errand, nullptr);
    record->DialogOn(errand, hobb);
    ASSERT_EQ(OfferedAnswers(*record), std::vector<std::string>{"I'll find the wolf."});
    const float attitude = hobb->AttitudeTowardPlayers;
    ASSERT_GT(attitude, 0.0f) << "the errand's gain";
    ASSERT_EQ(errand->WasTriggered, 1);

    SaveAndLoad(DbAllObjects(false));

    record = static_cast<DbInterface*>(DbFindObject(A("IFC_HERO"), 0));
    hobb = static_cast<DbCharacter*>(DbFindObject(A("CHA_GUARD"), 0));
    errand = static_cast<DbDialog*>(DbFindObject(A("DLG_Errand"), 0));
    auto* thanks = static_cast<DbDialog*>(DbFindObject(A("DLG_Thanks"), 0));
    ASSERT_TRUE(record && hobb && errand && thanks);
    Place<DbCharacter>(hobb);
    // (The player's Interface is his definition's, which the fixture's template
    // does not give.)
    hero_->Interface = record;
    EXPECT_EQ(record->GetPlayer(), hero_);
    EXPECT_TRUE(record->IsInDialog());
    EXPECT_EQ(record->GetDialog(), errand);
    EXPECT_EQ(record->GetDialogPartner(), hobb);
    ASSERT_EQ(record->DialogAnswers.Count(), 1);
    EXPECT_EQ(record->DialogAnswers[0], thanks);
    EXPECT_EQ(errand->WasTriggered, 1);
    EXPECT_EQ(hobb->AttitudeTowardPlayers, attitude);

    // The client that binds to the loaded record hears of the dialog once, at
    // the first HUD update; nothing is spoken or fired again.
    record->SetClientLink(&link_);
    record->BindHudPanels();
    engine_.ClearSent();
    record->UpdateHud();
    record->UpdateHud();
    EXPECT_EQ(Count(SentEvents(), "dialog_on"), 1);
    EXPECT_EQ(Count(SentEvents(), "dialog_off"), 0);
    for (const std::string& event : events_)
        EXPECT_NE(event.rfind("DIALOG", 0), 0u) << event;
    EXPECT_EQ(hobb->AttitudeTowardPlayers, attitude);
    EXPECT_EQ(thanks->WasTriggered, 0);

    // The answer, given right after the load or after the panel was asked for
    // again, leads to the thanks, whose gain comes once.
    record->HandleCommand("dlgans", "0", "");
    EXPECT_EQ(record->GetDialog(), thanks);
    EXPECT_EQ(thanks->WasTriggered, 1);
    const float thanked = hobb->AttitudeTowardPlayers;
    EXPECT_GT(thanked, attitude);
    EXPECT_TRUE(OfferedAnswers(*record).empty());
    EXPECT_FALSE(record->IsInDialog()) << "the thanks have no answer";
    EXPECT_EQ(hobb->AttitudeTowardPlayers, thanked);
}

// A dialog whose partner did not come back with the load (a record the base
// database no longer has) ends at the first HUD update instead of being shown.
TEST_F(DialogSaveTest, ARestoredDialogWithoutItsPartnerEnds) {
    DbInterface* record = BindInterface();
    ASSERT_NE(record, nullptr);
    record->DialogOn(Record("DLG_Errand"), Record("CHA_GUARD"));
    SaveAndLoad(DbAllObjects(false));
    record = static_cast<DbInterface*>(DbFindObject(A("IFC_HERO"), 0));
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->IsInDialog());
    record->DialogPartner = nullptr;
    record->SetClientLink(&link_);
    record->BindHudPanels();
    engine_.ClearSent();
    record->UpdateHud();
    record->UpdateHud();
    EXPECT_FALSE(record->IsInDialog());
    EXPECT_EQ(Count(SentEvents(), "dialog_on"), 0);
    EXPECT_EQ(Count(SentEvents(), "dialog_off"), 1);
    EXPECT_EQ(events_, std::vector<std::string>{"DIALOG END"});
}

// A load brings back no dialog the save did not hold, and one with the dialog
// closed before the save stays closed.
TEST_F(DialogSaveTest, ASaveWithoutADialogLoadsWithNone) {
    struct Case {
        const char* name;
        bool olderForm;
    };
    for (const Case c : {Case{"older form", true}, Case{"dialog closed", false}}) {
        SCOPED_TRACE(c.name);
        DbInterface* record = BindInterface();
        ASSERT_NE(record, nullptr);
        record->DialogOn(Record("DLG_Errand"), Record("CHA_GUARD"));
        OlderFormInterface older;
        older.SetId(A("IFC_HERO"));
        older.Player = hero_;
        RecordArray records;
        if (c.olderForm) {
            // The interface record as the older form stored it, beside the
            // records it names.
            for (DbObject* each : DbAllObjects(false)) {
                if (each != record) *records.AppendOne() = each;
            }
            *records.AppendOne() = &older;
        } else {
            record->DialogOff();
            records = DbAllObjects(false);
        }
        SaveAndLoad(records);

        record = static_cast<DbInterface*>(DbFindObject(A("IFC_HERO"), 0));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->GetPlayer(), hero_);
        EXPECT_FALSE(record->IsInDialog());
        EXPECT_EQ(record->GetDialogPartner(), nullptr);
        EXPECT_EQ(record->DialogAnswers.Count(), 0);
        record->SetClientLink(&link_);
        record->BindHudPanels();
        engine_.ClearSent();
        record->UpdateHud();
        EXPECT_EQ(Count(SentEvents(), "dialog_on"), 0);
    }
}

}  // namespace
