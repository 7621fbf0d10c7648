#pragma once
// Costs and rewards: what an event asks of the character it fires for and
// what it gives back. Both are authored as ranges that the event's modifier
// and operation word place for the character (rules/logic_modifiers.h): a
// cost falls from its maximum as the character grows more able, a reward
// rises from its minimum. Both are always true once evaluated; their tests
// are the character tests below.
//
// A cost is gold, carried items and time; paying it wears the character out
// (StaminaLimitCostTurn of stamina limit per turn). A reward is gold,
// alignment, a learnt or improved ability, an attribute gain or work on a
// carried item ("improve", "align", "identify"), a journal line and random
// items (at most kMaxRewardItems, whatever the data asks).

#include <cstdint>

#include "foundation/atom.h"

class DbCharacter;
class DbCost;
class DbObject;
class DbReward;

// The most random items one reward gives.
inline constexpr int32_t kMaxRewardItems = 32;

struct CostAmounts {
    int32_t gold = 0;
    int32_t turns = 0;
};

class CostRules {
public:
    // Turns, then gold, by the cost rule with the operation and modifier.
    static CostAmounts ComputeAmounts(DbCost& cost, DbCharacter* character, Atom operation,
                                      DbObject* modifier);
    // The worst case without a modifier: cash for GoldMax, the items, time
    // for TimeMaxTurns. False for a null character.
    static bool TestFor(DbCost& cost, DbCharacter* character);
    // Whether the character can pay the cost as the operation and modifier
    // place it; "rnd" is tested at the top of its range, never drawn.
    static bool CanAfford(DbCost& cost, DbCharacter* character, Atom operation, DbObject* modifier);
    // Takes the cost ("rnd" draws here): turns to PenaltyTurns, the gold,
    // the items, and StaminaLimit lowered by StaminaLimitCostTurn a turn (not
    // below 0). Checks nothing: callers test first.
    static void Pay(DbCost& cost, DbCharacter* character, Atom operation, DbObject* modifier);
};

class RewardRules {
public:
    // Whether the reward can go to the character: the item verb finds its
    // item, an ability to improve is known. False for a null character.
    static bool TestFor(DbReward& reward, DbCharacter* character);
    // Gives the reward to the character, in order: gold and alignment
    // (truncated), the ability, the item verb or the attribute gain, the
    // journal line (players), the random items.
    static void Grant(DbReward& reward, DbCharacter* character, Atom operation, DbObject* modifier);
    // The item verbs of GainAttribute ("improve" <property> <bonus>, "align"
    // <property>, "identify" <names...>): with apply false they only test.
    static bool ImproveItem(DbReward& reward, DbCharacter& character, float amount, bool apply);
    static bool AlignItem(DbReward& reward, DbCharacter& character, float amount, bool apply);
    static bool IdentifyItem(DbReward& reward, DbCharacter& character, float amount, bool apply);
};
