#pragma once
// Quests and the journal. A quest (DbQuest) is unstarted, active or done, for
// the whole game or for the characters listed in its Players; quests nest
// through ParentQuest, and starting a sub-quest starts its parent first. A
// quest only moves forward: unstarted -> active -> done, and Players only
// grows. Each player keeps its active and done quests (QuestsActive,
// QuestsDone) and its journal (the DbQuestLog of its QuestLog field): text
// keys, each at most once, with the episode and the date each was written.
//
// The events start and end quests; they test CanStart, CanEnd and the
// character forms first, since the changes below do not test their
// preconditions. Every change writes one action line to the players
// ("sys" "started" / "ended" / "closed") and invalidates the records that
// read the quest.
//
// A ParentQuest chain that leads back to a quest already on it is a data
// fault: the walk stops there (one line to the module log per quest), so the
// tests answer false and the starts go no further up the chain.

#include "foundation/atom.h"

class DbCharacter;
class DbObject;
class DbPlayer;
class DbQuest;

class QuestRules {
public:
    // Not done, not active, and: no parent quest, or the parent active, or
    // the parent can start.
    static bool CanStart(DbQuest& quest);
    // Not done and active.
    static bool CanEnd(const DbQuest& quest);
    // Not done, not active, the character is a player, and: no parent quest,
    // or the parent can start for the character, or the parent is active with
    // the character among its Players.
    static bool CanStartFor(DbQuest& quest, DbCharacter* character);
    // Not done, active, the character among Players.
    static bool CanEndFor(const DbQuest& quest, DbCharacter* character);

    // Starts the quest for every player of the game: a parent that is not
    // active is started first; then the action line "started", IsActive 1,
    // the readers invalidated, every player added to Players and given the
    // quest as active.
    static void Start(DbQuest& quest);
    // Starts the quest for one character: a parent that is not active for
    // the character is started for it first; then the action line "started"
    // with the character, IsActive 1, the readers invalidated, the character
    // added to Players and, for a player, given the quest as active.
    static void StartFor(DbQuest& quest, DbCharacter* character);
    // Closes the quest for every player: the action line "closed", IsActive
    // 0, IsDone 1, the readers invalidated, every player added to Players and
    // given the quest as done. A parent's sub-quests stay as they are.
    static void Close(DbQuest& quest);
    // The action line "ended" with the character, then Close: ending a quest
    // for one character closes it for every player.
    static void EndFor(DbQuest& quest, DbCharacter* character);

    // After creation and loading: the quest becomes a dependent of its parent
    // (once), so that a change of the parent reaches the sub-quest's readers.
    static void OnCreated(DbQuest& quest);
};

// The player's quest lists: the quest joins QuestsActive (once); leaves
// QuestsActive and joins QuestsDone (once).
void AddActiveQuest(DbPlayer& player, DbObject* quest);
void MarkQuestDone(DbPlayer& player, DbObject* quest);

// A journal line for the player: nothing without a quest log record (kind
// "quest_log"), for the invalid key or a key already written; otherwise the
// key, the id of the game's current episode (the invalid atom when none) and
// the packed date are appended, and the player's world object hears ("+",
// "Journal"). A record that is not a player gets nothing.
void AddJournalEntry(DbObject* player, Atom key);
// The same line for every player of the game.
void AddJournalEntryToPlayers(Atom key);
