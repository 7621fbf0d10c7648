/*
 * Plays an animation on one channel of an actor's model and sends timed messages as the position
 * passes them. Reset binds the actor and clears the lists, so SetMessages comes after it, then
 * Start, then repeated calls of Update. A message may run a script that calls back into the link;
 * Reset, Start and a completed Cancel therefore change generation_, and the sending loops stop
 * once it differs from the value they began with.
 */
#include "world/actor_branch_link.h"

#include <vector>

namespace {

AtomArray ListOf(Atom a, Atom b, Atom c) {
    AtomArray list(3);
    list[0] = a;
    list[1] = b;
    list[2] = c;
    return list;
}

}  // namespace

int32_t BranchLink::Reset(t3dActor* actor, const AnimGroup& group) {
    ++generation_;
    messageTimes_ = FloatArray();
    messages_ = AtomListArray();
    cancelMessages_ = AtomListArray();
    branch_ = Atom();
    actor_ = actor;
    ActorModel* model = Model();
    // -1 means no model or no such channel; Start then does nothing.
    channel_ = model ? model->FindChannel(group.name) : -1;
    return channel_;
}

void BranchLink::SetMessages(const FloatArray& times, const AtomListArray& messages,
                             const AtomListArray& cancelMessages) {
    messageTimes_ = times;
    messages_ = messages;
    cancelMessages_ = cancelMessages;
}

void BranchLink::Start(Atom animation, float speed, const AnimChannelDescription* description) {
    ActorModel* model = Model();
    if (channel_ == -1 || !model) return;
    ++generation_;
    acts_ = AtomArray();
    nextMessage_ = 0;
    position_ = 0.0f;
    si_ = animation;
    speed_ = speed;
    active_ = model->StartChannel(channel_, description);
    if (!active_) return;
    position_ = model->GetChannelPosition(channel_);
    // Messages before the starting position are skipped, not sent late. With times 0, 0.5 and 1
    // and a start at 0.5, the first is skipped; the one at exactly 0.5 is left for Update.
    const int32_t count = messageTimes_.Count();
    while (nextMessage_ < count && messageTimes_[nextMessage_] < position_)
        ++nextMessage_;
}

// Answers false when a message re-bound, restarted or cancelled the link; the caller must then
// return without writing to its fields.
bool BranchLink::SendPassed(float position, bool all) {
    // Held here: a script run by a message may re-bind the link, which drops
    // the link's own handles.
    const FloatArray times = messageTimes_;
    const AtomListArray messages = messages_;
    const uint32_t generation = generation_;
    const int32_t count = times.Count() < messages.Count() ? times.Count() : messages.Count();
    while (nextMessage_ < count && (all || times[nextMessage_] <= position)) {
        // Moved on before sending, so a nested call does not send the same message again.
        const int32_t index = nextMessage_++;
        Send(messages[index]);
        if (generation != generation_) return false;
    }
    return true;
}

void BranchLink::Update() {
    ActorModel* model = Model();
    if (!active_ || !model) return;
    float position = position_;
    active_ = model->GetChannelState(channel_, position);
    // A position behind the last one means the animation has looped. With times 0.2 and 0.9 and a
    // step from 0.8 to 0.3, the rest of the old round (0.9) is sent first, then 0.2 from the new
    // one.
    if (position < position_) {
        if (!SendPassed(position, true)) return;
        nextMessage_ = 0;
    }
    if (!SendPassed(position, false)) return;
    position_ = position;
    // Sent after the messages that were due, and once: active_ is now false, so the next Update
    // returns early.
    if (!active_ && branch_.IsValid()) Hand(ListOf(AtomOf<"branch">(), AtomOf<"END">(), branch_));
}

void BranchLink::Terminate(Atom name, float /*value*/) {
    ActorModel* model = Model();
    if (!active_ || !model || !name.IsText("Termination")) return;
    // With a minimum of 0.6 and a maximum of 0.8, an animation at 0.3 jumps to 0.8, while one at
    // 0.7 plays on unchanged.
    if (model->GetChannelPosition(channel_) < terminationMin_)
        model->SetChannelPosition(channel_, terminationMax_);
}

void BranchLink::Cancel() {
    ActorModel* model = Model();
    if (!active_ || !model) return;
    const uint32_t generation = generation_;
    const AtomListArray cancelMessages = cancelMessages_;
    for (const AtomArray& message : cancelMessages) {
        Send(message);
        // A script that re-bound or cancelled the link from here owns it now.
        if (generation != generation_) return;
    }
    // The link is already inactive when CANCEL is handed over, so a script run by it can start the
    // link again without this call undoing that.
    ++generation_;
    active_ = false;
    model->StopChannel(channel_);
    if (branch_.IsValid()) Hand(ListOf(AtomOf<"branch">(), AtomOf<"CANCEL">(), branch_));
}

void BranchLink::UpdateParams(float speed, const AnimChannelDescription* description) {
    speed_ = speed;
    ActorModel* model = Model();
    if (active_ && model) model->UpdateChannel(channel_, description);
}

void BranchLink::Send(const AtomArray& list) {
    if (list.Count() == 0) return;
    const Atom first = list[0];
    // An act is only collected here, until TakeActs fetches it; Start drops those not fetched.
    if (first.IsText("act")) {
        if (list.Count() >= 2) *acts_.AppendOne() = list[1];
        return;
    }
    if (first.IsText("branch")) {
        const Atom event = list.Count() >= 2 ? list[1] : AtomOf<"ACTION">();
        // A valid branch_ takes the place of the list's third atom, which is used only when the
        // link has no branch of its own.
        Atom parameter = branch_;
        if (!parameter.IsValid()) {
            if (list.Count() < 3) return;
            parameter = list[2];
        }
        if (!parameter.IsValid()) return;
        Hand(ListOf(first, event, parameter));
        return;
    }
    Hand(list);
}

AtomArray BranchLink::TakeActs() {
    AtomArray acts = acts_;
    acts_ = AtomArray();
    return acts;
}

void BranchLink::Hand(const AtomArray& list) {
    if (ActorModel* model = Model()) model->RunOwnerCommands(list);
}
