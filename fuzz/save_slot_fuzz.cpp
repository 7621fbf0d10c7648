// A save slot's records file ("save.hxs"), loaded over the demo game's definitions
// as a load of the slot replaces the live records.

#include "database/base_records.h"
#include "database/db_ops.h"
#include "database/db_registry.h"
#include "database/save_slots.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > fuzz::kMaxInputBytes) return 0;
    static const bool ready = [] {
        DbRegistry::Reset();
        return LoadBaseRecords(DEMO_GAME_DIR "/database/duskwold.hxf");
    }();
    if (!ready) return 0;
    const std::string path =
        fuzz::WriteScratchFile("save.hxs", {reinterpret_cast<const char*>(data), size});
    LoadSavedRecords(path.c_str());
    return 0;
}
