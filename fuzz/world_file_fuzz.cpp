// World files of the stand-in engine ("worlds/<name>.dat", .hxm text with includes):
// the input is up to three files cut at NUL bytes, "worlds/main.dat",
// "worlds/part.dat" and "worlds/more/deeper.dat"; main.dat is read from disk with its
// includes kept inside its folder, and every string property is decoded.

#include "fuzz/fuzz_support.h"
#include "platform/engine/world_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > fuzz::kMaxInputBytes) return 0;
    static const char* const kNames[] = {"worlds/main.dat", "worlds/part.dat",
                                         "worlds/more/deeper.dat"};
    // Every file is written, empty when the input has no part for it.
    const auto parts = fuzz::SplitInput(data, size, '\0', 3);
    std::string main;
    for (size_t i = 0; i < 3; ++i) {
        const std::string path =
            fuzz::WriteScratchFile(kNames[i], i < parts.size() ? parts[i] : std::string_view());
        if (i == 0) main = path;
    }
    std::vector<std::string> problems;
    for (const platform::engine::WorldObjectSpec& object :
         platform::engine::ReadWorldFile(main, &problems)) {
        for (const platform::engine::WorldProperty& property : object.properties)
            (void)platform::engine::DecodeWorldString(property.text);
    }
    return 0;
}
