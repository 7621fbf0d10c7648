#pragma once
// Text documents for tests, parsed from lines written in the test.

#include <cstdint>
#include <initializer_list>

#include "foundation/text_document.h"

namespace test_support {

// The document of the lines, parsed with the combine mode (appending by default).
TextDocument ParseLines(std::initializer_list<const char*> lines, int32_t mode = kCombineAppend);

}  // namespace test_support
