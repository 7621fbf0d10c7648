// The service tables after the server started: every entry is filled. An entry
// for a subsystem not built yet would stay empty; such an entry goes on the list
// below until a change fills it.

#include <string>
#include <vector>

#include "characters/dialogs.h"
#include "characters/player_record.h"
#include "database/db_character.h"
#include "database/db_generator.h"
#include "database/db_logic.h"
#include "database/db_world.h"
#include "database/record_factory.h"
#include "database/record_names.h"
#include "database/record_services.h"
#include "database/script_query.h"
#include "interface/db_interface.h"
#include "interface/interface_hooks.h"
#include "rules/event_commands.h"
#include "rules/game_services.h"
#include "rules/logic_events.h"
#include "script/script_craft.h"
#include "script/script_host.h"
#include "script/script_model_part.h"
#include "script/script_object.h"
#include "script/script_vectors.h"
#include "shell/channel/client_channel.h"
#include "shell/game/game_session.h"
#include "shell/game/tests/demo_game.h"
#include "shell/scene_hooks.h"
#include "world/character_hooks.h"
#include "world/world_hooks.h"

namespace {

// Empty after the server started, in table order: none.
const std::vector<std::string> kStillEmpty = {};

// Checks, on a server the shared fixture has started, that the subsystems are joined up. One test
// walks the service tables and gathers the names of entries left empty; the other sends a contact
// from a character record to the player's interface and on to the client's messages. The tables
// come from free getter functions and neither test fills an entry, so what is checked is what the
// server start left there.
class Seams : public GameTest {};

TEST_F(Seams, EveryEntryOfABuiltSubsystemIsFilledOnceTheServerStarted) {
    // Names are gathered over all the tables before the one check at the end, so a failure lists
    // every empty entry at once and not just the first.
    std::vector<std::string> empty;
    // A table is checked only if its getter stands in this list, so a new table has to be added
    // here.
    for (const std::vector<SeamEntryState>& table : {SeamEntries(GetRecordServices()),
                                                     SeamEntries(GetCharacterQueryServices()),
                                                     SeamEntries(GetWorldHooks()),
                                                     SeamEntries(GetGameServices()),
                                                     SeamEntries(GetInterfaceHooks()),
                                                     SeamEntries(GetSceneHooks()),
                                                     SeamEntries(GetCharacterRecordHooks()),
                                                     SeamEntries(GetLogicRecordHooks()),
                                                     SeamEntries(GetPlayerInterfaceLinks()),
                                                     SeamEntries(GetStoryHooks()),
                                                     SeamEntries(GetCharacterProxyHooks()),
                                                     SeamEntries(GetVectorServices()),
                                                     SeamEntries(GetObjectCommandServices()),
                                                     SeamEntries(GetCommandLinks()),
                                                     SeamEntries(GetCharacterGeneratorHooks()),
                                                     SeamEntries(GetShopRecordHooks()),
                                                     SeamEntries(GetGameRecordHooks()),
                                                     SeamEntries(GetWorldRecordHooks()),
                                                     SeamEntries(GetPlaceRecordHooks()),
                                                     SeamEntries(GetScriptHostServices()),
                                                     SeamEntries(GetFootprintServices()),
                                                     SeamEntries(GetModelDefinitionServices()),
                                                     SeamEntries(GetRecordFactoryHooks()),
                                                     SeamEntries(GetClientTableAccess()),
                                                     SeamEntries(GetActionLogHooks()),
                                                     SeamEntries(GetItemGeneratorHooks()),
                                                     SeamEntries(GetCraftServices())}) {
        for (const SeamEntryState& entry : table) {
            if (!entry.filled) empty.push_back(entry.name);
        }
    }
    // Whole lists are compared, so order counts, and a stale list fails too: with "A" listed as
    // still empty but filled by now, the lists are {} and {"A"}.
    EXPECT_EQ(empty, kStillEmpty);
}

// A character's contact dialog reaches the player's interface through the links
// the server filled: the dialog opens there (the client hears "dialog_on"), and
// while it is open the next contact offers no dialog.
TEST_F(Seams, AContactDialogOpensOnThePlayersInterface) {
    // The client has to be bound before the session's first entry and the player's interface can
    // be read below.
    StartRunning();
    DbPlayer* hero = Player();
    ASSERT_NE(hero, nullptr);
    DbInterface* interface = GameSession::Instance().Clients()[0].interface;
    ASSERT_NE(interface, nullptr);
    // The contact is given the hero, while the checks read the session's interface; they mean
    // something only if both are the same record.
    ASSERT_EQ(hero->Interface, interface);
    // Closed beforehand, so an open dialog further down can only come from the contact.
    ASSERT_FALSE(interface->IsInDialog());

    // The elder's event array holds the addresses of these dialogs. Declared before the elder,
    // they are destroyed after it.
    DbDialog greeting;
    greeting.SetId(AtomTable::Intern("DLG_Greeting"));
    DbDialog other;
    other.SetId(AtomTable::Intern("DLG_Other"));
    DbCharacter elder;
    elder.SetId(AtomTable::Intern("CHA_Elder"));
    *elder.OnPlayerContactEvents.AppendOne() = &greeting;
    CharacterDialogs::OnPlayerContact(elder, hero, 0);
    EXPECT_TRUE(interface->IsInDialog());
    // Counted rather than flagged, so that a dialog announced twice fails as well.
    int heard = 0;
    for (const auto& message : TextMessages(Poll()))
        heard += message.messageClass == "dialog_on" ? 1 : 0;
    EXPECT_EQ(heard, 1);

    // The greeting is taken out and a dialog not offered before put in its place, so a refusal
    // cannot be explained by the greeting having been shown already.
    elder.OnPlayerContactEvents = RecordArray();
    *elder.OnPlayerContactEvents.AppendOne() = &other;
    CharacterDialogs::OnPlayerContact(elder, hero, 0);
    for (const auto& message : TextMessages(Poll()))
        EXPECT_NE(message.messageClass, "dialog_on");
    // Closed while the dialog records on the stack still exist.
    interface->DialogOff();
    EXPECT_FALSE(interface->IsInDialog());
}

}  // namespace
