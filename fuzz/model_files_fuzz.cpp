// The model files read beside a model: the first byte picks the model info file
// (even), a hit box file through the engine's file service (odd, below 128) or an
// animated-movement ".animov" file (odd, from 128); the rest is the file.

#include "foundation/engine_file_stream.h"
#include "fuzz/fuzz_support.h"
#include "scene/animov_controller.h"
#include "scene/model.h"
#include "testing/memory_file_service.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > fuzz::kMaxInputBytes || size < 1) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0) {
        fuzz::BytesFile stream(bytes);
        WModel model;
        model.LoadModelInfo(stream);
    } else if (data[0] < 128) {
        static test_support::MemoryFileService service;
        EngineFileStream::SetService(&service);
        service.files["models/fuzz.hitbox"] = std::string(bytes);
        AModel model;
        model.LoadHitBox("models/fuzz.hitbox");
        EngineFileStream::SetService(nullptr);
    } else {
        fuzz::BytesFile stream(bytes);
        AniMovTrack track;
        if (track.Read(stream) == AniMovTrack::kReadOk) {
            track.Step(0.5f);
            track.Step(1e9f);
        }
    }
    return 0;
}
