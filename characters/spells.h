#pragma once
// Spells: the casting of a spell record (DbSpell) by a character on its
// current Focus. A cast request runs in three steps, all in Spells::Perform:
//
// - the start: the caster's world object announces the cast with the event
//   ("Craft:BEGIN", "<Realm>:A" for an aggressive spell, "<Realm>:E"
//   otherwise), whose script may change or clear the cast branch
//   ("CAST_ENEMY" / "CAST_SELF"); the cast is checked (CanCast) and the
//   brain plays the branch as the cast animation (priority 6);
// - while the animation plays, nothing;
// - once it has stopped, a cast that played to its end is completed
//   (Complete): the costs are paid, the caster trains, and the effects are
//   either left to the script of ("Craft:END", the same branch) or, for a
//   spell of the realm "lithurgic", applied by the rules' effect formulas
//   (rules/skill_formulas.h); then the spells chained to the cast follow.
//
// Costs are paid only at the completion, so a cast that is refused or
// interrupted costs nothing. Script variables set on the caster's world
// object around both events: "$" the spell's name, "BRANCH" the branch,
// "FOCUS" the target's name.

#include "foundation/vec3.h"

class CombatBrain;
class DbCharacter;
class DbObject;
class DbSpell;
struct ActionRequest;

class Spells {
public:
    // One step of a cast request of the caster (the spell's Perform). The
    // request's target follows the caster's Focus at every step.
    static void Perform(DbSpell& spell, DbCharacter& caster, ActionRequest& request);
    // Whether the caster can cast the spell at the target now: an aggressive
    // spell needs a hostile character within spell range; every spell a
    // Persistence other than 0, a StaminaLimit cost within the caster's
    // StaminaLimit and at least StaminaBurn Stamina (equal is enough).
    static bool CanCast(const DbSpell& spell, DbCharacter& caster, DbObject* target);
    // The cast lands: checked again, paid, trained, then the effects (see the
    // file comment). False when the check fails, or when neither the script
    // nor the code took care of the effects.
    static bool Complete(DbSpell& spell, DbCharacter& caster, DbObject* target);

    // Whether the point lies within the character's spell range: the brain's
    // reach of the held weapon's CastRange class ("near" 1, "medium" 2,
    // "long" 3, "far" 4, else 1) x SpellRangeFactor x Transistence. False
    // without a world object.
    static bool IsInSpellRange(DbCharacter& character, const Vec3& position);

    // The spells chained to the strike or cast that just landed: each
    // (school, sphere) pair of the brain's follow-ups that names a known
    // spell completes it on the owner's Focus; then the list is emptied.
    static void RunFollowUpSpells(CombatBrain& brain);
};

// Fills the record services' spell step and the strike's follow-up spells.
void InstallSpells();
