#include "rules/game_episode.h"

#include "database/db_generator.h"
#include "database/db_ops.h"
#include "database/db_registry.h"
#include "database/db_world.h"
#include "database/record_body.h"
#include "database/record_lists.h"
#include "database/routine_scheduler.h"
#include "database/storage.h"
#include "foundation/log.h"
#include "foundation/text_document.h"
#include "rules/character_generator.h"
#include "rules/game_clock.h"
#include "rules/game_services.h"
#include "rules/item_generator.h"
#include "rules/magic_effect.h"
#include "rules/record_effects.h"
#include "rules/rules_table.h"
#include "world/placed_proxy.h"
#include "world/record_proxy.h"

Atom RequestedEpisode;
Atom LinkedEpisodeName;
float WorldLevel = 0.0f;
float DifficultyOffset = 0.0f;

namespace {

bool IsKind(DbObject* record, const char* kind) {
    return ObjectPtr(record).Kind().IsText(kind);
}

bool IsFamily(DbObject* record, const char* family) {
    return ObjectPtr(record).Family().IsText(family);
}

RecordArray ListOf(DbObject* record, const char* field) {
    if (!record) return RecordArray();
    RecordArray* list = GetProperty(record, AtomTable::Intern(field)).AsReferences();
    return list ? *list : RecordArray();
}

AtomArray AtomsOf(DbObject* record, const char* field) {
    if (!record) return AtomArray();
    AtomArray* list = GetProperty(record, AtomTable::Intern(field)).AsAtoms();
    return list ? *list : AtomArray();
}

void EmptyList(DbObject* record, const char* field) {
    if (RecordArray* list = GetProperty(record, AtomTable::Intern(field)).AsReferences()) {
        *list = RecordArray();
    }
}

// An atom entry of the server settings' current block; -1 when absent.
Atom ServerSetting(const char* key) {
    TextDocument& settings = UserSettings();
    return settings.GetAtom(settings.FindEntry(AtomTable::Intern(key)), Atom());
}

// The player's quest log loses the journal entries of the episode; the three
// journal lists are parallel and lose the same index.
void DropEpisodeJournal(DbObject* player, Atom episode) {
    DbObject* log = GetReferenceProperty(player, AtomOf<"QuestLog">());
    if (!log) return;
    AtomArray* texts = GetProperty(log, AtomOf<"STR_Journal">()).AsAtoms();
    AtomArray* episodes = GetProperty(log, AtomOf<"EPI_Journal">()).AsAtoms();
    IntArray* times = GetProperty(log, AtomOf<"TimeJournal">()).AsIntegers();
    if (!episodes) return;
    episodes->MakeUnique();
    if (texts) texts->MakeUnique();
    if (times) times->MakeUnique();
    for (int i = episodes->Count() - 1; i >= 0; --i) {
        if ((*episodes)[i] != episode) continue;
        episodes->RemoveRange(i, 1);
        if (texts && i < texts->Count()) texts->RemoveRange(i, 1);
        if (times && i < times->Count()) times->RemoveRange(i, 1);
    }
}

// Whether the location's Exits list holds an exit of that name.
bool HasExitNamed(DbObject* location, Atom name) {
    for (DbObject* exit : ListOf(location, "Exits")) {
        if (exit && exit->Id() == name) return true;
    }
    return false;
}

// Whether the definition of the id makes episodes (a template whose "Type" is
// "episode"), asked without making a record.
bool MakesEpisode(Atom id) {
    const DbGenerator* definition = DbRegistry::FindDefinition(id);
    if (!definition) return false;
    const Atom kind = definition->GetKind();
    if (!kind.IsText("F_generic") && !kind.IsText("F_character")) return false;
    return static_cast<const DbGenericGenerator*>(definition)->Type.IsText("episode");
}

// The location's world object creates and places the records its spot list
// names: every spot of the group "PROPS" a new instance of the spot's name,
// then every spot of "ITEMS" an item from the template of that name.
void CreateSpotObjects(DbObject* location) {
    auto* place = dynamic_cast<world::LocationLevel*>(world::LocationVisual(location, false));
    if (!place) return;
    for (const Atom group : {AtomOf<"PROPS">(), AtomOf<"ITEMS">()}) {
        const SpotChoiceList spots = place->GetGroupSpots(group);
        for (const SpotChoice& spot : spots)
            place->CreateSpotObject(group, spot.name, spot.index);
    }
}

}  // namespace

void GameEpisodes::RequestEpisode(Atom episode) {
    RequestedEpisode = episode;
}

void GameEpisodes::StartPendingEpisode(DbGame& game) {
    const Atom requested = RequestedEpisode;
    RequestedEpisode = Atom();
    if (!requested.IsValid()) return;
    const AtomArray names = DbRegistry::ListClassNamesWithPrefix(requested.Text());
    // Checked before anything is reset: resetting for a request that links no
    // episode would leave the players nowhere, with no episode to play.
    if (names.Count() == 0) {
        CurrentLog->Printf(
            "GameEpisodes::StartPendingEpisode(%s) warning: no definition begins with the name; "
            "the request is dropped.",
            requested.Text());
        return;
    }
    if (!MakesEpisode(names[0])) {
        CurrentLog->Printf(
            "GameEpisodes::StartPendingEpisode(%s) warning: '%s' is not an episode; the request "
            "is dropped.",
            requested.Text(), names[0].Text());
        return;
    }
    ResetForEpisode(game);
    DbObject* episode = DbFindOrCreate(ObjectHandle(names[0], 0));
    if (IsKind(episode, "episode")) LinkWorld(game, episode);
    GameClock::UpdateActiveLocations(game);
}

void GameEpisodes::ResetForEpisode(DbGame& game) {
    DbFlushDestroyQueue();
    DbObject* episode = game.CurrentEpisode;
    GameServices& services = GetGameServices();
    RecordArray keep;
    const RecordArray players = game.Players;
    for (DbObject* player : players) {
        if (!IsKind(player, "player")) continue;
        if (episode) {
            if (services.removeItemsByName) {
                services.removeItemsByName(player, AtomsOf(episode, "EndRemovedItems"));
            }
            if (GetIntProperty(episode, AtomOf<"NoRestart">()) == 0) {
                if (AtomArray* done = GetProperty(player, AtomOf<"EpisodesDone">()).AsAtoms()) {
                    done->MakeUnique();
                    done->AddUnique(episode->Id());
                }
            }
        }
        EmptyList(player, "QuestsActive");
        EmptyList(player, "QuestsDone");
        SetReferenceProperty(player, AtomOf<"Focus">(), nullptr);
        SetReferenceProperty(player, AtomOf<"Enemy">(), nullptr);
        SetReferenceProperty(player, AtomOf<"DamageEnemy">(), nullptr);
        EmptyList(player, "ForcedEnemy");
        EmptyList(player, "ForcedAlly");
        SetReferenceProperty(player, AtomOf<"Location">(), nullptr);
        // A dialog the player's interface holds open stays behind with the
        // episode left, and its partner with it: the records it names are not
        // kept for it.
        if (DbObject* interface = GetReferenceProperty(player, AtomOf<"Interface">())) {
            SetReferenceProperty(interface, AtomOf<"Dialog">(), nullptr);
            SetReferenceProperty(interface, AtomOf<"DialogPartner">(), nullptr);
            EmptyList(interface, "DialogAnswers");
        }
        *keep.AppendOne() = player;
    }

    game.Players = RecordArray();
    game.CurrentEpisode = nullptr;
    game.ObjectsOnTime = RecordArray();
    game.ObjectsOnTurn = RecordArray();
    game.ObjectsOnDay = RecordArray();
    game.ObjectsOnTick = RecordArray();
    game.ActiveLocations = RecordArray();
    game.LockSpace = RecordArray();
    game.LockJournal = Atom();
    game.ActiveQuests = nullptr;
    game.LockTime = 0;

    keep = DbCollectReachable(keep);
    *keep.AppendOne() = DbFindOrCreate(ObjectHandle(AtomOf<"GAME">(), 0));
    *keep.AppendOne() = DbFindOrCreate(ObjectHandle(AtomOf<"WEATHER">(), 0));
    const RecordSet kept(keep.begin(), keep.end());
    const RecordArray all = DbAllObjects(false);
    for (DbObject* record : all) {
        if (record && kept.count(record) == 0) DbDestroyObject(record->Id(), record->Number());
    }
    DbFlushDestroyQueue();
}

void GameEpisodes::LinkWorld(DbGame& game, DbObject* episode) {
    if (!episode) return;
    // Every logic record and character of the world goes back on the game's
    // notification lists and its conditions' dependents, one at a time.
    const RecordListIndexScope lists;
    GameServices& services = GetGameServices();
    // 1. The episode's movie plays for the next entering player; no routine of
    //    the old world runs on.
    LinkedEpisodeName = episode->Id();
    GetRoutineScheduler().Clear();

    // 2. The episode's clock.
    game.Time = 0;
    game.Turn = 0;
    game.Tick = 0;
    game.LockTime = 0;
    game.CurrentEpisode = episode;
    game.DaysSpent = 0;
    game.TimeSpent = 0;
    const int32_t limit = GetIntProperty(episode, AtomOf<"TimeLimit">());
    game.TimeLimit = limit > 0 ? limit : 30;
    game.TimeRequired = GetIntProperty(episode, AtomOf<"TimeRequired">());

    // 3-5. The players and the difficulty from the sum of their levels.
    game.Players = DbObjectsOfKind(AtomOf<"player">(), false);
    float levels = 0.0f;
    const RecordArray players = game.Players;
    for (DbObject* player : players) {
        if (services.finishStatistics) services.finishStatistics(player);
        levels += GetFloatProperty(player, AtomOf<"Level">());
        if (services.removeItemsByName) {
            services.removeItemsByName(player, AtomsOf(episode, "RemovedItems"));
        }
        DropEpisodeJournal(player, episode->Id());
    }
    game.DifficultyLevel = RulesTable::GameLevelFromCharacterLevel(levels);
    WorldLevel = game.DifficultyLevel + DifficultyOffset;

    // 6-7. The logic records put themselves back on the notification lists.
    game.ObjectsOnDay = RecordArray();
    game.ObjectsOnTime = RecordArray();
    game.ObjectsOnTurn = RecordArray();
    game.ObjectsOnTick = RecordArray();
    const RecordArray triggers = DbObjectsOfFamily(AtomOf<"trigger">(), false);
    for (DbObject* trigger : triggers)
        trigger->OnCreated();
    for (DbObject* trigger : triggers)
        InvalidateTree(trigger);

    // 8. The episode's characters are made anew at the world level: the
    //    argument {FLOAT, WorldLevel}, which the character generator adds to
    //    WorldLevel (so they come out at twice the world level).
    for (DbObject* character : ListOf(episode, "Characters")) {
        if (character) RegenerateAtWorldLevel(character);
    }

    // 9. The first notifications.
    for (DbObject* record : RecordArray(game.ObjectsOnDay)) {
        if (record) record->OnNewDay();
    }
    for (DbObject* record : RecordArray(game.ObjectsOnTime)) {
        if (record) record->OnPartOfDay();
    }
    for (DbObject* record : RecordArray(game.ObjectsOnTurn)) {
        if (record) record->OnClockTick();
    }
    for (DbObject* record : RecordArray(game.ObjectsOnTick)) {
        if (record) record->OnFrame();
    }

    // 10-13. The start location and the starting exit.
    Atom startExit = GetProperty(episode, AtomOf<"StartingExit">()).ToAtom();
    DbObject* start = nullptr;
    const Atom exitSetting = ServerSetting("Exit");
    if (exitSetting.IsValid()) {
        startExit = exitSetting;
    } else {
        const Atom locationSetting = ServerSetting("Location");
        if (locationSetting.IsValid()) {
            DbObject* location = DbFindObject(locationSetting, 0);
            if (IsFamily(location, "location")) {
                start = location;
                startExit = Atom();
            }
        }
    }
    if (!start) {
        for (DbObject* location : ListOf(episode, "Locations")) {
            if (IsFamily(location, "location") && HasExitNamed(location, startExit)) {
                start = location;
                break;
            }
        }
    }
    if (!start) {
        const RecordArray homes = ListOf(episode, "HomeLocations");
        if (homes.Count() > 0) start = homes[0];
    }
    if (!startExit.IsValid() && IsFamily(start, "location")) {
        const RecordArray exits = ListOf(start, "Exits");
        if (exits.Count() > 0 && exits[0]) startExit = exits[0]->Id();
    }

    // 14. The players enter the start location (their travel operation).
    if (start) {
        for (DbObject* player : RecordArray(game.Players)) {
            if (player) player->Use(start);
        }
    }

    // 15. The shops are stocked.
    for (DbObject* shop : ListOf(episode, "Shops")) {
        if (IsKind(shop, "shop")) shop->OnNewDay();
    }

    // 16. Every location's props, exits and events take their spots. An exit
    //     or event finds its location by the lists that hold it: indexed once
    //     for the whole placement.
    const Atom defaultSpot = AtomOf<"default">();
    const world::ListingIndexScope listings;
    for (DbObject* location : ListOf(episode, "Locations")) {
        if (!IsFamily(location, "location")) continue;
        for (DbObject* prop : ListOf(location, "Props")) {
            if (!IsFamily(prop, "prop")) continue;
            SetReferenceProperty(prop, AtomOf<"Location">(), location);
            prop->TakeSpot(prop->Id(), defaultSpot, 0);
        }
        for (DbObject* exit : ListOf(location, "Exits")) {
            if (exit) exit->TakeFreeSpot(exit->Id(), defaultSpot);
        }
        for (DbObject* event : ListOf(location, "Events")) {
            if (event) event->TakeFreeSpot(event->Id(), defaultSpot);
        }
        CreateSpotObjects(location);
    }

    // 17. The players take their start spot.
    for (DbObject* player : RecordArray(game.Players)) {
        if (player) player->TakeFreeSpot(AtomOf<"EXITS">(), startExit);
    }

    // 18. The game record's own start: the record's, then the calendar's.
    game.DbObject::OnCreated();
    GameClock::OnCreated(game);
}

// The game record's own operations (database/db_world.h) are the rules'.
void DbGame::LinkWorld(DbObject* episode) {
    GameEpisodes::LinkWorld(*this, episode);
}

void DbGame::UpdateActiveLocations() {
    GameClock::UpdateActiveLocations(*this);
}

void DbGame::StartPendingEpisode() {
    GameEpisodes::StartPendingEpisode(*this);
}

void InstallGameRules() {
    GameRecordHooks& hooks = GetGameRecordHooks();
    hooks.onCreated = &GameClock::OnCreated;
    hooks.onClockTick = &GameClock::OnClockTick;
    hooks.onPartOfDay = &GameClock::OnPartOfDay;
    hooks.onNewDay = &GameClock::OnNewDay;
    hooks.onFrame = &GameClock::OnFrame;
    InstallItemGenerator();
    InstallMagicEffectHooks();
    InstallRecordEffects();
}
