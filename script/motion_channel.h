#pragma once
// MotionChannel: one number of a world object (its scale, an orientation angle
// or a position coordinate) animated by scripts from its value to a target
// over a time. A channel runs while timeLeft >= 0.

#include "database/typed_value.h"

struct MotionChannel {
    float value = 1.0f;
    // Units per second.
    float rate = 0.0f;
    float target = 1.0f;
    float timeLeft = -1.0f;

    bool IsRunning() const { return timeLeft >= 0.0f; }
    // Back to idle {1, 0, 1, -1}.
    void MakeIdle() { *this = MotionChannel(); }

    // Reads the arguments as pairs of a word and a number: "FOR" n (target :=
    // value + n), "TO" n (target := n), "IN" t (time := t), "SPEED" s (target
    // := s x the time read so far + value); any other word is skipped alone.
    // The target defaults to 0. A time of 0 or less applies the target at once
    // and answers true; otherwise the channel runs at the rate that reaches
    // the target in that time and the answer is false.
    bool Start(const TypedValueArray& arguments);
    // Moves a running channel on by dt seconds. It ends, exactly on its
    // target, as soon as its value reaches or passes the target; a value that
    // is no number (an infinite or undefined target or rate) ends it at once.
    void Advance(float dt);
};
