#pragma once
// TLTSShell: the game's server shell, the one object through which the engine
// host drives the game ("IServerShell.Default", version 2). On top of the
// framework shell it adds the game start at server initialisation, the frame
// loop that turns engine frames into game ticks of 0.1 s (frame_loop.h), the
// game's own client messages and the debug switches Logic, Engine and
// Scripting. What a tick does lives in the game session (game_session.h).
//
// Client messages answered here from a table keyed by the id (shell/message_ids.h),
// which the framework shell has read; every other id goes to the framework shell. After
// the id:
//   10  uint32 request id, four strings: a panel request or interface command
//   11  16 bytes {int32 type, a, b, c}: an input event
//   12  six float32 (ray start, ray direction), uint8 (not used): pointer pick
//   13  the same with a button byte; 255 clears the pick hold
//   14  uint32 x, uint32 y: a console click, followed at once by one game tick
// A message shorter than its form is dropped; other ids are ignored.
//
// Input events: 0 acknowledges a session state (a), 2 a key (a pressed, b
// code, c key state), 3 a debug code (b), 5 game input on/off (a = 0, b the
// flag), 6 a turning key (a the yaw as an integer) with a debug code (b).
// Debug codes: -2, -3, -4 toggle Logic, Engine, Scripting and print the new
// state ("Logic: OFF" / "Logic: ON" ...) on the engine's console; -1 writes
// the debug world report; any other code is an editor key while the location
// editor holds the game.
//
// Every client that enters the world gets a ClientLink, owned here until the
// client leaves the world (or is removed); the session binds the first one to
// the player.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/vec3.h"
#include "shell/server_shell_base.h"

class ClientLink;

// The 16-byte input event of message 11.
struct InputEvent {
    int32_t type = -1;
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
};
static_assert(sizeof(InputEvent) == 16, "the input event is 16 bytes on the wire");

// Debug codes of input types 3 and 6.
enum DebugCode : int32_t {
    kDebugReport = -1,
    kDebugToggleLogic = -2,
    kDebugToggleEngine = -3,
    kDebugToggleScripting = -4,
};

class TLTSShell : public AServerShellBase {
public:
    TLTSShell();
    ~TLTSShell() override;

    const char* GetClassName() const override { return "TLTSShell"; }
    // The framework's start, the storage, the UI schemas and the game start
    // with the settings' "Episode" ("EPI_TRAINING" when empty) and "Level".
    // kGameStartFailed when the game cannot start (its console line says why).
    // A profile that another running game holds (its lock, see
    // platform/win/profile_lock.h) fails the start with kGameStartFailed, said
    // on the console; the lock is held until OnServerTerm.
    uint32_t OnServerInitialized() override;
    void OnServerTerm() override;
    static constexpr uint32_t kGameStartFailed = 1;
    // The player shell; the first client added runs one game tick at once.
    void OnAddClient(EngineClient client) override;
    // A client removed while still in the world leaves it first.
    void OnRemoveClient(EngineClient client) override;
    void PostStartWorld() override;
    // The session's location is hidden before the framework's reset.
    void ResetWorld() override;
    void OnClientEnterWorld(EngineClient client, void* data, uint32_t dataLength) override;
    void OnClientExitWorld(EngineClient client) override;
    // The game's client messages (ids 10 to 14); any other id goes to the framework.
    void OnClientMessage(EngineClient client, uint32_t id, ANetMessage& message) override;
    // The frame loop.
    void Update(float frameTime) override;

    void OnInputMessage(EngineClient client, InputEvent event);
    // A ray pick: button -1 a pointer move (message 12), else the button byte
    // of message 13 as a signed value.
    void OnPickMessage(EngineClient client, const Vec3& start, const Vec3& direction,
                       int32_t button);

    // The link made for the client when it entered the world; null when none.
    ClientLink* LinkOf(EngineClient client) const;

private:
    // The client leaves the world on the game's side: its entry goes and its
    // link is destroyed.
    void DropClient(EngineClient client);

    std::vector<std::unique_ptr<ClientLink>> links_;
};

// The one shell of the module (set by its constructor).
extern TLTSShell* GameShell;

// The interface commands "savegame", "loadgame" and "quitgame". A slot name
// that IsValidSlotName refuses, or that the settings' slot entry would keep as
// another (it keeps words with one blank between two, and a number as its
// value: "   ", " s1", "a  b", "007"),
// saves or loads nothing and is told as a failed save or load.
void ConsoleSaveSlot(const char* slot);
void ConsoleLoadSlot(const char* slot);
void ConsoleResetGame();

// Loads "worlds/<name>.dat" ("worlds/LINGO.dat" for a null or empty name)
// through the shell: true. A name that leads out of the worlds folder (a ".."
// component, a '\', an empty component) loads nothing: false, with a console line.
bool LoadWorldFile(const char* name);
