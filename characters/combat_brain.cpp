/*
 * Creates a character's brain, derives its perception bands and answers its running priority to
 * callers that hold only a record. MakeCombatBrain overwrites the character's Brain pointer, so
 * GetCombatBrain calls it only while that pointer is null.
 */
#include "characters/combat_brain.h"

#include "database/db_character.h"

SchoolHand::SchoolHand() : movement(AtomOf<"MOVE">()) {}

MoveController::MoveController(CombatBrain* owner) : brain(owner), behaviour(GetFullBehaviour()) {}

CombatBrain::CombatBrain(DbCharacter* character)
    : owner(character), stance(AtomOf<"attack">()), perception(AtomOf<"none">()), motion(this) {}

CombatBrain::~CombatBrain() {
    // The owner is going: its requests are not finished, only their nodes
    // let go.
    auto drop = [this](ActionRequest& request) {
        PipeAction* node = request.visual;
        request.visual = nullptr;
        if (node) brainWorld->DropReference(node);
    };
    drop(current);
    for (int32_t i = 0; i < queue.Count(); ++i)
        drop(queue[i]);
}

void CombatBrain::UpdateSenseRanges(float sense) {
    static constexpr float kBandShares[4] = {0.1f, 0.2f, 0.4f, 0.8f};
    // With outer 50 and sense 1000 the limits become 150, 250, 450 and 850.
    for (int i = 0; i < 4; ++i)
        senseRanges[i] = outer + kBandShares[i] * sense;
    senseRange = sense;
}

CombatBrain& MakeCombatBrain(DbCharacter& character) {
    character.Brain = new CombatBrain(&character);
    return *static_cast<CombatBrain*>(character.Brain);
}

int32_t GetRunningPriority(DbObject* character) {
    if (!character || character->GetFamily() != AtomOf<"character">()) return 0;
    // Asking can create the brain: a character without one gets it here and answers its starting
    // priority, 0.
    return GetCombatBrain(*static_cast<DbCharacter*>(character)).runningPriority;
}
