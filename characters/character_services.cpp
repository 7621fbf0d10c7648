#include "characters/character_services.h"

#include "characters/action_protocol.h"
#include "characters/brain_requests.h"
#include "characters/character_abilities.h"
#include "characters/character_attitude.h"
#include "characters/character_attributes.h"
#include "characters/character_belongings.h"
#include "characters/character_death.h"
#include "characters/character_magic.h"
#include "characters/character_record.h"
#include "characters/character_travel.h"
#include "characters/character_world.h"
#include "characters/combat_brain.h"
#include "characters/equipment.h"
#include "characters/interaction_requests.h"
#include "characters/item_record.h"
#include "characters/player_record.h"
#include "characters/strike_resolution.h"
#include "database/db_action.h"
#include "database/db_character.h"
#include "database/db_item.h"
#include "database/db_world.h"
#include "database/record_names.h"
#include "database/record_services.h"
#include "database/script_query.h"
#include "rules/character_stats.h"
#include "rules/game_services.h"
#include "rules/location_rules.h"
#include "rules/logic_events.h"
#include "rules/magic_effect.h"
#include "world/world_hooks.h"

namespace {

// The character record behind a record of the family "character"; null for
// any other record.
DbCharacter* AsCharacter(DbObject* record) {
    return IsCharacter(record) ? static_cast<DbCharacter*>(record) : nullptr;
}

// A game service that runs a character's operation: on the character behind
// the record, and nothing for any other record.
template <auto Operation, typename... Args>
void OnCharacter(DbObject* record, Args... args) {
    if (DbCharacter* character = AsCharacter(record)) Operation(*character, args...);
}

// The action lines and a reward's item notices reach a player through its own
// record.
void InstallPlayerNotices() {
    // The action lines relayed to players go to their interface records.
    GetActionLogHooks().logToPlayer = &PlayerRecord::LogAction;
    StoryHooks& story = GetStoryHooks();
    story.itemBonusChanged = [](DbCharacter* character, DbObject* item, Atom property) {
        if (character) PlayerRecord::OnItemBonusChanged(*character, item, property);
    };
    story.itemIdentified = [](DbCharacter* character, DbObject* item) {
        if (character) PlayerRecord::OnItemIdentified(*character, item);
    };
}

void InstallCharacterRecordHooks() {
    CharacterRecordHooks& hooks = GetCharacterRecordHooks();
    hooks.onCreated = &CharacterRecord::OnCreated;
    hooks.reset = &CharacterRecord::Reset;
    hooks.rebuildProxy = &CharacterRecord::RebuildProxy;
    hooks.invalidate = &CharacterRecord::Invalidate;
    hooks.onPartOfDay = &CharacterRecord::OnPartOfDay;
    hooks.onFrame = &CharacterRecord::OnFrame;
}

// Spells that reach a character (a spell aimed at it, a magic object's hit)
// add or renew a copy of their effect on it.
void InstallMagicArrival() {
    GetWorldHooks().applyMagic = [](DbObject* record, const MagicEffect* effect) {
        DbCharacter* character = AsCharacter(record);
        if (character && effect) CharacterMagic::ApplyMagic(*character, *effect);
    };
}

// The rules' operations on characters.
void InstallGameServices() {
    GameServices& game = GetGameServices();
    game.runningPriority = &GetRunningPriority;
    game.combatMotion = [](DbObject* record) {
        DbCharacter* character = AsCharacter(record);
        return character ? StrikeResolution::MotionOf(GetCombatBrain(*character)) : CombatMotion();
    };
    game.updateMagic = &OnCharacter<&CharacterMagic::UpdateMagicEffects>;
    game.drainHealth = &OnCharacter<&DrainHealth>;
    game.activeMagicEffects = [](DbObject* record) -> MagicEffectArray* {
        DbCharacter* character = AsCharacter(record);
        CharacterMagicLists* lists = character ? CharacterMagic::FindLists(*character) : nullptr;
        return lists ? &lists->activeEffects : nullptr;
    };
    game.updateCombatBrain = &OnCharacter<&CharacterRecord::FrameUpdate>;
    // The world link finishes a player's statistics before it sums the
    // levels; the after-create step has computed the rest from the player's
    // definition values.
    game.finishStatistics = &OnCharacter<&FinishStatistics>;
    game.removeItemsByName = &OnCharacter<&CharacterBelongings::RemoveItemsByName>;
    // The rules' gains and losses (costs paid, rewards granted) reach a
    // player's version of each operation, which notifies its world object.
    game.addCash = &OnCharacter<&PlayerRecord::AddCash>;
    game.removeCash = &OnCharacter<&PlayerRecord::RemoveCash>;
    game.addAlignment = &OnCharacter<&PlayerRecord::AddAlignment>;
    game.learnAbility = &OnCharacter<&PlayerRecord::LearnAbility>;
    game.receiveItems = &OnCharacter<&PlayerRecord::ReceiveItems>;
    game.equipItem = &OnCharacter<&Equipment::Equip>;
    game.hasItemsByName = [](DbObject* record, const AtomArray& names) {
        const DbCharacter* character = AsCharacter(record);
        return character && CharacterBelongings::HasItemsByName(*character, names);
    };
}

void InstallStrikeResolution() {
    GetRecordServices().performStrike = [](DbStrike* strike, DbCharacter* owner,
                                           ActionRequest& request) {
        if (strike && owner) StrikeResolution::Perform(*strike, *owner, request);
    };
}

// What the lower libraries ask of a character.
void InstallCharacterQueries() {
    CharacterQueryServices& queries = GetCharacterQueryServices();
    queries.setFocus = [](DbCharacter* character, DbObject* target) {
        if (character) CharacterRecord::SetFocus(*character, target);
    };
    queries.getHostility = [](DbCharacter* character, DbCharacter* other) {
        return character && other ? GetHostility(*character, *other) : 0.0f;
    };
    queries.getItemValue = [](DbCharacter* character, DbObject* item) {
        return character ? CharacterBelongings::GetItemValue(*character, item) : 0.0f;
    };
    queries.getAbilityLevel = [](DbCharacter* character, Atom ability) {
        return character ? CharacterAbilities::GetAbilityLevel(*character, ability) : 0;
    };
    queries.getProficiency = [](DbCharacter* character, Atom ability) {
        return character ? CharacterAbilities::GetProficiency(*character, ability) : 0.0f;
    };
    queries.carriedItems = [](DbCharacter* character) {
        return character ? CharacterBelongings::GetCarriedItems(*character) : RecordArray();
    };
    queries.getProficiencyOverLevel = [](DbCharacter* character, Atom ability, int32_t level) {
        return character ? CharacterAbilities::GetProficiencyOverLevel(*character, ability, level)
                         : 0.0f;
    };
    // A player's gains notify its world object.
    queries.improveAbility = [](DbCharacter* character, Atom ability, float amount) {
        if (character) PlayerRecord::ImproveAbility(*character, ability, amount);
    };
    queries.improveStat = [](DbCharacter* character, Atom statistic, float amount) {
        if (character) PlayerRecord::ImproveStat(*character, statistic, amount);
    };
    queries.dropMagicEffects = [](DbCharacter* character) {
        if (character) CharacterMagic::DropActiveEffects(*character);
    };
    queries.resurrect = [](DbCharacter* character) {
        if (character) Resurrect(*character);
    };
    queries.getEffectiveRole = [](DbCharacter* character) {
        return character ? GetEffectiveRole(*character) : Atom();
    };
}

}  // namespace

void InstallCharacterServices() {
    InstallCharacterTravel();
    InstallItemRecords();
    InstallPlayerNotices();
    InstallActionProtocol();
    InstallBrainRequests();
    InstallCharacterWorldLinks();
    InstallInteractionRequests();
    InstallCharacterRecordHooks();
    InstallMagicArrival();
    InstallGameServices();
    InstallStrikeResolution();
    InstallCharacterQueries();
}
