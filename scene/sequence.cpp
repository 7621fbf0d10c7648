/*
 * Plays frame sequences: a player turns elapsed seconds into a frame index, and its sequence
 * applies that frame to a target. The manager finds or creates sequences by name, makes players
 * for them and steps all players in UpdateAll; stepping only moves the index, and Apply is a
 * separate call. Sequences and players point back to their manager, so either can be deleted
 * directly or through it. Removing a sequence detaches its players, which then stay idle.
 */
#include "scene/sequence.h"

#include <cmath>
#include <new>

#include "scene/list_removal.h"

// ---- WSequence ----

WSequence::~WSequence() {
    // The object is already being destroyed, so the manager must only unlink it; passing true
    // would delete it twice.
    if (manager_ != nullptr) manager_->RemoveSequence(this, false);
}

void WSequence::ApplyFrame(int32_t target, int32_t frame) {
    (void)target;
    (void)frame;
}

int32_t WSequence::Query(int32_t a, int32_t b) {
    (void)a;
    (void)b;
    return 0;
}

void WSequence::Notify(int32_t value) {
    (void)value;
}

void ASequence::ApplyFrame(int32_t target, int32_t frame) {
    (void)target;
    (void)frame;
}

int32_t ASequence::Query(int32_t a, int32_t b) {
    (void)a;
    (void)b;
    return 0;
}

void ASequence::Notify(int32_t value) {
    (void)value;
}

// ---- WSequencePlayer ----

WSequencePlayer::WSequencePlayer(WSequence* sequence) : sequence_(sequence) {
    // The sequence's rate is taken once here; the player then keeps its own.
    SetRate(sequence != nullptr ? sequence->Rate() : WSequence::kDefaultRate);
}

WSequencePlayer::~WSequencePlayer() {
    if (manager_ != nullptr) manager_->RemovePlayer(this, false);
}

void WSequencePlayer::Apply() {
    // After a run without looping has ended, the frame passed on is the frame count or -1, just
    // outside the sequence.
    if (sequence_ != nullptr) sequence_->ApplyFrame(target_, frame_);
}

void WSequencePlayer::Play(bool loop) {
    if (sequence_ == nullptr || sequence_->FrameCount() <= 0) return;
    loop_ = loop ? 1 : 0;
    time_ = 0.0f;
    playing_ = 1;
    // The direction picks the starting frame, so it must be set before Play: with 10 frames,
    // backwards starts at 9.
    frame_ = direction_ == 1 ? 0 : sequence_->FrameCount() - 1;
}

void WSequencePlayer::Stop() {
    time_ = 0.0f;
    playing_ = 0;
}

void WSequencePlayer::SetFrame(int32_t index) {
    if (sequence_ == nullptr) return;
    frame_ = index;
    if (frame_ > sequence_->FrameCount() - 1) frame_ = sequence_->FrameCount() - 1;
    // This limit comes last because an empty sequence has just given -1; the result is then 0.
    if (frame_ < 0) frame_ = 0;
}

void WSequencePlayer::SetRate(float framesPerSecond) {
    // A negative or endless frame time would keep Update from ending.
    float rate = std::fabs(framesPerSecond);
    if (rate == 0.0f || !std::isfinite(rate)) rate = 1.0f;
    rate_ = rate;
    frameTime_ = 1.0f / rate;
}

int32_t WSequencePlayer::GetFrameCount() const {
    return sequence_ != nullptr ? sequence_->FrameCount() : 0;
}

void WSequencePlayer::SetDirection(int32_t direction) {
    // Update multiplies its steps by this value, so anything but 1 or -1 would skip or freeze
    // frames; other values mean forwards.
    direction_ = direction == 1 || direction == -1 ? direction : 1;
}

void WSequencePlayer::Update(float seconds) {
    if (playing_ == 0 || sequence_ == nullptr || sequence_->FrameCount() <= 0) return;
    // A NaN or infinity added to the time would stay there until Play or Stop clears it.
    if (!std::isfinite(seconds)) return;
    time_ += seconds;
    if (!(time_ > frameTime_) || !(frameTime_ > 0.0f)) return;
    // The frame steps: one for every frame time the time exceeds, counted at once
    // rather than one by one, so that a tiny frame time or a long pause costs no more
    // than a single step.
    const double time = time_;
    const double frameTime = frameTime_;
    // A time exactly on a frame boundary does not take that step yet. With a frame time of 0.25, a
    // time of 0.625 gives 2 steps and leaves 0.125, while 1.0 gives 3 steps and leaves 0.25.
    const double steps = std::ceil(time / frameTime) - 1.0;
    if (steps < 1.0) return;
    double left = time - steps * frameTime;
    // Rounding in the division can push the remainder slightly out of range, hence both limits.
    if (left < 0.0) left = 0.0;
    if (left > frameTime) left = frameTime;
    const int32_t count = sequence_->FrameCount();
    // Steps until the frame leaves the sequence: to the frame count forwards, to -1
    // backwards.
    const double toEnd =
        direction_ == 1 ? static_cast<double>(count) - frame_ : static_cast<double>(frame_) + 1.0;
    // With 10 frames and frame 7 going forwards, toEnd is 3, so a third step ends the run at frame
    // 10. Stop also drops the time left over.
    if (steps >= toEnd && loop_ == 0) {
        frame_ = direction_ == 1 ? count : -1;
        Stop();
        return;
    }
    if (steps < toEnd) {
        frame_ += static_cast<int32_t>(steps) * direction_;
    } else {
        // The steps are reduced before the conversion because a huge count would not fit an
        // integer. With 10 frames, 25 steps from frame 7 reduce to 5 and give 12, so frame 2; 5
        // steps back from frame 2 give -3, so frame 7.
        const double moved = std::fmod(steps, static_cast<double>(count));
        int64_t frame = static_cast<int64_t>(frame_) + static_cast<int64_t>(moved) * direction_;
        frame %= count;
        if (frame < 0) frame += count;
        frame_ = static_cast<int32_t>(frame);
    }
    time_ = static_cast<float>(left);
}

// ---- WSequenceMng ----

WSequenceMng::~WSequenceMng() {
    DeleteAll();
    sequences_.Release();
    players_.Release();
}

WSequencePlayer* WSequenceMng::CreatePlayerByName(const char* name) {
    return CreatePlayer(FindOrCreate(name));
}

WSequencePlayer* WSequenceMng::CreatePlayer(WSequence* sequence) {
    if (sequence == nullptr) return nullptr;
    WSequencePlayer* player = new (std::nothrow) WSequencePlayer(sequence);
    if (player == nullptr) return nullptr;
    // Lets the player's destructor take it out of the list when it is deleted directly.
    player->SetManager(this);
    players_.Add(player);
    return player;
}

WSequence* WSequenceMng::FindSequence(const char* name) const {
    const Symbol wanted(name);
    for (WSequence* sequence : sequences_) {
        if (sequence->Name() == wanted) return sequence;
    }
    return nullptr;
}

void WSequenceMng::RemoveSequence(WSequence* sequence, bool deleteIt) {
    if (sequence == nullptr) return;
    // A sequence that is not in this list keeps its manager and its players, yet is still deleted
    // when asked.
    if (RemoveSwap(sequences_, sequence)) {
        sequence->SetManager(nullptr);
        // Operations that need a sequence do nothing without one.
        for (WSequencePlayer* player : players_) {
            if (player->Sequence() == sequence) player->DropSequence();
        }
    }
    // The manager pointer of a listed sequence is null by now, so its destructor does not call
    // back here.
    if (deleteIt) delete sequence;
}

void WSequenceMng::RemovePlayer(WSequencePlayer* player, bool deleteIt) {
    if (player == nullptr) return;
    if (RemoveSwap(players_, player)) player->SetManager(nullptr);
    if (deleteIt) delete player;
}

void WSequenceMng::DeleteAll() {
    // Each removal shortens the list, which ends the loop. Players outlive the sequences briefly,
    // holding none, until the second loop deletes them.
    while (!sequences_.IsEmpty())
        RemoveSequence(sequences_.Last(), true);
    while (!players_.IsEmpty())
        RemovePlayer(players_.Last(), true);
}

void WSequenceMng::UpdateAll(float seconds) {
    for (int i = 0; i < players_.Count(); ++i)
        players_[i]->Update(seconds);
}

int32_t WSequenceMng::Reserved(int32_t value) {
    (void)value;
    return 0;
}

WSequence* WSequenceMng::AddSequence(WSequence* sequence) {
    if (sequence == nullptr) return nullptr;
    sequence->SetManager(this);
    // The manager owns the sequence from here and DeleteAll deletes it, so it must come from new.
    // Names are not checked for duplicates; FindSequence returns the first match.
    sequences_.Add(sequence);
    return sequence;
}

// ---- ASequenceMng ----

WSequence* ASequenceMng::FindOrCreate(const char* name, int32_t a, int32_t b, int32_t c,
                                      int32_t d) {
    (void)a;
    (void)b;
    (void)c;
    (void)d;
    // The four numbers play no part: calls that differ only in them get the same sequence.
    return FindOrCreate(name);
}

WSequence* ASequenceMng::FindOrCreate(const char* name) {
    if (WSequence* found = FindSequence(name)) return found;
    ASequence* sequence = new (std::nothrow) ASequence();
    if (sequence == nullptr) return nullptr;
    // Without the name, the next request for it would miss this sequence and create another.
    sequence->SetName(name);
    return AddSequence(sequence);
}
