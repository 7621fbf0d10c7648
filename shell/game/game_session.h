#pragma once
// GameSession: the game's running state on the server. It starts the game from
// the database when the server starts, runs one game tick whenever the frame
// loop asks for one, walks the player from location to location through a
// small state machine that waits for the client's acknowledgements, saves and
// loads save slots, and writes the debug world report.
//
// States: 0 started (no location shown yet); 4 a location's world is loaded,
// waiting until every client reports 4 (a client does so by itself once it
// has loaded the world); 1 running; 3 leaving the location, waiting until
// every client reports 3; -1 inside a step. The session asks its clients for a
// state N with the event {0, N, 0, 0} and a client answers with the input event
// {0, N, 0, 0}.
//
// The game serves one client: the first one to enter the world is bound to the
// player record named at OnPlayerEnter; later ones are ignored. The client
// table's entries hold the player's interface record, which holds the client's
// link; binding sets both directions, unbinding clears both, so neither side
// is left pointing at the other once one of them goes.
//
// Save slots are folders under the user's save folder (save_slots.h). A slot
// name comes from the client: only names of letters, digits, blanks, '_' and
// '-' of at most 64 characters become folders (the empty name is the unnamed
// slot, the save folder itself); any other name is refused, and so is one with
// blanks before, after or doubled between its words, or a number written otherwise
// than its value ("007") (ConsoleSaveSlot). A slot whose files
// do not load never leaves the game stuck: the start begins a new game, a
// load from the console goes back to the game as it was.

#include <cstdint>
#include <string>
#include <vector>

#include "database/object_handle.h"
#include "foundation/atom.h"
#include "foundation/shared_array.h"
#include "foundation/shared_string.h"
#include "platform/engine/api/engine_types.h"

class Archive;
class ClientLink;
enum class SlotLoad;
class DbGame;
class DbInterface;

// One client in the world: the player's interface record (null for an entry
// that could not be bound) and the state the client acknowledged last (-1
// while the session waits for it).
struct ClientEntry {
    DbInterface* interface = nullptr;
    int32_t state = -1;
};
using ClientEntryArray = SharedArray<ClientEntry, 8>;

enum SessionState : int32_t {
    kSessionBusy = -1,
    kSessionStarted = 0,
    kSessionRunning = 1,
    kSessionLeaving = 3,
    kSessionLoaded = 4,
};

// The player record every client is bound to.
inline constexpr char kPlayerRecordId[] = "CHA_00_Edrith";
// The longest slot name a client may give.
inline constexpr int kMaxSlotNameLength = 64;

// Whether a slot name may become a folder under the save folder: empty (the
// unnamed slot), or at most 64 letters, digits, blanks, '_' and '-'.
bool IsValidSlotName(const char* name);

// Writes a line on the engine's console (nothing without the engine).
void ConsoleLine(const char* text);

// The debug report's file name for a local time in the C library's text form
// ("Www Mmm dd hh:mm:ss yyyy\n"): "Debug/__Profiler__<stamp>.hxm", where the
// stamp is that text with ' ' and '\n' made '_' and ':', '/', '\' made '-'.
SharedString DebugReportFileName(const char* timeText);

class GameSession {
public:
    // The one session of the module.
    static GameSession& Instance();

    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // ---- the game shell's calls ----
    // Starts the game: rules, base database, the unnamed slot when it holds a
    // save, else a new game of the episode. 1 on success, 0 when the game
    // record or the episode is missing (the state is then left as it was).
    int32_t Start(Atom episode, float level);
    // One game tick: one step of the state machine.
    void Tick();
    // The per-frame engine-side step (only while running, with every client
    // reporting 1).
    void EngineFrame();
    // Binds the first client to the player record `id`; always false.
    bool OnPlayerEnter(ClientLink* link, const char* id);
    // Removes the entry whose interface holds the link and unbinds both.
    void OnPlayerExit(ClientLink* link);
    // A console click for the first client's interface (nothing when skip is
    // set or the table is empty). 1.
    int32_t OnConsoleClick(uint32_t x, uint32_t y, uint8_t skip);
    // "quitgame": every player saves, the clients are asked for 3, the current
    // location is dropped, the table emptied and the game record let go. 1.
    int32_t Reset();

    // ---- save slots ----
    // The settings' first block's text entry (empty when absent), all its words
    // with one blank between two: the slot entries "SaveSlot" and "LoadSlot".
    static SharedString SettingText(const char* name);
    // Saves into the slot named by the settings' "SaveSlot" entry; the save
    // folder and the slot's folder are made when missing. A last
    // save of the slot that lost one of its two files, or that fails its
    // check, is set aside first (said on the console, as a load says it), so
    // that the backups stay the last whole save and nothing is renamed over
    // it. A slot with a file that cannot be read is not saved into.
    // A save that fails is told: a console line with the slot and the
    // reason, and a notice to every player (with the event "saveFailed" and
    // the slot's name); the slot's files stay as they were. False then.
    bool SaveSlot();
    // Tells that the game was not saved into the slot, for the reason.
    void TellSaveFailed(const char* slot, const std::string& reason);
    // Tells that the game was not loaded from the slot, for the reason: a
    // console line with the slot and the reason, and a notice to every player
    // with the event "loadFailed" and the slot's name.
    void TellLoadFailed(const char* slot, const std::string& reason);
    // Tells the failed saves and loads not told yet to the bound clients. A
    // failure while no client is bound (the autosave of a new game's first
    // location runs before the client enters the world; a load leaves the
    // world) waits for the next client to be bound.
    void TellPendingFailures();
    // Marks a load of the slot named by the settings' "LoadSlot" entry; the
    // next running tick leaves the location and the step after the clients'
    // 3 loads it.
    void RequestLoadSlot();
    // Loads the slot when both its files exist and read whole; true then.
    // Files that exist but do not load, and a lone file whose other half is
    // missing, are named on the console and set aside ('<file>.damaged').
    // Whenever the latest copy does not load, missing included, the slot's
    // save before it (".bkp") is loaded instead when it is there and loads
    // (said on the console; it becomes the slot's save again); the backup is
    // read only then. When nothing loads, no record of the slot stays. A
    // slot with a file that cannot be read, or a load while the game has no
    // definitions, is refused (said on the console) with nothing read or set
    // aside.
    bool LoadSlot(const char* slot);
    // A new game with a named "SaveSlot": the player record and what it
    // reaches go to '<slot folder><episode>.hxs'.
    // False, told as a failed save, when the file could not be written.
    bool SaveHeroRecords(Atom episode);
    // The rules and magic tables read again.
    void ReloadBaseRecords();
    // The world objects' part of a slot: one archive record per record that
    // has a world object, in record-table order.
    static bool SaveVisualRecords(Archive& archive);
    static bool LoadVisualRecords(Archive& archive);

    // ---- the clients ----
    // The clock and fog published to the client (UTimepass, tag 6); with
    // quiet clear the document carries "Transition" 1.
    void UpdateClock(DbInterface* interface, uint8_t quiet);
    // The entry / link of the client; null when it has none.
    ClientEntry* FindEntry(EngineClient client);
    ClientLink* FindLink(EngineClient client);
    const ClientEntryArray& Clients() const { return ClientTable; }

    // ---- debugging ----
    // The debug world report into "Debug/__Profiler__<local time>.hxm".
    void WriteDebugReport();
    // The same report into the file at `path`; false when it does not open.
    bool WriteDebugReportTo(const char* path);

    // ---- state ----
    int32_t State() const { return state_; }
    // The game record the session plays; null before a game exists and after
    // Reset until a slot is loaded.
    DbGame* Game() const;
    const ObjectHandle& GetCurrentLocation() const { return CurrentLocation; }
    bool IsLoadPending() const { return PendingLoad != 0; }
    bool IsJustLoaded() const { return JustLoaded != 0; }
    // Clock turns the next running tick advances at least (the console's wait
    // commands set it).
    void SetPendingClockTicks(int32_t turns) { PendingClockTicks = turns; }
    int32_t GetPendingClockTicks() const { return PendingClockTicks; }
    // Game ticks that reached the state machine since the module loaded.
    int64_t TicksRun() const { return ticksRun_; }

    // The world is about to be reset (every node goes): the current location is
    // hidden first, so that no world object of the game keeps a node of the world
    // that goes. A location change has hidden it already; a reset the game did not
    // ask for (a client's message 200) would otherwise leave the shown location's
    // models on deleted nodes.
    void BeforeWorldReset() { HideCurrentLocation(); }

private:
    GameSession() = default;

    // True when the table is not empty and every entry reports `state`.
    bool AllClientsReport(int32_t state) const;
    // Every entry waits (-1) and is sent the request for `state`.
    void AskClients(int32_t state);
    // Every entry's state = -1.
    void MarkClientsWaiting();
    // Empties the table, unbinding every entry from its link first.
    void ReleaseClientTable();
    // The steps of the states.
    void EnterFirstLocation();
    void EnterNextLocation();
    // The current location's path grid loaded while the clients wait; nothing
    // when the location has no world object.
    void LoadCurrentLocation();
    void ShowLocation();
    void RunGameTick();
    // The player leaves the current location (clients asked for 3).
    void LeaveLocation(bool episodePending);
    // The current location is hidden and the magic name counter reset.
    void HideCurrentLocation();
    // LoadSlot, telling a slot whose copies are both missing (nothing was
    // loaded or torn down) from one whose files did not load or lost one of
    // the two (kDamaged: no record of the slot is left).
    // kRefused (the reason in `refusal`, nothing read or set aside) for a
    // slot with a file that cannot be read, or while the game has no
    // definitions to make records from.
    SlotLoad LoadSlotOf(const char* slot, std::string* refusal = nullptr);
    // The definitions a slot's records are made from: after "quitgame" let
    // them go, the base files are read again. False, with the reason, when
    // the registry still holds none (or a base file is damaged).
    static bool LoadDefinitionsForALoad(std::string* why);
    // The session's state after a slot loaded.
    void AfterSlotLoad();
    // What a failed save or load is told by: the console's words ("saved
    // into"), the event the client learns it by, the text table's key of the
    // player's notice and the notice's text when the table has none.
    struct FailureWords {
        const char* done;
        Atom event;
        Atom noticeKey;
        const char* notice;
    };
    // A failed save or load: its console line, and its notice and event for
    // the clients (kept until one is bound).
    void TellFailed(const FailureWords& words, const char* slot, const std::string& reason);
    // The slot folder of a slot name; false for a refused name.
    static bool SlotFolderOf(const char* slot, SharedString& folder);

    int32_t state_ = kSessionStarted;
    int64_t ticksRun_ = 0;
    // The game record Reset let go; Game() answers null while it is current.
    DbGame* releasedGame_ = nullptr;

    ClientEntryArray ClientTable;
    // The last SaveSlot failed (the autosave's notice is not shown then).
    bool lastSaveFailed_ = false;
    // A failed save or load not yet told to a bound client: its event
    // ("saveFailed", "loadFailed"), its notice and its slot's name.
    struct UntoldFailure {
        Atom event;
        Atom notice;
        Atom slot;
    };
    std::vector<UntoldFailure> untoldFailures_;
    ObjectHandle CurrentLocation{Atom(), 0};
    uint8_t PendingLoad = 0;
    SharedString PendingLoadSlot;
    uint8_t RelocateRequest = 1;
    uint8_t JustLoaded = 0;
    float SessionLevel = 0.0f;
    float EffectiveDifficulty = 0.0f;
    int32_t PendingClockTicks = 0;
};
