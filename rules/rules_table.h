#pragma once
// RulesTable: the tuning numbers of the game's formulas, read from the rules
// document (class "Global", name "Rules") at the game start and at every
// reload of the base records. The constants are the globals of
// rules_constants.h; this class also keeps the "Level" curve that maps
// character levels to game levels and back.
//
// Document: blocks of kind "rules" named "Level", "Combat", "Building",
// "Harvesting", "Magic", "Character", "Chargen", "Attributes" (the first block
// of each name counts); a constant is the first value of the entry named like
// it in its own section. A missing document, section or key keeps the current
// value (the built-in default until a load sets it). A "Level" curve that
// cannot be evaluated (fewer than two points, a list that does not rise
// strictly, a point that is not finite) is refused: the default curve stands.

#include <cstdint>

#include "foundation/shared_array.h"

class TextDocument;

// One constant of the table: its section, its key and where it lives.
struct RulesConstantRow {
    const char* section;
    const char* key;
    float* real;
    int32_t* integer;
    bool* flag;
};
extern const RulesConstantRow kRulesConstantRows[];
extern const int32_t kRulesConstantRowCount;

class RulesTable {
public:
    // Rebuilds the level curve and refreshes every constant from the document
    // (null: the curve takes its defaults and the constants stay).
    static void Load(TextDocument* document);

    // The value of the current block's entry named `key` (its first value),
    // converted; unchanged when the entry is missing or has no value.
    static void ReadFloat(const TextDocument& document, float& value, const char* key);
    static void ReadInt(const TextDocument& document, int32_t& value, const char* key);

    // Game level for a character level and character level for a game level,
    // along the "Level" curve (linear between its points, extended along the
    // first and last segments).
    static float GameLevelFromCharacterLevel(float level);
    static float CharacterLevelFromGameLevel(float level);

    // The curve's points: game levels and character levels, point by point.
    static const FloatArray& GameLevels();
    static const FloatArray& CharacterLevels();
};

// The piecewise-linear value at x of the curve through (xs[i], ys[i]). The
// lists have equal lengths, at least two points and strictly rising xs; a
// curve that does not answers ys[0] for one point, 0 for none, and the value of
// the segment's first point for a segment of width 0 (never a division by 0).
float InterpolateCurve(const FloatArray& xs, const FloatArray& ys, float x);
