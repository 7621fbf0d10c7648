#pragma once
// Random draws for the tests of the combat rolls: the values given, in order,
// then 0 once they run out; counts every draw taken.

#include <initializer_list>
#include <vector>

#include "rules/combat_rolls.h"

namespace test_support {

class FixedDraws : public RollDraws {
public:
    FixedDraws(std::initializer_list<int> values = {}) : values_(values) {}
    // The draw that makes r / 32767 the fraction (rounded to the nearest).
    static int Of(double fraction) { return static_cast<int>(fraction * 32767.0 + 0.5); }

    int Next() override {
        const size_t at = taken_++;
        return at < values_.size() ? values_[at] : 0;
    }
    void Add(int value) { values_.push_back(value); }
    size_t Taken() const { return taken_; }

private:
    std::vector<int> values_;
    size_t taken_ = 0;
};

}  // namespace test_support
