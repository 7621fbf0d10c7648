#pragma once
// Generated text documents for the benchmarks: N blocks of a few typed entries
// each, as .hxm text and as the same content in JSON.
//
// Block i has the kind "item", "character", "location" or "quest" (in turn) and
// the name "<kind>_<i>", and holds
//
//     STRING    Title    = three to six words
//     INTEGER   Level    = an integer
//     FLOAT     Weight   = a float with two decimals
//     ATOM      Class    = a word
//     ATOMS     Tags     = two to four words
//     INTEGERS  Stats    = four to six integers
//     FLOATS    Position = three floats
//
// The JSON form is an array with one object per block in the same order:
//
//     {"kind": "item", "name": "item_0", "Title": "three to six words",
//      "Level": 12, "Weight": 2.25, "Class": "word", "Tags": ["a", "b"],
//      "Stats": [1, 2, 3, 4], "Position": [1.5, -2.25, 30.0]}
//
// Both forms come from the same pseudo-random sequence, so one seed gives the
// same values in both.

#include <cstdint>
#include <string>

namespace bench {

struct GeneratedDocument {
    std::string hxm;   // the .hxm text
    std::string json;  // the same content as JSON
    int blocks = 0;
    int entries = 0;  // entries in all blocks
};

GeneratedDocument GenerateDocument(int blocks, uint32_t seed = 1);

// A file in the system's temporary folder holding `contents`; removed by the
// destructor.
class TempFile {
public:
    TempFile(const std::string& name, const std::string& contents);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// The whole file as bytes, read in one piece; empty when it does not open.
std::string ReadWholeFile(const std::string& path);

}  // namespace bench
