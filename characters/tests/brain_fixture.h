#pragma once
// The combat brain's tests: the character fixture with a fake action queue
// behind the brain links, and an action record whose protocol operations a
// test sets up (what it needs before and after it, whether it finishes) and
// whose calls it counts.

#include <deque>
#include <functional>
#include <vector>

#include "characters/brain_links.h"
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

// The action queue of the one character under test.
class FakeActionQueue {
public:
    static PipeAction* Node(FakeNode* node) { return reinterpret_cast<PipeAction*>(node); }
    static FakeNode* Fake(PipeAction* node) { return reinterpret_cast<FakeNode*>(node); }

    // Fills the brain links with this queue.
    void Install() {
        active_ = this;
        BrainLinks& links = GetBrainLinks();
        links.hasActionQueue = [](DbCharacter&) { return active_->hasQueue; };
        links.makeAction = [](const PipeActionSettings& settings) {
            active_->nodes.push_back(FakeNode{settings});
            return Node(&active_->nodes.back());
        };
        links.destroyAction = [](PipeAction* node) {
            ++active_->destroyCalls;
            Fake(node)->destroyed = true;
        };
        links.addReference = [](PipeAction* node) { ++Fake(node)->references; };
        links.dropReference = [](PipeAction* node) {
            if (--Fake(node)->references <= 0) Fake(node)->destroyed = true;
        };
        links.enqueue = [](DbCharacter&, PipeAction* node, int32_t flags) {
            active_->enqueueFlags.push_back(flags);
            if (active_->refuseEnqueue) {
                Fake(node)->destroyed = true;  // the queue releases what it refuses
                return false;
            }
            active_->queued.push_back(Fake(node));
            return true;
        };
        links.queuedCount = [](DbCharacter&) {
            return static_cast<int32_t>(active_->queued.size());
        };
        links.stopAll = [](DbCharacter&, bool forced) {
            active_->stops.push_back(forced);
            active_->queued.clear();
            return active_->stopAnswer;
        };
        links.isQueued = [](DbCharacter&, PipeAction* node) {
            for (FakeNode* queued : active_->queued)
                if (queued == Fake(node)) return true;
            return false;
        };
        links.detach = [](DbCharacter&, PipeAction* node, int32_t flag) {
            active_->detached.push_back({Fake(node), flag});
            std::erase(active_->queued, Fake(node));
        };
        links.isCompleted = [](PipeAction* node) { return Fake(node)->completed; };
        links.nextSibling = [](PipeAction* node) { return Node(Fake(node)->next); };
        links.turnVector = [](DbCharacter&) { return active_->turn; };
    }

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

private:
    static inline FakeActionQueue* active_ = nullptr;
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
        savedBrainLinks_ = GetBrainLinks();
        fake_.Install();
        hero_ = Record<DbCharacter>("CHA_HERO");
        ASSERT_NE(hero_, nullptr);
        brain_ = &GetCombatBrain(*hero_);
        // A clip is its draw's fraction: no share of the proficiency, a
        // fluidity and factors of 1.
        TheRulesConstants.ClipStrikeSchool = 0.0f;
        TheRulesConstants.ClipDefendSkill = 0.0f;
        TheRulesConstants.ClipStrike = TheRulesConstants.ClipDodge = TheRulesConstants.ClipDefend =
            1.0f;
        hero_->Fluidity = 1.0f;
        brain_->clipDraws = &clips_;
    }
    // The links go back once the characters are gone: their brains let go of
    // the fake nodes they still hold through the fake queue.
    void TearDown() override {
        CharacterTest::TearDown();
        GetBrainLinks() = savedBrainLinks_;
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

private:
    BrainLinks savedBrainLinks_;
};
