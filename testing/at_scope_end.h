#pragma once
// Runs a function when the scope ends, also when an assertion leaves the test
// early: a test that replaces a hook or a global state gives it back so that
// the tests after it do not run with the replacement.

#include <utility>

namespace test_support {

template <typename F>
class AtScopeEnd {
public:
    explicit AtScopeEnd(F f) : f_(std::move(f)) {}
    ~AtScopeEnd() { f_(); }
    AtScopeEnd(const AtScopeEnd&) = delete;
    AtScopeEnd& operator=(const AtScopeEnd&) = delete;

private:
    F f_;
};

}  // namespace test_support
