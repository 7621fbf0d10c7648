#include "shell/game/tlts_shell.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "database/storage.h"
#include "foundation/engine_file_stream.h"
#include "foundation/plugin_factory.h"
#include "foundation/text_document.h"
#include "interface/db_interface.h"
#include "interface/location_editor.h"
#include "interface/ui_schema.h"
#include "platform/win/profile_lock.h"
#include "scene/scene_classes.h"
#include "scene/scene_systems.h"
#include "script/script_switches.h"
#include "shell/engine_interface_database.h"
#include "shell/engine_interfaces.h"
#include "shell/field_watch.h"
#include "shell/game/client_link.h"
#include "shell/game/frame_loop.h"
#include "shell/game/game_session.h"
#include "shell/game/session_services.h"
#include "shell/message_ids.h"
#include "shell/net_message.h"
#include "shell/player_shell.h"
#include "shell/wnode_object.h"
#include "world/world_rays.h"

TLTSShell* GameShell = nullptr;

namespace {

// The instance handle the engine may store with the module ("IInstanceHandleServer.
// Default", version 2).
class CInstanceHandleServer final : public InterfaceImplementation {
public:
    const char* GetClassName() const override { return "CInstanceHandleServer"; }
    int32_t SetHandle(int32_t handle) { return handle_ = handle; }
    int32_t GetHandle() const { return handle_; }

private:
    int32_t handle_ = 0;
};

// A start position placed in a world: a node object of type code 4 with no
// fields of its own ("AStartPosition", plug-in "user").
class AStartPosition final : public WNodeObject {
public:
    AStartPosition() = default;
    ~AStartPosition() override = default;
    int GetTypeCode() const override { return 4; }
};

// Registers an implementation for the module's lifetime; the registrations go in
// the reverse order when the module unloads.
class ImplementationRegistration {
public:
    ImplementationRegistration(InterfaceImplementation* implementation, const char* name,
                               uint32_t version)
        : implementation_(implementation), name_(name) {
        RegisterInterfaceImplementation(implementation, name, version);
    }
    ~ImplementationRegistration() { UnregisterInterfaceImplementation(implementation_, name_); }
    ImplementationRegistration(const ImplementationRegistration&) = delete;
    ImplementationRegistration& operator=(const ImplementationRegistration&) = delete;

private:
    InterfaceImplementation* implementation_;
    const char* name_;
};

CInstanceHandleServer InstanceHandleServer;
ImplementationRegistration InstanceHandleRegistration(&InstanceHandleServer,
                                                      "IInstanceHandleServer.Default", 2);
TLTSShell TheGameShell;
ImplementationRegistration GameShellRegistration(&TheGameShell, kServerShellName,
                                                 kServerShellVersion);
PluginFactoryFor<AStartPosition> StartPositionFactory("AStartPosition", "user");
PluginRegistrar StartPositionRegistrar(&StartPositionFactory);

// The debug switches, in the order their codes are tested.
struct DebugSwitch {
    int32_t code;
    uint8_t* flag;
    const char* name;
};
const DebugSwitch kDebugSwitches[] = {
    {kDebugToggleLogic, &LogicOff, "Logic"},
    {kDebugToggleEngine, &EngineOff, "Engine"},
    {kDebugToggleScripting, &ScriptingOff, "Scripting"},
};

// What the frame loop drives: the session's tick and engine step, and the
// location editor's move.
class SessionFrameSteps final : public FrameSteps {
public:
    void Tick() override { GameSession::Instance().Tick(); }
    void EngineFrame() override { GameSession::Instance().EngineFrame(); }
    void EditorMove() override { LocationEditor::MoveHeld(); }
};

// The interface record of the client's table entry; null when none.
DbInterface* InterfaceOf(EngineClient client) {
    ClientEntry* entry = GameSession::Instance().FindEntry(client);
    return entry != nullptr ? entry->interface : nullptr;
}

// ---- input events, one handler per type ----

void AcknowledgeState(EngineClient client, const InputEvent& event) {
    if (ClientEntry* entry = GameSession::Instance().FindEntry(client)) entry->state = event.a;
}

void KeyEvent(EngineClient client, const InputEvent& event) {
    ClientLink* link = GameSession::Instance().FindLink(client);
    if (link != nullptr && link->Interface() != nullptr) {
        link->OnKey(event.b, event.a != 0 ? 1 : 0, event.c);
    }
}

void DebugEvent(EngineClient client, const InputEvent& event);

void InputSwitchEvent(EngineClient client, const InputEvent& event) {
    if (event.a != 0) return;
    if (DbInterface* interface = InterfaceOf(client)) interface->SetGameInputActive(event.b != 0);
}

void TurnKeyEvent(EngineClient client, const InputEvent& event) {
    if (DbInterface* interface = InterfaceOf(client)) {
        interface->OnTurnKey(static_cast<float>(event.a));
    }
    DebugEvent(client, event);
}

using InputHandler = void (*)(EngineClient client, const InputEvent& event);
// Indexed by the event type; null types do nothing.
const InputHandler kInputHandlers[] = {
    &AcknowledgeState, nullptr, &KeyEvent, &DebugEvent, nullptr, &InputSwitchEvent, &TurnKeyEvent,
};

void DebugEvent(EngineClient, const InputEvent& event) {
    for (const DebugSwitch& row : kDebugSwitches) {
        if (event.b != row.code) continue;
        *row.flag = *row.flag != 0 ? 0 : 1;
        char line[64];
        std::snprintf(line, sizeof line, "%s: %s", row.name, *row.flag != 0 ? "OFF" : "ON");
        ConsoleLine(line);
        return;
    }
    if (event.b == kDebugReport) {
        GameSession::Instance().WriteDebugReport();
    } else if (EditorActive != 0) {
        LocationEditor::OnKey(event.a);
    }
}

// ---- the game's client messages, one handler per id; each reads the message from
// right after its id.

void PanelRequestMessage(TLTSShell&, EngineClient client, ANetMessage& message) {
    if (ClientLink* link = GameSession::Instance().FindLink(client)) link->OnPanelRequest(message);
}

void InputEventMessage(TLTSShell& shell, EngineClient client, ANetMessage& message) {
    NetReader reader(message);
    InputEvent event;
    if (!reader.Raw(&event, static_cast<int>(sizeof event))) return;
    shell.OnInputMessage(client, event);
}

void PointerPickMessage(TLTSShell& shell, EngineClient client, ANetMessage& message) {
    PickRay pick;
    if (!ReadPickRay(message, &pick)) return;
    shell.OnPickMessage(client, pick.start, pick.direction, -1);
}

void ButtonPickMessage(TLTSShell& shell, EngineClient client, ANetMessage& message) {
    PickRay pick;
    if (!ReadPickRay(message, &pick)) return;
    if (pick.button == 255) {
        if (ClientLink* link = GameSession::Instance().FindLink(client)) link->ClearHold();
        return;
    }
    shell.OnPickMessage(client, pick.start, pick.direction, static_cast<int8_t>(pick.button));
}

void ConsoleClickMessage(TLTSShell&, EngineClient, ANetMessage& message) {
    NetReader reader(message);
    const uint32_t x = reader.UInt32();
    const uint32_t y = reader.UInt32();
    if (reader.Failed()) return;
    GameSession& session = GameSession::Instance();
    session.OnConsoleClick(x, y, 0);
    session.Tick();
}

struct GameMessageRow {
    uint32_t id;
    void (*handler)(TLTSShell& shell, EngineClient client, ANetMessage& message);
};

const GameMessageRow kGameMessages[] = {
    {kMsgPanelRequest, &PanelRequestMessage}, {kMsgInputEvent, &InputEventMessage},
    {kMsgPointerPick, &PointerPickMessage},   {kMsgButtonPick, &ButtonPickMessage},
    {kMsgConsoleClick, &ConsoleClickMessage},
};

// Sets a text entry of the settings' current block (its first block).
void SetSettingText(const char* name, const char* text) {
    UserSettings().SetEntry(AtomOf<"ATOM">(), AtomTable::Intern(name), text);
}

// Sets the slot entry to the slot name for a save or a load. The entry keeps
// words, one blank between two, and a word that is a number as its value ("007"
// as "7"): a name it would change (blanks before, after or between its words
// doubled, blanks only, a number written otherwise) would save into or load
// another slot than the one named. Such a name, and one IsValidSlotName refuses,
// leaves the entry as it was: false, with the reason.
bool SetSlotSetting(const char* entry, const char* slot, std::string* reason) {
    const std::string name = slot != nullptr ? slot : "";
    if (!IsValidSlotName(name.c_str())) {
        *reason = "the slot name is refused";
        return false;
    }
    const SharedString before = GameSession::SettingText(entry);
    SetSettingText(entry, name.c_str());
    const std::string kept = GameSession::SettingText(entry).CStr();
    if (kept == name) return true;
    SetSettingText(entry, before.CStr());
    // What changed it: its blanks, a number among its words, or both.
    std::string words;
    for (const char c : name) {
        if (c != ' ' || (!words.empty() && words.back() != ' ')) words += c;
    }
    if (!words.empty() && words.back() == ' ') words.pop_back();
    std::string rule;
    if (words != name) rule = "one blank between words, none before or after them";
    if (kept != words) rule += (rule.empty() ? "" : "; ") + std::string("a number as its value");
    *reason = "the slot name is refused: the settings would keep it as " +
              (kept.empty() ? std::string("the unnamed slot") : "'" + kept + "'") + " (" + rule +
              ")";
    return false;
}

// The lock on the profile the game runs on, held from the start to the end.
platform::win::ProfileLock& ProfileLockOfTheGame() {
    static platform::win::ProfileLock lock;
    return lock;
}

}  // namespace

TLTSShell::TLTSShell() {
    GameShell = this;
}

TLTSShell::~TLTSShell() {
    links_.clear();
    if (GameShell == this) GameShell = nullptr;
}

uint32_t TLTSShell::OnServerInitialized() {
    // The base builds the framework systems, the scene's managers among them.
    InstallSceneSystems();
    const uint32_t result = AServerShellBase::OnServerInitialized();
    if (EngineServer != nullptr) EngineFileStream::SetService(EngineServer->GetFileService());
    InstallSessionServices();
    std::string storageProblem;
    StorageInit(AtomOf<"server">(), &storageProblem);
    if (!storageProblem.empty() && EngineServer != nullptr) {
        EngineServer->CPrint(("TLTSShell: " + storageProblem +
                              "; the user's name is taken from "
                              "the system")
                                 .c_str());
    }
    // One game per profile: two would write the same slots' files.
    std::string lockError;
    if (!ProfileLockOfTheGame().Acquire(UserFolder().folder.CStr(), &lockError)) {
        ConsoleLine(("GameSession: the game cannot start: " + lockError).c_str());
        return result != 0 ? result : kGameStartFailed;
    }
    RegisterUiSchemas();
    TextDocument& settings = UserSettings();
    SharedString episode = settings.GetText(settings.FindEntry(AtomOf<"Episode">()), "");
    if (episode.IsEmpty()) episode = "EPI_TRAINING";
    const float level = settings.GetFloat(settings.FindEntry(AtomOf<"Level">()), 0.0f);
    TickAccumulator = 0.0f;
    // A start that fails (its console line says why) fails the server's start.
    if (GameSession::Instance().Start(AtomTable::InternString(episode), level) == 0) {
        return result != 0 ? result : kGameStartFailed;
    }
    return result;
}

void TLTSShell::OnServerTerm() {
    AServerShellBase::OnServerTerm();
    ProfileLockOfTheGame().Release();
}

void TLTSShell::Update(float frameTime) {
    const float dt = CapFrameTime(frameTime);
    AServerShellBase::Update(dt);
    SessionFrameSteps steps;
    RunFrameSteps(dt, steps);
}

void TLTSShell::OnAddClient(EngineClient client) {
    AServerShellBase::OnAddClient(client);
    if (ThePlayerShellMng != nullptr && ThePlayerShellMng->GetCount() == 1) {
        GameSession::Instance().Tick();
    }
}

void TLTSShell::OnRemoveClient(EngineClient client) {
    // A client removed while still in the world leaves the game's side first,
    // so that no entry or record is left with its link.
    DropClient(client);
    AServerShellBase::OnRemoveClient(client);
}

void TLTSShell::ResetWorld() {
    GameSession::Instance().BeforeWorldReset();
    AServerShellBase::ResetWorld();
}

void TLTSShell::PostStartWorld() {
    if (TheColliderMng != nullptr) TheColliderMng->ClearFlag();
    AServerShellBase::PostStartWorld();
}

void TLTSShell::OnClientEnterWorld(EngineClient client, void* data, uint32_t dataLength) {
    // Entering again without leaving first replaces the old link.
    DropClient(client);
    links_.push_back(std::make_unique<ClientLink>(client));
    GameSession::Instance().OnPlayerEnter(links_.back().get(), kPlayerRecordId);
    AServerShellBase::OnClientEnterWorld(client, data, dataLength);
}

void TLTSShell::OnClientExitWorld(EngineClient client) {
    DropClient(client);
    AServerShellBase::OnClientExitWorld(client);
}

void TLTSShell::DropClient(EngineClient client) {
    auto it = std::find_if(links_.begin(), links_.end(),
                           [client](const auto& link) { return link->Client() == client; });
    if (it == links_.end()) return;
    GameSession::Instance().OnPlayerExit(it->get());
    // Whatever still names the link forgets it before it goes.
    if (DbInterface* interface = (*it)->Interface()) {
        if (interface->GetClientLink() == it->get()) interface->SetClientLink(nullptr);
    }
    links_.erase(it);
}

ClientLink* TLTSShell::LinkOf(EngineClient client) const {
    for (const auto& link : links_) {
        if (link->Client() == client) return link.get();
    }
    return nullptr;
}

void TLTSShell::OnClientMessage(EngineClient client, uint32_t id, ANetMessage& message) {
    for (const GameMessageRow& row : kGameMessages) {
        if (row.id != id) continue;
        row.handler(*this, client, message);
        return;
    }
    AServerShellBase::OnClientMessage(client, id, message);
}

void TLTSShell::OnInputMessage(EngineClient client, InputEvent event) {
    constexpr int kTypes = static_cast<int>(sizeof kInputHandlers / sizeof kInputHandlers[0]);
    if (event.type < 0 || event.type >= kTypes) return;
    if (InputHandler handler = kInputHandlers[event.type]) handler(client, event);
}

namespace {

// The world object of a ray's hit: the one place where the engine object the
// ray met (hit.objectId) is turned into the world object the interface picks
// and touches. The world ray resolves it from the model collider it met; a hit
// on anything else has none.
WorldProxy* HitWorldObject(const WorldRayResult& hit) {
    return hit.kind == 2 ? hit.object : nullptr;
}

}  // namespace

void TLTSShell::OnPickMessage(EngineClient client, const Vec3& start, const Vec3& direction,
                              int32_t button) {
    ClientLink* link = GameSession::Instance().FindLink(client);
    WorldRayResult hit;
    if (button < 0) {
        // The pointer moved: what a click there would do.
        if (EditorActive != 0) return;
        if (!CastWorldRayFrom(start, direction, hit, kRayWorld | kRayObjects)) return;
        int32_t answer = 4;
        if (hit.kind == 2) {
            const int32_t touched = link != nullptr ? link->Touch(HitWorldObject(hit)) : -1;
            answer = touched < 0 ? 4 : 1;
        } else if (link != nullptr) {
            link->GoTo(hit.point.x, hit.point.y, hit.point.z);
        }
        if (link != nullptr) link->SendEvent(ClientEvent{1, answer, 0, 0});
    } else if (EditorActive != 0) {
        if (CastWorldRayFrom(start, direction, hit, kRayWorld) && hit.kind == 1) {
            LocationEditor::SetPlacePosition(hit.point);
            BroadcastEditorPick(hit.point);
        }
    } else if (button == 1) {
        // A ground click: the player runs there.
        const bool ground = CastWorldRayFrom(start, direction, hit, kRayWorld) && hit.kind == 1;
        if (ground && link != nullptr) link->MoveTo(hit.point.x, hit.point.y, hit.point.z);
    } else if (button == 0) {
        // An object click: the touched object becomes the target.
        const bool object = CastWorldRayFrom(start, direction, hit, kRayObjects) && hit.kind == 2;
        if (link == nullptr) return;
        if (object) {
            WorldProxy* object = HitWorldObject(hit);
            const int32_t touched = link->Touch(object);
            link->PickTarget(touched >= 0 ? object : nullptr);
        } else {
            link->PickTarget(nullptr);
        }
    }
}

// ---------------------------------------------------------------------------
// Console commands and world files

void ConsoleSaveSlot(const char* slot) {
    std::string refused;
    if (!SetSlotSetting("SaveSlot", slot, &refused)) {
        GameSession::Instance().TellSaveFailed(slot, refused);
        return;
    }
    GameSession::Instance().SaveSlot();
    SetSettingText("SaveSlot", "");
}

void ConsoleLoadSlot(const char* slot) {
    std::string refused;
    if (!SetSlotSetting("LoadSlot", slot, &refused)) {
        GameSession::Instance().TellLoadFailed(slot, refused + "; nothing is loaded");
        return;
    }
    GameSession::Instance().RequestLoadSlot();
    SetSettingText("LoadSlot", "");
}

void ConsoleResetGame() {
    GameSession::Instance().Reset();
}

bool LoadWorldFile(const char* name) {
    SharedString path("worlds/");
    path.Append(name != nullptr && name[0] != '\0' ? name : "LINGO");
    path.Append(".dat");
    // A location's world file lies in the worlds folder, as a client's request must.
    if (!AServerShellBase::IsClientWorldPath(path.CStr())) {
        const std::string line = std::string("GameSession: the world file '") + path.CStr() +
                                 "' leaves the worlds folder; no world is loaded";
        ConsoleLine(line.c_str());
        return false;
    }
    if (GameShell != nullptr) GameShell->LoadWorld(path.CStr());
    return true;
}
