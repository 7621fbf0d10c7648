#pragma once
// The animated-movement controller (kind 1): plays a named animation of a model
// instance on one of the model's animation trackers and turns the animation's
// progress into root motion. The engine plays the animation; the controller reads
// the tracker's time and sums a per-frame translation table (the ".animov" file,
// "Models/cha/_baseAniMov/<name>.animov") over the frames passed since its last
// update, and hands the sum to a receiver node, which moves by it along its own axes.
//
// The .animov file, little-endian: int32 frame count n, then n entries of four
// float32 (x, y, z of that frame's root translation and a fourth value that is
// stored but not used).
//
// Made by WControllerMng::CreateAnimov (kinds 0 and 1), which binds the controller
// to the model instance and leaves it on the main tracker 255.

#include <cstdint>

#include "foundation/dynarray.h"
#include "foundation/symbol.h"
#include "foundation/vec4.h"
#include "platform/engine/api/engine_types.h"
#include "scene/controller.h"

class AModelInstance;
class WFileBase;
class WModelInstance;
class WNode;

// The root-motion table of one animation.
struct AniMovTrack {
    // Results of Read.
    static constexpr int kReadOk = 0;
    static constexpr int kReadBadCount = 1;
    static constexpr int kReadShort = 2;
    static constexpr int kReadBadValue = 3;

    // 1 when a file was read.
    uint8_t loaded = 0;
    // One translation per animation frame (x, y, z used).
    DynArray<Vec4> frames;
    // Frame count / animation length, set when the controller starts (0 for an
    // animation without length).
    float framesPerSecond = 0.0f;
    // The frame position reached by the previous step.
    int32_t lastFrame = 0;

    // Reads the table from the file's current position. A frame count below 0 or
    // beyond what the file holds, a file shorter than announced and a translation
    // that is not a finite number load nothing: the table is emptied, loaded = 0 and
    // the reason is answered. Time linear in the file's size.
    int Read(WFileBase& file);
    // Forgets the table (loaded = 0).
    void Clear();
    // The root motion from the last frame position to the one at t seconds: the sum
    // of the x, y, z of the frames passed, w = 1. Positions beyond the table add
    // nothing, so one step walks at most the table once; a position at or below the
    // last one (the animation wrapped) gives no motion.
    Vec4 Step(float t);
    // floor(t x frames per second) as a frame position, 0 for negative or undefined
    // products, held at the int32 range.
    int32_t FramePosition(float t) const;
};

class AAniMovController : public WController {
public:
    // The folder and extension of the root-motion files.
    static constexpr const char* kFolder = "Models/cha/_baseAniMov/";
    static constexpr const char* kExtension = ".animov";
    // Load results.
    static constexpr int32_t kLoadOk = 0;
    static constexpr int32_t kLoadNoAnimation = 1;
    static constexpr int32_t kLoadNoTarget = 2;

    // Bound to the instance (null allowed: then nothing loads) on the main tracker.
    explicit AAniMovController(WModelInstance* target);
    // Releases an allocated tracker (never the main one) through the instance.
    ~AAniMovController() override;

    int32_t GetKind() const override { return kControllerAniMov; }
    // looping = 0, and the tracker stops looping.
    void ClearLoop() override;
    // Plays the playing name (the main tracker without one), sets the loaded
    // animation on the tracker and plays it, measures frames per second and starts
    // counting frames from 0.
    void Start() override;
    void Pause() override;
    void Resume() override;
    // Stops the tracker playing; its engine looping flag stays.
    void Reset(int32_t value) override;
    // 1 while looping was set, else until the engine reports the animation finished.
    int32_t IsRunning() const override;
    // Sums the frames passed since the last update and moves the receiver by the sum.
    void Update(float frameTime) override;

    // 0 loaded (a missing or damaged .animov file leaves the animation without root
    // motion), 1 the model has no animation of that name, 2 no target.
    virtual int32_t Load(const char* name);
    virtual const char* GetAnimationName() const;
    // True when the model has the animation, which becomes the controller's.
    virtual bool HasAnimation(const char* name);
    // Puts the named animation on the controller's own tracker (allocating one when
    // it is on the main tracker): 0, or 1 for an unknown name. Null or an unknown name
    // releases the controller's tracker and goes back to the main tracker.
    virtual int32_t Play(const char* name);
    virtual const char* GetPlayingName() const;
    virtual Vec4 GetDelta() const { return delta_; }
    // The tracker's animation length and time in seconds.
    virtual float GetLength() const;
    virtual float GetTime() const;
    virtual void SetTime(float seconds);
    virtual float GetRate() const;
    virtual void SetRate(float rate);
    virtual void SetLooping(int32_t flag);
    virtual void SetReceiver(WNode* node) { receiver_ = node; }

    // Every controller bound to the instance lets go of it (the instance goes): they
    // then drive nothing and load nothing. Time linear in the number bound to it.
    static void ForgetTarget(const WModelInstance* instance);

    const AniMovTrack& Track() const { return track_; }
    WModelInstance* Target() const { return target_; }
    WNode* Receiver() const { return receiver_; }
    ModelAnim Animation() const { return animation_; }

private:
    // The target's engine object; 0 without target or model service.
    EngineHandle Object() const;
    AModelInstance* Trackers() const;
    ModelTracker EngineTracker() const { return static_cast<ModelTracker>(GetTracker()); }
    // Releases an allocated tracker and goes back to the main one.
    void BackToMainTracker();
    bool LookUp(const char* name, ModelAnim* anim) const;

    AniMovTrack track_;
    ModelAnim animation_ = 0;
    WModelInstance* target_ = nullptr;
    Symbol animationName_;
    Symbol playingName_;
    WNode* receiver_ = nullptr;
    Vec4 delta_;
    mutable int32_t running_ = 0;
    int32_t looping_ = 0;
};

// The maker that WControllerMng::CreateAnimov uses (installed with the scene's hooks).
WController* MakeAniMovController(WModelInstance* target);
