#pragma once
// BranchLink: the connection between the animation that an action plays on one
// track of the action queue and the model channel that plays it. It starts and
// stops the channel, follows its position, sends the animation's timed
// messages to the character's world object as the position passes them,
// collects "act" names for the action, cuts the animation short to its
// termination window on request, and fires "END" and "CANCEL" with the
// action's branch value when the animation ends or is cancelled.

#include <cstdint>

#include "foundation/atom.h"
#include "foundation/shared_array.h"
#include "world/actor_set.h"

class BranchLink {
public:
    // Drops the previous animation's messages and branch, and binds the link
    // to the model channel of the group's name; answers the channel (-1: none).
    int32_t Reset(t3dActor* actor, const AnimGroup& group);
    // Starts the channel with the description (the animation and speed are
    // its own, given apart); nothing without channel or actor. Messages
    // before the start point are never sent.
    void Start(Atom animation, float speed, const AnimChannelDescription* description);
    // Per tick while active: follows the channel, sends the messages passed
    // (a wrap-around first sends what is left of the last loop) and fires
    // "END" with the branch when the channel has stopped.
    void Update();
    // With the name "Termination", while active: a channel before the
    // termination window jumps to its end.
    void Terminate(Atom name, float value);
    // While active: sends the cancel messages, stops the channel and fires
    // "CANCEL" with the branch.
    void Cancel();
    // New speed; the running channel follows it.
    void UpdateParams(float speed, const AnimChannelDescription* description);
    // One message: "act" lists are collected, "branch" lists get the link's
    // branch as parameter, others go to the world object unchanged.
    void Send(const AtomArray& list);

    // What the playback fills in between Reset and Start.
    void SetMessages(const FloatArray& times, const AtomListArray& messages,
                     const AtomListArray& cancelMessages);
    void SetBranch(Atom branch) { branch_ = branch; }
    void SetTermination(float min, float max) {
        terminationMin_ = min;
        terminationMax_ = max;
    }
    // The collected "act" names, handed over to the action.
    AtomArray TakeActs();

    bool IsActive() const { return active_; }
    int32_t Channel() const { return channel_; }
    Atom Animation() const { return si_; }
    float Speed() const { return speed_; }
    float Position() const { return position_; }
    int32_t NextMessage() const { return nextMessage_; }
    Atom Branch() const { return branch_; }
    const AtomArray& Acts() const { return acts_; }

private:
    ActorModel* Model() const { return actor_ ? actor_->Model() : nullptr; }
    void Hand(const AtomArray& list);
    // Sends the messages from nextMessage_ on (all, or those at or below the
    // position); false when a message's script re-bound or stopped the link.
    bool SendPassed(float position, bool all);

    t3dActor* actor_ = nullptr;
    bool active_ = false;
    Atom si_;
    int32_t channel_ = -1;
    float speed_ = 1.0f;
    int32_t nextMessage_ = 0;
    float position_ = 0.0f;
    FloatArray messageTimes_;
    AtomListArray messages_;
    AtomListArray cancelMessages_;
    Atom branch_;
    AtomArray acts_;
    float terminationMin_ = 0.0f;
    float terminationMax_ = 0.0f;
    // Changes whenever the link is re-bound, started or cancelled, so that a
    // send loop notices a script that did so from inside a message.
    uint32_t generation_ = 0;
};
