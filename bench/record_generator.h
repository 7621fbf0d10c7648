#pragma once
// Generated record sources for the benchmarks: `count` blocks in the form that
// "dbtool pack" reads (see tools/dbtool/README.md), the same for the same count
// and seed.
//
// The blocks come in groups of eight: two characters (kinds "character" and
// "monster"), a weapon, an exit, a location, an item template ("F_item") and
// two text keys (the location's name and description). Every id starts with
// "GEN_", so the blocks never collide with the demo game's records; every
// reference names a block of the same set (a character its location and its
// weapon, a location its characters, weapon and exit, an exit the next
// group's location), so the sources pack cleanly alone or beside other
// sources. A count that is not a multiple of eight ends with a partial group
// whose references stay inside the blocks that exist.

#include <cstdint>
#include <string>

// The sources as one text (the files of WriteRecordSources one after another).
std::string GenerateRecordSources(int count, uint32_t seed = 1);

// Writes the sources into a few .hxm files in `folder` (created when missing):
// generated_characters.hxm, generated_items.hxm, generated_texts.hxm and
// generated_world.hxm. False when a file cannot be written.
bool WriteRecordSources(const std::string& folder, int count, uint32_t seed = 1);

// An episode that plays the generated world: one block of kind "episode"
// named `id` whose Locations are the start location followed by every
// generated location, whose Characters are every generated character (both
// in block order), with the start location as its only home and `startExit`
// as its StartingExit. Linking it makes every generated location, character,
// weapon and exit a live record of the game.
std::string GenerateEpisodeSource(int count, const std::string& id,
                                  const std::string& startLocation, const std::string& startExit);

// The same blocks as JSON, for the parsers the benchmarks compare with:
//   [{"kind": "monster", "id": "GEN_CHA_000001",
//     "entries": [{"type": "FLOAT", "name": "Strength", "values": [12.5]}, ...]},
//    {"kind": "text", "id": "GEN_NAME_LOC_000000",
//     "entries": [{"type": "STRING", "name": "Text", "values": ["Grey Ford"]}]}, ...]
// Text values hold their blanks as blanks (the sources write them as '~').
std::string GenerateRecordJson(int count, uint32_t seed = 1);
