/*
 * Works out which guards and strikes a character can fight with, given its weapon and shield, and
 * keeps them in the combat brain by slot and hand. RebuildSchools compares the weapon type with
 * brain.schoolKey; when they differ it reads the "school" blocks named in the owner's Strikes,
 * then each move's own block from the world body, and refills the tables. RefreshSchoolSlot later
 * sets what the blocks alone do not give: whether a move is enabled, its range and its yaw limits.
 * EnsureHand uses that to settle on a usable slot and hand, whose guard is then announced. The
 * selection (schoolSlot, schoolHand, schoolMove) lives in the brain, so a rebuild can leave it
 * pointing at different contents.
 */
#include "characters/fighting_schools.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>

#include "characters/character_abilities.h"
#include "characters/combat_brain.h"
#include "characters/equipment.h"
#include "database/db_action.h"
#include "database/db_character.h"
#include "database/db_ops.h"
#include "database/storage.h"
#include "foundation/text_document.h"
#include "world/character_proxy.h"
#include "world/pipe_player.h"

namespace {

// The yaw limits of a move never come closer to straight ahead than this.
constexpr float kNarrowestYaw = 2.5f;

// What the moves of one rebuild are tested against, and where each hand
// table's moves are by name.
struct SchoolContext {
    DbCharacter& owner;
    // Taken once at the start of a rebuild, like the shield flag, so that every move is tested
    // against the same equipment.
    Atom weaponType;
    bool shield;
    // Maps the atom value of a hand action name to its index in that table's moves. The indices
    // stay right because a rebuild only appends moves and never removes or reorders them.
    std::unordered_map<int32_t, int32_t> moveIndex[FightingSchools::kSlotCount]
                                                  [FightingSchools::kHandCount];
};

// The lists of one school's block.
struct SchoolLists {
    // Set by the first block that matches, so a later block of the same name is ignored even when
    // the first one listed nothing.
    bool found = false;
    AtomArray guards;
    AtomArray strikes;
};

AtomArray AtomList(const TextDocument& block, Atom key) {
    return block.GetAtomList(block.FindEntry(key));
}

// The current value is handed over as the fallback, so an entry the block lacks leaves the field
// as it was.
float Number(const TextDocument& block, Atom key, float current) {
    return block.GetFloat(block.FindEntry(key), current);
}

void Pair(const TextDocument& block, Atom key, float (&pair)[2]) {
    const std::array<float, 2> values = block.GetVector2(block.FindEntry(key), pair[0], pair[1]);
    pair[0] = values[0];
    pair[1] = values[1];
}

// The weapons test of a guard, strike or defend: not while a shield is worn
// for "no_shield", only while one is worn for "shield", and only for a weapon
// type the move lists.
bool ServesWeapon(const TextDocument& block, const SchoolContext& context) {
    // The shield words stand in the same list as the weapon types and only restrict it. With
    // "no_shield" and a matching type, a worn shield still refuses the move; a list with only
    // "shield" matches no ordinary type; a list with both words refuses every time.
    const AtomArray weapons = AtomList(block, AtomOf<"Weapons">());
    if (weapons.IndexOf(AtomOf<"no_shield">()) >= 0 && context.shield) return false;
    if (weapons.IndexOf(AtomOf<"shield">()) >= 0 && !context.shield) return false;
    return weapons.IndexOf(context.weaponType) >= 0;
}

// The owner's world object as a body; null without one. Asked anew each
// time: the scripts an announcement runs may give the owner another.
world::CharacterLevel* BodyOf(DbCharacter& owner) {
    return CharacterBodyOf(owner.GetProxy());
}

// The definition block of the move's actor action when it serves the weapon.
bool FindMoveBlock(const SchoolContext& context, Atom action, TextDocument& block) {
    world::CharacterLevel* body = BodyOf(context.owner);
    return body && body->ActionBlock(action, block) && ServesWeapon(block, context);
}

// The geometry of the owner's actor action (the body's "range" shape value
// included), asked with a probe that is never queued: it only names the
// action. False without a body or when the body cannot tell.
bool ActionGeometryOf(DbCharacter& owner, Atom action, ActionGeometryRecord& geometry) {
    world::CharacterLevel* body = BodyOf(owner);
    if (!body) return false;
    PipeAction probe;
    probe.action = action;
    return body->ActionGeometry(&probe, geometry);
}

// The slot a move's block names; -1 outside 0-3.
int32_t SlotOf(const TextDocument& block) {
    // A block without "Slot" counts as slot 0, while an explicit 4 or -2 gives -1 and the callers
    // skip the move.
    const int32_t slot = block.GetInt(block.FindEntry(AtomOf<"Slot">()), 0);
    return slot >= 0 && slot < FightingSchools::kSlotCount ? slot : -1;
}

// Whether the strike ability's record lists the weapon type.
bool IsPreferred(Atom school, Atom weaponType) {
    DbObject* record = DbFindOrCreate(ObjectHandle(school, 0));
    if (!ObjectPtr(record).IsKind(AtomOf<"strike">())) return false;
    return static_cast<DbStrike*>(record)->WeaponTypes.IndexOf(weaponType) >= 0;
}

// Each slot and hand holds one guard. The first that fits takes the place, and only a preferred
// school may replace it, so among several preferred guards the last one wins. Replacing also swaps
// the dodge and defend lists, which belong to the guard, but leaves strikes already in the table.
void AddGuards(CombatBrain& brain, const SchoolContext& context, Atom school, bool preferred,
               const AtomArray& guards) {
    TextDocument block;
    for (const Atom guard : guards) {
        for (int32_t hand = 0; hand < FightingSchools::kHandCount; ++hand) {
            const Atom name = FightingSchools::MakeHandActionName(hand, guard);
            if (!FindMoveBlock(context, name, block)) continue;
            const int32_t slot = SlotOf(block);
            if (slot < 0) continue;
            SchoolHand& table = brain.schools[slot].hands[hand];
            if (table.guard.IsValid() && !preferred) continue;
            table.guard = name;
            table.ability = school;
            // A replacing guard without a "Movement" entry keeps the movement of the guard before
            // it.
            table.movement = block.GetAtom(block.FindEntry(AtomOf<"Movement">()), table.movement);
            table.defendActions = AtomArray();
            table.dodgeActions = AtomArray();
            // Raw lists for now; CompleteHand filters them once the final guard of each table is
            // known, and fills the two action lists emptied above.
            table.dodges = AtomList(block, AtomOf<"Dodges">());
            table.defends = AtomList(block, AtomOf<"Defends">());
        }
    }
}

void FillMove(SchoolMove& move, Atom name, Atom school, const TextDocument& block) {
    move.name = name;
    move.ability = school;
    move.MaxSpeed = Number(block, AtomOf<"MaxSpeed">(), move.MaxSpeed);
    move.MinProficiency = Number(block, AtomOf<"MinProficiency">(), move.MinProficiency);
    move.StaminaBurn = Number(block, AtomOf<"StaminaBurn">(), move.StaminaBurn);
    Pair(block, AtomOf<"Bashing">(), move.Bashing);
    Pair(block, AtomOf<"Piercing">(), move.Piercing);
    Pair(block, AtomOf<"Probability">(), move.Probability);
    move.Defends = AtomList(block, AtomOf<"Defends">());
    move.Dodges = AtomList(block, AtomOf<"Dodges">());
    move.Recoveries = AtomList(block, AtomOf<"Recoveries">());
    move.ShortRange = block.GetInt(block.FindEntry(AtomOf<"ShortRange">()), 0) != 0 ? 1 : 0;
}

// Must run after AddGuards for the same school, because a strike is dropped when its slot and hand
// have no guard yet. A guard brought by a later school does not bring such a strike back.
void AddStrikes(CombatBrain& brain, SchoolContext& context, Atom school, bool preferred,
                const AtomArray& strikes) {
    TextDocument block;
    for (const Atom strike : strikes) {
        for (int32_t hand = 0; hand < FightingSchools::kHandCount; ++hand) {
            const Atom name = FightingSchools::MakeHandActionName(hand, strike);
            if (!FindMoveBlock(context, name, block)) continue;
            const int32_t slot = SlotOf(block);
            if (slot < 0) continue;
            SchoolHand& table = brain.schools[slot].hands[hand];
            // A strike needs a guard in its slot and hand.
            if (!table.guard.IsValid()) continue;
            // The count before appending is the new move's index: with 3 moves in the table a new
            // name gets index 3, and the append below makes that entry exist. A known name keeps
            // its old index and is refilled in place, only for a preferred school, which thereby
            // becomes the ability whose proficiency counts.
            const auto [at, added] =
                context.moveIndex[slot][hand].try_emplace(name.Value(), table.moves.Count());
            const int32_t index = at->second;
            if (!added && !preferred) continue;
            table.moves.MakeUnique();
            if (added) *table.moves.AppendOne() = SchoolMove();
            FillMove(table.moves[index], name, school, block);
        }
    }
}

// Keeps the defends the actor can use with the weapon and the dodges it has,
// each beside its actor action name.
void CompleteHand(const SchoolContext& context, SchoolHand& table, int32_t hand) {
    // The kept names are gathered in separate arrays because the table's own lists are being
    // walked. Each name and its action are appended together, so equal indices in defends and
    // defendActions, or in dodges and dodgeActions, belong together.
    TextDocument block;
    AtomArray defends;
    for (const Atom defend : table.defends) {
        const Atom name = FightingSchools::MakeHandActionName(hand, defend);
        if (!FindMoveBlock(context, name, block)) continue;
        *table.defendActions.AppendOne() = name;
        *defends.AppendOne() = defend;
    }
    table.defends = defends;
    AtomArray dodges;
    world::CharacterLevel* body = BodyOf(context.owner);
    // Dodges are looked up by their plain name, without a hand prefix or a weapons test, unlike
    // the defends.
    for (const Atom dodge : table.dodges) {
        if (!body || !body->HasAction(dodge)) continue;
        *table.dodgeActions.AppendOne() = dodge;
        *dodges.AppendOne() = dodge;
    }
    table.dodges = dodges;
}

// Announces a guard other than the one last announced.
void AnnounceGuard(CombatBrain& brain, const SchoolHand& table) {
    if (table.guard == brain.guardAtom) return;
    // Stored before the event fires, so a handler that leads back here with the same guard does
    // not announce it again.
    brain.guardAtom = table.guard;
    brain.owner->FireEvent(AtomOf<"ON">(), AtomOf<"GuardChanged">());
}

}  // namespace

// Hand 0 turns "Slash" into "OH:Slash" and hand 1 into "TH:Slash"; any other hand returns the name
// unchanged.
Atom FightingSchools::MakeHandActionName(int32_t hand, Atom name) {
    if (hand != 0 && hand != 1) return name;
    std::string text = hand == 0 ? "OH:" : "TH:";
    text += AtomTable::Text(name);
    return AtomTable::Intern(text.c_str());
}

// Does nothing while the weapon type equals schoolKey, so a shield change alone is noticed only
// because the equipment code clears the key. The old tables are dropped before the new ones are
// read, so no pointer to a move or hand contents may be kept across this call.
void FightingSchools::RebuildSchools(CombatBrain& brain) {
    if (!brain.owner) return;
    DbCharacter& owner = *brain.owner;
    const Atom weaponType = Equipment::GetWeaponType(owner);
    if (weaponType == brain.schoolKey) return;
    brain.schoolKey = weaponType;
    for (SchoolSlot& slot : brain.schools)
        slot = SchoolSlot();
    if (!weaponType.IsValid()) return;
    TextDocument* found = StorageFindBlock(AtomOf<"Global">(), AtomOf<"Combat">());
    if (!found) return;
    // A cursor of its own over the shared document.
    TextDocument document = *found;
    SchoolContext context{owner, weaponType, Equipment::HasShield(owner), {}};
    const AtomArray schools = owner.Strikes;
    // The first block of each known school, found in one pass.
    std::unordered_map<int32_t, SchoolLists> blocks;
    // Registering the names first lets the pass below skip schools the owner does not have.
    for (const Atom school : schools)
        blocks.try_emplace(school.Value());
    document.Rewind();
    Atom kind;
    Atom name;
    while (document.NextBlockHeader(kind, name)) {
        if (kind != AtomOf<"school">()) continue;
        const auto known = blocks.find(name.Value());
        if (known == blocks.end() || known->second.found) continue;
        known->second = {true, AtomList(document, AtomOf<"Guards">()),
                         AtomList(document, AtomOf<"Strikes">())};
    }
    // Goes by the order of Strikes, not of the document, since that order decides which school's
    // guard comes first.
    for (const Atom school : schools) {
        const SchoolLists& lists = blocks[school.Value()];
        if (!lists.found) continue;
        const bool preferred = IsPreferred(school, weaponType);
        AddGuards(brain, context, school, preferred, lists.guards);
        AddStrikes(brain, context, school, preferred, lists.strikes);
    }
    for (SchoolSlot& slot : brain.schools) {
        for (int32_t hand = 0; hand < kHandCount; ++hand)
            CompleteHand(context, slot.hands[hand], hand);
    }
    // Outside combat the tables are filled without choosing a hand, announcing a guard or changing
    // the pose.
    if (brain.inCombat != 0) {
        const SchoolHand& table = EnsureHand(brain);
        AnnounceGuard(brain, table);
        if (world::CharacterLevel* body = BodyOf(owner)) body->PlayPose(table.guard, 1.0f);
    }
}

// Recomputes both hands of one slot from the owner's present proficiency and body. A slot out of
// range is ignored, so callers clamp it first.
void FightingSchools::RefreshSchoolSlot(CombatBrain& brain, int32_t slot) {
    if (!brain.owner || slot < 0 || slot >= kSlotCount) return;
    DbCharacter& owner = *brain.owner;
    for (SchoolHand& table : brain.schools[slot].hands) {
        table.reachMin = 0.0f;
        table.reachMax = 0.0f;
        table.available = 0;
        bool spanSet = false;
        table.moves.MakeUnique();
        for (SchoolMove& move : table.moves) {
            // A MinProficiency of zero or less enables the move without asking for the
            // proficiency.
            move.enabled = move.MinProficiency <= 0.0f ||
                                   CharacterAbilities::GetProficiency(owner, move.ability) >=
                                       move.MinProficiency
                               ? 1
                               : 0;
            ActionGeometryRecord geometry;
            // When the body cannot tell, the move keeps its earlier range and angles. Otherwise
            // the range comes from the z components and the yaw from y, widened to at least 2.5
            // either way: limits of -1 and 30 become -2.5 and 30.
            if (ActionGeometryOf(owner, move.name, geometry)) {
                move.RangeMin = geometry.rangeMin.z;
                move.RangeMax = geometry.rangeMax.z;
                move.AngleMin = std::min(geometry.angleMin.y, -kNarrowestYaw);
                move.AngleMax = std::max(geometry.angleMax.y, kNarrowestYaw);
            }
            if (move.enabled == 0) continue;
            // Short range moves make the hand available but do not count toward its reach, so a
            // hand with nothing else keeps a reach of 0 to 0.
            if (move.ShortRange == 0) {
                if (!spanSet) {
                    table.reachMin = move.RangeMin;
                    table.reachMax = move.RangeMax;
                    spanSet = true;
                } else if (move.RangeMin <= table.reachMax && move.RangeMax >= table.reachMin) {
                    table.reachMin = std::min(table.reachMin, move.RangeMin);
                    table.reachMax = std::max(table.reachMax, move.RangeMax);
                }
            }
            table.available = 1;
        }
    }
}

SchoolHand& FightingSchools::EnsureHand(CombatBrain& brain) {
    // Called for its clamping: the refresh ignores a slot out of range, and the switch to the
    // other hand below needs schoolHand to be 0 or 1.
    CurrentHand(brain);
    RefreshSchoolSlot(brain, brain.schoolSlot);
    if (CurrentHand(brain).available != 0) return CurrentHand(brain);
    brain.schoolHand = 1 - brain.schoolHand;
    if (CurrentHand(brain).available != 0) return CurrentHand(brain);
    // The search moves the brain's own selection as it goes. If no hand is available, it ends on
    // the last slot and hand, and the caller gets that table, possibly without a guard or moves.
    for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        for (int32_t hand = 0; hand < kHandCount; ++hand) {
            brain.schoolSlot = slot;
            brain.schoolHand = hand;
            if (CurrentHand(brain).available != 0) return CurrentHand(brain);
        }
    }
    return CurrentHand(brain);
}

void FightingSchools::UpdateGuard(CombatBrain& brain) {
    if (!brain.owner) return;
    AnnounceGuard(brain, EnsureHand(brain));
}

SchoolHand& FightingSchools::CurrentHand(CombatBrain& brain) {
    brain.schoolSlot = std::clamp(brain.schoolSlot, 0, kSlotCount - 1);
    brain.schoolHand = std::clamp(brain.schoolHand, 0, kHandCount - 1);
    return brain.schools[brain.schoolSlot].hands[brain.schoolHand];
}

// Null when the index lies outside the current hand's moves, as after a rebuild or a change of
// hand, or when the last refresh left the move disabled.
SchoolMove* FightingSchools::CurrentMove(CombatBrain& brain) {
    SchoolHand& table = CurrentHand(brain);
    if (brain.schoolMove < 0 || brain.schoolMove >= table.moves.Count()) return nullptr;
    SchoolMove& move = table.moves[brain.schoolMove];
    return move.enabled != 0 ? &move : nullptr;
}
