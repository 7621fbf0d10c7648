/*
 * Keeps trees of controllers and steps them once per pass. UpdateAll walks one flat list that
 * holds roots and children alike, but calls Update on roots only; groups pass the call down to
 * their children. Lifetime rests on two links, parent_ and attached_: a listed controller with
 * neither is deleted right after its update, so a new one needs a parent or a holder before a pass
 * reaches it. Deletion can start in the manager, a group or a sequence, and the WController
 * destructor undoes the holder, parent, child and list links in each case.
 */
#include "scene/controller.h"

#include <new>
#include <utility>

namespace {

// One maker serves all managers, since its setter and getter are static.
WControllerMng::AniMovMaker gAniMovMaker = nullptr;

}  // namespace

// ---- WController ----

void WController::AddChild(WController* child) {
    if (child == nullptr) return;
    // A controller cannot become its own descendant: the tree would turn into a loop
    // that updates and destroys without end.
    for (const WController* up = this; up != nullptr; up = up->parent_) {
        if (up == child) return;
    }
    // A child already in this group passes through here too, so adding it again moves it to the
    // end: A, B, C becomes B, C, A after AddChild(A).
    if (child->parent_ != nullptr) child->parent_->RemoveChild(child);
    child->parent_ = this;
    children_.Add(child);
}

// The removed child is not deleted. It becomes a root, and unless it is attached or gets a new
// parent, the next UpdateAll updates it once and deletes it.
void WController::RemoveChild(WController* child) {
    if (child == nullptr) return;
    const int index = children_.IndexOf(child);
    if (index < 0) return;
    child->parent_ = nullptr;
    children_.RemoveAt(index);
}

WController::~WController() {
    // The holder's slot first, so that nothing keeps a pointer to this controller.
    if (holder_ != nullptr && *holder_ == this) *holder_ = nullptr;
    holder_ = nullptr;
    attached_ = 0;
    // Takes this entry out of the parent's array, so a parent destroyed later does not delete this
    // controller a second time.
    if (parent_ != nullptr) parent_->RemoveChild(this);
    // The children go in order. They are taken over whole and unparented first, so
    // that each destruction does not look for itself in the shrinking array.
    DynArray<WController*> children = std::move(children_);
    for (WController* child : children)
        child->parent_ = nullptr;
    for (WController* child : children)
        delete child;
    // Deleting the children may have moved this controller within the list. Remove reads
    // listIndex_ only now, so it still finds the right entry.
    if (manager_ != nullptr) manager_->Remove(this);
}

void WController::ClearLoop() {}

void WController::ExtraOperation() {}

void WController::Start() {}

void WController::Pause() {}

void WController::Resume() {}

void WController::Reset(int32_t value) {
    (void)value;
}

const char* WController::GetName() const {
    return name_.Text();
}

int32_t WController::IsRunning() const {
    return 0;
}

void WController::Update(float frameTime) {
    (void)frameTime;
}

void WController::SetName(const char* name) {
    if (name != nullptr) name_ = name;
}

// Sequences rely on the null for a bad index: GetChild(0) is their test for an empty group.
WController* WController::GetChild(int index) const {
    return index >= 0 && index < children_.Count() ? children_[index] : nullptr;
}

// UpdateAll tests attached_, so after SetHolder(nullptr) a root lives only until the manager next
// visits it. The slot must stay valid while it is set, because the destructor reads through it.
void WController::SetHolder(WController** slot) {
    holder_ = slot;
    attached_ = slot != nullptr ? 1 : 0;
}

// ---- WSequenceController ----

void WSequenceController::ClearLoop() {
    if (WController* first = GetChild(0)) first->ClearLoop();
}

void WSequenceController::Start() {
    WController* first = GetChild(0);
    if (first == nullptr) {
        running_ = 0;
        return;
    }
    first->Start();
    // A copy of the child's state at this moment; IsRunning returns the copy and does not ask the
    // child again.
    running_ = first->IsRunning();
}

void WSequenceController::Pause() {
    if (WController* first = GetChild(0)) first->Pause();
}

void WSequenceController::Resume() {
    if (WController* first = GetChild(0)) first->Resume();
}

void WSequenceController::Reset(int32_t value) {
    if (WController* first = GetChild(0)) first->Reset(value);
}

const char* WSequenceController::GetName() const {
    if (WController* first = GetChild(0)) return first->GetName();
    return WController::GetName();
}

void WSequenceController::Update(float frameTime) {
    WController* first = GetChild(0);
    if (first == nullptr) {
        running_ = 0;
        return;
    }
    first->Update(frameTime);
    if (first->IsRunning() == 0) {
        // The destructor takes the child out of children_ and the rest move down, so Start finds
        // the next one at index 0. Time the finished child did not use is not passed on: with
        // timers of 0.05 s and 1 s and a frame of 0.1 s, the first ends at -0.05 and the second
        // starts with its full 1 s.
        delete first;
        Start();
    }
}

// ---- WParallelController ----

void WParallelController::ClearLoop() {
    for (int i = 0; i < GetChildCount(); ++i)
        GetChild(i)->ClearLoop();
}

void WParallelController::Start() {
    for (int i = 0; i < GetChildCount(); ++i)
        GetChild(i)->Start();
    running_ = AnyChildRunning();
}

void WParallelController::Pause() {
    for (int i = 0; i < GetChildCount(); ++i)
        GetChild(i)->Pause();
}

void WParallelController::Resume() {
    for (int i = 0; i < GetChildCount(); ++i)
        GetChild(i)->Resume();
}

void WParallelController::Reset(int32_t value) {
    for (int i = 0; i < GetChildCount(); ++i)
        GetChild(i)->Reset(value);
}

// Finished children stay in the group and still get each Update. The state is taken after all of
// them have advanced, so a child that stops in this frame already counts as stopped.
void WParallelController::Update(float frameTime) {
    for (int i = 0; i < GetChildCount(); ++i)
        GetChild(i)->Update(frameTime);
    running_ = AnyChildRunning();
}

int32_t WParallelController::AnyChildRunning() const {
    for (int i = 0; i < GetChildCount(); ++i) {
        if (GetChild(i)->IsRunning() != 0) return 1;
    }
    return 0;
}

// ---- WTimerController ----

void WTimerController::Update(float frameTime) {
    // Pausing does not change IsRunning, which looks at remaining_ alone, so a sequence waits on a
    // paused timer.
    if (active_ != 0 && remaining_ > 0.0f) remaining_ -= frameTime;
}

// ---- WControllerMng ----

void WControllerMng::SetAniMovMaker(AniMovMaker maker) {
    gAniMovMaker = maker;
}

WControllerMng::AniMovMaker WControllerMng::GetAniMovMaker() {
    return gAniMovMaker;
}

WControllerMng::~WControllerMng() {
    // The controllers outlive the manager: they only forget the list.
    for (WController* controller : list_) {
        controller->manager_ = nullptr;
        controller->listIndex_ = -1;
    }
    list_.Release();
}

void WControllerMng::UpdateAll(float frameTime) {
    // Controllers destroyed during the pass leave the list by last-into-slot, so the
    // count is read anew on every turn; an entry moved into the visited part (at or
    // below i) waits for the next pass.
    for (int i = 0; i < list_.Count(); ++i) {
        WController* controller = list_[i];
        // Children are advanced by their group; updating them here as well would move them twice
        // in one frame.
        if (controller->parent_ == nullptr) controller->Update(frameTime);
        // Tested after Update, so a root that is let go during its own update is deleted in the
        // same turn.
        if (controller->attached_ == 0 && controller->parent_ == nullptr) delete controller;
    }
}

WController* WControllerMng::CreateAnimov(int32_t kind, WModelInstance* instance,
                                          const char* name) {
    if (kind != 0 && kind != kControllerAniMov) return nullptr;
    if (gAniMovMaker == nullptr) return nullptr;
    WController* controller = gAniMovMaker(instance);
    if (controller == nullptr) return nullptr;
    controller->SetName(name);
    Append(controller);
    return controller;
}

WController* WControllerMng::Create(int32_t kind, const char* name) {
    WController* controller = nullptr;
    switch (kind) {
        case kControllerSequence:
            controller = new (std::nothrow) WSequenceController();
            break;
        case kControllerParallel:
            controller = new (std::nothrow) WParallelController();
            break;
        case kControllerTimer:
            controller = new (std::nothrow) WTimerController();
            break;
        default:
            return nullptr;
    }
    if (controller == nullptr) return nullptr;
    controller->SetName(name);
    Append(controller);
    return controller;
}

WController* WControllerMng::GetAt(int index) const {
    return index >= 0 && index < list_.Count() ? list_[index] : nullptr;
}

int WControllerMng::IndexOf(const WController* controller) const {
    // listIndex_ refers to the list of the controller's own manager, so it means nothing here when
    // that is another one.
    if (controller == nullptr || controller->manager_ != this) return -1;
    return controller->listIndex_;
}

void WControllerMng::Append(WController* controller) {
    // Remove ends by clearing manager_ and listIndex_, so it has to run before the new values are
    // set.
    if (controller->manager_ != nullptr) controller->manager_->Remove(controller);
    controller->manager_ = this;
    controller->listIndex_ = list_.Count();
    list_.Add(controller);
}

void WControllerMng::Remove(WController* controller) {
    const int index = controller->listIndex_;
    // The entry itself must match as well, so a call for a controller not listed here changes
    // nothing.
    if (controller->manager_ != this || index < 0 || index >= list_.Count() ||
        list_[index] != controller) {
        return;
    }
    list_.RemoveSwapLast(index);
    // With A, B, C, D, removing B at 1 puts D there, and D's listIndex_ goes from 3 to 1. Removing
    // D itself leaves a count of 3, so index 3 fails the test and no entry needs a new position.
    if (index < list_.Count()) list_[index]->listIndex_ = index;
    controller->manager_ = nullptr;
    controller->listIndex_ = -1;
}
