/*
 * Checks how quests start, end and close, how parents and sub-quests affect each other, and how
 * journal entries are written. A quest keeps its state twice: in its own flags and player list,
 * and in the active and done lists of the players, so the tests compare both sides after each
 * call. Start and Close act for the whole game, StartFor and EndFor name one character. Two
 * players take part, which shows what reaches one and what reaches both.
 */
#include "rules/logic_quests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/record_body.h"
#include "database/record_services.h"
#include "rules/game_clock.h"
#include "rules/tests/logic_fixture.h"

namespace {

using logic_test::A;
using logic_test::Lines;
using logic_test::LinesByPlayer;
using logic_test::Record;

// The events a player's world object hears, "event param" each.
std::vector<std::string> gHeard;

// Stands in for a player's world object and records what it is told. The proxies share one list,
// so its length shows whether any of them heard something.
class HearingProxy : public RecordProxy {
public:
    bool FireEvent(Atom event, Atom param, float) override {
        gHeard.push_back(std::string(event.Text()) + " " + param.Text());
        return true;
    }
};

// Copies a record array into a vector, so that gtest can compare the contents and their order in
// one step.
std::vector<DbObject*> List(const RecordArray& records) {
    return std::vector<DbObject*>(records.begin(), records.end());
}

class QuestTest : public logic_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        ASSERT_TRUE(test_support::DefineTemplates({
            {"QST_MAIN", "quest"},
            {"QST_SUB", "quest"},
            {"QST_LOOP_A", "quest"},
            {"QST_LOOP_B", "quest"},
            {"PLR_ANNA", "player"},
            {"PLR_BERT", "player"},
            {"QLG_ANNA", "quest_log"},
            {"EPI_ONE", "episode"},
        }));
        main_ = Record<DbQuest>("QST_MAIN");
        sub_ = Record<DbQuest>("QST_SUB");
        anna_ = Record<DbPlayer>("PLR_ANNA");
        bert_ = Record<DbPlayer>("PLR_BERT");
        ASSERT_TRUE(main_ && sub_ && anna_ && bert_);
        sub_->ParentQuest = main_;
        // Run after ParentQuest is set, because this is where the sub-quest enters itself among
        // the parent's dependents.
        sub_->OnCreated();
        // Anna and Bert are the game's players; the trace is Anna's.
        game_->Players = RecordArray();
        *game_->Players.AppendOne() = anna_;
        *game_->Players.AppendOne() = bert_;
        // The list is global and would otherwise still hold what an earlier test heard.
        gHeard.clear();
    }

    DbQuest* main_ = nullptr;
    DbQuest* sub_ = nullptr;
    DbPlayer* anna_ = nullptr;
    DbPlayer* bert_ = nullptr;
};

// Start goes up to the parent before it starts the quest itself, so the parent comes first in the
// lines and in each player's active list.
TEST_F(QuestTest, StartingASubQuestStartsItsParentFirstForEveryPlayer) {
    ASSERT_TRUE(QuestRules::CanStart(*sub_));
    QuestRules::Start(*sub_);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"QST_MAIN started -", "QST_SUB started -"}));
    // Each line reaches every player.
    EXPECT_EQ(LinesByPlayer(), (std::vector<std::string>{
                                   "PLR_ANNA QST_MAIN started -", "PLR_BERT QST_MAIN started -",
                                   "PLR_ANNA QST_SUB started -", "PLR_BERT QST_SUB started -"}));
    EXPECT_EQ(main_->IsActive, 1);
    EXPECT_EQ(sub_->IsActive, 1);
    for (DbPlayer* player : {anna_, bert_}) {
        EXPECT_EQ(List(player->QuestsActive), (std::vector<DbObject*>{main_, sub_}));
    }
    EXPECT_EQ(List(sub_->Players), (std::vector<DbObject*>{anna_, bert_}));
    EXPECT_FALSE(QuestRules::CanStart(*sub_));
    EXPECT_TRUE(QuestRules::CanEnd(*sub_));

    // A parent already active is not started again.
    Lines().clear();
    auto* other = Record<DbQuest>("QST_LOOP_A");
    other->ParentQuest = main_;
    QuestRules::Start(*other);
    EXPECT_EQ(Lines(), std::vector<std::string>{"QST_LOOP_A started -"});
}

// Being active is not the same as being active for a given player: the parent's flag is already
// set through Bert, yet Anna still has to be added to it and gets her own "started" line.
TEST_F(QuestTest, StartForAPlayerJoinsAParentThatIsActiveForAnotherOnly) {
    QuestRules::StartFor(*main_, bert_);
    EXPECT_EQ(List(main_->Players), std::vector<DbObject*>{bert_});
    Lines().clear();

    QuestRules::StartFor(*sub_, anna_);
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"QST_MAIN started PLR_ANNA", "QST_SUB started PLR_ANNA"}));
    EXPECT_EQ(List(main_->Players), (std::vector<DbObject*>{bert_, anna_}));
    EXPECT_EQ(List(anna_->QuestsActive), (std::vector<DbObject*>{main_, sub_}));
    EXPECT_EQ(List(bert_->QuestsActive), std::vector<DbObject*>{main_});
    EXPECT_TRUE(main_->IsActiveFor(anna_));
    EXPECT_TRUE(QuestRules::CanEndFor(*sub_, anna_));
    // Bert has the parent but was never listed for the sub-quest, so he can't end it.
    EXPECT_FALSE(QuestRules::CanEndFor(*sub_, bert_));

    // With the parent active for her already, only the sub-quest starts.
    Lines().clear();
    // Clears the flag by hand so that the sub-quest starts a second time. Anna's lists already
    // name it, and the check below shows that it isn't added twice.
    sub_->IsActive = 0;
    QuestRules::StartFor(*sub_, anna_);
    EXPECT_EQ(Lines(), std::vector<std::string>{"QST_SUB started PLR_ANNA"});
    EXPECT_EQ(List(anna_->QuestsActive), (std::vector<DbObject*>{main_, sub_}));
}

TEST_F(QuestTest, EndingForOnePlayerClosesTheQuestForEveryPlayer) {
    QuestRules::StartFor(*main_, anna_);
    Lines().clear();
    QuestRules::EndFor(*main_, anna_);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"QST_MAIN ended PLR_ANNA", "QST_MAIN closed -"}));
    EXPECT_EQ(main_->IsActive, 0);
    EXPECT_EQ(main_->IsDone, 1);
    // Bert never had the quest, yet he gets it as done too, and the quest adds him to its own
    // players. Closing therefore settles the quest for the whole game.
    for (DbPlayer* player : {anna_, bert_}) {
        EXPECT_EQ(player->QuestsActive.Count(), 0);
        EXPECT_EQ(List(player->QuestsDone), std::vector<DbObject*>{main_});
        EXPECT_TRUE(main_->IsDoneFor(player));
    }
    EXPECT_EQ(List(main_->Players), (std::vector<DbObject*>{anna_, bert_}));
    // Done stays done; closing a parent leaves its sub-quest alone.
    EXPECT_FALSE(QuestRules::CanStart(*main_));
    EXPECT_FALSE(QuestRules::CanEnd(*main_));
    EXPECT_EQ(sub_->IsActive, 0);
    EXPECT_EQ(sub_->IsDone, 0);
}

struct CanRow {
    const char* what;
    int32_t parentActive, parentDone, active, done;
    bool parentHasAnna;
    bool canStart, canStartForAnna, canEndForAnna;
};

// CanStart asks for an unstarted quest whose parent is not done. CanStartFor adds that an active
// parent must already list the player. StartFor does not insist on this: the earlier test starts a
// sub-quest for Anna while the parent is active for Bert alone.
TEST_F(QuestTest, TheTestsReadTheStatesAndTheParent) {
    const CanRow rows[] = {
        {"unstarted under an unstarted parent", 0, 0, 0, 0, false, true, true, false},
        {"unstarted under a done parent", 0, 1, 0, 0, false, false, false, false},
        {"parent active for another", 1, 0, 0, 0, false, true, false, false},
        {"parent active for Anna", 1, 0, 0, 0, true, true, true, false},
        {"active, Anna not listed", 1, 0, 1, 0, true, false, false, false},
        {"done", 1, 0, 0, 1, true, false, false, false},
    };
    for (const CanRow& row : rows) {
        SCOPED_TRACE(row.what);
        main_->IsActive = row.parentActive;
        main_->IsDone = row.parentDone;
        // A fresh list for each row, so that Anna is in it only where the row says so.
        main_->Players = RecordArray();
        if (row.parentHasAnna) *main_->Players.AppendOne() = anna_;
        sub_->IsActive = row.active;
        sub_->IsDone = row.done;
        EXPECT_EQ(QuestRules::CanStart(*sub_), row.canStart);
        EXPECT_EQ(QuestRules::CanStartFor(*sub_, anna_), row.canStartForAnna);
        EXPECT_EQ(QuestRules::CanEndFor(*sub_, anna_), row.canEndForAnna);
        // Never for a character that is not a player, nor for nobody.
        EXPECT_FALSE(QuestRules::CanStartFor(*sub_, hero_));
        EXPECT_FALSE(QuestRules::CanStartFor(*sub_, nullptr));
        EXPECT_FALSE(QuestRules::CanEndFor(*sub_, nullptr));
    }
}

// The quest lists belong to players, so for another character the quest's own list is the one
// place that remembers the start.
TEST_F(QuestTest, ANonPlayerIsListedButKeepsNoQuestLists) {
    QuestRules::StartFor(*main_, hero_);
    EXPECT_EQ(Lines(), std::vector<std::string>{"QST_MAIN started CHA_HERO"});
    EXPECT_EQ(List(main_->Players), std::vector<DbObject*>{hero_});
    EXPECT_EQ(anna_->QuestsActive.Count(), 0);
}

TEST_F(QuestTest, StartingAndEndingMakeTheReadersDirtyDownToSubQuests) {
    auto* readsSub = Record<DbCondition>("CND_A");
    readsSub->TimeFlags = 15;
    *readsSub->QuestsActive.AppendOne() = sub_;
    readsSub->OnCreated();
    auto* readsMain = Record<DbCondition>("CND_B");
    readsMain->TimeFlags = 15;
    *readsMain->QuestsDone.AppendOne() = main_;
    readsMain->OnCreated();
    // Refreshing first leaves both conditions clean, so a dirty mark found later must come from
    // Close.
    EXPECT_FALSE(readsSub->Refresh());
    EXPECT_FALSE(readsMain->Refresh());

    // The sub-quest is a dependent of its parent, once, also after a reload.
    sub_->OnCreated();
    // The sub-quest registered in SetUp and so stands before the condition. Running OnCreated
    // again has not added a second entry.
    EXPECT_EQ(List(main_->Dependents()), (std::vector<DbObject*>{sub_, readsMain}));

    sub_->IsActive = 1;  // set without telling anyone
    // The condition that reads the sub-quest is reached in two steps, from the main quest to its
    // dependent sub-quest and on to that quest's readers. That is how it notices the flag set
    // silently above.
    QuestRules::Close(*main_);
    EXPECT_TRUE(readsMain->IsDirty());
    EXPECT_TRUE(readsSub->IsDirty());
    EXPECT_TRUE(readsMain->Refresh());
    EXPECT_TRUE(readsSub->Refresh());
}

TEST_F(QuestTest, AParentQuestCycleEnds) {
    auto* a = Record<DbQuest>("QST_LOOP_A");
    auto* b = Record<DbQuest>("QST_LOOP_B");
    a->ParentQuest = b;
    b->ParentQuest = a;
    a->OnCreated();
    b->OnCreated();

    // A chain of parents that leads back to its start never yields an answer, so the tests refuse
    // it. Start asks no such question: it starts each quest of the loop once, the parent first,
    // and then stops.
    EXPECT_FALSE(QuestRules::CanStart(*a));
    EXPECT_FALSE(QuestRules::CanStartFor(*a, anna_));

    QuestRules::Start(*a);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"QST_LOOP_B started -", "QST_LOOP_A started -"}));
    EXPECT_EQ(a->IsActive, 1);
    EXPECT_EQ(b->IsActive, 1);

    Lines().clear();
    a->IsActive = b->IsActive = 0;
    QuestRules::StartFor(*b, anna_);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"QST_LOOP_A started PLR_ANNA",
                                                 "QST_LOOP_B started PLR_ANNA"}));
    // A quest that names itself as its parent.
    a->ParentQuest = a;
    a->OnCreated();
    // A quest must not depend on itself, or passing on a change would lead straight back to it.
    EXPECT_EQ(a->Dependents().IndexOf(a), -1);
    a->IsActive = 0;
    EXPECT_FALSE(QuestRules::CanStart(*a));
    QuestRules::Close(*b);  // its readers, the loop included, are reached once
    EXPECT_EQ(b->IsDone, 1);
}

// An entry is spread over three lists of the quest log, text, episode and date, that share one
// index. A key already present adds nothing and sends no event, so the world object hears of new
// lines alone.
TEST_F(QuestTest, AJournalKeyIsWrittenOnceWithItsEpisodeAndDate) {
    auto* log = Record<DbQuestLog>("QLG_ANNA");
    auto* episode = Record("EPI_ONE");
    ASSERT_TRUE(log && episode);
    anna_->QuestLog = log;
    anna_->SetProxy(new HearingProxy);
    game_->CurrentEpisode = episode;
    game_->Day = 5;

    AddJournalEntry(anna_, A("JRN_Well"));
    AddJournalEntry(anna_, A("JRN_Well"));
    ASSERT_EQ(log->STR_Journal.Count(), 1);
    EXPECT_EQ(log->STR_Journal[0], A("JRN_Well"));
    ASSERT_EQ(log->EPI_Journal.Count(), 1);
    EXPECT_EQ(log->EPI_Journal[0], A("EPI_ONE"));
    ASSERT_EQ(log->TimeJournal.Count(), 1);
    EXPECT_EQ(log->TimeJournal[0], GameClock::PackDate(*game_));
    EXPECT_EQ(gHeard, std::vector<std::string>{"+ Journal"});

    // Without an episode the line keeps the invalid atom; for every player,
    // those without a quest log get nothing.
    game_->CurrentEpisode = nullptr;
    bert_->SetProxy(new HearingProxy);
    AddJournalEntryToPlayers(A("JRN_Mill"));
    ASSERT_EQ(log->STR_Journal.Count(), 2);
    EXPECT_EQ(log->EPI_Journal[1], Atom());
    // Both proxies write here. Two entries in total mean one for each of Anna's new lines and none
    // for Bert, who has no log.
    EXPECT_EQ(gHeard, (std::vector<std::string>{"+ Journal", "+ Journal"}));
    EXPECT_EQ(bert_->QuestLog, nullptr);

    // Nothing for a record that is not a player, a log of another kind or the
    // invalid key.
    AddJournalEntry(hero_, A("JRN_Gate"));
    AddJournalEntry(anna_, Atom());
    // The field accepts a record of any kind, so the journal has to check that it really is a
    // quest log before writing.
    bert_->QuestLog = main_;
    AddJournalEntry(bert_, A("JRN_Gate"));
    EXPECT_EQ(log->STR_Journal.Count(), 2);
    EXPECT_EQ(gHeard.size(), 2u);
}

// The lists start with 2, 1 and 4 entries, and the texts set the length. The missing episode is
// filled with the invalid atom and the two surplus dates are cut, so the new entry lands at index
// 2 in all three.
TEST_F(QuestTest, AJournalWhoseListsCameApartIsBroughtBackInStep) {
    auto* log = Record<DbQuestLog>("QLG_ANNA");
    anna_->QuestLog = log;
    *log->STR_Journal.AppendOne() = A("JRN_One");
    *log->STR_Journal.AppendOne() = A("JRN_Two");
    *log->EPI_Journal.AppendOne() = A("EPI_ONE");
    for (int i = 0; i < 4; ++i)
        *log->TimeJournal.AppendOne() = 7;

    AddJournalEntry(anna_, A("JRN_Three"));
    ASSERT_EQ(log->STR_Journal.Count(), 3);
    ASSERT_EQ(log->EPI_Journal.Count(), 3);
    ASSERT_EQ(log->TimeJournal.Count(), 3);
    EXPECT_EQ(log->EPI_Journal[0], A("EPI_ONE"));
    EXPECT_EQ(log->EPI_Journal[1], Atom());
    EXPECT_EQ(log->TimeJournal[1], 7);
    EXPECT_EQ(log->TimeJournal[2], GameClock::PackDate(*game_));
}

// Adding a quest again or adding null changes nothing, and marking one done also takes it off the
// active list.
TEST_F(QuestTest, PlayerQuestListsHoldEachQuestOnce) {
    AddActiveQuest(*anna_, main_);
    AddActiveQuest(*anna_, main_);
    AddActiveQuest(*anna_, nullptr);
    EXPECT_EQ(List(anna_->QuestsActive), std::vector<DbObject*>{main_});
    MarkQuestDone(*anna_, main_);
    MarkQuestDone(*anna_, main_);
    MarkQuestDone(*anna_, sub_);  // never active: only done
    EXPECT_EQ(anna_->QuestsActive.Count(), 0);
    EXPECT_EQ(List(anna_->QuestsDone), (std::vector<DbObject*>{main_, sub_}));
}

}  // namespace
