#include "shell/game/session_services.h"

#include "characters/character_services.h"
#include "characters/player_record.h"
#include "interface/db_interface.h"
#include "interface/interface_hooks.h"
#include "interface/ui_document.h"
#include "rules/character_generator.h"
#include "rules/game_episode.h"
#include "rules/location_rules.h"
#include "rules/logic_conditions.h"
#include "rules/shops.h"
#include "shell/game/client_link.h"
#include "shell/game/game_session.h"
#include "shell/game/tlts_shell.h"
#include "world/location_proxy.h"
#include "world/visual_instance.h"
#include "world/world_hooks.h"

namespace {

// The instance's description, written once and sent to every client of the table.
void BroadcastVisual(uint32_t kind, const VisualInstance& instance) {
    MemoryStream blob;
    WriteVisualDescription(blob, instance.Describe());
    BroadcastClientData(kind, blob);
}

int ClientCount() {
    return GameSession::Instance().Clients().Count();
}

const ClientChannel* ClientLinkAt(int index) {
    const ClientEntryArray& clients = GameSession::Instance().Clients();
    if (index < 0 || index >= clients.Count() || clients[index].interface == nullptr) {
        return nullptr;
    }
    return clients[index].interface->GetClientLink();
}

// Saves the game into the current save slot: the autosave on entering a location
// (WorldHooks) and the save before the game ends (InterfaceHooks).
void SaveGame() {
    GameSession::Instance().SaveSlot();
}

// The interface record behind a record of the kind "interface"; null otherwise.
DbInterface* AsInterface(DbObject* record) {
    return ObjectPtr(record).IsKind(AtomOf<"interface">()) ? static_cast<DbInterface*>(record)
                                                           : nullptr;
}

}  // namespace

void InstallSessionServices() {
    InstallWorldServices();
    InstallGameRules();
    InstallLocationRules();
    InstallCharacterGenerator();
    InstallShops();
    InstallLogicRules();
    InstallCharacterServices();
    InstallInterfaceServices();

    WorldHooks& hooks = GetWorldHooks();
    hooks.saveGame = &SaveGame;
    hooks.justLoaded = [] { return GameSession::Instance().IsJustLoaded(); };
    hooks.loadWorldFile = &LoadWorldFile;
    hooks.sendVisualCreated = [](const VisualInstance& instance) {
        BroadcastVisual(kDataVisualCreated, instance);
    };
    hooks.sendVisualChanged = [](const VisualInstance& instance) {
        BroadcastVisual(kDataVisualChanged, instance);
    };
    hooks.sendVisualReleased = [](const VisualInstance& instance) {
        MemoryStream blob;
        StreamWriteInt32(blob, instance.id);
        BroadcastClientData(kDataVisualReleased, blob);
    };
    hooks.createDocument = [](Atom schema) {
        auto* document = new UiDocument(schema);
        document->Reset();
        return document;
    };
    hooks.destroyDocument = [](UiDocument* document) { delete document; };
    hooks.resetDocument = [](UiDocument* document, Atom schema) {
        document->SetSchema(schema);
        document->Reset();
    };
    hooks.setDocumentInt = [](UiDocument* document, Atom field, int32_t value) {
        document->SetInt(field, value);
    };
    hooks.setDocumentFloat = [](UiDocument* document, Atom field, float value) {
        document->SetFloat(field, value);
    };
    hooks.setDocumentString = [](UiDocument* document, Atom field, const char* text) {
        document->SetString(field, text);
    };

    ClientTableAccess& table = GetClientTableAccess();
    table.count = &ClientCount;
    table.linkAt = &ClientLinkAt;

    PlayerInterfaceLinks& player = GetPlayerInterfaceLinks();
    player.logAction = [](DbObject* record, DbObject* about, Atom word1, Atom word2, Atom word3) {
        if (DbInterface* interface = AsInterface(record))
            interface->LogAction(about, word1, word2, word3);
    };
    player.notify = [](DbObject* record, Atom target, Atom event, Atom value) {
        if (DbInterface* interface = AsInterface(record)) interface->Notify(target, event, value);
    };
    player.isInDialog = [](DbObject* record) {
        DbInterface* interface = AsInterface(record);
        return interface && interface->IsInDialog();
    };
    player.dialogOn = [](DbObject* record, DbObject* dialog, DbObject* partner) {
        if (DbInterface* interface = AsInterface(record)) interface->DialogOn(dialog, partner);
    };
    player.dialogOff = [](DbObject* record) {
        if (DbInterface* interface = AsInterface(record)) interface->DialogOff();
    };

    InterfaceHooks& interfaceHooks = GetInterfaceHooks();
    interfaceHooks.saveSlotNamed = &ConsoleSaveSlot;
    interfaceHooks.loadSlotNamed = &ConsoleLoadSlot;
    interfaceHooks.resetGame = &ConsoleResetGame;
    interfaceHooks.saveGame = &SaveGame;
    interfaceHooks.requestLoadSlot = [] { GameSession::Instance().RequestLoadSlot(); };
    interfaceHooks.setPendingClockTicks = [](int32_t turns) {
        GameSession::Instance().SetPendingClockTicks(turns);
    };
}
