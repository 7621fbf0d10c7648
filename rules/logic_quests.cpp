/*
 * Moves quests from unstarted to active to done, and keeps the players' quest lists and journals.
 * The tests and the starts recurse up the ParentQuest chain, and each level holds a ChainWalk on
 * one shared stack so that a loop ends the recursion. A start or a close writes its action line,
 * sets the flags, invalidates the readers and then hands the quest to the players, in that order.
 * Journal lines are independent of quests: they go straight into a player's quest log record.
 */
#include "rules/logic_quests.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "database/db_character.h"
#include "database/db_logic.h"
#include "database/db_world.h"
#include "database/record_body.h"
#include "foundation/log.h"
#include "rules/game_clock.h"
#include "rules/logic_conditions.h"
#include "rules/logic_lists.h"

namespace {

bool IsQuest(DbObject* record) {
    return ObjectPtr(record).IsKind(AtomOf<"quest">());
}

bool IsPlayer(DbObject* record) {
    return ObjectPtr(record).IsKind(AtomOf<"player">());
}

// The parent when ParentQuest holds a quest; null for a top quest.
DbQuest* ParentOf(const DbQuest& quest) {
    return IsQuest(quest.ParentQuest) ? static_cast<DbQuest*>(quest.ParentQuest) : nullptr;
}

// The quests whose walk up the parent chain is under way, innermost last. A
// quest met again on its own chain would walk round the loop for ever.
class ChainWalk {
public:
    // Pushes the quest unless it is already on the stack. If A has parent B and B has parent A,
    // CanStart(A) pushes A, then B, and the second visit to A finds the first entry and is marked
    // looped.
    explicit ChainWalk(const DbQuest& quest) {
        std::vector<const DbQuest*>& walking = Walking();
        looped_ = std::find(walking.begin(), walking.end(), &quest) != walking.end();
        if (looped_) {
            NoteLoop(quest);
        } else {
            walking.push_back(&quest);
        }
    }
    ~ChainWalk() {
        // A looped walk pushed nothing, and popping would remove an entry that an outer walk still
        // relies on. The other walks end in reverse order of their start, so the last entry is
        // their own.
        if (!looped_) Walking().pop_back();
    }
    // A copied walk would pop the same entry a second time.
    ChainWalk(const ChainWalk&) = delete;
    ChainWalk& operator=(const ChainWalk&) = delete;

    // The quest is on its own parent chain: the walk stops here.
    bool Looped() const { return looped_; }

private:
    static std::vector<const DbQuest*>& Walking() {
        static std::vector<const DbQuest*> walking;
        return walking;
    }
    static void NoteLoop(const DbQuest& quest) {
        static std::unordered_set<int32_t> noted;
        // The second member of the insert result is false for an id already noted, so repeated
        // tests of the same quest do not fill the log.
        if (!noted.insert(quest.Id().Value()).second) return;
        CurrentLog->Printf(
            "DbQuest(%s) warning: the quest is its own parent quest through its "
            "ParentQuest chain; the chain is not followed further.",
            quest.Id().Text());
    }

    bool looped_ = false;
};

DbPlayer* AsPlayer(DbObject* record) {
    return IsPlayer(record) ? static_cast<DbPlayer*>(record) : nullptr;
}

// The game's players, copied: what they are told may change the list.
RecordArray GamePlayers() {
    const DbGame* game = CurrentGame();
    if (!game) return RecordArray();
    // The assignment may leave both arrays on the same storage; MakeUnique gives this one its own.
    RecordArray players = game->Players;
    players.MakeUnique();
    return players;
}

// The quest's readers are evaluated anew.
void Changed(DbQuest& quest) {
    InvalidateChildren(&quest);
}

}  // namespace

bool QuestRules::CanStart(DbQuest& q) {
    if (q.IsDone != 0 || q.IsActive != 0) return false;
    const ChainWalk walk(q);
    if (walk.Looped()) return false;
    DbQuest* parent = ParentOf(q);
    // The climb stops at the first active parent. A done parent blocks its sub-quests: Close left
    // its IsActive at 0, and CanStart answers false for it because of IsDone.
    return !parent || parent->IsActive != 0 || CanStart(*parent);
}

bool QuestRules::CanEnd(const DbQuest& q) {
    return q.IsDone == 0 && q.IsActive != 0;
}

bool QuestRules::CanStartFor(DbQuest& q, DbCharacter* character) {
    if (q.IsDone != 0 || q.IsActive != 0 || !IsPlayer(character)) return false;
    const ChainWalk walk(q);
    if (walk.Looped()) return false;
    DbQuest* parent = ParentOf(q);
    // CanStartFor is false for an active parent, so the last test then decides. A parent active
    // only for other characters therefore blocks this one.
    return !parent || CanStartFor(*parent, character) || parent->IsActiveFor(character);
}

bool QuestRules::CanEndFor(const DbQuest& q, DbCharacter* character) {
    return q.IsDone == 0 && q.IsActive != 0 && character && q.Players.IndexOf(character) >= 0;
}

void QuestRules::Start(DbQuest& q) {
    const ChainWalk walk(q);
    if (walk.Looped()) return;
    // The parent first, so that its line comes before the sub-quest's.
    DbQuest* parent = ParentOf(q);
    if (parent && parent->IsActive == 0) Start(*parent);
    LogRecordAction(&q, AtomOf<"sys">(), AtomOf<"started">(), Atom());
    q.IsActive = 1;
    // The flag is set before this, so that readers evaluated anew find the quest active.
    Changed(q);
    const RecordArray players = GamePlayers();
    // Players is filled for everyone before the first player's own list changes, so that the
    // second loop works on a quest with its full list.
    for (DbObject* player : players)
        AddRecordOnce(q.Players, player);
    for (DbObject* player : players) {
        if (DbPlayer* p = AsPlayer(player)) AddActiveQuest(*p, &q);
    }
}

void QuestRules::StartFor(DbQuest& q, DbCharacter* character) {
    if (!character) return;
    const ChainWalk walk(q);
    if (walk.Looped()) return;
    DbQuest* parent = ParentOf(q);
    // Being active is not enough for the parent. If it runs for another character only, it is
    // started again for this one, which writes a second "started" line and adds the character to
    // its Players.
    if (parent && !(parent->IsActive != 0 && parent->Players.IndexOf(character) >= 0)) {
        StartFor(*parent, character);
    }
    LogRecordAction(&q, AtomOf<"sys">(), AtomOf<"started">(), character->Id());
    q.IsActive = 1;
    Changed(q);
    AddRecordOnce(q.Players, character);
    // Any character can join Players, but only a player record has a QuestsActive list to fill.
    if (DbPlayer* player = AsPlayer(character)) AddActiveQuest(*player, &q);
}

void QuestRules::Close(DbQuest& q) {
    LogRecordAction(&q, AtomOf<"sys">(), AtomOf<"closed">(), Atom());
    q.IsActive = 0;
    q.IsDone = 1;
    // Both flags are changed first, so that no reader evaluated here finds the quest neither
    // active nor done.
    Changed(q);
    const RecordArray players = GamePlayers();
    for (DbObject* player : players)
        AddRecordOnce(q.Players, player);
    for (DbObject* player : players) {
        // A player who never had the quest active still gets it among the done ones.
        if (DbPlayer* p = AsPlayer(player)) MarkQuestDone(*p, &q);
    }
}

void QuestRules::EndFor(DbQuest& q, DbCharacter* character) {
    LogRecordAction(&q, AtomOf<"sys">(), AtomOf<"ended">(), character ? character->Id() : Atom());
    Close(q);
}

void QuestRules::OnCreated(DbQuest& q) {
    if (DbQuest* parent = ParentOf(q)) {
        // A quest that names itself as parent must not become its own dependent.
        if (parent != &q) AddRecordOnce(parent->Dependents(), &q);
    }
}

void AddActiveQuest(DbPlayer& player, DbObject* quest) {
    AddRecordOnce(player.QuestsActive, quest);
}

void MarkQuestDone(DbPlayer& player, DbObject* quest) {
    if (!quest) return;
    const int at = player.QuestsActive.IndexOf(quest);
    if (at >= 0) {
        // The array may share its storage, so it is separated before the cut; its contents stay
        // equal and the index found above remains valid.
        player.QuestsActive.MakeUnique();
        player.QuestsActive.RemoveRange(at, 1);
    }
    AddRecordOnce(player.QuestsDone, quest);
}

void AddJournalEntry(DbObject* record, Atom key) {
    DbPlayer* player = AsPlayer(record);
    if (!player || !key.IsValid()) return;
    if (!ObjectPtr(player->QuestLog).IsKind(AtomOf<"quest_log">())) return;
    auto* log = static_cast<DbQuestLog*>(player->QuestLog);
    if (log->STR_Journal.IndexOf(key) >= 0) return;

    const DbGame* game = CurrentGame();
    DbObject* episode = game ? GameClock::GetCurrentEpisode(*game) : nullptr;
    const Atom episodeId = episode ? episode->Id() : Atom();
    // Without a current game the line is still written, with the invalid atom as episode and 0 as
    // date.
    const int32_t date = game ? GameClock::PackDate(*game) : 0;

    // The three lists go in step; a saved journal whose lists came apart is
    // brought back in step with the keys first, so that every line keeps
    // its own episode and date.
    const int n = log->STR_Journal.Count();
    log->STR_Journal.MakeUnique();
    log->EPI_Journal.MakeUnique();
    log->TimeJournal.MakeUnique();
    const int epi = log->EPI_Journal.Count();
    const int time = log->TimeJournal.Count();
    log->EPI_Journal.Resize(n + 1);
    log->TimeJournal.Resize(n + 1);
    // With 3 keys and 1 episode, the list grows to 4, slots 1 and 2 get the invalid atom and slot
    // 3 is for the new line. With 5 episodes it is cut to 4 and this loop does not run.
    for (int i = std::min(epi, n); i < n; ++i)
        log->EPI_Journal.Data()[i] = Atom();
    for (int i = std::min(time, n); i < n; ++i)
        log->TimeJournal.Data()[i] = 0;
    *log->STR_Journal.AppendOne() = key;
    // The key was appended at index n, so its episode and date belong at the same index.
    log->EPI_Journal.Data()[n] = episodeId;
    log->TimeJournal.Data()[n] = date;

    // Fired last, so that a listener finds all three lists complete. The early returns above fire
    // nothing.
    player->FireEvent(AtomOf<"+">(), AtomOf<"Journal">());
}

void AddJournalEntryToPlayers(Atom key) {
    const RecordArray players = GamePlayers();
    for (DbObject* player : players)
        AddJournalEntry(player, key);
}
