// The engine's interface names its socket handles ModelSocket, as the model
// definitions name their sockets: in this file the engine's name is read as
// EngineSocketHandle.
#define ModelSocket EngineSocketHandle
#include "shell/engine_interfaces.h"
#undef ModelSocket

#include "world/anim_channel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "script/script_switches.h"

// Runs a character's animation channels, each pairing an engine tracker with its own millisecond
// clock. Init binds the channels, Play turns a description into an engine animation plus a start
// and an end on the clock, Update advances the clocks and sums the root motion, and Refresh clears
// finished plays and gives idle channels the base layer. The flags playing, running and base carry
// the state between these calls: reaching the end only drops running, and the channel goes on
// contributing until Refresh clears playing.
static_assert(sizeof(AnimObjectHandle) == sizeof(EngineHandle));

namespace {

// A millisecond value as a 32-bit clock: truncated toward zero, saturated at
// the 32-bit range, 0 for a value that is no number.
int32_t ClockValue(double value) {
    // NaN fails both comparisons below, so it has to leave first; the range tests then keep the
    // cast from meeting a value that int32_t cannot hold, which C++ leaves undefined.
    if (std::isnan(value)) return 0;
    constexpr double kLow = std::numeric_limits<int32_t>::min();
    constexpr double kHigh = std::numeric_limits<int32_t>::max();
    if (value <= kLow) return std::numeric_limits<int32_t>::min();
    if (value >= kHigh) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

// The engine's tracker time: a clock below 0 starts the tracker at 0.
uint32_t TrackerTime(int32_t time) {
    return time > 0 ? static_cast<uint32_t>(time) : 0u;
}

ILTModel* Engine() {
    return EngineModel;
}

}  // namespace

int32_t AnimTimeValue::Milliseconds(int32_t length, int32_t absent) const {
    // In single precision, as the times are written: 20 % of 1000 ms is 200.
    if ((kind & kPercent) != 0) return ClockValue(static_cast<float>(length) * percent * 0.01f);
    if ((kind & kSeconds) != 0) return ClockValue(seconds * 1000.0f);
    return absent;
}

AnimChannelDescription::AnimChannelDescription(Atom animation_, float speed_,
                                               const AnimTimeValue& start_,
                                               const AnimTimeValue& end_,
                                               const AnimTimeValue& reserved_, uint8_t flag_)
    : animation(animation_),
      start(start_),
      end(end_),
      speed(speed_),
      reserved(reserved_),
      flag(flag_) {}

// ---- AnimChannel

AnimChannel::~AnimChannel() {
    // Only a tracker that AddTracker really added is removed; clearing object or trackerReady, as
    // ForgetEngineObject does, turns the removal off.
    if (trackerReady != 0 && tracker != kMainTracker && object != 0 && Engine() != nullptr)
        Engine()->RemoveTracker(object, tracker);
}

bool AnimChannel::AddTracker() {
    ILTModel* engine = Engine();
    if (engine == nullptr || object == 0) return false;
    if (engine->AddTracker(object, tracker) != kEngineOk) return false;
    engine->SetWeightSet(object, tracker, static_cast<ModelWeightSet>(channelWeightSet));
    engine->SetTrackerBlending(object, tracker, true);
    trackerReady = 1;
    return true;
}

void AnimChannel::Init(AnimObjectHandle object_, uint8_t tracker_, Atom name_,
                       const char* weightSetName) {
    name = name_;
    object = object_;
    channelWeightSet = -1;
    trackerReady = 0;
    ILTModel* engine = Engine();
    if (weightSetName == nullptr) {
        tracker = kMainTracker;
        trackerReady = 1;
        if (engine != nullptr && object != 0)
            engine->SetTrackerBlending(object, kMainTracker, true);
        return;
    }
    ModelWeightSet found = kModelNone;
    // The main tracker's id is no tracker of a weight set.
    if (tracker_ == kMainTracker || engine == nullptr || object == 0 ||
        engine->FindWeightSet(object, weightSetName, &found) != kEngineOk) {
        // Tracker 255 with trackerReady 0 marks a channel without tracker, and it also keeps Play
        // from trying to add one later.
        tracker = kMainTracker;
        return;
    }
    channelWeightSet = static_cast<int32_t>(found);
    tracker = tracker_;
    // A refusal by the engine leaves the id in place with trackerReady 0, so Play tries again.
    AddTracker();
}

void AnimChannel::Play(const AnimChannelDescription& d) {
    running = 0;
    playing = 0;
    base = 0;
    ILTModel* engine = Engine();
    if (engine == nullptr || object == 0) return;
    ModelAnim found = kModelNone;
    if (engine->GetAnimIndex(object, d.animation.Text(), &found) != kEngineOk) return;
    const int32_t a = static_cast<int32_t>(found);
    // Decided before AddTracker can set trackerReady: a tracker added just now must take the
    // restart path, even if the animation index matches the last play's.
    const bool restart = !(trackerReady != 0 && d.looping != 0 && a == animation);
    if (trackerReady == 0 && tracker != kMainTracker) AddTracker();
    if (trackerReady == 0) return;
    animation = a;

    if (restart) {
        if (tracker != kMainTracker) {
            // Set again at each restart, beginning with the channel's own weight set, so a set
            // named by an earlier play does not carry over.
            ModelWeightSet weightSet = static_cast<ModelWeightSet>(channelWeightSet);
            ModelWeightSet named = kModelNone;
            if (d.weightSet.IsValid() &&
                engine->FindWeightSet(object, d.weightSet.Text(), &named) == kEngineOk) {
                weightSet = named;
            }
            engine->SetWeightSet(object, tracker, weightSet);
        }
        // The order matters: the length asked for is that of the current animation, and a start
        // given in percent needs that length.
        engine->SetCurAnim(object, tracker, found);
        uint32_t engineLength = 0;
        length = engine->GetCurAnimLength(object, tracker, &engineLength) == kEngineOk
                     ? ClockValue(static_cast<double>(engineLength))
                     : 0;
        startTime = d.start.Milliseconds(length, 0);
        time = startTime;
        engine->SetCurAnimTime(object, tracker, TrackerTime(time));
    }

    // Without an end point the end is one past the length, held in 64 bits because length may
    // already be the largest int32_t. The limit pulls a restarted play in: length 1000 with
    // blendOut 0.25 ends at 750.
    const int64_t wholeLength = static_cast<int64_t>(length) + 1;
    int64_t end = d.end.Milliseconds(length, ClockValue(static_cast<double>(wholeLength)));
    const int64_t limit =
        std::max<int64_t>(static_cast<int64_t>(length) - ClockValue(d.blendOut * 1000.0f), 0);

    if (!restart) {
        // The play continues where the clock stands, brought into the
        // animation's length.
        if (length > 0) {
            // The remainder keeps the sign of the clock: with length 1000, 1300 becomes 300, while
            // -100 stays -100 and is lifted to 900.
            int64_t wrapped = static_cast<int64_t>(time) % length;
            if (wrapped < 0) wrapped += length;
            time = static_cast<int32_t>(wrapped);
        }
        // The end point counts from the wrapped clock: at 300 of 1000, an end of 50 percent gives
        // 800, and the default end is cut to 1000. The speed stays too; a continued play changes
        // it only through SetSpeed.
        end = std::min<int64_t>(end + time, length);
    } else {
        end = std::min(end, limit);
        // The tracker already stands at the start point; only the clock moves back. With start 0
        // and blendIn 0.3 it begins at -300, which at speed 1 makes the play last 300 ms longer.
        time = ClockValue(static_cast<double>(time) + ClockValue(d.blendIn * -1000.0f));
        speed = d.speed;
        position = 0.0f;
        engine->SetAnimRate(object, tracker, speed);
    }
    endTime = static_cast<int32_t>(end);
    move = d.move;
    turn = d.turn;
    playing = 1;
    running = 1;
}

void AnimChannel::SetSpeed(const AnimChannelDescription& d) {
    if (playing == 0) return;
    speed = d.speed;
    if (Engine() != nullptr && object != 0) Engine()->SetAnimRate(object, tracker, speed);
}

void AnimChannel::Stop() {
    running = 0;
    playing = 0;
}

float AnimChannel::GetPosition() const {
    return playing != 0 ? position : 0.0f;
}

void AnimChannel::SetPosition(float percent) {
    if (playing == 0) return;
    // endTime stays as it is, and position follows the new clock only at the next Advance.
    time = ClockValue(percent * 0.01f * static_cast<float>(length));
    if (Engine() != nullptr && object != 0)
        Engine()->SetCurAnimTime(object, tracker, TrackerTime(time));
}

void AnimChannel::Advance(Vec3& moveSum, Vec3& turnSum) {
    if (playing == 0) return;
    // A rate that is no number moves nothing.
    const float rate = std::isnan(speed) ? 0.0f : speed;
    const float step = FrameTime * rate * 1000.0f;
    time = ClockValue(static_cast<double>(time) + static_cast<double>(step));
    if (time < 0) {
        position = 0.0f;
    } else if (length > 0) {
        // A clock of 250 in a length of 1000 gives 25. The clock is not wrapped here, so a base
        // layer play that runs on reads above 100.
        position = static_cast<float>(time) * (100.0f / static_cast<float>(length));
    } else {
        // An animation without length is at its end as soon as it has started.
        position = 100.0f;
    }
    if (time >= endTime) running = 0;
    // Seconds of play scaled by speed: at speed 2 and a 0.05 s frame the factor is 0.1, so a move
    // of 100 per second adds 10.
    const float factor = rate * FrameTime;
    moveSum += Vec3(move.x * factor, move.y * factor, move.z * factor);
    turnSum += Vec3(turn.x * factor, turn.y * factor, turn.z * factor);
}

// ---- AnimChannelSet

AnimChannelSet::AnimChannelSet() {
    baseDescription_.speed = 1.0f;
}

void AnimChannelSet::Init(AnimObjectHandle object, int32_t n, const AtomArray& names,
                          const AtomArray& weightSets) {
    count_ = n > 0 ? n : 0;
    // Assigning the new array destroys the old channels, which remove their trackers before the
    // loop below adds trackers with the same ids.
    channels_ = count_ > 0 ? std::make_unique<AnimChannel[]>(static_cast<size_t>(count_)) : nullptr;
    if (count_ > 0) channels_[0].Init(object, AnimChannel::kMainTracker, AtomOf<"ALL">(), nullptr);
    for (int32_t i = 1; i < count_; ++i) {
        const Atom name = i < names.Count() ? names[i] : Atom();
        const Atom weightSet = i < weightSets.Count() ? weightSets[i] : Atom();
        // Ids are 8-bit and 255 is the main tracker: channels past id 254 get
        // no tracker.
        const uint8_t tracker = i - 1 < AnimChannel::kMainTracker ? static_cast<uint8_t>(i - 1)
                                                                  : AnimChannel::kMainTracker;
        channels_[i].Init(object, tracker, name, weightSet.Text());
    }
    baseDescription_.animation = AtomOf<"default">();
}

AnimChannel* AnimChannelSet::Channel(int32_t index) {
    return index >= 0 && index < count_ ? &channels_[index] : nullptr;
}

const AnimChannel* AnimChannelSet::Channel(int32_t index) const {
    return index >= 0 && index < count_ ? &channels_[index] : nullptr;
}

bool AnimChannelSet::Play(int32_t index, const AnimChannelDescription& description) {
    AnimChannel* channel = Channel(index);
    if (channel == nullptr) return false;
    channel->Play(description);
    return channel->playing != 0;
}

void AnimChannelSet::SetSpeed(int32_t index, const AnimChannelDescription& description) {
    if (AnimChannel* channel = Channel(index)) channel->SetSpeed(description);
}

void AnimChannelSet::PlayBase(AnimChannel& channel) {
    channel.Play(baseDescription_);
    // Play clears base and sets running, so both flags are written after it. Refresh leaves a
    // playing base layer alone; if Play failed, playing is 0 and the next Refresh tries again.
    channel.base = 1;
    channel.running = 0;
}

void AnimChannelSet::SetDefault(const AnimChannelDescription& description, bool restart) {
    baseDescription_ = description;
    baseDescription_.weightSet = Atom();
    // Looping is 0 only for the plays started below, which makes Play restart even the same
    // animation; it goes back to 1 afterwards so that later base plays can continue.
    baseDescription_.looping = restart ? 0 : 1;
    if (baseDescription_.animation.IsValid() && baseEnabled_ != 0) {
        for (int32_t i = 0; i < count_; ++i) {
            AnimChannel& channel = channels_[i];
            if (channel.base != 0 || channel.playing == 0) PlayBase(channel);
        }
    }
    baseDescription_.looping = 1;
}

void AnimChannelSet::Update() {
    move_ = Vec3();
    turn_ = Vec3();
    for (int32_t i = 0; i < count_; ++i)
        channels_[i].Advance(move_, turn_);
}

void AnimChannelSet::Refresh() {
    for (int32_t i = 0; i < count_; ++i) {
        AnimChannel& channel = channels_[i];
        if (channel.trackerReady == 0) continue;
        // A finished play ends here; the base layer follows at the next refresh.
        if (channel.playing != 0 && channel.running == 0 && channel.base == 0) {
            channel.playing = 0;
        } else if (channel.playing == 0) {
            PlayBase(channel);
        }
    }
}

void AnimChannelSet::ForgetEngineObject() {
    for (int32_t i = 0; i < count_; ++i) {
        channels_[i].object = 0;
        channels_[i].trackerReady = 0;
        // With trackerReady 0 this reads as having no tracker, so nothing is added or removed
        // until Init binds the channel again.
        channels_[i].tracker = AnimChannel::kMainTracker;
        channels_[i].running = 0;
        channels_[i].playing = 0;
    }
}
