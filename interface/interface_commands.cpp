// DbInterface: interface commands (a panel request whose panel name is empty)
// and panel requests. Commands are compared with the words of the table in
// order, exactly and case-sensitively; the first equal word runs and nothing
// is sent back for the request itself.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "database/db_character.h"
#include "interface/db_interface.h"
#include "interface/interface_hooks.h"

namespace {

Atom Word(const char* text) {
    return AtomTable::Intern(text);
}

// A command's handler; null for a command whose effect belongs to game
// parts the interface cannot reach yet (the word still ends the search).
// The game session's commands go through its hooks (interface_hooks.h).
using CommandHandler = void (*)(DbInterface& self, const SharedString& argument);

struct CommandRow {
    const char* word;
    CommandHandler handler;
};

// The slot number of "beltsel": a decimal number, 0 for a text that is no
// number, clamped to the belt's slots 0 to 7.
int32_t BeltSlotOf(const SharedString& argument) {
    char* end = nullptr;
    const long value = std::strtol(argument.CStr(), &end, 10);
    if (end == argument.CStr()) return 0;
    if (value < 0) return 0;
    if (value > 7) return 7;
    return static_cast<int32_t>(value);
}

// "branch": "event|parameter" fires that event, anything else fires "CLIENT"
// with the whole text, at the player's world object at once.
void Branch(DbInterface& self, const SharedString& argument) {
    Atom event;
    Atom parameter;
    const int bar = argument.IsEmpty() ? -1 : argument.Find('|');
    if (bar >= 0) {
        event = AtomTable::InternString(SharedString::FromSubstring(argument, 0, bar));
        parameter = AtomTable::InternString(argument.Tail(bar + 1));
    } else {
        event = Word("CLIENT");
        parameter = AtomTable::InternString(argument);
    }
    if (DbObject* player = self.GetPlayer()) player->FireEvent(event, parameter);
}

const CommandRow kCommands[] = {
    {"mapgo", nullptr},
    {"loadgame",
     [](DbInterface&, const SharedString& slot) {
         if (auto load = GetInterfaceHooks().loadSlotNamed) load(slot.CStr());
     }},
    {"savegame",
     [](DbInterface&, const SharedString& slot) {
         if (auto save = GetInterfaceHooks().saveSlotNamed) save(slot.CStr());
     }},
    {"quitgame",
     [](DbInterface&, const SharedString&) {
         if (auto reset = GetInterfaceHooks().resetGame) reset();
     }},
    {"branch", &Branch},
    {"vizzart_on", [](DbInterface& self, const SharedString&) { self.SetConsoleOn(true); }},
    {"vizzart_off", [](DbInterface& self, const SharedString&) { self.SetConsoleOn(false); }},
    {"res_load",
     [](DbInterface&, const SharedString&) {
         if (auto request = GetInterfaceHooks().requestLoadSlot) request();
     }},
    {"res_home", nullptr},
    {"res_leveldown", nullptr},
    {"res_replay", nullptr},
    {"epi_load", nullptr},
    {"epi_restart", nullptr},
    {"sendblit",
     [](DbInterface& self, const SharedString&) {
         if (!self.IsConsoleOn()) return;
         self.BuildConsolePage();
         self.DrawConsole();
         self.SendConsoleScreen();
     }},
    {"sendrefresh",
     [](DbInterface& self, const SharedString&) {
         for (int copy = 0; copy < DbInterface::kSentCopyCount; ++copy)
             self.LastSent(static_cast<DbInterface::SentCopy>(copy)).Clear();
     }},
    {"focus", nullptr},
    {"buy", nullptr},
    {"sell", nullptr},
    {"equip", nullptr},
    {"beltsel",
     [](DbInterface& self, const SharedString& slot) {
         DbObject* player = self.GetPlayer();
         if (ObjectPtr(player).IsFamily(Word("character")))
             static_cast<DbCharacter*>(player)->BeltSlot = BeltSlotOf(slot);
     }},
    {"tomeoff", [](DbInterface& self, const SharedString&) { self.SetOpenShop(nullptr); }},
    {"dlgans", nullptr},
    {"beltclk", nullptr},
    {"belt", nullptr},
};

// The panels answered, in the order they are tested; null fillers belong to
// the panel builders the interface does not have yet, and answer false.
using PanelFiller = bool (*)(DbInterface& self, UiDocument& document, const SharedString& arg);

struct PanelRow {
    const char* schema;
    PanelFiller filler;
};

const PanelRow kPanels[] = {
    {"CChart", nullptr},     {"CSheet", nullptr},     {"CSpir", nullptr},  {"CCorp", nullptr},
    {"IInventory", nullptr}, {"IEquipment", nullptr}, {"IItem", nullptr},  {"IMonster", nullptr},
    {"UDialog", nullptr},    {"HInfo", nullptr},      {"JEntry", nullptr}, {"SShop", nullptr},
};

}  // namespace

void DbInterface::HandleCommand(SharedString command, SharedString argument, SharedString) {
    if (command.IsEmpty()) return;
    const char* text = command.CStr();
    for (const CommandRow& row : kCommands) {
        if (std::strcmp(row.word, text) != 0) continue;
        if (row.handler) row.handler(*this, argument);
        return;
    }
}

bool DbInterface::FillPanel(UiDocument& document, PanelRequestArgs args) {
    for (const PanelRow& row : kPanels) {
        if (!document.SchemaIs(Word(row.schema))) continue;
        return row.filler ? row.filler(*this, document, args.second) : false;
    }
    return false;
}

void DbInterface::SaveBeforeQuit() {
    // A dead player is first resurrected at home; the resurrection travels
    // through the characters' rules, so here the game is saved as it stands.
    if (auto save = GetInterfaceHooks().saveGame) save();
}
