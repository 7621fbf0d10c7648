// A save slot's second file ("visual.hxs", the world objects' part of the records),
// loaded as the game session loads a slot: in the demo game running in the stand-in
// engine, started again as the server's start starts it (the clients' records let
// go, the definitions read again and the autosave loaded), each input is
// the "visual.hxs" of a slot whose "save.hxs" is the game's own autosave, so every
// load makes the same records, with their world objects, before each object reads
// its part of the input. A slot that does not load is set aside and its backup
// tried, as in the game; the slot is made anew for every input.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "database/save_slots.h"
#include "foundation/atom.h"
#include "fuzz/demo_game.h"
#include "fuzz/fuzz_support.h"
#include "shell/game/game_session.h"
#include "testing/temp_folder.h"

namespace fs = std::filesystem;

namespace {

struct Slot {
    fuzz::DemoGame game{"duskwold_fuzz_visual"};
    fs::path folder = game.Folder() / "Users" / "demo" / "Save" / "fuzz";
    // The records of the autosave the location's entry made; empty when there is none.
    std::string records;

    Slot() {
        std::ifstream in(game.Folder() / "Users" / "demo" / "Save" / kSlotRecordsFileName,
                         std::ios::binary);
        records.assign(std::istreambuf_iterator<char>(in), {});
        GameSession::Instance().Start(AtomTable::InternString("EPI_TRAINING"), 0.0f);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > fuzz::kMaxInputBytes) return 0;
    static Slot slot;
    if (slot.records.empty()) return 0;
    std::error_code error;
    fs::remove_all(slot.folder, error);
    test_support::WriteBytes(slot.folder / kSlotRecordsFileName, slot.records);
    test_support::WriteBytes(slot.folder / kSlotVisualFileName,
                             {reinterpret_cast<const char*>(data), size});
    GameSession::Instance().LoadSlot("fuzz");
    return 0;
}
