/*
 * Connects lower layers to the one GameSession through tables of function pointers.
 * InstallSessionServices first runs the installers of the world, rules, character and interface
 * services, then fills the world hooks, the client table access and the interface hooks. The
 * session entries keep no session state here: they look up the instance on every call, so they see
 * its current values.
 */
#include "shell/game/session_services.h"

#include "characters/character_services.h"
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
#include "world/world_hooks.h"

namespace {

int ClientCount() {
    return GameSession::Instance().Clients().Count();
}

// Null means a bad index or an entry without an interface. Such an entry still counts: with three
// entries and the second unbound, the count is 3 and index 1 gives null.
const ClientChannel* ClientLinkAt(int index) {
    const ClientEntryArray& clients = GameSession::Instance().Clients();
    if (index < 0 || index >= clients.Count() || clients[index].interface == nullptr) {
        return nullptr;
    }
    return clients[index].interface->GetClientLink();
}

// The save the world asks for on entering a location and the interface asks for
// before the game ends (`DbInterface::SaveBeforeQuit`): the session's save to its slot.
void SaveGame() {
    // The result can be dropped because SaveSlot reports its own failures to the console and the
    // players.
    GameSession::Instance().SaveSlot();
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
    // The caller owns the new document until it hands it to destroyDocument.
    hooks.createDocument = [](Atom schema) {
        auto* document = new UiDocument(schema);
        document->Reset();
        return document;
    };
    hooks.destroyDocument = [](UiDocument* document) { delete document; };
    // The schema is set before Reset, the order createDocument follows too.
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

    InterfaceHooks& interfaceHooks = GetInterfaceHooks();
    interfaceHooks.saveSlotNamed = &ConsoleSaveSlot;
    interfaceHooks.loadSlotNamed = &ConsoleLoadSlot;
    interfaceHooks.resetGame = &ConsoleResetGame;
    interfaceHooks.saveGame = &SaveGame;
    // Only marks the load; the "LoadSlot" setting is read now, so it must already be set.
    interfaceHooks.requestLoadSlot = [] { GameSession::Instance().RequestLoadSlot(); };
    // Replaces the pending count: 5 followed by 3 leaves 3.
    interfaceHooks.setPendingClockTicks = [](int32_t turns) {
        GameSession::Instance().SetPendingClockTicks(turns);
    };
}
