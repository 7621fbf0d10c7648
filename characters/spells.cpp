#include "characters/spells.h"

#include <cstdio>

#include "characters/action_protocol.h"
#include "characters/character_attitude.h"
#include "characters/character_belongings.h"
#include "characters/combat_brain.h"
#include "characters/interaction_requests.h"
#include "characters/player_record.h"
#include "database/db_action.h"
#include "database/db_character.h"
#include "database/db_item.h"
#include "database/record_services.h"
#include "rules/record_effects.h"
#include "rules/rules_constants.h"
#include "rules/skill_formulas.h"
#include "world/placed_proxy.h"
#include "world/world_proxy.h"

namespace {

DbCharacter* AsCharacter(DbObject* record) {
    return IsCharacter(record) ? static_cast<DbCharacter*>(record) : nullptr;
}

// The position of the world object ("THBVisual"); the origin without one.
Vec3 PositionOf(WorldProxy* proxy) {
    PlacedProxy* visual = FindVisualComponent(proxy);
    return visual ? visual->position : Vec3();
}

// The branch of both cast events: the realm's text, a colon and "A" for an
// aggressive spell or "E" for any other.
Atom CastEventBranch(const DbSpell& spell) {
    char text[kMaxAtomTextLength + 8];
    std::snprintf(text, sizeof text, "%s:%s", spell.Realm.Text(),
                  spell.IsAggressive != 0 ? "A" : "E");
    return AtomTable::Intern(text);
}

// The script variables around a cast event: "$" the spell, "BRANCH" the
// branch and "FOCUS" the target.
void SetCastVariables(DbCharacter& caster, DbSpell& spell, Atom branch, DbObject* target) {
    caster.SetVarRecordName(AtomOf<"$">(), &spell);
    caster.SetVarAtom(AtomOf<"BRANCH">(), branch);
    caster.SetVarRecordName(AtomOf<"FOCUS">(), target);
}

void Fail(ActionRequest& request) {
    request.progress = 100.0f;
    request.routineRunning = 0;
}

// The reach class of the held weapon's CastRange: "near" 1, "medium" 2,
// "long" 3, "far" 4; 1 for another word or without a weapon.
int32_t CastRangeClass(const DbCharacter& character) {
    if (!IsWeapon(character.Weapon)) return 1;
    const Atom range = static_cast<const DbWeapon*>(character.Weapon)->CastRange;
    if (range == AtomOf<"medium">()) return 2;
    if (range == AtomOf<"long">()) return 3;
    if (range == AtomOf<"far">()) return 4;
    return 1;
}

}  // namespace

void Spells::Perform(DbSpell& spell, DbCharacter& caster, ActionRequest& request) {
    // The spell follows the caster's current Focus at every step.
    request.target = caster.Focus;
    if (request.visual) {
        if (!FinishWithVisual(&caster, request, false)) return;  // still plays
        if (request.routineRunning != 1) return;
        request.routineRunning = 0;
        if (Complete(spell, caster, request.target)) {
            RunFollowUpSpells(GetCombatBrain(caster));
            request.routineRunning = 1;
        }
        return;
    }
    Atom branch = spell.IsAggressive != 0 ? AtomOf<"CAST_ENEMY">() : AtomOf<"CAST_SELF">();
    if (caster.GetProxy()) {
        SetCastVariables(caster, spell, branch, request.target);
        caster.FireEvent(AtomOf<"Craft:BEGIN">(), CastEventBranch(spell));
        // The script may have chosen another animation or cleared it.
        branch = Atom();
        caster.GetVarAtom(AtomOf<"BRANCH">(), branch);
    }
    if (!branch.IsValid() || !CanCast(spell, caster, request.target)) {
        Fail(request);
        return;
    }
    PipeAction* visual = GetCombatBrain(caster).RequestCast(branch);
    if (!visual) {
        Fail(request);
        return;
    }
    request.SetVisual(&caster, visual);
}

bool Spells::CanCast(const DbSpell& spell, DbCharacter& caster, DbObject* target) {
    if (spell.IsAggressive != 0) {
        DbCharacter* enemy = AsCharacter(target);
        if (!enemy) return false;
        if (!(GetHostility(caster, *enemy) > 0.0f)) return false;
        if (WorldProxy* proxy = ProxyOfRecord(enemy)) {
            if (!IsInSpellRange(caster, PositionOf(proxy))) return false;
        }
    }
    if (caster.Persistence == 0.0f) return false;
    // A cost that is not a number never fits.
    if (!(GetStaminaLimitCost(spell, caster) <= caster.StaminaLimit)) return false;
    return caster.Stamina >= spell.StaminaBurn;
}

bool Spells::Complete(DbSpell& spell, DbCharacter& caster, DbObject* target) {
    if (!CanCast(spell, caster, target)) return false;
    caster.StaminaLimit -= GetStaminaLimitCost(spell, caster);
    caster.Stamina -= spell.StaminaBurn;
    DbCharacter* enemy = spell.IsAggressive != 0 ? AsCharacter(target) : nullptr;
    if (CharacterBelongings::IsPlayerSide(caster)) {
        float gain = GainFactorSpellEnhancement * caster.Level;
        if (enemy) {
            gain = GainFactorSpellAggressive * enemy->Level;
            enemy->DamageEnemy = &caster;
        }
        PlayerRecord::ImproveAbility(caster, spell.Id(),
                                     GainFactorSpellIntelligence * caster.Intelligence + gain);
    }
    if (caster.GetProxy()) {
        const Atom untouched = AtomOf<"*">();
        SetCastVariables(caster, spell, untouched, target);
        caster.FireEvent(AtomOf<"Craft:END">(), CastEventBranch(spell));
        Atom after = untouched;
        caster.GetVarAtom(AtomOf<"BRANCH">(), after);
        // The script has taken care of the spell's effects.
        if (after != untouched) return true;
    }
    if (spell.Realm != AtomOf<"lithurgic">()) return false;
    const MagicEffectArray* effects = FindRecordEffects(&spell);
    if (!effects || effects->Count() == 0) return false;
    if (enemy) {
        ApplyEffectsTo(spell, caster, enemy);
        enemy->FireEventWith(AtomOf<"ON">(), AtomOf<"Attack">(), &caster);
    } else {
        ApplyEffects(spell, caster);
    }
    return true;
}

bool Spells::IsInSpellRange(DbCharacter& character, const Vec3& position) {
    WorldProxy* proxy = ProxyOfRecord(&character);
    if (!proxy) return false;
    Vec3 gap = PositionOf(proxy);
    gap -= position;
    const float reach = GetCombatBrain(character).GetReach(CastRangeClass(character));
    return reach * SpellRangeFactor * character.Transistence >= gap.Length();
}

void Spells::RunFollowUpSpells(CombatBrain& brain) {
    // Taken off the brain first: the list is empty afterwards whatever the
    // spells do.
    const IntArray followUps = brain.followUps;
    brain.followUps = IntArray();
    DbCharacter* owner = brain.owner;
    if (!owner) return;
    for (int32_t i = 0; i + 1 < followUps.Count(); i += 2) {
        const ActionRequest request = InteractionRequests::MakeAbilityRequest(
            *owner, Atom(followUps[i]), Atom(followUps[i + 1]));
        if (IsSpell(request.action))
            Complete(*static_cast<DbSpell*>(request.action), *owner, owner->Focus);
    }
}

void InstallSpells() {
    GetRecordServices().performSpell = [](DbSpell* spell, DbCharacter* owner,
                                          ActionRequest& request) {
        if (spell && owner) Spells::Perform(*spell, *owner, request);
    };
}
