/*
 * Builds benchmark input as two texts at once: each value is drawn once from a seeded sequence and
 * appended to both the .hxm and the JSON string, so the two forms cannot drift apart. The order of
 * the draws is part of the result, since an added, removed or moved draw changes the values after
 * it for the same seed. Separate from that, a temporary file object puts text on disk for as long
 * as it lives, and a reader returns a file's bytes in one string.
 */
#include "bench/document_generator.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace bench {

namespace {

constexpr const char* kKinds[] = {"item", "character", "location", "quest"};

// Plain lowercase words without spaces, quotes or backslashes: they go into the JSON strings
// unescaped and are separated by single spaces in the .hxm lists.
constexpr const char* kWords[] = {
    "ash",    "birch",   "cinder",  "dusk",    "ember",  "fen",    "gale",   "hollow",
    "iron",   "juniper", "kestrel", "lantern", "moss",   "north",  "oak",    "pale",
    "quarry", "raven",   "salt",    "thorn",   "umber",  "vale",   "willow", "yarrow",
    "sharp",  "heavy",   "bright",  "old",     "broken", "silent", "wild",   "deep",
};
constexpr int kWordCount = static_cast<int>(sizeof kWords / sizeof kWords[0]);

// A small linear congruential sequence: the same numbers on every machine.
class Sequence {
public:
    // The added 1 gives seed 0 a nonzero start, state 1.
    explicit Sequence(uint32_t seed) : state_(seed * 2654435761u + 1u) {}
    uint32_t Next() {
        state_ = state_ * 1664525u + 1013904223u;
        // The low bits of such a sequence repeat after short periods, so the lowest eight are
        // dropped; results stay below 2^24.
        return state_ >> 8;
    }
    // Gives 0 to n - 1; n must be positive, as 0 would divide by zero.
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
    const char* Word() { return kWords[Below(kWordCount)]; }
    // A value with exactly two decimals, so that text and JSON read the same.
    std::string Decimal(int range) {
        // For range 500 this draws 0 to 99999 and shifts it to -50000 to 49999, that is -500.00 to
        // 499.99.
        const int hundredths = Below(range * 200) - range * 100;
        char text[32];
        // The sign is printed by itself because integer division loses it for small values: -5
        // hundredths has the whole part 0 and must still read "-0.05".
        std::snprintf(text, sizeof text, "%s%d.%02d", hundredths < 0 ? "-" : "",
                      std::abs(hundredths) / 100, std::abs(hundredths) % 100);
        return text;
    }

private:
    uint32_t state_;
};

// Pads type and name to ten columns each, as in "  INTEGERS  Stats     = ". Neither may be longer
// than ten characters: the unsigned subtraction would wrap to a huge count and append would throw.
void Entry(std::string& hxm, const char* type, const char* name) {
    hxm += "  ";
    hxm += type;
    hxm.append(10 - std::string(type).size(), ' ');
    hxm += name;
    hxm.append(10 - std::string(name).size(), ' ');
    hxm += "= ";
}

}  // namespace

GeneratedDocument GenerateDocument(int blocks, uint32_t seed) {
    GeneratedDocument out;
    out.blocks = blocks;
    Sequence random(seed);
    std::string& hxm = out.hxm;
    std::string& json = out.json;
    // Rough sizes per block to spare reallocations; the strings still grow past them if needed.
    hxm.reserve(static_cast<size_t>(blocks) * 320);
    json.reserve(static_cast<size_t>(blocks) * 300);
    hxm += "; generated: " + std::to_string(blocks) + " blocks\n";
    json += "[\n";
    std::vector<std::string> words;
    for (int b = 0; b < blocks; ++b) {
        const char* kind = kKinds[b % 4];
        const std::string name = std::string(kind) + "_" + std::to_string(b);
        hxm += "BEGIN  " + std::string(kind) + "  " + name + "\n";
        // The comma goes before each block but the first, so none trails the last one; zero blocks
        // still give a valid empty array.
        json += std::string(b > 0 ? ",\n" : "") + "  {\"kind\": \"" + kind + "\", \"name\": \"" +
                name + "\"";

        // STRING Title
        const int titleWords = 3 + random.Below(4);
        Entry(hxm, "STRING", "Title");
        json += ", \"Title\": \"";
        for (int w = 0; w < titleWords; ++w) {
            const char* word = random.Word();
            if (w > 0) {
                hxm += ' ';
                json += ' ';
            }
            hxm += word;
            json += word;
        }
        hxm += '\n';
        json += '"';

        // INTEGER Level
        const std::string level = std::to_string(random.Below(100000));
        Entry(hxm, "INTEGER", "Level");
        hxm += level + "\n";
        json += ", \"Level\": " + level;

        // FLOAT Weight
        const std::string weight = random.Decimal(500);
        Entry(hxm, "FLOAT", "Weight");
        hxm += weight + "\n";
        json += ", \"Weight\": " + weight;

        // ATOM Class
        const char* cls = random.Word();
        Entry(hxm, "ATOM", "Class");
        hxm += std::string(cls) + "\n";
        json += std::string(", \"Class\": \"") + cls + "\"";

        // ATOMS Tags
        const int tags = 2 + random.Below(3);
        Entry(hxm, "ATOMS", "Tags");
        json += ", \"Tags\": [";
        for (int t = 0; t < tags; ++t) {
            const char* word = random.Word();
            if (t > 0) {
                hxm += ' ';
                json += ", ";
            }
            hxm += word;
            json += std::string("\"") + word + "\"";
        }
        hxm += '\n';
        json += ']';

        // INTEGERS Stats
        const int stats = 4 + random.Below(3);
        Entry(hxm, "INTEGERS", "Stats");
        json += ", \"Stats\": [";
        for (int s = 0; s < stats; ++s) {
            // From -100 to 899, so negative integers occur too.
            const std::string value = std::to_string(random.Below(1000) - 100);
            if (s > 0) {
                hxm += ' ';
                json += ", ";
            }
            hxm += value;
            json += value;
        }
        hxm += '\n';
        json += ']';

        // FLOATS Position
        Entry(hxm, "FLOATS", "Position");
        json += ", \"Position\": [";
        for (int p = 0; p < 3; ++p) {
            const std::string value = random.Decimal(4000);
            if (p > 0) {
                hxm += ' ';
                json += ", ";
            }
            hxm += value;
            json += value;
        }
        hxm += '\n';
        json += "]}";

        hxm += "END\n\n";
        // One for each typed line above, Title to Position; a list counts once whatever its
        // length. Keep it in step when entries are added.
        out.entries += 7;
    }
    json += "\n]\n";
    return out;
}

TempFile::TempFile(const std::string& name, const std::string& contents) {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) folder = "/tmp";
    // The process id keeps programs running at the same time apart; within one process two live
    // objects need different names, or they share one file.
    path_ = (folder / ("duskwold_bench_" + std::to_string(getpid()) + "_" + name)).string();
    // The unnamed stream is closed at the end of this statement, so the contents are flushed
    // before the constructor returns.
    std::ofstream(path_, std::ios::binary) << contents;
}

TempFile::~TempFile() {
    std::error_code error;
    // The error_code form does not throw on a failed removal, which would end the program from a
    // destructor.
    std::filesystem::remove(path_, error);
}

std::string ReadWholeFile(const std::string& path) {
    std::string bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        if (!error) {
            bytes.resize(static_cast<size_t>(size));
            // Cuts the string to the bytes really read, in case the file shrank or the read
            // stopped early.
            bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
        }
        std::fclose(file);
    }
    return bytes;
}

}  // namespace bench
