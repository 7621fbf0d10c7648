#pragma once
// Strikes: the melee ability (DbStrike) and the resolution of its blow. A
// strike request runs in two phases, both in StrikeResolution::Perform:
//
// - the start (the request holds no visual yet): the attacker's selected
//   fighting-school move entry, its stamina, the blow's numbers from the
//   weapon and the strike's proficiency, the strike animation requested from
//   the brain, and the defender's dodge and block rolls, all made up front
//   into the attacker's brain record (CombatBrain::strike);
// - the marks (every later step): the strike animation adds the marks
//   "dodge", "defend", "strike" and "rest" to its visual as it plays; each
//   step resolves those that arrived, in that order, then empties the list:
//   the defender dodges or blocks, the blow lands (damage, soak, the strike,
//   back-fire and trap effects, death, training, script events, hit
//   reaction), the attacker may fall into a rest. Once the animation has
//   stopped the request finishes.
//
// Events fired at the characters' world objects:
//   attacker ("ON", outcome)   "Hit", "HitMissed", "HitBlocked" or "HitSoaked"
//   defender ("ON", "Attack")  with the attacker as "$"
//
// What the strike asks of the brains (their fighting-school selection, their
// request builders, the follow-up spells, the player's commands) and of the
// action queue (the visual's reference and marks, the rule for a finished
// visual) goes through StrikeActions; a test hands its own.

#include <cstdint>

#include "foundation/atom.h"
#include "rules/combat_rolls.h"

class CombatBrain;
class DbCharacter;
class DbObject;
class DbStrike;
class PipeAction;
struct ActionRequest;
struct SchoolHand;
struct SchoolMove;

// What a strike asks of the brains and of the action queue; each answer is
// the game's own (StrikeActions::Game()). A test derives its own to watch or
// steer a case.
class StrikeActions {
public:
    virtual ~StrikeActions() = default;
    // The game's own answers.
    static StrikeActions& Game();

    // ---- the brain's fighting schools
    // The selected move entry; null when the index is out of range or the
    // entry is not enabled.
    virtual const SchoolMove* CurrentMove(CombatBrain& brain);
    // The selected hand table; null when none.
    virtual const SchoolHand* CurrentHand(CombatBrain& brain);

    // ---- the brain's requests; each answers the accepted visual or null
    // The strike animation of the selected move entry for the record
    // (priority 4); on acceptance the brain keeps the record as its strike.
    virtual PipeAction* RequestStrike(CombatBrain& brain, const HitOutcome& hit);
    // A dodge or defend action of the brain's owner at a speed (priority 8 /
    // 7), a recovery by its reaction name (priority 9).
    virtual PipeAction* RequestDodge(CombatBrain& brain, Atom action, float speed);
    virtual PipeAction* RequestDefend(CombatBrain& brain, Atom action, float speed);
    virtual PipeAction* RequestRecovery(CombatBrain& brain, Atom reaction);
    // Ends the running defend move when a blow meets it; true when one ended.
    virtual bool EndDefence(CombatBrain& brain);
    // The spells chained to the strike that just landed.
    virtual void RunFollowUpSpells(CombatBrain& brain);
    // The player's pending combat commands, applied at once.
    virtual void ApplyPlayerCommands(CombatBrain& brain);

    // ---- the visual of a request (the action queue)
    // The request's visual takes one reference to the node (through the
    // brain's world).
    virtual void RetainVisual(CombatBrain& brain, PipeAction* visual);
    // The marks the playing animation added to the node, and their removal.
    virtual AtomArray VisualMarks(PipeAction* visual);
    virtual void ClearVisualMarks(PipeAction* visual);
    // The rule for a finished visual: false while the owner's world object
    // still plays the request's visual; otherwise the request is finished
    // (progress 100, the result whether the whole chain ran to its end, the
    // visual dropped) and the answer is true.
    virtual bool FinishVisual(DbCharacter& owner, ActionRequest& request);
};

class StrikeResolution {
public:
    // One step of a strike request of the attacker (the strike's Perform).
    // A target that is not a character changes nothing. Every random value
    // comes from the draws.
    static void Perform(DbStrike& strike, DbCharacter& attacker, ActionRequest& request,
                        RollDraws& draws = GameDraws(),
                        StrikeActions& actions = StrikeActions::Game());

    // The defender's choice of a dodge (from the entry's Dodges) or a defend
    // (from its Defends) among its own selected hand table: the defender's
    // actor action, or -1 when it is busy (striking, casting, defending,
    // dodging, recovering or playing an action), when its hand table lacks
    // every name, or when it has no hand table. Names the entry lists twice
    // count twice; one draw picks among the candidates.
    static Atom ChooseDodge(CombatBrain& defender, const SchoolMove& entry,
                            RollDraws& draws = GameDraws(),
                            StrikeActions& actions = StrikeActions::Game());
    static Atom ChooseDefend(CombatBrain& defender, const SchoolMove& entry,
                             RollDraws& draws = GameDraws(),
                             StrikeActions& actions = StrikeActions::Game());

    // Whether the brain is engaged with the record: while it strikes, the
    // record is its strike's target; otherwise the record is its owner's
    // Enemy.
    static bool IsStrikeTarget(const CombatBrain& brain, const DbObject* record);
    // Whether the brain defends (running priority 7) against its owner's
    // Enemy, the record.
    static bool IsDefendingAgainst(const CombatBrain& brain, const DbObject* record);
    // The brain's state that the combat rolls read.
    static CombatMotion MotionOf(const CombatBrain& brain);
};
