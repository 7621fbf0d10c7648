// The service tables after the server started: every entry of a subsystem that is
// built is filled. The entries still empty belong to subsystems not built yet; a
// change that fills one takes it off the list below.

#include <string>
#include <vector>

#include "characters/character_links.h"
#include "database/db_character.h"
#include "database/db_logic.h"
#include "database/record_services.h"
#include "database/script_query.h"
#include "interface/interface_hooks.h"
#include "rules/game_services.h"
#include "script/script_vectors.h"
#include "shell/game/tests/demo_game.h"
#include "shell/scene_hooks.h"
#include "world/world_hooks.h"

namespace {

// Empty after the server started, in table order.
const std::vector<std::string> kStillEmpty = {
    // The localized text table is read, but not offered to the records yet.
    "RecordServices::lookupText",
    // Characters and combat: the action protocol, the character queries, the
    // characters' frame, actions, statistics and items.
    "RecordServices::makeEmptyRequest",
    "RecordServices::isInReach",
    "RecordServices::makeApproachRequest",
    "CharacterQueryServices::updateWaypointRole",
    "CharacterQueryServices::isHeadingFree",
    "CharacterQueryServices::resetCombatBrain",
    "CharacterQueryServices::queueAbility",
    "CharacterQueryServices::proxyHeading",
    "CharacterQueryServices::resolvePath",
    // The records' travel operation, and the characters' side of magic
    // objects.
    "WorldHooks::travel",
    "WorldHooks::applyMagic",
    "GameServices::cancelAllActions",
    // The logic records' events and triggers.
    "GameServices::tryFireEvent",
    // The players' action log, which the player records relay to their
    // interfaces.
    "GameServices::logRecordAction",
    // What the character records ask of the combat brain's behaviour and
    // their world objects.
    "CharacterLinks::brainFrameStep",
    "CharacterLinks::brainTick",
    "CharacterLinks::scytheGemPass",
    "CharacterLinks::createProxy",
};

class Seams : public GameTest {};

TEST_F(Seams, EveryEntryOfABuiltSubsystemIsFilledOnceTheServerStarted) {
    std::vector<std::string> empty;
    for (const std::vector<SeamEntryState>& table :
         {SeamEntries(GetRecordServices()), SeamEntries(GetCharacterQueryServices()),
          SeamEntries(GetWorldHooks()), SeamEntries(GetGameServices()),
          SeamEntries(GetInterfaceHooks()), SeamEntries(GetSceneHooks()),
          SeamEntries(GetCharacterRecordHooks()), SeamEntries(GetCharacterLinks()),
          SeamEntries(GetLogicRecordHooks()), SeamEntries(GetVectorServices())}) {
        for (const SeamEntryState& entry : table) {
            if (!entry.filled) empty.push_back(entry.name);
        }
    }
    EXPECT_EQ(empty, kStillEmpty);
}

}  // namespace
