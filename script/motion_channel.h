#pragma once
// MotionChannel: one number of a world object (its scale, an orientation angle
// or a position coordinate) animated by scripts from its value to a target
// over a time. A channel runs while timeLeft >= 0.

struct MotionChannel {
    float value = 1.0f;
    // Units per second.
    float rate = 0.0f;
    float target = 1.0f;
    float timeLeft = -1.0f;

    bool IsRunning() const { return timeLeft >= 0.0f; }
    // Back to idle {1, 0, 1, -1}.
    void MakeIdle() { *this = MotionChannel(); }
};
