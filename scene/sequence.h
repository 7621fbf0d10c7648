#pragma once
// Sequences and their players.
//
// A sequence (ASequence over WSequence) is a named series of frames, an animated
// texture or flip-book; a player (WSequencePlayer) keeps one use's playback state:
// the current frame, direction, looping, rate and the time not yet turned into
// frames. The one sequence manager (ASequenceMng over WSequenceMng, the global
// TheSequenceMng of scene_classes.h) owns every sequence and every player; players
// made by name share the sequence of that name. Effects ask it for a player by name,
// keep a target value of their own in it and give it back (RemovePlayer with delete)
// when they go.
//
// Sequences the manager makes keep 0 frames and 10 frames per second: nothing fills
// them, so their players never advance. Nothing steps the manager per frame;
// UpdateAll exists for whoever does.

#include <cstdint>

#include "foundation/dynarray.h"
#include "foundation/symbol.h"

class WSequenceMng;

class WSequence {
public:
    static constexpr float kDefaultRate = 10.0f;

    WSequence() = default;
    // Leaves its manager's sequence list (without being deleted there).
    virtual ~WSequence();
    WSequence(const WSequence&) = delete;
    WSequence& operator=(const WSequence&) = delete;

    // Shows the frame for the owner's target value; the base does nothing.
    virtual void ApplyFrame(int32_t target, int32_t frame);
    virtual int32_t Query(int32_t a, int32_t b);
    virtual void Notify(int32_t value);
    virtual int32_t GetValue0() const { return values_[0]; }
    virtual int32_t GetValue1() const { return values_[1]; }
    virtual int32_t GetValue2() const { return values_[2]; }

    int32_t FrameCount() const { return frameCount_; }
    void SetFrameCount(int32_t count) { frameCount_ = count < 0 ? 0 : count; }
    float Rate() const { return rate_; }
    void SetRate(float rate) { rate_ = rate; }
    const Symbol& Name() const { return name_; }
    void SetName(const char* text) { name_ = text; }
    WSequenceMng* Manager() const { return manager_; }
    void SetManager(WSequenceMng* manager) { manager_ = manager; }

private:
    int32_t frameCount_ = 0;
    float rate_ = kDefaultRate;
    int32_t values_[3] = {0, 0, 0};
    Symbol name_;
    WSequenceMng* manager_ = nullptr;
};

// The engine's sequence: a list of frame entries, which nothing fills.
class ASequence : public WSequence {
public:
    void ApplyFrame(int32_t target, int32_t frame) override;
    int32_t Query(int32_t a, int32_t b) override;
    void Notify(int32_t value) override;

    DynArray<uint32_t>& Frames() { return frames_; }

private:
    DynArray<uint32_t> frames_;
};

class WSequencePlayer {
public:
    // Plays the sequence (not owned; may be null) at the sequence's rate.
    explicit WSequencePlayer(WSequence* sequence);
    // Leaves its manager's player list (without being deleted there).
    virtual ~WSequencePlayer();
    WSequencePlayer(const WSequencePlayer&) = delete;
    WSequencePlayer& operator=(const WSequencePlayer&) = delete;

    // The sequence's ApplyFrame with (target, frame).
    virtual void Apply();
    // Nothing without a sequence or frames; else from the first frame (the last one
    // backwards) with no time kept.
    virtual void Play(bool loop);
    virtual void Stop();
    virtual bool IsPlaying() const { return playing_ != 0; }
    virtual bool IsLooping() const { return loop_ != 0; }
    // Needs a sequence: the index kept within 0 .. frame count - 1.
    virtual void SetFrame(int32_t index);
    virtual int32_t GetFrame() const { return frame_; }
    // Frames per second. A negative rate plays at its magnitude; 0 and a rate that
    // is not a finite number play at 1.0.
    virtual void SetRate(float framesPerSecond);
    virtual float GetRate() const { return rate_; }
    virtual int32_t GetFrameCount() const;
    // +1 or -1; anything else is +1.
    virtual void SetDirection(int32_t direction);
    virtual int32_t GetDirection() const { return direction_; }
    // Adds the seconds to the time kept and turns it into frames, one for every whole
    // frame time that the time exceeds (a time equal to the frame time is kept). At
    // the end of a looping sequence it starts again; without loop it stops one step
    // beyond the end (frame count forwards, -1 backwards). The cost does not grow
    // with the number of frames stepped; a time that is not finite is ignored.
    virtual void Update(float seconds);

    float Time() const { return time_; }
    float FrameTime() const { return frameTime_; }
    WSequence* Sequence() const { return sequence_; }
    void DropSequence() { sequence_ = nullptr; }
    int32_t Target() const { return target_; }
    void SetTarget(int32_t target) { target_ = target; }
    WSequenceMng* Manager() const { return manager_; }
    void SetManager(WSequenceMng* manager) { manager_ = manager; }

private:
    int32_t playing_ = 0;
    int32_t loop_ = 0;
    int32_t frame_ = 0;
    float time_ = 0.0f;
    int32_t direction_ = 1;
    float frameTime_ = 1.0f / WSequence::kDefaultRate;
    float rate_ = WSequence::kDefaultRate;
    WSequence* sequence_ = nullptr;
    int32_t target_ = 0;
    WSequenceMng* manager_ = nullptr;
};

// Owns the sequences and the players; removing an element moves the last one into
// its place.
class WSequenceMng {
public:
    WSequenceMng() = default;
    // Deletes every sequence and player.
    virtual ~WSequenceMng();
    WSequenceMng(const WSequenceMng&) = delete;
    WSequenceMng& operator=(const WSequenceMng&) = delete;

    // The sequence of that name; a new one when there is none.
    virtual WSequence* FindOrCreate(const char* name) = 0;
    // A player of the sequence of that name; null when none can be made.
    WSequencePlayer* CreatePlayerByName(const char* name);
    // A new player of the sequence at its rate, listed; null for no sequence.
    WSequencePlayer* CreatePlayer(WSequence* sequence);
    // The first sequence whose name is this name; null when none.
    WSequence* FindSequence(const char* name) const;
    // Takes the sequence off the list; its players lose it. Deletes it when asked.
    void RemoveSequence(WSequence* sequence, bool deleteIt);
    // Takes the player off the list; deletes it when asked.
    void RemovePlayer(WSequencePlayer* player, bool deleteIt);
    // Deletes every sequence, then every player.
    void DeleteAll();
    // Steps every player in list order.
    void UpdateAll(float seconds);
    virtual int32_t Reserved(int32_t value);

    int GetSequenceCount() const { return sequences_.Count(); }
    int GetPlayerCount() const { return players_.Count(); }

protected:
    // Lists a new sequence made by the subclass.
    WSequence* AddSequence(WSequence* sequence);

private:
    DynArray<WSequence*> sequences_;
    DynArray<WSequencePlayer*> players_;
};

class ASequenceMng : public WSequenceMng {
public:
    ASequenceMng() = default;
    ~ASequenceMng() override = default;

    // The four further values are ignored.
    WSequence* FindOrCreate(const char* name, int32_t a, int32_t b, int32_t c, int32_t d);
    WSequence* FindOrCreate(const char* name) override;
};
