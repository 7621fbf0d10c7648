/*
 * Plays a named animation of a model instance on an animation tracker and turns the tracker's time
 * into movement of a receiver node. Load finds the animation and fills the frame table, Start
 * settles the tracker and derives the frame rate from table and length, and Update then reads the
 * tracker's time, sums the frames passed and moves the receiver. Load drops the receiver, so a
 * receiver is set after it. A map from instances to controllers lets an instance that goes cut the
 * pointers back to it.
 */
#include "scene/animov_controller.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <unordered_map>

#include "foundation/engine_file_stream.h"
#include "foundation/log.h"
#include "foundation/wstring.h"
#include "scene/model_instance.h"
#include "shell/engine_interfaces.h"
#include "shell/wnode.h"

static_assert(std::endian::native == std::endian::little,
              "the .animov table is read in place as little-endian float32");
static_assert(sizeof(Vec4) == 16, "one .animov frame is four float32");

namespace {

constexpr int32_t kFrameBytes = 16;
// Tracker numbers from 0 to just below this one are allocated and have to be released; this one is
// shared and is not released, and -1 stands for no tracker.
constexpr int32_t kMain = AModelInstance::kMainTracker;

// The controllers by the instance they are bound to, so that an instance that goes
// can make its controllers forget it: a controller outlives its instance when it is
// held elsewhere or waits for the manager's next pass.
std::unordered_multimap<const WModelInstance*, AAniMovController*>& Bound() {
    static std::unordered_multimap<const WModelInstance*, AAniMovController*> bound;
    return bound;
}

// Takes out the one entry of this pair and leaves the instance's other controllers bound. It
// returns right after the erase because the erased iterator may not be advanced.
void Unbind(const WModelInstance* instance, const AAniMovController* controller) {
    auto [first, last] = Bound().equal_range(instance);
    for (auto it = first; it != last; ++it) {
        if (it->second == controller) {
            Bound().erase(it);
            return;
        }
    }
}

}  // namespace

// ---- AniMovTrack ----

int AniMovTrack::Read(WFileBase& file) {
    Clear();
    int32_t count = 0;
    if (file.Read(&count, 4) != 4) return kReadShort;
    // The count is checked against what the file still holds before anything is
    // sized by it, so a damaged count neither allocates beyond the file nor reads
    // past it.
    const int32_t size = file.GetSize();
    const int32_t position = file.Tell();
    // Dividing the remaining bytes avoids an overflowing product: in a 100-byte file with the
    // count at its start, 96 bytes remain, so a count of 6 passes and 7 is refused. The byte size
    // computed below therefore fits int32.
    if (count < 0 || size < 0 || position < 0 || position > size ||
        count > (size - position) / kFrameBytes) {
        return kReadBadCount;
    }
    frames.Resize(count);
    if (count > 0 && file.Read(frames.Data(), count * kFrameBytes) != count * kFrameBytes) {
        Clear();
        return kReadShort;
    }
    // One NaN or infinity would spread through the sum into the receiver's position. The fourth
    // value goes unchecked because Step does not read it.
    for (const Vec4& frame : frames) {
        if (!std::isfinite(frame.x) || !std::isfinite(frame.y) || !std::isfinite(frame.z)) {
            Clear();
            return kReadBadValue;
        }
    }
    // Set last, so a table counts as loaded only once it has passed every check. An empty table
    // (count 0) is loaded too and gives no motion.
    loaded = 1;
    return kReadOk;
}

void AniMovTrack::Clear() {
    loaded = 0;
    frames.Release();
}

int32_t AniMovTrack::FramePosition(float t) const {
    const double position = std::floor(static_cast<double>(t) * framesPerSecond);
    // Written as a negated comparison so that NaN ends here as well as zero and negative products.
    // At 30 frames per second, t = 0.5 gives position 15.
    if (!(position > 0.0)) return 0;
    // Converting a double beyond the int32 range is undefined, so large positions are held before
    // the cast.
    if (position >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(position);
}

// Adds the entries from lastFrame up to, but not including, the new position: going from 3 to 6
// adds entries 3, 4 and 5, and the next step begins with 6, so no entry counts twice. When the
// time falls back, from 28 to 2 say, the sum is zero and counting goes on from 2.
Vec4 AniMovTrack::Step(float t) {
    const int32_t frame = FramePosition(t);
    Vec4 sum(0.0f, 0.0f, 0.0f, 1.0f);
    if (frame == lastFrame) return sum;
    if (loaded != 0 && lastFrame < frame) {
        // Positions at or beyond the table add nothing: the walk ends at the table's
        // end however far the time ran beyond the length measured at the start.
        const int32_t end = frame < frames.Count() ? frame : frames.Count();
        for (int32_t i = lastFrame < 0 ? 0 : lastFrame; i < end; ++i) {
            sum.x += frames[i].x;
            sum.y += frames[i].y;
            sum.z += frames[i].z;
        }
    }
    lastFrame = frame;
    return sum;
}

// ---- AAniMovController ----

AAniMovController::AAniMovController(WModelInstance* target) : target_(target) {
    SetTracker(kMain);
    if (target_ != nullptr) Bound().emplace(target_, this);
}

AAniMovController::~AAniMovController() {
    const int32_t tracker = GetTracker();
    // The release needs target_, so it comes before the pointer is cleared. After ForgetTarget the
    // target is null, and both the release and the unbinding are skipped.
    if (tracker >= 0 && tracker < kMain && target_ != nullptr) {
        if (AModelInstance* instance = Trackers()) instance->ReleaseTracker(tracker);
    }
    SetTracker(-1);
    if (target_ != nullptr) Unbind(target_, this);
    target_ = nullptr;
    animationName_ = Symbol();
    playingName_ = Symbol();
    track_.Clear();
}

void AAniMovController::ForgetTarget(const WModelInstance* instance) {
    if (instance == nullptr) return;
    auto [first, last] = Bound().equal_range(instance);
    // The pointers are cleared before the entries are erased, since the entries are the way to the
    // controllers. The entries stay valid because a controller unbinds itself when destroyed.
    for (auto it = first; it != last; ++it)
        it->second->target_ = nullptr;
    Bound().erase(instance);
}

// A non-zero handle also proves that EngineModel is set, which is why callers use the service
// without a check of their own.
EngineHandle AAniMovController::Object() const {
    if (target_ == nullptr || EngineModel == nullptr) return 0;
    return target_->GetEngineObject();
}

// Null without a target and for an instance of another class; Play then stays on the main tracker.
AModelInstance* AAniMovController::Trackers() const {
    return dynamic_cast<AModelInstance*>(target_);
}

bool AAniMovController::LookUp(const char* name, ModelAnim* anim) const {
    const EngineHandle object = Object();
    if (object == 0 || name == nullptr) return false;
    return EngineModel->GetAnimIndex(object, name, anim) == kEngineOk;
}

void AAniMovController::BackToMainTracker() {
    const int32_t tracker = GetTracker();
    if (tracker >= 0 && tracker < kMain) {
        if (AModelInstance* instance = Trackers()) instance->ReleaseTracker(tracker);
    }
    SetTracker(kMain);
}

void AAniMovController::ClearLoop() {
    looping_ = 0;
    if (const EngineHandle object = Object())
        EngineModel->SetLooping(object, EngineTracker(), false);
}

void AAniMovController::Start() {
    running_ = 1;
    looping_ = 0;
    // Play keeps the name it is given: a copy, not the playing name's own text.
    const std::string playing = playingName_.Text();
    // Play comes first because it may change the tracker, and the calls below address whichever
    // tracker is then current.
    Play(playingName_.IsEmpty() ? nullptr : playing.c_str());
    if (const EngineHandle object = Object()) {
        // Replaces what Play put on the tracker with the animation found by Load or HasAnimation.
        // The length is read after this, so it belongs to that animation.
        EngineModel->SetCurAnim(object, EngineTracker(), animation_);
        EngineModel->SetPlaying(object, EngineTracker(), true);
    }
    const float length = GetLength();
    // 60 frames over 2 seconds give 30 per second. A length of 0 gives rate 0, which holds the
    // frame position at 0, so no motion results.
    track_.framesPerSecond =
        length > 0.0f ? static_cast<float>(track_.frames.Count()) / length : 0.0f;
    track_.lastFrame = 0;
    delta_.x = 0.0f;
    delta_.y = 0.0f;
    delta_.z = 0.0f;
}

void AAniMovController::Pause() {
    running_ = 0;
    if (const EngineHandle object = Object())
        EngineModel->SetPlaying(object, EngineTracker(), false);
}

// The last frame position is left alone, so the next Update carries on from where the pause began.
void AAniMovController::Resume() {
    running_ = 1;
    if (const EngineHandle object = Object())
        EngineModel->SetPlaying(object, EngineTracker(), true);
}

void AAniMovController::Reset(int32_t value) {
    (void)value;
    running_ = 0;
    looping_ = 0;
    if (const EngineHandle object = Object())
        EngineModel->SetPlaying(object, EngineTracker(), false);
}

int32_t AAniMovController::IsRunning() const {
    // The looping flag is asked first, so a finished state reported by the engine does not end a
    // looping animation. When the engine cannot be asked, the last known state is answered.
    if (looping_ != 0) {
        running_ = 1;
        return 1;
    }
    uint32_t state = 0;
    const EngineHandle object = Object();
    if (object != 0 &&
        EngineModel->GetPlaybackState(object, EngineTracker(), &state) == kEngineOk &&
        (state & kPlaybackFinished) != 0) {
        running_ = 0;
    }
    return running_;
}

void AAniMovController::Update(float frameTime) {
    (void)frameTime;
    if (track_.loaded == 0) {
        delta_.x = 0.0f;
        delta_.y = 0.0f;
        delta_.z = 0.0f;
        return;
    }
    // The tracker's own time drives the motion rather than frameTime, so changes of rate and jumps
    // in time carry over to the receiver.
    delta_ = track_.Step(GetTime());
    // Moving to the delta taken in the node's own frame moves it by the delta along
    // its own axes.
    if (receiver_ != nullptr) receiver_->SetPosition(delta_, receiver_);
}

int32_t AAniMovController::Load(const char* name) {
    if (target_ == nullptr) return kLoadNoTarget;
    running_ = 0;
    SetName(name);
    // A null name fails here too, so the path below is built from a real one. On this return the
    // previous table, animation name and receiver remain.
    if (!LookUp(name, &animation_)) return kLoadNoAnimation;
    WString path(kFolder);
    path.Append(name);
    path.Append(kExtension);
    EngineFileStream file;
    if (file.Open(path.Text(), WFileBase::kModeRead) == 0) {
        // A failed read leaves the table empty, and Load still goes on to answer kLoadOk.
        const int result = track_.Read(file);
        if (result != AniMovTrack::kReadOk) {
            ErrorLog.Printf("%s: %s; the animation plays without root motion", path.Text(),
                            result == AniMovTrack::kReadBadCount ? "frame count out of range"
                            : result == AniMovTrack::kReadShort  ? "file ends early"
                                                                 : "translation not finite");
        }
        file.Close();
    } else {
        // A missing file is no error: the animation plays without root motion.
        track_.loaded = 0;
    }
    animationName_ = name;
    receiver_ = nullptr;
    return kLoadOk;
}

const char* AAniMovController::GetAnimationName() const {
    return animationName_.Text();
}

bool AAniMovController::HasAnimation(const char* name) {
    if (target_ == nullptr) return false;
    // The lookup writes into animation_, so asking also chooses what the next Start plays.
    return LookUp(name, &animation_);
}

int32_t AAniMovController::Play(const char* name) {
    if (name == nullptr) {
        BackToMainTracker();
        return 0;
    }
    // Looked up into a local, so the loaded animation stays as it was whether or not the name is
    // known.
    ModelAnim anim = 0;
    if (!LookUp(name, &anim)) {
        BackToMainTracker();
        return 1;
    }
    const int32_t tracker = GetTracker();
    // A tracker that is already the controller's own is reused, so repeated calls allocate no more
    // than one.
    if (tracker < 0 || tracker == kMain) {
        // With every tracker in use the animation stays on the main tracker.
        AModelInstance* instance = Trackers();
        const int32_t allocated = instance != nullptr ? instance->AllocateTracker() : -1;
        SetTracker(allocated >= 0 ? allocated : kMain);
    }
    if (const EngineHandle object = Object())
        EngineModel->SetCurAnim(object, EngineTracker(), anim);
    // Kept only on success: after an unknown or null name, the next Start tries the earlier
    // playing name again.
    playingName_ = name;
    return 0;
}

const char* AAniMovController::GetPlayingName() const {
    return playingName_.Text();
}

float AAniMovController::GetLength() const {
    uint32_t length = 0;
    const EngineHandle object = Object();
    if (object == 0 || EngineModel->GetCurAnimLength(object, EngineTracker(), &length) != kEngineOk)
        return 0.0f;
    return static_cast<float>(static_cast<double>(length) * 0.001);
}

float AAniMovController::GetTime() const {
    uint32_t time = 0;
    const EngineHandle object = Object();
    if (object == 0 || EngineModel->GetCurAnimTime(object, EngineTracker(), &time) != kEngineOk)
        return 0.0f;
    return static_cast<float>(static_cast<double>(time) * 0.001);
}

// 1.2345 seconds become 1234 ms; negative times and NaN become 0. The last frame position is not
// moved along, so the next Update counts the frames of a forward jump as motion, while a backward
// jump gives none.
void AAniMovController::SetTime(float seconds) {
    const EngineHandle object = Object();
    if (object == 0) return;
    // Times outside what the engine's milliseconds hold are held at their ends.
    const double ms = std::trunc(static_cast<double>(seconds) * 1000.0);
    uint32_t time = 0;
    if (ms >= static_cast<double>(std::numeric_limits<uint32_t>::max())) {
        time = std::numeric_limits<uint32_t>::max();
    } else if (ms > 0.0) {
        time = static_cast<uint32_t>(ms);
    }
    EngineModel->SetCurAnimTime(object, EngineTracker(), time);
}

float AAniMovController::GetRate() const {
    float rate = 0.0f;
    const EngineHandle object = Object();
    if (object == 0 || EngineModel->GetAnimRate(object, EngineTracker(), &rate) != kEngineOk)
        return 0.0f;
    return rate;
}

void AAniMovController::SetRate(float rate) {
    if (const EngineHandle object = Object())
        EngineModel->SetAnimRate(object, EngineTracker(), rate);
}

void AAniMovController::SetLooping(int32_t flag) {
    looping_ = flag != 0 ? 1 : 0;
    if (const EngineHandle object = Object())
        EngineModel->SetLooping(object, EngineTracker(), looping_ != 0);
}

// The caller owns the controller. The nothrow form answers null when its memory cannot be had.
WController* MakeAniMovController(WModelInstance* target) {
    return new (std::nothrow) AAniMovController(target);
}
