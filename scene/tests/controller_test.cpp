#include "scene/controller.h"

#include <gtest/gtest.h>

#include <vector>

#include "scene/scene_classes.h"
#include "scene/scene_systems.h"
#include "shell/scene_hooks.h"
#include "shell/systems.h"

namespace {

// A controller of the animated-movement kind that counts its updates and notes its
// destruction, made through the manager's animated-movement maker.
struct Trace {
    std::vector<int> updates;  // per controller number
    std::vector<int> destroyed;
};

Trace* gTrace = nullptr;

class CountingController : public WController {
public:
    explicit CountingController(int number) : number_(number) { gTrace->updates.push_back(0); }
    ~CountingController() override { gTrace->destroyed.push_back(number_); }
    int32_t GetKind() const override { return kControllerAniMov; }
    void Update(float frameTime) override {
        (void)frameTime;
        ++gTrace->updates[number_];
    }

private:
    int number_;
};

WController* MakeCounting(WModelInstance* instance) {
    (void)instance;
    return new CountingController(static_cast<int>(gTrace->updates.size()));
}

// What a model instance does with the controller it holds.
struct TestHolder {
    WController* controller = nullptr;
    void Hold(WController* c) {
        if (controller != nullptr) controller->SetHolder(nullptr);
        controller = c;
        if (c != nullptr) c->SetHolder(&controller);
    }
};

class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        gTrace = &trace_;
        WControllerMng::SetAniMovMaker(&MakeCounting);
    }
    void TearDown() override {
        // The manager destroys no controller: the held ones go here, roots first
        // (each takes its children with it).
        while (mng_.GetCount() > 0) {
            WController* root = mng_.GetAt(0);
            while (root->Parent() != nullptr)
                root = root->Parent();
            delete root;
        }
        WControllerMng::SetAniMovMaker(nullptr);
        gTrace = nullptr;
    }
    WController* Counting() { return mng_.CreateAnimov(1, nullptr, nullptr); }
    WTimerController* Timer(float seconds) {
        auto* timer = static_cast<WTimerController*>(mng_.Create(kControllerTimer, nullptr));
        timer->SetDuration(seconds);
        return timer;
    }

    Trace trace_;
    WControllerMng mng_;
};

TEST_F(ControllerTest, UnheldRootIsUpdatedOnceAndHeldRootEveryFrame) {
    TestHolder holder;
    holder.Hold(Counting());  // 0
    Counting();               // 1: nobody holds it
    mng_.UpdateAll(0.1f);
    EXPECT_EQ(trace_.updates, (std::vector<int>{1, 1}));  // 1 destroyed after its update
    EXPECT_EQ(trace_.destroyed, std::vector<int>{1});
    mng_.UpdateAll(0.1f);
    mng_.UpdateAll(0.1f);
    EXPECT_EQ(trace_.updates[0], 3);
    ASSERT_EQ(mng_.GetCount(), 1);
    EXPECT_EQ(mng_.GetAt(0), holder.controller);
    // Let go: the next pass updates it a last time and destroys it.
    holder.Hold(nullptr);
    mng_.UpdateAll(0.1f);
    EXPECT_EQ(trace_.updates[0], 4);
    EXPECT_EQ(trace_.destroyed, (std::vector<int>{1, 0}));
    EXPECT_EQ(mng_.GetCount(), 0);
}

TEST_F(ControllerTest, LastEntryMovedIntoADestroyedSlotWaitsForTheNextPass) {
    TestHolder b, c;
    Counting();          // 0 at position 0, not held
    b.Hold(Counting());  // 1 at position 1
    c.Hold(Counting());  // 2 at position 2, moves into position 0
    mng_.UpdateAll(0.1f);
    EXPECT_EQ(trace_.updates, (std::vector<int>{1, 1, 0}));
    ASSERT_EQ(mng_.GetCount(), 2);
    EXPECT_EQ(mng_.GetAt(0), c.controller);
    EXPECT_EQ(mng_.IndexOf(c.controller), 0);
    mng_.UpdateAll(0.1f);
    EXPECT_EQ(trace_.updates, (std::vector<int>{1, 2, 1}));
}

TEST_F(ControllerTest, SequenceOfTwoTimersFinishesTheFirstOnTheThirdStep) {
    TestHolder holder;
    WController* sequence = mng_.Create(kControllerSequence, "walk");
    WTimerController* first = Timer(0.5f);
    WTimerController* second = Timer(0.5f);
    sequence->AddChild(first);
    sequence->AddChild(second);
    holder.Hold(sequence);
    sequence->Start();
    EXPECT_EQ(first->IsActive(), 1);
    EXPECT_EQ(second->IsActive(), 0);
    EXPECT_EQ(sequence->IsRunning(), 1);

    mng_.UpdateAll(0.2f);
    mng_.UpdateAll(0.2f);
    EXPECT_NEAR(first->Remaining(), 0.1f, 1e-5f);
    EXPECT_EQ(mng_.GetCount(), 3);  // children are listed too, but not stepped by the manager
    mng_.UpdateAll(0.2f);           // the first reaches -0.1: destroyed, the second starts
    ASSERT_EQ(sequence->GetChildCount(), 1);
    EXPECT_EQ(sequence->GetChild(0), second);
    EXPECT_EQ(second->IsActive(), 1);
    EXPECT_FLOAT_EQ(second->Remaining(), 0.5f);
    EXPECT_EQ(sequence->IsRunning(), 1);
    EXPECT_EQ(mng_.GetCount(), 2);

    for (int step = 0; step < 2; ++step) {
        mng_.UpdateAll(0.2f);
        EXPECT_EQ(sequence->IsRunning(), 1);
    }
    mng_.UpdateAll(0.2f);
    EXPECT_EQ(sequence->GetChildCount(), 0);
    EXPECT_EQ(sequence->IsRunning(), 0);
    EXPECT_EQ(mng_.GetCount(), 1);
}

TEST_F(ControllerTest, ParallelRunsWhileAnyChildRuns) {
    TestHolder holder;
    WController* parallel = mng_.Create(kControllerParallel, nullptr);
    holder.Hold(parallel);
    parallel->Start();
    EXPECT_EQ(parallel->IsRunning(), 0);  // no children
    WTimerController* shorter = Timer(0.3f);
    WTimerController* longer = Timer(0.5f);
    parallel->AddChild(shorter);
    parallel->AddChild(longer);
    parallel->Start();
    EXPECT_EQ(shorter->IsActive() + longer->IsActive(), 2);
    // 0.2 s steps: the shorter stops after the second, the longer after the third.
    const int running[] = {1, 1, 0};
    for (int expected : running) {
        mng_.UpdateAll(0.2f);
        EXPECT_EQ(parallel->IsRunning(), expected);
    }
    EXPECT_EQ(parallel->GetChildCount(), 2);  // a parallel group destroys no child
    parallel->Pause();
    EXPECT_EQ(shorter->IsActive() + longer->IsActive(), 0);
}

TEST_F(ControllerTest, AddingAnotherGroupsChildMovesIt) {
    WController* from = mng_.Create(kControllerSequence, nullptr);
    WController* to = mng_.Create(kControllerParallel, nullptr);
    WController* a = Timer(1.0f);
    WController* b = Timer(1.0f);
    WController* c = Timer(1.0f);
    from->AddChild(a);
    from->AddChild(b);
    from->AddChild(c);
    to->AddChild(b);
    EXPECT_EQ(b->Parent(), to);
    ASSERT_EQ(from->GetChildCount(), 2);
    EXPECT_EQ(from->GetChild(0), a);  // the others keep their order
    EXPECT_EQ(from->GetChild(1), c);
    EXPECT_EQ(to->GetChild(0), b);
    from->RemoveChild(b);  // not a child of it any more: nothing
    EXPECT_EQ(b->Parent(), to);
    // Neither itself nor an ancestor becomes a child: the tree stays a tree.
    b->AddChild(b);
    b->AddChild(to);
    EXPECT_EQ(b->GetChildCount(), 0);
    EXPECT_EQ(to->Parent(), nullptr);
    delete from;  // takes a and c with it, not b
    EXPECT_EQ(mng_.GetCount(), 2);
    EXPECT_GE(mng_.IndexOf(b), 0);
    delete to;
    EXPECT_EQ(mng_.GetCount(), 0);
}

TEST_F(ControllerTest, KindsOutsideTheListGiveNullAndListNothing) {
    struct Case {
        int32_t kind;
        int32_t made;  // the kind made, 0 for none
    };
    const Case creates[] = {{-1, 0}, {0, 0}, {1, 0}, {2, 2}, {3, 3}, {4, 4}, {5, 0}};
    for (const Case& c : creates) {
        WController* controller = mng_.Create(c.kind, "x");
        EXPECT_EQ(controller != nullptr ? controller->GetKind() : 0, c.made) << c.kind;
        delete controller;
    }
    const Case animovs[] = {{-1, 0}, {0, 1}, {1, 1}, {2, 0}, {4, 0}};
    for (const Case& c : animovs) {
        WController* controller = mng_.CreateAnimov(c.kind, nullptr, "x");
        EXPECT_EQ(controller != nullptr ? controller->GetKind() : 0, c.made) << c.kind;
        delete controller;
    }
    WControllerMng::SetAniMovMaker(nullptr);  // the kind not built yet
    EXPECT_EQ(mng_.CreateAnimov(1, nullptr, "x"), nullptr);
    EXPECT_EQ(mng_.GetCount(), 0);
}

TEST_F(ControllerTest, NamesAreSetWhenGivenAndSequencesAnswerTheirFirstChilds) {
    WController* sequence = mng_.Create(kControllerSequence, "outer");
    WController* unnamed = mng_.Create(kControllerTimer, nullptr);
    EXPECT_STREQ(unnamed->GetName(), "");
    EXPECT_STREQ(sequence->GetName(), "outer");
    sequence->AddChild(mng_.Create(kControllerTimer, "inner"));
    EXPECT_STREQ(sequence->GetName(), "inner");
    delete sequence;
    delete unnamed;
}

// A controller destroyed while held clears its holder's slot, however it goes.
TEST_F(ControllerTest, DestroyedHeldControllerLeavesNoDanglingHolder) {
    {  // destroyed directly
        TestHolder holder;
        holder.Hold(Timer(1.0f));
        EXPECT_EQ(holder.controller->IsAttached(), 1);
        delete holder.controller;
        EXPECT_EQ(holder.controller, nullptr);
    }
    {  // with its group
        TestHolder holder;
        WController* group = mng_.Create(kControllerParallel, nullptr);
        group->AddChild(Timer(1.0f));
        holder.Hold(group->GetChild(0));
        delete group;
        EXPECT_EQ(holder.controller, nullptr);
    }
    {  // finished by its sequence
        TestHolder groupHolder, holder;
        WController* sequence = mng_.Create(kControllerSequence, nullptr);
        sequence->AddChild(Timer(0.1f));
        holder.Hold(sequence->GetChild(0));
        groupHolder.Hold(sequence);
        sequence->Start();
        mng_.UpdateAll(0.2f);
        EXPECT_EQ(holder.controller, nullptr);
        delete sequence;
        EXPECT_EQ(groupHolder.controller, nullptr);
    }
    {  // a holder that took another controller keeps it
        TestHolder holder;
        WController* old = Timer(1.0f);
        holder.Hold(old);
        WController* next = Timer(1.0f);
        holder.Hold(next);
        EXPECT_EQ(old->IsAttached(), 0);
        delete old;
        EXPECT_EQ(holder.controller, next);
        delete next;
    }
    EXPECT_EQ(mng_.GetCount(), 0);
}

// The framework systems' controller manager: stepped by the frame hook, replaced by
// a reset; the controllers it leaves behind stay with their holders and can still
// be destroyed, without touching the new manager's list.
TEST(ControllerSystemsTest, ControllersOutliveTheirManager) {
    InstallSceneSystems();
    ASSERT_EQ(CreateSystems(), 0);
    TestHolder holder;
    auto* timer =
        static_cast<WTimerController*>(TheControllerMng->Create(kControllerTimer, nullptr));
    timer->SetDuration(1.0f);
    timer->Start();
    holder.Hold(timer);
    GetSceneHooks().updateControllers(0.25f);
    EXPECT_FLOAT_EQ(timer->Remaining(), 0.75f);

    ResetSystems();
    ASSERT_NE(TheControllerMng, nullptr);
    EXPECT_EQ(TheControllerMng->IndexOf(timer), -1);
    GetSceneHooks().updateControllers(0.25f);  // no longer updated
    EXPECT_FLOAT_EQ(timer->Remaining(), 0.75f);
    TestHolder other;
    other.Hold(TheControllerMng->Create(kControllerTimer, nullptr));
    delete holder.controller;  // skips the list removal
    EXPECT_EQ(holder.controller, nullptr);
    ASSERT_EQ(TheControllerMng->GetCount(), 1);
    EXPECT_EQ(TheControllerMng->GetAt(0), other.controller);

    DestroySystems();
    ASSERT_NE(other.controller, nullptr);
    delete other.controller;
}

}  // namespace
