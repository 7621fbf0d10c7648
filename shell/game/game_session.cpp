#include "shell/game/game_session.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "database/base_records.h"
#include "database/db_character.h"
#include "database/db_ops.h"
#include "database/db_registry.h"
#include "database/db_world.h"
#include "database/definition_documents.h"
#include "database/record_body.h"
#include "database/save_slots.h"
#include "database/storage.h"
#include "database/storage_paths.h"
#include "database/text_table.h"
#include "foundation/random.h"
#include "interface/db_interface.h"
#include "interface/text_grid.h"
#include "interface/ui_document.h"
#include "rules/character_generator.h"
#include "rules/game_clock.h"
#include "rules/game_episode.h"
#include "rules/magic_table.h"
#include "rules/rules_table.h"
#include "script/script_table.h"
#include "script/script_trace.h"
#include "shell/engine_interfaces.h"
#include "shell/game/client_link.h"
#include "world/location_proxy.h"
#include "world/magic_proxy.h"
#include "world/record_proxy.h"
#include "world/world_proxy.h"

namespace {

// The interface record of a player record; null when the record is not a
// player or its "Interface" is not an interface record.
DbInterface* InterfaceOfPlayer(DbObject* record) {
    if (record == nullptr || !record->GetKind().IsText("player")) return nullptr;
    DbObject* interface = static_cast<DbPlayer*>(record)->Interface;
    if (interface == nullptr || !interface->GetKind().IsText("interface")) return nullptr;
    return static_cast<DbInterface*>(interface);
}

// Undoes a binding in both directions: the link no longer reaches the record
// (nor the character component of a world that may go), the record no longer
// reaches the link.
void Unbind(DbInterface* interface) {
    if (interface == nullptr) return;
    if (ClientLink* link = LinkOfChannel(interface->GetClientLink())) {
        link->SetInterface(nullptr);
        link->SetCharacterComponent(nullptr);
    }
    interface->SetClientLink(nullptr);
}

}  // namespace

void ConsoleLine(const char* text) {
    if (EngineServer != nullptr) EngineServer->CPrint(text);
}

namespace {

// The console line of a game that cannot start, with the reason. Without any
// definition, where to look.
void SayWhyTheGameCannotStart(const std::string& reason) {
    std::string line = "GameSession: the game cannot start: " + reason;
    if (DbRegistry::ClassCount() == 0)
        line += " (is global.hxm there and whole, and are the base files it names?)";
    ConsoleLine(line.c_str());
}

// What keeps the game's own data from being played on: a base file damaged or
// missing, or a definition document a record needs that is missing. Empty when
// the data is whole.
std::string WhyTheGameDataIsNotWhole(const BaseDatabaseLoad& base) {
    std::string refusal = base.Reasons();
    if (refusal.empty()) refusal = DescribeMissingDocuments(FindMissingDefinitionDocuments());
    return refusal;
}

}  // namespace

GameSession& GameSession::Instance() {
    static GameSession session;
    return session;
}

DbGame* GameSession::Game() const {
    DbGame* game = CurrentGame();
    return game == releasedGame_ ? nullptr : game;
}

// ---------------------------------------------------------------------------
// Start

int32_t GameSession::Start(Atom episode, float level) {
    SessionLevel = level;
    DifficultyOffset = level;
    ReloadBaseRecords();
    ScriptTrace::LoadDebugList();
    TextGrid::Resize(120, 53);
    EffectiveDifficulty = 0.0f;
    // The records of an earlier game go below: no client stays bound to them.
    ReleaseClientTable();
    DbRegistry::ClearClassList();
    const BaseDatabaseLoad base = LoadBaseDatabase();
    std::string logProblem;
    DbInit(&logProblem);
    if (!logProblem.empty())
        ConsoleLine(("GameSession: the record log is not written: " + logProblem).c_str());
    releasedGame_ = nullptr;
    // A load of an earlier game that was never shown does not carry over: a
    // new game autosaves when it enters its first location.
    JustLoaded = 0;

    // Without the game's own data whole, no game is played: a save that does
    // not load would be blamed on the save and set aside, one that loads
    // would be played on damaged data, and a new game would start over them.
    // The saves stay as they are.
    if (StorageSourceCount() == 0) {
        SayWhyTheGameCannotStart("'" +
                                 std::string(JoinPath(UserFolder().folder, "global.hxm").CStr()) +
                                 "' names no database source");
        return 0;
    }
    const std::string refusal = WhyTheGameDataIsNotWhole(base);
    if (!refusal.empty()) {
        ConsoleLine(
            ("GameSession: the game cannot start: " + refusal + "; the saves are kept as they are")
                .c_str());
        return 0;
    }
    if (DbRegistry::ClassCount() == 0) {
        SayWhyTheGameCannotStart("no database source gave any definition");
        return 0;
    }
    // A save that cannot be read is not damaged: no new game starts over it.
    std::string unreadable;
    const SlotLoad resumed = LoadSlotOf("", &unreadable);
    if (resumed == SlotLoad::kRefused) {
        SayWhyTheGameCannotStart("a save cannot be read: " + unreadable +
                                 "; the saves are kept as they are");
        return 0;
    }
    if (resumed != SlotLoad::kLoaded) {
        if (resumed == SlotLoad::kDamaged) {
            ConsoleLine("GameSession: no save of the unnamed slot loads; a new game starts");
        }
        DbFindOrCreate(ObjectHandle(AtomOf<"GAME">(), 0));
        DbGame* game = Game();
        // A game that cannot start says why, once (the host ends with a failure).
        if (game == nullptr) {
            SayWhyTheGameCannotStart(DbRegistry::ClassCount() == 0
                                         ? "no database source gave any definition"
                                         : "the database defines no record GAME");
            return 0;
        }
        // The players are made anew at the start level, the argument the
        // world level itself (the generator adds it to WorldLevel).
        WorldLevel = level;
        const RecordArray players = game->Players;
        for (DbObject* player : players)
            RegenerateAtWorldLevel(player);
        DbObject* episodeRecord = DbFindOrCreate(ObjectHandle(episode, 0));
        if (episodeRecord == nullptr || !episodeRecord->GetKind().IsText("episode")) {
            char reason[256];
            std::snprintf(reason, sizeof reason, "'%.200s' is not an episode of the database",
                          episode.Text());
            SayWhyTheGameCannotStart(reason);
            return 0;
        }
        GameEpisodes::LinkWorld(*game, episodeRecord);
        SaveHeroRecords(episode);
    }
    RelocateRequest = 0;
    state_ = kSessionStarted;
    return 1;
}

void GameSession::ReloadBaseRecords() {
    RulesTable::Load(StorageFindBlock(AtomOf<"Global">(), AtomOf<"Rules">()));
    MagicTable::Load(StorageFindBlock(AtomOf<"Global">(), AtomOf<"Magic">()));
}

// ---------------------------------------------------------------------------
// The client table

ClientEntry* GameSession::FindEntry(EngineClient client) {
    for (ClientEntry& entry : ClientTable) {
        if (entry.interface == nullptr) continue;
        const ClientChannel* link = entry.interface->GetClientLink();
        if (link != nullptr && link->Client() == client) return &entry;
    }
    return nullptr;
}

ClientLink* GameSession::FindLink(EngineClient client) {
    ClientEntry* entry = FindEntry(client);
    return entry != nullptr ? LinkOfChannel(entry->interface->GetClientLink()) : nullptr;
}

bool GameSession::AllClientsReport(int32_t state) const {
    if (ClientTable.Count() == 0) return false;
    for (const ClientEntry& entry : ClientTable) {
        if (entry.state != state) return false;
    }
    return true;
}

void GameSession::MarkClientsWaiting() {
    for (ClientEntry& entry : ClientTable)
        entry.state = -1;
}

void GameSession::AskClients(int32_t state) {
    for (int i = 0; i < ClientTable.Count(); ++i) {
        ClientTable[i].state = -1;
        if (DbInterface* interface = ClientTable[i].interface) {
            if (const ClientChannel* link = interface->GetClientLink()) {
                link->SendEvent(ClientEvent{0, state, 0, 0});
            }
        }
    }
}

void GameSession::ReleaseClientTable() {
    for (ClientEntry& entry : ClientTable)
        Unbind(entry.interface);
    ClientTable.Release();
}

bool GameSession::OnPlayerEnter(ClientLink* link, const char* id) {
    // One client is served; later ones are not bound.
    if (ClientTable.Count() > 0 || link == nullptr) return false;
    DbObject* record = DbFindOrCreate(ObjectHandle(AtomTable::Intern(id != nullptr ? id : ""), 0));
    DbInterface* interface = InterfaceOfPlayer(record);
    if (interface == nullptr) {
        // No entry is made for a client that cannot be bound: it would keep
        // the session waiting for an answer that never comes and refuse every
        // later client.
        char line[256];
        std::snprintf(line, sizeof line,
                      "GameSession::OnPlayerEnter: '%s' is not a player record with an "
                      "interface record; the client is not bound",
                      id != nullptr ? id : "");
        ConsoleLine(line);
        return false;
    }
    Unbind(interface);
    ClientEntry* entry = ClientTable.AppendOne();
    entry->interface = interface;
    entry->state = -1;
    interface->SetClientLink(link);
    interface->BindHudPanels();
    link->SetInterface(interface);
    if (LinkedEpisodeName.IsValid()) {
        interface->Notify(AtomOf<"interface">(), AtomOf<"playMovie">(), LinkedEpisodeName);
        LinkedEpisodeName = Atom();
    }
    // A save or load that failed before the client came is told at once: a
    // run may end before the location is shown.
    TellPendingFailures();
    return false;
}

void GameSession::OnPlayerExit(ClientLink* link) {
    if (link == nullptr) return;
    for (int i = 0; i < ClientTable.Count(); ++i) {
        DbInterface* interface = ClientTable[i].interface;
        if (interface == nullptr || interface->GetClientLink() != link) continue;
        Unbind(interface);
        ClientTable.RemoveRange(i, 1);
        return;
    }
}

int32_t GameSession::OnConsoleClick(uint32_t x, uint32_t y, uint8_t skip) {
    if (skip == 0 && ClientTable.Count() > 0 && ClientTable[0].interface != nullptr) {
        ClientTable[0].interface->OnConsoleClick(x, y);
    }
    return 1;
}

// ---------------------------------------------------------------------------
// The tick

void GameSession::Tick() {
    // World objects released while their own commands ran end here, before
    // anything of the new tick can reach them.
    WorldProxy::DeleteReleased();
    ++ticksRun_;
    switch (state_) {
        case kSessionStarted:
            EnterFirstLocation();
            break;
        case kSessionLeaving:
            if (AllClientsReport(kSessionLeaving)) EnterNextLocation();
            break;
        case kSessionLoaded:
            if (AllClientsReport(kSessionLoaded)) ShowLocation();
            break;
        case kSessionRunning:
            if (AllClientsReport(kSessionRunning)) RunGameTick();
            break;
        default:
            break;
    }
}

void GameSession::EnterFirstLocation() {
    DbGame* game = Game();
    if (game == nullptr || game->ActiveLocations.Count() == 0) return;
    CurrentLocation = ObjectHandle::FromRecord(game->ActiveLocations[0]);
    LoadCurrentLocation();
}

void GameSession::EnterNextLocation() {
    if (PendingLoad != 0) {
        // The load leaves and enters the location itself: the leave it asked
        // for is done (after "quitgame" no running tick took it).
        PendingLoad = 0;
        RelocateRequest = 0;
        SharedString folder;
        // A slot that holds no file of its last save nor of the save before
        // cannot be loaded and tears nothing down: the game goes on where it
        // was. One that lost a file goes on as a slot that does not load: its
        // lone file is set aside and the save before it tried.
        std::string refusal;
        if (!SlotFolderOf(PendingLoadSlot.CStr(), folder) || !SlotHoldsAFile(folder)) {
            TellLoadFailed(PendingLoadSlot.CStr(), "the slot holds no save; the game goes on");
        } else if (!LoadDefinitionsForALoad(&refusal) || FindUnreadableSlotFile(folder, &refusal)) {
            // Nothing of the game or of the slot is touched: a save is not
            // judged without the definitions its records are made from, nor
            // taken for damaged because it cannot be read.
            TellLoadFailed(PendingLoadSlot.CStr(), refusal + "; its files are kept as they are");
        } else {
            // The game as it stands, to go back to when the slot does not load.
            SlotSnapshot before;
            before.Take(SaveVisualRecords);
            ReleaseClientTable();
            releasedGame_ = nullptr;
            ScriptTableCache::Clear();
            StorageReloadSources();
            ReloadBaseRecords();
            ScriptTrace::LoadDebugList();
            if (LoadSlotOf(PendingLoadSlot.CStr()) != SlotLoad::kLoaded) {
                TellLoadFailed(PendingLoadSlot.CStr(),
                               "the slot's saves do not load; the game goes on");
                if (before.Restore(LoadVisualRecords) == SlotLoad::kLoaded) AfterSlotLoad();
            }
            if (DbGame* game = Game()) {
                GameClock::UpdateActiveLocations(*game);
                if (game->ActiveLocations.Count() > 0) {
                    CurrentLocation = ObjectHandle::FromRecord(game->ActiveLocations[0]);
                }
            }
        }
    }
    LoadCurrentLocation();
}

bool GameSession::LoadDefinitionsForALoad(std::string* why) {
    // "quitgame" let the definitions go with the game; a load after it reads
    // the base files again, as the start does, and refuses on what the start
    // refuses.
    if (DbRegistry::ClassCount() != 0) return true;
    std::string refusal = WhyTheGameDataIsNotWhole(LoadBaseDatabase());
    if (refusal.empty() && DbRegistry::ClassCount() == 0)
        refusal = "no database source gave any definition";
    if (refusal.empty()) return true;
    *why = refusal;
    return false;
}

void GameSession::LoadCurrentLocation() {
    WorldProxy* location = FindLocationProxy(CurrentLocation);
    if (location == nullptr) return;
    MarkClientsWaiting();
    state_ = kSessionBusy;
    LocationProxy::LoadPathGrid(location);
    state_ = kSessionLoaded;
}

void GameSession::ShowLocation() {
    WorldProxy* location = FindLocationProxy(CurrentLocation);
    if (location == nullptr) return;
    MarkClientsWaiting();
    state_ = kSessionBusy;
    {
        // Each exit and event shown finds its location by the lists that hold
        // it: indexed once for the whole location instead of a search of
        // every location for each of them.
        const world::ListingIndexScope listings;
        location->SetShown(true);
    }
    // An autosave that failed was told as such: no notice says it was made.
    const bool announce = JustLoaded == 0 && !lastSaveFailed_;
    const Atom autoSave =
        announce ? AtomTable::Intern(TextTable::Global().Lookup(AtomOf<"MSG_AutoSave">(), 0))
                 : Atom();
    const auto* environment =
        static_cast<const UiDocument*>(location->QueryComponent(AtomOf<"TLTXProxy">()));
    for (int i = 0; i < ClientTable.Count(); ++i) {
        DbInterface* interface = ClientTable[i].interface;
        if (interface == nullptr) continue;
        interface->ResetStance();
        ClientLink* link = LinkOfChannel(interface->GetClientLink());
        if (link != nullptr) {
            if (link->CharacterComponent() == nullptr) {
                if (WorldProxy* character = ProxyOfRecord(interface->GetPlayer())) {
                    link->SetCharacterComponent(static_cast<TLTOCharacter*>(
                        character->QueryComponent(AtomOf<"TLTOCharacter">())));
                }
            }
            // Every location shown sends its environment, whether or not the
            // player's character has a world object to take its component from.
            if (environment != nullptr) link->SendPanel(kHudEnvironment, *environment);
            link->StepHold();
        }
        if (announce) interface->Notify(AtomOf<"interface">(), AtomOf<"notice">(), autoSave);
    }
    TellPendingFailures();
    JustLoaded = 0;
    for (int i = 0; i < ClientTable.Count(); ++i) {
        if (DbInterface* interface = ClientTable[i].interface) UpdateClock(interface, 1);
    }
    AskClients(kSessionRunning);
    state_ = kSessionRunning;
}

void GameSession::RunGameTick() {
    DbGame* game = Game();
    if (game == nullptr) return;

    // The calendar: as many clock turns as the most any player must wait.
    const bool clockRan = GameClock::RunPendingTurns(*game, PendingClockTicks) > 0;
    PendingClockTicks = 0;
    if (clockRan) {
        for (int i = 0; i < ClientTable.Count(); ++i) {
            if (DbInterface* interface = ClientTable[i].interface) UpdateClock(interface, 0);
        }
    }

    for (int i = 0; i < ClientTable.Count(); ++i) {
        DbInterface* interface = ClientTable[i].interface;
        if (interface == nullptr) continue;
        interface->UpdateHud();
        if (interface->IsConsoleDirty()) {
            interface->SetConsoleDirty(false);
            interface->BuildConsolePage();
            interface->DrawConsole();
            interface->SendConsoleScreen();
        }
    }

    GameClock::OnFrame(*game);

    game = Game();
    if (game != nullptr && game->ActiveLocations.Count() > 0) {
        const bool relocate = RelocateRequest != 0;
        RelocateRequest = 0;
        const bool changed = !CurrentLocation.Refers(game->ActiveLocations[0]);
        const bool episodePending = RequestedEpisode.IsValid();
        if (episodePending || changed || relocate) {
            LeaveLocation(episodePending);
            return;
        }
    }
    if (WorldProxy* location = FindLocationProxy(CurrentLocation)) location->Update(0);
}

void GameSession::LeaveLocation(bool episodePending) {
    state_ = kSessionLeaving;
    for (int i = 0; i < ClientTable.Count(); ++i) {
        if (DbInterface* interface = ClientTable[i].interface) interface->ResetLastSentHud();
    }
    AskClients(kSessionLeaving);
    HideCurrentLocation();
    DbGame* game = Game();
    if (episodePending && game != nullptr) {
        GameEpisodes::StartPendingEpisode(*game);
    } else {
        DbFlushDestroyQueue();
    }
    game = Game();
    if (game != nullptr && game->ActiveLocations.Count() > 0) {
        CurrentLocation = ObjectHandle::FromRecord(game->ActiveLocations[0]);
    }
}

void GameSession::HideCurrentLocation() {
    if (WorldProxy* location = FindLocationProxy(CurrentLocation)) location->SetShown(false);
    MagicProxy::ResetNameCounter();
}

void GameSession::EngineFrame() {
    if (state_ != kSessionRunning || !AllClientsReport(kSessionRunning)) return;
    for (int i = 0; i < ClientTable.Count(); ++i) {
        if (DbInterface* interface = ClientTable[i].interface) interface->UpdateMovement();
    }
    if (WorldProxy* location = FindLocationProxy(CurrentLocation)) location->Update(1);
}

int32_t GameSession::Reset() {
    for (int i = 0; i < ClientTable.Count(); ++i) {
        if (DbInterface* interface = ClientTable[i].interface) interface->SaveBeforeQuit();
    }
    state_ = kSessionLeaving;
    AskClients(kSessionLeaving);
    HideCurrentLocation();
    CurrentLocation = ObjectHandle(Atom(), 0);
    ReleaseClientTable();
    releasedGame_ = CurrentGame();
    DbRegistry::ClearClassList();
    return 1;
}

// ---------------------------------------------------------------------------
// The clock

void GameSession::UpdateClock(DbInterface* interface, uint8_t quiet) {
    if (interface == nullptr) return;
    interface->UpdateActionBar();
    DbGame* game = Game();
    if (game == nullptr) return;
    UiDocument& document = interface->TimepassDocument();
    // Hours of the day: the first part of the day starts at 6.
    float clock = static_cast<float>(game->Time) * 6.0f + static_cast<float>(game->Turn) + 6.0f;
    if (clock >= 24.0f) clock -= 24.0f;
    document.SetFloat(AtomOf<"Clock">(), clock);
    document.SetFloat(AtomOf<"FogDensity">(),
                      static_cast<float>(Random()) * 100.0f * (1.0f / kRandomMax));
    document.SetFloat(AtomOf<"FogLow">(),
                      static_cast<float>(Random()) * 100.0f * (1.0f / kRandomMax));
    document.SetInt(AtomOf<"Date">(), game->Day + 1);
    document.SetInt(AtomOf<"Year">(), game->Year);
    document.SetInt(AtomOf<"Month">(), game->Month + 1);
    const SharedString weekday = GetWeekdayText(game->Weekday);
    document.SetString(
        AtomOf<"Day">(),
        weekday.IsEmpty() ? "" : TextTable::Global().Lookup(AtomTable::InternString(weekday), 0));
    if (quiet == 0) document.SetInt(AtomOf<"Transition">(), 1);
    if (const ClientChannel* link = interface->GetClientLink())
        link->SendPanel(kHudTimepass, document);
}
