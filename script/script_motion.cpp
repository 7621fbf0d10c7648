// Motion channels: the "PLAY" command that starts them and the host's update,
// whose engine pass moves, turns and scales the model part by them and whose
// logic pass counts the delayed events down and reports world collisions, and
// the report of contacts between objects.

#include "script/motion_channel.h"
#include "script/script_host.h"
#include "script/script_model_part.h"
#include "script/script_switches.h"

namespace {

// The longest step of one engine pass, as the game shell caps the frame time.
constexpr float kMaxStep = 0.1f;

// Angles are kept in [0, 360] by the model part; a channel keeps its own value.
Vec3 WithAxis(Vec3 v, int32_t axis, float value) {
    (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = value;
    // The vector came in by value, so the caller's copy keeps its old axis until the result is
    // assigned. An axis other than 0 or 1 means z.
    return v;
}

float AxisOf(const Vec3& v, int32_t axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

}  // namespace

// ---------------------------------------------------------------------------
// Channels

bool MotionChannel::Start(const TypedValueArray& arguments) {
    const Atom kFor = AtomOf<"FOR">();
    const Atom kTo = AtomOf<"TO">();
    const Atom kIn = AtomOf<"IN">();
    const Atom kSpeed = AtomOf<"SPEED">();
    float to = 0.0f;
    float time = 0.0f;
    const int32_t count = arguments.Count();
    int32_t a = 0;
    // Arguments are read as word and number pairs, so a lone last argument is ignored. Without
    // FOR, TO or SPEED the target stays 0, not the current value.
    while (a + 1 < count) {
        const Atom word = arguments[a].ToAtom();
        const float number = arguments[a + 1].ToFloat();
        if (word == kFor) {
            // FOR is relative to the value the channel holds now, so the caller must set that
            // value before Start.
            to = number + value;
        } else if (word == kTo) {
            to = number;
        } else if (word == kIn) {
            time = number;
        } else if (word == kSpeed) {
            // SPEED uses the time read so far, so IN has to come before it. From value 10, "IN 2
            // SPEED 5" gives 5 * 2 + 10 = 20, and the rate below comes out as 5 again.
            to = number * time + value;
        } else {
            // An unknown word is skipped alone, so the argument after it can still begin a pair.
            ++a;
            continue;
        }
        a += 2;
    }
    target = to;
    timeLeft = time;
    // With no time to run, the value jumps to the target and true tells the caller to apply it at
    // once, since no later step will. This also keeps the division below from a zero time.
    if (time <= 0.0f) {
        value = target;
        timeLeft = -1.0f;
        return true;
    }
    rate = (target - value) / time;
    return false;
}

// The end is judged by the value against the target, not by timeLeft. With target 10, rate 5 and
// dt 0.1, a value of 9.8 steps to 10.3, counts as reached and is set back to exactly 10. A target
// equal to the old value ends on the first step.
void MotionChannel::Advance(float dt) {
    timeLeft -= dt;
    const float old = value;
    value = old + dt * rate;
    // Written as "not short of the target" so that a value that is no number
    // ends the channel instead of running it for ever.
    const bool reached = target > old ? !(value < target) : !(value > target);
    if (reached) {
        value = target;
        timeLeft = -1.0f;
    }
}

bool ScriptHost::PlayChannel(MotionChannel& channel, const TypedValueArray& arguments,
                             float current) {
    // Seeding from the model makes FOR and SPEED relative to where the part stands now, even if
    // the channel was still running towards another target.
    channel.value = current;
    return channel.Start(arguments);
}

const MotionChannel& ScriptHost::OrientationChannel(int32_t axis) const {
    return axis == 0 ? orientationX_ : axis == 1 ? orientationY_ : orientationZ_;
}

const MotionChannel& ScriptHost::PositionChannel(int32_t axis) const {
    return axis == 0 ? positionX_ : axis == 1 ? positionY_ : positionZ_;
}

// ---------------------------------------------------------------------------
// PLAY

void ScriptHost::RunPlayCommand(Atom subWord, const TypedValueArray& arguments) {
    TLTOModel* model = PlacedModel();
    MotionChannel* orientation[3] = {&orientationX_, &orientationY_, &orientationZ_};
    MotionChannel* position[3] = {&positionX_, &positionY_, &positionZ_};
    const Atom orientationWords[3] = {AtomOf<"OrientationX">(), AtomOf<"OrientationY">(),
                                      AtomOf<"OrientationZ">()};
    const Atom positionWords[3] = {AtomOf<"PositionX">(), AtomOf<"PositionY">(),
                                   AtomOf<"PositionZ">()};
    ScriptHostServices& services = GetScriptHostServices();
    bool done = false;
    for (int32_t axis = 0; axis < 3 && !done; ++axis) {
        if (subWord != orientationWords[axis]) continue;
        done = true;
        const Vec3 current = model ? model->GetRotation() : Vec3();
        // PlayChannel stands first in the condition so that the channel starts even without a
        // model; only the immediate result needs one.
        if (PlayChannel(*orientation[axis], arguments, AxisOf(current, axis)) && model) {
            model->SetRotation(WithAxis(current, axis, orientation[axis]->value));
            Vec3 storedPosition;
            Vec3 storedOrientation;
            if (services.setOwnerPlacement &&
                services.getOwnerPlacement(*this, storedPosition, storedOrientation)) {
                // The rotation is read back from the model because it may have wrapped the angle.
                // The stored position is passed through unchanged, so only the orientation is
                // replaced.
                services.setOwnerPlacement(*this, storedPosition, model->GetRotation());
            }
        }
    }
    for (int32_t axis = 0; axis < 3 && !done; ++axis) {
        if (subWord != positionWords[axis]) continue;
        done = true;
        const Vec3 current = model ? model->GetPosition() : Vec3();
        if (PlayChannel(*position[axis], arguments, AxisOf(current, axis)) && model) {
            model->SetPosition(WithAxis(current, axis, position[axis]->value));
            Vec3 storedPosition;
            Vec3 storedOrientation;
            if (services.setOwnerPlacement &&
                services.getOwnerPlacement(*this, storedPosition, storedOrientation)) {
                // The mirror case: the new position is stored with the orientation that was
                // already there.
                services.setOwnerPlacement(*this, model->GetPosition(), storedOrientation);
            }
        }
    }
    if (!done && subWord == AtomOf<"Scale">()) {
        // The scale channel goes on from its own value, not from the model.
        scaleChannel_.Start(arguments);
        // The channel holds a factor on the base scale: base 2 with value 1.5 gives 3. It is
        // applied even when the channel has only just started.
        if (model) model->SetUniformScale(baseScale_ * scaleChannel_.value);
    } else if (!done && subWord == AtomOf<"Invoke">()) {
        // END may stand anywhere among the arguments. It idles all seven channels and leaves the
        // model where it is; without it, Invoke touches no channel.
        bool end = false;
        for (const TypedValue& argument : arguments)
            end = end || argument.ToAtom() == AtomOf<"END">();
        if (end) {
            for (MotionChannel* channel : {&scaleChannel_, &orientationX_, &orientationY_,
                                           &orientationZ_, &positionX_, &positionY_, &positionZ_})
                channel->MakeIdle();
        }
    }
    if (model) model->moved = 1;
}

// Reading clears the flag, so a second call returns false until something sets it again.
bool ScriptHost::TakeMovedFlag() {
    TLTOModel* model = PlacedModel();
    if (!model) return false;
    const bool moved = model->moved != 0;
    model->moved = 0;
    return moved;
}

bool ScriptHost::TakeSecondChangeFlag() {
    TLTOModel* model = PlacedModel();
    if (!model) return false;
    const bool changed = model->changed != 0;
    model->changed = 0;
    return changed;
}

// ---------------------------------------------------------------------------
// Update

TLTOModel* ScriptHost::PlacedModel() const {
    return model_ ? model_->AsModel() : nullptr;
}

// Without a proxy there is no owner placement to write, and the model alone keeps its position.
void ScriptHost::StoreModelPlacement(TLTOModel& model) {
    if (GetProxy())
        GetScriptHostServices().setOwnerPlacement(*this, model.GetPosition(), model.GetRotation());
}

void ScriptHost::Update(int32_t phase) {
    // A hidden host skips both passes, so its delayed events and its channels stand still until it
    // is shown.
    if (IsHidden()) return;
    if (phase == 0) {
        // The count goes down by a fixed 0.1 per logic pass, whatever FrameTime is.
        TickPending(0.1f);
        if (model_ && model_->worldCollision) {
            // Cleared before the event fires, so one collision is reported once and a new one
            // raised during the callback is kept for the next pass.
            model_->worldCollision = false;
            const Atom callback = GetVarAtom(AtomOf<"cbCollisionWorld">());
            if (callback >= 0) FireEvent(AtomOf<"ON">(), callback, 0.0f, -1);
        }
    } else if (phase == 1) {
        if (autorunPending_) {
            if (model_) model_->StartAutorunEffects();
            autorunPending_ = 0;
        }
        // The shell caps the frame time already; a step outside [0, 0.1]
        // (or no number) never reaches the channels.
        float dt = FrameTime;
        // The negated test also catches a value that is no number, which a plain "dt < 0" would
        // let through.
        if (!(dt >= 0.0f)) dt = 0.0f;
        if (dt > kMaxStep) dt = kMaxStep;
        AdvanceChannels(dt);
    }
}

void ScriptHost::AdvanceChannels(float dt) {
    TLTOModel* model = PlacedModel();
    if (!model) return;
    Vec3 position = model->GetPosition();
    Vec3 rotation = model->GetRotation();
    if (scaleChannel_.IsRunning()) {
        scaleChannel_.Advance(dt);
        model->SetUniformScale(baseScale_ * scaleChannel_.value);
    }
    MotionChannel* positions[3] = {&positionX_, &positionY_, &positionZ_};
    MotionChannel* orientations[3] = {&orientationX_, &orientationY_, &orientationZ_};
    bool moved = false;
    bool turned = false;
    for (int32_t axis = 0; axis < 3; ++axis) {
        // An idle axis keeps what the model reports, so changes made to it elsewhere survive.
        if (!positions[axis]->IsRunning()) continue;
        positions[axis]->Advance(dt);
        position = WithAxis(position, axis, positions[axis]->value);
        moved = true;
    }
    for (int32_t axis = 0; axis < 3; ++axis) {
        if (!orientations[axis]->IsRunning()) continue;
        orientations[axis]->Advance(dt);
        // The channel's own value goes on past 360 while the model wraps its angle. A turn FOR 720
        // from 0 therefore makes two full turns; continuing from the model's angle would never
        // reach the target.
        rotation = WithAxis(rotation, axis, orientations[axis]->value);
        turned = true;
    }
    if (moved) model->SetPosition(position);
    if (turned) model->SetRotation(rotation);
    model->Update();
    // Stored in each pass that has a model, after its update, even when no channel ran.
    StoreModelPlacement(*model);
}

void ScriptHost::OnCollision(Atom state, PathFootprint& own, PathFootprint& other) {
    RecordProxy* self = GetProxy();
    RecordProxy* partner = other.owner ? other.owner->GetProxy() : nullptr;
    FootprintServices& footprints = GetFootprintServices();
    // The contact needs a proxy on both sides, while the script callback below also fires without
    // a partner.
    if (self && partner) footprints.contact(self, state, own.kind, partner);
    const Atom callback = GetVarAtom(AtomOf<"cbCollision">());
    if (!callback.IsValid()) return;
    const Atom path =
        partner && footprints.pathOf ? AtomTable::InternString(footprints.pathOf(partner)) : Atom();
    // Set before the event so that the handler can read the partner's path from "$". With no
    // partner an empty atom replaces the path of an earlier contact.
    SetVarAtom(AtomOf<"$">(), path);
    FireEvent(state, callback, 0.0f, -1);
}
