// Compiled scripts ("TovelBin"): one file read from a stream into a new program,
// each of its commands then looked up by name.

#include "fuzz/fuzz_support.h"
#include "scene/script_program.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > fuzz::kMaxInputBytes) return 0;
    fuzz::BytesFile stream({reinterpret_cast<const char*>(data), size});
    SScriptProgram program;
    program.Load(stream);
    return 0;
}
