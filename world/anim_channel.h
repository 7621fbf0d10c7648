#pragma once
// Animation channels of a character's skeletal model. A channel is one
// animation tracker of the engine object, restricted to a weight set of the
// model, with a clock the game keeps itself: the clock says when a play has
// reached its end point, at what position (percent of the length) the
// animation is, and how much root motion (a move and a turn per second) the
// play adds to the character this frame. The engine advances the tracker on
// its own at the rate set for it; the game's clock only decides when a play
// ends and what it contributes.
//
// Channel 0 is always "ALL", on the engine's main tracker (255). Channel i
// (i >= 1) uses the tracker i - 1 with the weight set of its name; a channel
// whose weight set the model lacks has no tracker and every play on it fails.
// Trackers are 8-bit ids below the main tracker: a channel past id 254 gets
// none either.
//
// A base-layer description is played on every channel that has nothing else
// to play: idle -> Play (playing, running) -> the clock reaches the end point
// (running 0) -> Refresh ends the play (playing 0) -> the next Refresh plays
// the base layer (playing, base, not running). A base-layer play never ends by
// itself.
//
// Times are integer milliseconds; positions, start and end points in percent
// are percent of the animation's length. An animation of length 0 (or less)
// reads position 0 while its clock is negative (blending in) and 100 from
// then on. Clock values saturate at the 32-bit range: no speed, length or
// percent makes them overflow.

#include <cstdint>
#include <memory>

#include "foundation/atom.h"
#include "foundation/vec3.h"

// The engine's object handle (a 32-bit number, 0 = none), as
// platform/engine/api/engine_types.h gives it; that header is not included here,
// since its ModelSocket would meet the model definitions' one.
using AnimObjectHandle = uint32_t;

// A time given as seconds or as percent of the animation's length.
struct AnimTimeValue {
    // Kind bits: percent of the length, seconds, and a whole count with a
    // fraction (the action queue's waits; the channels treat it as absent).
    static constexpr int32_t kSeconds = 1;
    static constexpr int32_t kCount = 2;
    static constexpr int32_t kPercent = 4;

    AnimTimeValue() = default;
    // Every word 0 (kind 0: absent).
    void ZeroFiveWords() { *this = AnimTimeValue(); }

    // The time in milliseconds on an animation of that length: percent first,
    // then seconds; `absent` for any other kind.
    int32_t Milliseconds(int32_t length, int32_t absent) const;

    int32_t kind = 0;
    float seconds = 0.0f;
    int32_t count = 0;
    float fraction = 0.0f;
    float percent = 0.0f;
};

// What a caller asks a channel to play; copied by value.
struct AnimChannelDescription {
    AnimChannelDescription() = default;
    AnimChannelDescription(Atom animation, float speed, const AnimTimeValue& start,
                           const AnimTimeValue& end, const AnimTimeValue& reserved, uint8_t flag);

    // The model animation's name.
    Atom animation;
    // The weight set for this play; -1 keeps the channel's own.
    Atom weightSet;
    // Start and end points; kind 0: the beginning and the animation's end.
    AnimTimeValue start;
    AnimTimeValue end;
    float speed = 1.0f;
    // Carried with the description; no channel behaviour depends on them.
    AnimTimeValue reserved;
    int32_t reservedWord = 0;
    uint8_t flag = 0;
    // Set: when the channel already plays this animation, the play continues
    // from the channel's clock instead of restarting.
    uint8_t looping = 1;
    // Seconds taken off the clock at a restart (the clock starts negative).
    float blendIn = 0.3f;
    // Seconds before the animation's end at which a restarted play ends at the
    // latest.
    float blendOut = 0.25f;
    // Root motion per second of play at speed 1 (model space) and turning per
    // second in degrees per axis.
    Vec3 move;
    Vec3 turn;
};

class AnimChannel {
public:
    // The engine's main tracker: every model object has it, and it is never
    // removed.
    static constexpr uint8_t kMainTracker = 255;

    AnimChannel() = default;
    // Removes the tracker when the channel added it (never the main tracker).
    ~AnimChannel();
    AnimChannel(const AnimChannel&) = delete;
    AnimChannel& operator=(const AnimChannel&) = delete;

    // Binds the channel to a tracker of the engine object. Without a weight-set
    // name (null) the channel uses the main tracker and turns its blending on.
    // Otherwise the tracker is added with the weight set of that name; a name
    // the model lacks leaves the channel without tracker.
    void Init(AnimObjectHandle object, uint8_t tracker, Atom name, const char* weightSetName);
    // Starts (or, looping on the same animation, continues) the described play;
    // an animation the model lacks leaves the channel idle.
    void Play(const AnimChannelDescription& description);
    // While playing: the description's speed becomes the play rate.
    void SetSpeed(const AnimChannelDescription& description);
    // Idle at once; the tracker keeps its animation.
    void Stop();
    // The position in percent while playing, else 0.
    float GetPosition() const;
    // While playing, the clock (and the tracker's time) moves to that percent.
    void SetPosition(float percent);
    // While playing, advances the clock by the frame time at the play's speed
    // and adds the play's move and turn for that time to the sums.
    void Advance(Vec3& moveSum, Vec3& turnSum);

    Atom name;
    int32_t animation = -1;
    // The animation's length in milliseconds, as the engine reports it.
    int32_t length = 0;
    // The clock; negative while blending in.
    int32_t time = 0;
    int32_t startTime = 0;
    // The clock value at which the play ends.
    int32_t endTime = 0;
    // 255 with trackerReady set is the main tracker; 255 without it, none.
    uint8_t tracker = 0;
    AnimObjectHandle object = 0;
    int32_t channelWeightSet = -1;
    float speed = 1.0f;
    float position = 0.0f;
    uint8_t trackerReady = 0;
    // A play is under way and its clock is before the end point.
    uint8_t running = 0;
    // The channel plays something (the base layer included).
    uint8_t playing = 0;
    // The current play is the base layer.
    uint8_t base = 0;
    Vec3 move;
    Vec3 turn;

private:
    // Adds the channel's tracker with the channel's weight set and its
    // blending on; true when the tracker is ready.
    bool AddTracker();
};

class AnimChannelSet {
public:
    AnimChannelSet();
    AnimChannelSet(const AnimChannelSet&) = delete;
    AnimChannelSet& operator=(const AnimChannelSet&) = delete;

    // n channels: channel 0 "ALL" on the main tracker, channel i >= 1 named
    // names[i] with the weight set named weightSets[i] (the first names are
    // never used). Entries missing from the arrays read as -1. The base layer
    // becomes the animation "default".
    void Init(AnimObjectHandle object, int32_t n, const AtomArray& names,
              const AtomArray& weightSets);
    int32_t Count() const { return count_; }
    // The channel of that index; null outside 0 .. Count() - 1.
    AnimChannel* Channel(int32_t index);
    const AnimChannel* Channel(int32_t index) const;
    // Plays the description on the channel; answers its playing flag (false
    // for an index outside the set).
    bool Play(int32_t index, const AnimChannelDescription& description);
    void SetSpeed(int32_t index, const AnimChannelDescription& description);
    // The base layer becomes the description (its weight set dropped); with
    // the base layer enabled every channel that plays the base layer or nothing
    // plays it at once: continuing the same animation, or from its start when
    // `restart` is set.
    void SetDefault(const AnimChannelDescription& description, bool restart);
    // Advances every channel; Move and Turn give the sums.
    void Update();
    // Ends finished plays and gives idle channels (with a tracker) the base
    // layer.
    void Refresh();
    // The engine object went without the channels: they forget it and their
    // trackers, and make no further engine call (none on release either).
    void ForgetEngineObject();

    const AnimChannelDescription& BaseDescription() const { return baseDescription_; }
    bool BaseEnabled() const { return baseEnabled_ != 0; }
    void SetBaseEnabled(bool enabled) { baseEnabled_ = enabled ? 1 : 0; }
    const Vec3& Move() const { return move_; }
    const Vec3& Turn() const { return turn_; }

private:
    void PlayBase(AnimChannel& channel);

    std::unique_ptr<AnimChannel[]> channels_;
    int32_t count_ = 0;
    AnimChannelDescription baseDescription_;
    uint8_t baseEnabled_ = 1;
    Vec3 move_;
    Vec3 turn_;
};
