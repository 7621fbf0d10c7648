/*
 * Works out what an event takes from a character and what it gives, then carries it out.
 * ModifierRules turns the authored ranges into amounts; cash, carried items and abilities change
 * through the game services, while penalty turns, the stamina limit and an item's spheres and
 * flags are written here directly. The three item verbs serve both the test and the grant through
 * their apply flag, so both look for the item in the same way. Grant draws random numbers as it
 * goes, so the order of its steps decides which draw each step receives.
 */
#include "rules/logic_rewards.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "database/db_character.h"
#include "database/db_item.h"
#include "database/db_logic.h"
#include "database/db_world.h"
#include "database/record_body.h"
#include "database/record_names.h"
#include "database/script_query.h"
#include "database/typed_value.h"
#include "foundation/float_to_int.h"
#include "foundation/random.h"
#include "foundation/random_int.h"
#include "rules/character_stats.h"
#include "rules/game_clock.h"
#include "rules/game_episode.h"
#include "rules/game_services.h"
#include "rules/item_generator.h"
#include "rules/logic_conditions.h"
#include "rules/logic_events.h"
#include "rules/logic_modifiers.h"
#include "rules/logic_quests.h"
#include "rules/rules_constants.h"

namespace {

// r / 32767 with r the next random value.
float DrawFraction() {
    return static_cast<float>(Random()) * (1.0f / static_cast<float>(kRandomMax));
}

bool IsPlayer(const DbObject* record) {
    return record && record->GetKind().IsText("player");
}

bool HasTime(DbCharacter* character, int32_t turns) {
    DbGame* game = CurrentGame();
    // Without a current game there is no clock to ask, and time is taken as sufficient.
    return !game || GameClock::HasTimeFor(*game, character, turns);
}

bool HasItems(DbCharacter* character, const AtomArray& names) {
    // An empty list asks for nothing, so the service is not called.
    if (names.Count() == 0) return true;
    return GetGameServices().hasItemsByName(character, names);
}

// The item held by the character's property named by word 2 of GainAttribute;
// null when there is none.
DbItem* ItemOfProperty(const DbReward& reward, DbCharacter& character) {
    // The property name is at index 1, after the verb, so at least two words must be there before
    // it is read.
    if (reward.GainAttribute.Count() < 2) return nullptr;
    DbObject* record = GetProperty(&character, reward.GainAttribute[1]).ToReference();
    // The family is checked before the cast, since the property may hold another sort of record.
    return ObjectPtr(record).IsFamily(AtomOf<"item">()) ? static_cast<DbItem*>(record) : nullptr;
}

// The items of the character's Inventory that "identify" may work on: not
// unique, not fully known, named (by id or kind) among the reward's words.
std::vector<DbItem*> IdentifyCandidates(const DbReward& reward, const DbCharacter& character) {
    std::vector<DbItem*> candidates;
    for (DbObject* record : character.Inventory) {
        if (!ObjectPtr(record).IsFamily(AtomOf<"item">())) continue;
        auto* item = static_cast<DbItem*>(record);
        // 7 is the bits 1, 2 and 4 together, which IdentifyItem sets one at a time. An item at 6
        // is still a candidate.
        if (item->Class.IsText("unique") || item->KnownDescFlags == 7) continue;
        // One test joined by "or", so that an item named both by id and by kind enters the list
        // once and has no greater chance of being picked.
        if (reward.GainAttribute.IndexOf(item->Id()) >= 0 ||
            reward.GainAttribute.IndexOf(item->GetKind()) >= 0) {
            candidates.push_back(item);
        }
    }
    return candidates;
}

// The list of names for random item k: Item_k when it is filled, else Item_0.
const AtomArray& ItemNames(const DbReward& reward, int32_t k) {
    const AtomArray* lists[] = {&reward.Item_0, &reward.Item_1, &reward.Item_2, &reward.Item_3};
    // The range test on k must come first, because only four lists exist. With six items to give,
    // numbers 4 and 5 are drawn from Item_0.
    if (k < 4 && lists[k]->Count() > 0) return *lists[k];
    return reward.Item_0;
}

// The random items of the reward, made and handed to the character.
void GrantItems(DbReward& reward, DbCharacter& character) {
    // Item_0 is the fallback for the other lists, and when it is empty nothing is given even if
    // they are filled. A negative ItemsMax also gives nothing, while 0 stands for one item.
    if (reward.Item_0.Count() == 0 || reward.ItemsMax < 0) return;
    // ItemsMax 0 makes 1 item, 5 makes 5 and 100 makes 32.
    const int32_t n = std::min(reward.ItemsMax == 0 ? 1 : reward.ItemsMax, kMaxRewardItems);
    RecordArray received;
    for (int32_t k = 0; k < n; ++k) {
        const AtomArray& names = ItemNames(reward, k);
        // The generation values, drawn afresh for every item in the order q0,
        // f0, q1, f1, q2, f2. The item generator reads a single quality only
        // (a list of values leaves its default), so they keep the draws in
        // step and go no further.
        const float a = 0.5f * character.Alignment;
        float values[6];
        for (int i = 0; i < 3; ++i) {
            // With Alignment 40, a is 20: a draw of 0.25 gives 20 + 180 * 0.25 = 65, and a draw of
            // 0.5 gives 110, held at 100.
            values[2 * i] = std::clamp(a + (200.0f - a) * DrawFraction(), 0.0f, 100.0f);
            // With WorldLevel 2, a draw of 0.25 gives 2.5, and a draw of 0.75 gives 3.5, held at
            // 3.
            values[2 * i + 1] = std::clamp(WorldLevel + WorldLevel * DrawFraction(), 0.0f, 3.0f);
        }
        (void)values;
        // Alignment is scaled down by a hundred for the roll, so 50 is passed as 0.5. This comes
        // after the six draws above, which are made even if no item results.
        const int32_t index = RollLuckyIndex(character.Alignment * 0.01f, names.Count());
        // An index outside the list skips this item only; the loop goes on, so fewer than n items
        // may be received.
        if (index < 0 || index >= names.Count()) continue;
        if (DbObject* item = GenerateItemOnly(names[index], kTypeFloats, 0)) {
            *received.AppendOne() = item;
        }
    }
    // The items are collected and handed over in one call, which is left out when none was made.
    if (received.Count() > 0) GetGameServices().receiveItems(&character, received);
}

}  // namespace

// ---------------------------------------------------------------------------
// Costs

CostAmounts CostRules::ComputeAmounts(DbCost& cost, DbCharacter* character, Atom operation,
                                      DbObject* modifier) {
    // Turns are worked out before gold. When the operation draws, swapping the two would give each
    // the other's random number.
    CostAmounts amounts;
    amounts.turns = ModifierRules::CostValue(static_cast<float>(cost.TimeMinTurns),
                                             static_cast<float>(cost.TimeMaxTurns), operation,
                                             modifier, character);
    amounts.gold =
        ModifierRules::CostValue(static_cast<float>(cost.GoldMin), static_cast<float>(cost.GoldMax),
                                 operation, modifier, character);
    return amounts;
}

bool CostRules::TestFor(DbCost& cost, DbCharacter* character) {
    if (!character) return false;
    // The top of the range must be covered, so 30 cash fails a cost of 10 to 50 even though it
    // might come out lower.
    if (character->InventoryCash < cost.GoldMax) return false;
    if (!HasItems(character, cost.Items)) return false;
    if (!HasTime(character, cost.TimeMaxTurns)) return false;
    // Reached only when the character has passed; the record's own evaluation then gives the
    // answer.
    return cost.Refresh();
}

bool CostRules::CanAfford(DbCost& cost, DbCharacter* character, Atom operation,
                          DbObject* modifier) {
    if (!character) return false;
    // The test takes the top of each range: a draw could only ask less.
    const Atom tested = operation.IsText("rnd") ? AtomOf<"fixed">() : operation;
    // A cost of 10 to 50 gold under "rnd" is tested at 50, so that whatever Pay draws later is
    // covered.
    const CostAmounts amounts = ComputeAmounts(cost, character, tested, modifier);
    if (character->InventoryCash < amounts.gold) return false;
    if (!HasItems(character, cost.Items)) return false;
    if (!HasTime(character, amounts.turns)) return false;
    return cost.Refresh();
}

void CostRules::Pay(DbCost& cost, DbCharacter* character, Atom operation, DbObject* modifier) {
    if (!character) return;
    LogRecordAction(&cost, AtomOf<"sys">(), AtomOf<"executed">(), character->Id());
    // Worked out once, before the character is changed. The turns drawn here serve both the
    // penalty and the stamina loss; a second call could draw another number.
    const CostAmounts amounts = ComputeAmounts(cost, character, operation, modifier);
    // Added in 64 bits, since a penalty already near the int32 limit would overflow. The sum is
    // then held at the limit.
    const int64_t penalty = static_cast<int64_t>(character->PenaltyTurns) + amounts.turns;
    character->PenaltyTurns =
        static_cast<int32_t>(std::clamp<int64_t>(penalty, INT32_MIN, INT32_MAX));
    GameServices& services = GetGameServices();
    services.removeCash(character, amounts.gold);
    if (cost.Items.Count() > 0) services.removeItemsByName(character, cost.Items);
    // With a cost per turn of 0.5, ten turns lower the limit by 5. A limit of 3 would fall to -2
    // and is set to 0 below.
    character->StaminaLimit -= StaminaLimitCostTurn * static_cast<float>(amounts.turns);
    if (character->StaminaLimit < 0.0f) character->StaminaLimit = 0.0f;
}

// ---------------------------------------------------------------------------
// Rewards

bool RewardRules::TestFor(DbReward& reward, DbCharacter* character) {
    if (!character) return false;
    // A single word is a plain attribute gain, which needs no item and is not tested here.
    if (reward.GainAttribute.Count() >= 2) {
        const Atom verb = reward.GainAttribute[0];
        if (verb.IsText("improve") && !ImproveItem(reward, *character, 0.0f, false)) return false;
        if (verb.IsText("align") && !AlignItem(reward, *character, 0.0f, false)) return false;
        if (verb.IsText("identify") && !IdentifyItem(reward, *character, 0.0f, false)) {
            return false;
        }
    }
    // Learning works from nothing, so "learn" skips the level test. Any other degree improves an
    // ability, which the character must already have at level 1 or more.
    if (reward.LearnName.IsValid() && !reward.LearnDegree.IsText("learn") &&
        GetCharacterQueryServices().getAbilityLevel(character, reward.LearnName) < 1) {
        return false;
    }
    return reward.Refresh();
}

void RewardRules::Grant(DbReward& reward, DbCharacter* character, Atom operation,
                        DbObject* modifier) {
    if (!character) return;
    LogRecordAction(&reward, AtomOf<"sys">(), AtomOf<"executed">(), character->Id());
    GameServices& services = GetGameServices();
    CharacterQueryServices& queries = GetCharacterQueryServices();

    const int32_t gold = FloatToInt(ModifierRules::RewardValue(static_cast<float>(reward.GoldMin),
                                                               static_cast<float>(reward.GoldMax),
                                                               operation, modifier, character));
    const int32_t alignment = FloatToInt(ModifierRules::RewardValue(
        reward.AlignmentMin, reward.AlignmentMax, operation, modifier, character));
    // Both amounts are settled before either is added, so the gold received cannot influence how
    // the alignment is placed.
    services.addCash(character, gold);
    // The value went through an integer, so alignment moves in whole points: 7.8 adds 7.
    services.addAlignment(character, static_cast<float>(alignment));

    if (reward.LearnName.IsValid()) {
        if (reward.LearnDegree.IsText("learn")) {
            services.learnAbility(character, reward.LearnName);
        } else {
            queries.improveAbility(
                character, reward.LearnName,
                ModifierRules::RewardValue(reward.LearnStepMin, reward.LearnStepMax, operation,
                                           modifier, character));
        }
    }

    const int32_t words = reward.GainAttribute.Count();
    if (words >= 2) {
        // The amount for an item verb is an even draw over the range, without operation or
        // modifier: 10 to 20 with a draw of 0.25 gives 12.5. The draw is made for "identify" too,
        // although it ignores the amount.
        const float amount = reward.GainMin + (reward.GainMax - reward.GainMin) * DrawFraction();
        const Atom verb = reward.GainAttribute[0];
        if (verb.IsText("improve")) {
            ImproveItem(reward, *character, amount, true);
        } else if (verb.IsText("align")) {
            AlignItem(reward, *character, amount, true);
        } else if (verb.IsText("identify")) {
            IdentifyItem(reward, *character, amount, true);
        }
    } else if (words == 1) {
        const Atom attribute = reward.GainAttribute[0];
        // Unlike the item verbs, a single attribute word has its range placed by the operation and
        // the modifier.
        queries.improveStat(character, attribute,
                            ModifierRules::RewardValue(reward.GainMin, reward.GainMax, operation,
                                                       modifier, character));
        if (IsPlayer(character)) {
            LogActionToPlayers(character, &reward, AtomOf<"reward">(), AtomOf<"gain">(), attribute);
        }
    }

    // No test is needed here: the call itself ignores characters that are not players, the invalid
    // key and keys already written.
    AddJournalEntry(character, reward.STR_JournalInfo);
    GrantItems(reward, *character);
}

bool RewardRules::ImproveItem(DbReward& reward, DbCharacter& character, float amount, bool apply) {
    // The bonus word at index 2 is read below, so this verb needs one word more than "align".
    if (reward.GainAttribute.Count() < 3) return false;
    DbItem* item = ItemOfProperty(reward, character);
    if (!item) return false;
    const Atom property = reward.GainAttribute[2];
    // "none" still requires the item but changes nothing and calls no hook.
    if (apply && !property.IsText("none")) {
        item->ImproveProperty(property, amount);
        GetStoryHooks().itemBonusChanged(&character, item, property);
    }
    return true;
}

bool RewardRules::AlignItem(DbReward& reward, DbCharacter& character, float amount, bool apply) {
    DbItem* item = ItemOfProperty(reward, character);
    if (!item) return false;
    if (!apply) return true;
    const float characterTotal =
        character.SphereTerran + character.SphereLunar + character.SphereSolar;
    // A character without spheres has no proportions to move toward.
    if (characterTotal == 0.0f) return true;
    const float p = amount * 0.01f;
    // Taken before the first sphere changes, because all three shares are measured against the
    // same total.
    const float itemTotal = item->SphereTerran + item->SphereLunar + item->SphereSolar;
    const auto align = [&](float& value, float characterValue) {
        // An item of 60, 20, 20 with a character of 10, 10, 20 and amount 50 has p 0.5 and becomes
        // 42.5, 22.5, 35. The item's total stays 100 while its proportions move halfway to the
        // character's.
        value = (1.0f - p) * value + (characterValue / characterTotal) * itemTotal * p;
    };
    align(item->SphereTerran, character.SphereTerran);
    align(item->SphereLunar, character.SphereLunar);
    align(item->SphereSolar, character.SphereSolar);
    return true;
}

bool RewardRules::IdentifyItem(DbReward& reward, DbCharacter& character, float, bool apply) {
    if (reward.GainAttribute.Count() < 2) return false;
    const std::vector<DbItem*> candidates = IdentifyCandidates(reward, character);
    if (!apply) return !candidates.empty();
    // When granting, an empty list is not a failure: there is simply nothing to identify. The test
    // above answers false for the same case.
    if (candidates.empty()) return true;
    const int32_t last = static_cast<int32_t>(candidates.size()) - 1;
    // The list is not empty here, so last is at least 0 and the range is valid.
    DbItem* item = candidates[static_cast<size_t>(RandomInt(0, last))];
    // Each identification makes the item better known, in this order, so that
    // it reaches 7 (fully known) and stops being a candidate.
    if ((item->KnownDescFlags & 2) == 0) {
        // An item starting at 0 goes to 2, then 6, then 7. One with bit 2 already set moves
        // straight on to the next missing bit.
        item->KnownDescFlags |= 2;
    } else if ((item->KnownDescFlags & 4) == 0) {
        item->KnownDescFlags |= 4;
    } else {
        item->KnownDescFlags |= 1;
    }
    GetStoryHooks().itemIdentified(&character, item);
    return true;
}
