#pragma once
// Atoms for tests: one atom of a text, and an atom list of several texts in order.

#include <initializer_list>

#include "foundation/atom.h"

namespace test_support {

inline Atom A(const char* text) {
    return AtomTable::Intern(text);
}

inline AtomArray Atoms(std::initializer_list<const char*> texts) {
    AtomArray atoms(static_cast<int>(texts.size()));
    int i = 0;
    for (const char* text : texts)
        atoms[i++] = A(text);
    return atoms;
}

}  // namespace test_support
