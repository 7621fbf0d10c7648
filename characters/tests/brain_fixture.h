#pragma once
// The combat brain's tests: the character fixture with a fake action queue
// handed to the hero's brain, and an action record whose protocol operations a
// test sets up (what it needs before and after it, whether it finishes) and
// whose calls it counts.

#include <deque>
#include <functional>
#include <vector>

#include "characters/brain_world.h"
#include "characters/combat_brain.h"
#include "characters/tests/character_fixture.h"
#include "database/db_action.h"
#include "foundation/random.h"
#include "rules/rules_constants.h"
#include "rules/tests/fixed_draws.h"

// One node of the fake queue. The brain sees it only as a PipeAction pointer.
struct FakeNode {
    PipeActionSettings settings;
    int references = 0;
    bool completed = false;
    FakeNode* next = nullptr;
    // Destroyed (by the brain, by a dropped last reference, or released by
    // the queue after a refusal).
    bool destroyed = false;
};

// The action queue of the one character under test, handed to its brain.
class FakeActionQueue : public BrainWorld {
public:
    static PipeAction* Node(FakeNode* node) { return reinterpret_cast<PipeAction*>(node); }
    static FakeNode* Fake(PipeAction* node) { return reinterpret_cast<FakeNode*>(node); }

    bool HasActionQueue(DbCharacter&) override { return hasQueue; }
    PipeAction* MakeAction(const PipeActionSettings& settings) override {
        nodes.push_back(FakeNode{settings});
        return Node(&nodes.back());
    }
    void DestroyAction(PipeAction* node) override {
        ++destroyCalls;
        Fake(node)->destroyed = true;
    }
    void AddReference(PipeAction* node) override { ++Fake(node)->references; }
    void DropReference(PipeAction* node) override {
        if (--Fake(node)->references <= 0) Fake(node)->destroyed = true;
    }
    bool Enqueue(DbCharacter&, PipeAction* node, int32_t flags) override {
        enqueueFlags.push_back(flags);
        if (refuseEnqueue) {
            Fake(node)->destroyed = true;  // the queue releases what it refuses
            return false;
        }
        queued.push_back(Fake(node));
        return true;
    }
    int32_t QueuedCount(DbCharacter&) override { return static_cast<int32_t>(queued.size()); }
    bool StopAll(DbCharacter&, bool forced) override {
        stops.push_back(forced);
        queued.clear();
        return stopAnswer;
    }
    bool IsQueued(DbCharacter&, PipeAction* node) override {
        for (FakeNode* entry : queued)
            if (entry == Fake(node)) return true;
        return false;
    }
    void Detach(DbCharacter&, PipeAction* node, int32_t flag) override {
        detached.push_back({Fake(node), flag});
        std::erase(queued, Fake(node));
    }
    bool IsCompleted(PipeAction* node) override { return Fake(node)->completed; }
    PipeAction* NextSibling(PipeAction* node) override { return Node(Fake(node)->next); }
    Vec3 TurnVector(DbCharacter&) override { return turn; }

    // A node as the queue would hold it, queued or not.
    FakeNode* Add(bool queue) {
        nodes.push_back(FakeNode{});
        if (queue) queued.push_back(&nodes.back());
        return &nodes.back();
    }

    bool hasQueue = true;
    bool refuseEnqueue = false;
    bool stopAnswer = true;
    Vec3 turn;
    std::deque<FakeNode> nodes;  // stable addresses
    std::vector<FakeNode*> queued;
    std::vector<int32_t> enqueueFlags;
    std::vector<bool> stops;
    std::vector<std::pair<FakeNode*, int32_t>> detached;
    int destroyCalls = 0;
};

// An action record of the test's making: its prerequisite and follow-up are
// copies of the request turned by the test's functions (none by default), its
// Perform adds `step` to the progress, and every call is counted.
class TestAction : public DbAction {
public:
    explicit TestAction(const char* id) { SetId(test_support::A(id)); }

    void Perform(DbCharacter*, ActionRequest& request) override {
        ++performs;
        request.progress += step;
    }
    void Finish(DbCharacter*, ActionRequest& request) override {
        finishedWith.push_back(request.routineRunning);
    }
    void GetPrerequisite(DbCharacter* owner, ActionRequest& request) override {
        if (before)
            before(request);
        else
            DbAction::GetPrerequisite(owner, request);
    }
    void GetFollowUp(DbCharacter* owner, ActionRequest& request) override {
        if (after)
            after(request);
        else
            DbAction::GetFollowUp(owner, request);
    }

    float step = 0.0f;
    int performs = 0;
    std::vector<int> finishedWith;
    std::function<void(ActionRequest&)> before;
    std::function<void(ActionRequest&)> after;
};

// The draws of the brain's timing clips, every one that of the fraction
// `clip`; the brain test's rules and hero make a clip that fraction of the
// draw's range (ClipOf).
class ClipDraws : public RollDraws {
public:
    int Next() override { return test_support::FixedDraws::Of(clip); }
    static float ClipOf(float fraction) {
        return static_cast<float>(test_support::FixedDraws::Of(fraction)) /
               static_cast<float>(kRandomMax);
    }
    float clip = 0.3f;
};

class BrainTest : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        hero_ = Record<DbCharacter>("CHA_HERO");
        ASSERT_NE(hero_, nullptr);
        brain_ = &GetCombatBrain(*hero_);
        brain_->brainWorld = &fake_;
        // A clip is its draw's fraction: no share of the proficiency, a
        // fluidity and factors of 1.
        TheRulesConstants.ClipStrikeSchool = 0.0f;
        TheRulesConstants.ClipDefendSkill = 0.0f;
        TheRulesConstants.ClipStrike = TheRulesConstants.ClipDodge = TheRulesConstants.ClipDefend =
            1.0f;
        hero_->Fluidity = 1.0f;
        brain_->clipDraws = &clips_;
    }

    // A request of the action on no target.
    static ActionRequest RequestOf(DbObject* action, int32_t param = 0) {
        ActionRequest request;
        request.action = action;
        request.param = param;
        return request;
    }

    FakeActionQueue fake_;
    ClipDraws clips_;
    DbCharacter* hero_ = nullptr;
    CombatBrain* brain_ = nullptr;
};
