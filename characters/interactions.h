#pragma once
// The interaction records (DbInteraction, kind "interaction"): what a prop,
// item or character offers in its Interactions list and the player picks from
// the action bar. Performing one fires its logic records for the performer;
// the queries below tell the player interface whether to show it (visible),
// grey it (greyed) or offer it (available), and price it for the interaction
// requests (the largest cost of its events, whether one would run out of
// time).
//
// A logic record is a record of the family "trigger"; a reference to a record
// of another family counts as absent.

#include <cstdint>

class DbCharacter;
class DbInteraction;
struct ActionRequest;

class InteractionRecord {
public:
    // False only when ConditionVisibility is a logic record whose test for the
    // actor fails.
    static bool IsVisible(DbInteraction& interaction, DbCharacter* actor);
    // True only when Condition is a logic record whose test for the actor
    // fails.
    static bool IsGrayed(DbInteraction& interaction, DbCharacter* actor);
    // False when Condition, or any entry of Events, is a logic record whose
    // test for the actor fails; else true.
    static bool IsAvailable(DbInteraction& interaction, DbCharacter* actor);
    // The largest cost (base cost) in turns over the Events entries of kind
    // "event", starting from 0.
    static int32_t MaxEventCost(DbInteraction& interaction, DbCharacter* actor);
    static int32_t MaxEventBaseCost(DbInteraction& interaction, DbCharacter* actor);
    // Whether some Events entry of kind "event" would need more turns than the
    // game has left.
    static bool IsAnyEventOutOfTime(DbInteraction& interaction, DbCharacter* actor);

    // The action operations: one step (the interaction always finishes in it,
    // firing its records when the conditions hold and the target is in
    // reach), and the walk to the target that must come first (none for the
    // performer's own location, what it owns and its gems' monsters).
    static void Perform(DbInteraction& interaction, DbCharacter* owner, ActionRequest& request);
    static void GetPrerequisite(DbInteraction& interaction, DbCharacter* owner,
                                ActionRequest& request);
};

// Fills the record services' entries of the interactions.
void InstallInteractions();
