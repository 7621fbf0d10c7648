/*
 * Builds a reproducible set of linked game records for benchmarks and writes it as record source
 * text or as JSON. Generator turns each index below the count into one Block, with the index alone
 * fixing its kind and id, and the index with the seed fixing its values. Blocks come in groups of
 * eight that refer to each other by ids computed from the group number, so no table of made blocks
 * is needed. SourceFiles sorts the blocks into four texts, which are either joined or written to a
 * folder. The JSON form keeps the blocks in index order instead.
 */
#include "bench/record_generator.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

// The files of WriteRecordSources, in path order.
enum SourceFile { kCharacters, kItems, kTexts, kWorld, kFileCount };
// Indexed by SourceFile, so the names must stay in the order of the enumerators.
const char* const kFileNames[kFileCount] = {"generated_characters.hxm", "generated_items.hxm",
                                            "generated_texts.hxm", "generated_world.hxm"};

// Blocks per group, and each slot's place in a group.
constexpr int kGroupSize = 8;
// The value is the block's index modulo kGroupSize, so there must be exactly eight. The order
// matters as well: a count that ends inside a group cuts off the later slots, and MakeBlock relies
// on which slots come before others. Index 21 is group 2, slot 5, an item template.
enum Slot { kCharacter, kMonster, kWeapon, kExit, kLocation, kItemTemplate, kName, kDesc };

// One line of a block: a type word, a name and any number of values. The type decides whether the
// JSON form writes the values bare or quoted.
struct Entry {
    std::string type;
    std::string name;
    // Numbers as their source text; atoms, ids and texts as they are (texts
    // with real blanks).
    std::vector<std::string> values;
};

// The file member is read only when SourceFiles sorts the blocks; AppendSource and the JSON form
// ignore it.
struct Block {
    SourceFile file;
    std::string kind;
    std::string id;
    std::vector<Entry> entries;
};

// A small deterministic sequence (xorshift) for the values, seeded per block
// from the seed and the block's index, so a block does not depend on the count.
class Sequence {
public:
    // Seed and index fill separate halves of the word, so different pairs start from different
    // words. The multiply and shift steps then spread them, so neighbouring indices do not give
    // similar sequences.
    Sequence(uint32_t seed, int index) {
        uint64_t state = (static_cast<uint64_t>(seed) << 32) ^ static_cast<uint32_t>(index);
        state = (state ^ (state >> 30)) * 0xbf58476d1ce4e5b9ULL;
        state = (state ^ (state >> 27)) * 0x94d049bb133111ebULL;
        state_ = state ^ (state >> 31);
        // An xorshift state of 0 would stay 0 and yield nothing but zeros.
        if (state_ == 0) state_ = 1;
    }
    // Returns 0 to bound - 1, taken from the upper 31 bits of the state. The bound must not be 0.
    uint32_t Next(uint32_t bound) {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<uint32_t>(state_ >> 33) % bound;
    }
    // A float in quarters, exact in binary and in its text.
    std::string Quarter(int low, int high) {
        // Both ends are included: Quarter(5, 20) draws a whole number from 20 to 80 and divides it
        // by 4, so 31 becomes "7.75".
        const int quarters = low * 4 + static_cast<int>(Next((high - low) * 4 + 1));
        char text[32];
        std::snprintf(text, sizeof text, "%g", quarters / 4.0);
        return text;
    }
    std::string Integer(int low, int high) {
        // Both ends are included here too, hence the + 1; high must not be below low.
        return std::to_string(low + static_cast<int>(Next(high - low + 1)));
    }

private:
    uint64_t state_;
};

// Both the blocks and the references to them get their ids here, so they agree by construction:
// Id("WPN", 3) is "GEN_WPN_000003". Numbers beyond six digits simply make the id longer.
std::string Id(const char* prefix, int number) {
    char text[48];
    std::snprintf(text, sizeof text, "GEN_%s_%06d", prefix, number);
    return text;
}

const char* const kFirstWords[] = {"Grey", "Old",   "Mossy", "Cold",  "High",
                                   "Low",  "Stony", "Ashen", "Quiet", "Broken"};
const char* const kSecondWords[] = {"Ford", "Mill",  "Gate",  "Hollow", "Fen",
                                    "Yard", "Ridge", "Wharf", "Barrow", "Cross"};
const char* const kRaces[] = {"human", "elf", "dwarf", "goblin"};
const char* const kAbilities[] = {"SKL_Defense", "SKL_Sword", "SPE_Spark", "SPE_Mend",
                                  "SKL_Stealth"};
const char* const kWeaponTypes[] = {"sword", "axe", "mace", "spear"};

class Generator {
public:
    // A negative count is treated as 0 and gives no blocks.
    Generator(int count, uint32_t seed) : count_(count < 0 ? 0 : count), seed_(seed) {}

    std::vector<Block> Blocks() {
        std::vector<Block> blocks;
        blocks.reserve(count_);
        for (int index = 0; index < count_; ++index)
            blocks.push_back(MakeBlock(index));
        return blocks;
    }

private:
    // Tells whether a block will be made, from its index alone. With a count of 12, group 1 has
    // its exit (index 11) but no location (index 12).
    bool Exists(int group, Slot slot) const { return group * kGroupSize + slot < count_; }
    // The group whose location the exit of `group` leads to: the next one
    // that has a location, else the first.
    int NextGroup(int group) const {
        // The exits therefore form a ring through the groups. With 16 blocks, group 0 leads to
        // group 1, and group 1 back to group 0 because group 2 has no location.
        const int next = group + 1;
        return Exists(next, kLocation) ? next : 0;
    }

    Block MakeBlock(int index);

    int count_;
    uint32_t seed_;
};

Block Generator::MakeBlock(int index) {
    const int group = index / kGroupSize;
    const Slot slot = static_cast<Slot>(index % kGroupSize);
    // Each block draws from its own sequence, so an added or removed draw changes only the later
    // values of blocks of that kind, not other kinds.
    Sequence random(seed_, index);
    Block block;
    // Entries keep the order of the calls, and both output forms write them in that order.
    auto add = [&block](const char* type, const char* name, std::vector<std::string> values) {
        block.entries.push_back(Entry{type, name, std::move(values)});
    };
    switch (slot) {
        case kCharacter:
        case kMonster: {
            // Two characters per group: group 3 has numbers 6 and 7. The location case computes
            // the same numbers for its Characters.
            const int number = group * 2 + (slot == kMonster ? 1 : 0);
            block.file = kCharacters;
            block.kind = slot == kMonster ? "monster" : "character";
            block.id = Id("CHA", number);
            add("ATOM", "STR_Name", {Id("NAME_CHA", number)});
            add("ATOM", "Race", {kRaces[random.Next(4)]});
            add("FLOAT", "Level", {random.Integer(1, 30)});
            add("FLOAT", "Strength", {random.Quarter(5, 20)});
            add("FLOAT", "Agility", {random.Quarter(5, 20)});
            add("FLOAT", "HealthMax", {random.Quarter(10, 200)});
            add("INTEGER", "InventoryCash", {random.Integer(0, 5000)});
            add("INTEGER", "LockSave", {random.Integer(0, 1)});
            // The location and the weapon come later in the group than the characters, so the last
            // group may lack them. The reference is then left out instead of naming a block that
            // is not made.
            if (Exists(group, kLocation)) add("REFERENCE", "Location", {Id("LOC", group)});
            if (Exists(group, kWeapon)) add("REFERENCES", "Inventory", {Id("WPN", group)});
            const uint32_t first = random.Next(5);
            // The step of 2 modulo 5 makes the two names differ: first = 4 picks entries 4 and 1.
            add("ATOMS", "AbilityNames", {kAbilities[first], kAbilities[(first + 2) % 5]});
            // Values in a braced list are evaluated from left to right, so the draws have a fixed
            // order.
            add("FLOATS", "AbilityProfs", {random.Quarter(0, 150), random.Quarter(0, 150)});
            add("INTEGERS", "WayptTimeFlags",
                {random.Integer(0, 7), random.Integer(0, 7), random.Integer(0, 7)});
            break;
        }
        case kWeapon:
            block.file = kItems;
            block.kind = "weapon";
            block.id = Id("WPN", group);
            add("ATOM", "STR_Name", {Id("NAME_WPN", group)});
            add("ATOMS", "STR_Desc", {Id("DESC", group)});
            add("ATOM", "WeaponType", {kWeaponTypes[random.Next(4)]});
            add("FLOAT", "Balance", {random.Quarter(0, 10)});
            add("FLOAT", "DamagePiercing", {random.Quarter(1, 12)});
            add("FLOAT", "Weight", {random.Quarter(1, 8)});
            add("ATOMS", "ModNames", {"Strength", "Agility"});
            add("FLOATS", "ModFactors", {random.Quarter(0, 2), random.Quarter(0, 2)});
            break;
        case kExit: {
            block.file = kWorld;
            block.kind = "exit";
            block.id = Id("EXT", group);
            add("INTEGER", "TimeCostTurns", {random.Integer(1, 12)});
            add("FLOAT", "ArenaProbability", {random.Quarter(0, 1)});
            const int next = NextGroup(group);
            // Fails only when not even group 0 has a location, as with a count of 4. The exit
            // named below does exist: a group with a location also has its exit, and otherwise
            // next is group 0.
            if (Exists(next, kLocation)) add("REFERENCE", "Destination", {Id("LOC", next)});
            add("ATOM", "DestinationExit", {Id("EXT", next)});
            break;
        }
        case kLocation: {
            block.file = kWorld;
            block.kind = "location";
            block.id = Id("LOC", group);
            add("ATOM", "STR_Name", {Id("NAME", group)});
            add("ATOM", "STR_Desc", {Id("DESC", group)});
            // Needs no Exists check: the characters, the weapon and the exit all have lower slots
            // than the location in the same group.
            add("REFERENCES", "Characters", {Id("CHA", group * 2), Id("CHA", group * 2 + 1)});
            add("REFERENCES", "Items", {Id("WPN", group)});
            add("REFERENCES", "Exits", {Id("EXT", group)});
            add("FLOAT", "EffectPower_0", {random.Quarter(0, 4)});
            add("ATOMS", "EffectMacro_0", {"FX_Mist", "FX_Wind"});
            break;
        }
        case kItemTemplate:
            block.file = kItems;
            block.kind = "F_item";
            block.id = Id("FIT", group);
            add("ATOMS", "STR_Desc", {Id("DESC", group)});
            add("ATOM", "Type", {"weapon"});
            add("ATOM", "Class", {kWeaponTypes[random.Next(4)]});
            add("ATOMS", "FloatPropertyName", {"DamagePiercing", "Weight"});
            // The ranges of the minimum values lie below those of the maximum values, 1 to 4
            // against 5 to 12 and 1 to 3 against 4 to 8, so each minimum stays under its maximum.
            add("FLOATS", "FloatPropertyMin", {random.Quarter(1, 4), random.Quarter(1, 3)});
            add("FLOATS", "FloatPropertyMax", {random.Quarter(5, 12), random.Quarter(4, 8)});
            break;
        case kName:
            block.file = kTexts;
            block.kind = "text";
            block.id = Id("NAME", group);
            add("STRING", "Text",
                {std::string(kFirstWords[random.Next(10)]) + " " + kSecondWords[random.Next(10)]});
            break;
        case kDesc: {
            block.file = kTexts;
            block.kind = "text";
            block.id = Id("DESC", group);
            std::vector<std::string> texts;
            // One or two lines, each written below as its own entry under the same name Text, so
            // names may repeat within a block.
            const int lines = 1 + static_cast<int>(random.Next(2));
            for (int line = 0; line < lines; ++line) {
                texts.push_back(std::string("A ") + kFirstWords[random.Next(10)] +
                                " place near the " + kSecondWords[random.Next(10)] + ", number " +
                                std::to_string(group) + ".");
            }
            for (std::string& text : texts)
                add("STRING", "Text", {std::move(text)});
            if (random.Next(4) == 0) add("INTEGER", "Flag", {"1"});
            break;
        }
    }
    return block;
}

// One value in the source form: blanks in texts become '~'.
std::string SourceValue(const std::string& value) {
    std::string out = value;
    // Values on a source line are separated by blanks, so a text with real blanks would read as
    // several values: "Grey Ford" becomes "Grey~Ford".
    for (char& c : out) {
        if (c == ' ') c = '~';
    }
    return out;
}

// Appends one block in the source form: a BEGIN line with kind and id, an indented line per entry
// such as "FLOAT  Weight = 2.5", then END and an empty line. An entry without values ends after
// its equals sign.
void AppendSource(const Block& block, std::string& out) {
    out.append("BEGIN  ").append(block.kind).append("  ").append(block.id).append("\n");
    for (const Entry& entry : block.entries) {
        out.append("  ").append(entry.type).append("  ").append(entry.name).append(" =");
        for (const std::string& value : entry.values)
            out.append(" ").append(SourceValue(value));
        out.append("\n");
    }
    out.append("END\n\n");
}

// Each file's text.
std::vector<std::string> SourceFiles(int count, uint32_t seed) {
    std::vector<std::string> files(kFileCount);
    for (int file = 0; file < kFileCount; ++file)
        files[file] = "; Generated records for the benchmarks.\n\n";
    // Within a file the blocks keep their index order. A count of 0 leaves every file with just
    // its comment line.
    for (const Block& block : Generator(count, seed).Blocks())
        AppendSource(block, files[block.file]);
    return files;
}

bool IsNumberType(const std::string& type) {
    return type == "INTEGER" || type == "INTEGERS" || type == "FLOAT" || type == "FLOATS";
}

// Escapes quotes and backslashes only, so the text must hold no control characters; the generated
// ones hold none.
void AppendJsonString(const std::string& text, std::string& out) {
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
}

}  // namespace

std::string GenerateRecordSources(int count, uint32_t seed) {
    std::string out;
    // Joined in the order of SourceFile, so the characters come before the weapons and locations
    // they refer to.
    for (const std::string& file : SourceFiles(count, seed))
        out += file;
    return out;
}

bool WriteRecordSources(const std::string& folder, int count, uint32_t seed) {
    std::error_code code;
    // The error code is not examined: a folder that could not be made shows up as a file that does
    // not open, which the check in the loop reports.
    std::filesystem::create_directories(folder, code);
    const std::vector<std::string> files = SourceFiles(count, seed);
    for (int file = 0; file < kFileCount; ++file) {
        // Replaces an existing file. Binary mode keeps the line ends as generated on every
        // platform.
        std::ofstream out(folder + "/" + kFileNames[file], std::ios::binary | std::ios::trunc);
        out.write(files[file].data(), static_cast<std::streamsize>(files[file].size()));
        // Also catches a failed open. Files written before the failure stay in the folder.
        if (!out) return false;
    }
    return true;
}

// Makes one episode that refers to the locations and characters a generated set of the same count
// contains. The count must match that set, or the episode names blocks it lacks or misses some of
// them.
std::string GenerateEpisodeSource(int count, const std::string& id,
                                  const std::string& startLocation, const std::string& startExit) {
    Block episode;
    episode.kind = "episode";
    episode.id = id;
    // The caller's start location comes first, and the generated ones follow in index order
    // without a check for duplicates.
    std::vector<std::string> locations = {startLocation};
    std::vector<std::string> characters;
    // The blocks' values do not matter here, only which exist: the seed is
    // any.
    for (const Block& block : Generator(count, 1).Blocks()) {
        if (block.kind == "location") locations.push_back(block.id);
        if (block.kind == "character" || block.kind == "monster") characters.push_back(block.id);
    }
    episode.entries.push_back(Entry{"INTEGER", "TimeLimit", {"30"}});
    episode.entries.push_back(Entry{"REFERENCES", "HomeLocations", {startLocation}});
    episode.entries.push_back(Entry{"REFERENCES", "Locations", std::move(locations)});
    episode.entries.push_back(Entry{"REFERENCES", "Characters", std::move(characters)});
    episode.entries.push_back(Entry{"ATOM", "StartingExit", {startExit}});
    std::string out = "; A generated episode for the benchmarks.\n\n";
    AppendSource(episode, out);
    return out;
}

std::string GenerateRecordJson(int count, uint32_t seed) {
    std::string out = "[";
    bool firstBlock = true;
    for (const Block& block : Generator(count, seed).Blocks()) {
        // The separator goes before each block, so no comma trails after the last one; no blocks
        // at all gives an empty array.
        out += firstBlock ? "\n" : ",\n";
        firstBlock = false;
        out += "{\"kind\": ";
        AppendJsonString(block.kind, out);
        out += ", \"id\": ";
        AppendJsonString(block.id, out);
        out += ", \"entries\": [";
        bool firstEntry = true;
        for (const Entry& entry : block.entries) {
            out += firstEntry ? "" : ", ";
            firstEntry = false;
            out += "{\"type\": ";
            AppendJsonString(entry.type, out);
            out += ", \"name\": ";
            AppendJsonString(entry.name, out);
            out += ", \"values\": [";
            // Numbers are already valid JSON text and go out bare, as in "values": [2.5]. Atoms,
            // references and texts are quoted, and texts keep their real blanks here.
            const bool number = IsNumberType(entry.type);
            for (size_t i = 0; i < entry.values.size(); ++i) {
                if (i) out += ", ";
                if (number) {
                    out += entry.values[i];
                } else {
                    AppendJsonString(entry.values[i], out);
                }
            }
            out += "]}";
        }
        out += "]}";
    }
    out += "\n]\n";
    return out;
}
