#include "rules/rules_table.h"

#include <cmath>
#include <cstring>

#include "foundation/log.h"
#include "foundation/text_document.h"
#include "rules/rules_constants.h"

namespace {

FloatArray gameLevels;
FloatArray characterLevels;

// Finite points strictly rising from point to point: usable as the x points
// of a mapping (no segment of width 0 to divide by, no infinite or NaN level).
bool IsRising(const FloatArray& points) {
    for (int i = 0; i < points.Count(); ++i) {
        if (!std::isfinite(points[i])) return false;
        if (i > 0 && !(points[i] > points[i - 1])) return false;
    }
    return true;
}

void SetDefaultCurve() {
    characterLevels.ResetSize(2);
    characterLevels[0] = 0.0f;
    characterLevels[1] = 5.0f;
    gameLevels.ResetSize(2);
    gameLevels[0] = 0.0f;
    gameLevels[1] = 1.0f;
}

void ReadLevelCurve(TextDocument& document) {
    document.Rewind();
    if (!document.FindBlock(AtomOf<"rules">(), AtomOf<"Level">())) return;
    gameLevels = document.GetFloatList(document.FindEntry(AtomOf<"Game">()));
    characterLevels = document.GetFloatList(document.FindEntry(AtomOf<"Character">()));
    if (gameLevels.Count() > characterLevels.Count()) gameLevels.Resize(characterLevels.Count());
    if (characterLevels.Count() > gameLevels.Count()) characterLevels.Resize(gameLevels.Count());
}

}  // namespace

void RulesTable::ReadFloat(const TextDocument& document, float& value, const char* key) {
    value = document.GetFloat(document.FindEntry(AtomTable::Intern(key)), value);
}

void RulesTable::ReadInt(const TextDocument& document, int32_t& value, const char* key) {
    value = document.GetInt(document.FindEntry(AtomTable::Intern(key)), value);
}

void RulesTable::Load(TextDocument* document) {
    gameLevels.Release();
    characterLevels.Release();
    if (document) ReadLevelCurve(*document);
    // Each list serves as the x points of one mapping: both need two points
    // and must rise strictly, else the curve could not be evaluated. Without
    // points the default curve is the rule; points that cannot make a curve
    // are refused with a line in the main log, and the default curve is used.
    const int32_t points = characterLevels.Count();
    if (points < 2 || !IsRising(characterLevels) || !IsRising(gameLevels)) {
        if (points > 0) {
            MainLog.Printf(
                "RulesTable::Load warning: the \"Level\" curve (%d points) needs two or more "
                "finite points rising in both lists; the default curve is used",
                points);
        }
        SetDefaultCurve();
    }
    if (!document) return;

    const char* section = nullptr;
    bool found = false;
    for (int32_t r = 0; r < kRulesConstantRowCount; ++r) {
        const RulesConstantRow& row = kRulesConstantRows[r];
        if (!section || std::strcmp(section, row.section) != 0) {
            section = row.section;
            document->Rewind();
            found = document->FindBlock(AtomOf<"rules">(), AtomTable::Intern(section));
        }
        if (!found) continue;
        if (row.real) {
            ReadFloat(*document, *row.real, row.key);
        } else if (row.integer) {
            ReadInt(*document, *row.integer, row.key);
        } else if (row.flag) {
            int32_t value = 0;
            ReadInt(*document, value, row.key);
            *row.flag = value != 0;
        }
    }
}

float InterpolateCurve(const FloatArray& xs, const FloatArray& ys, float x) {
    const int n = xs.Count() < ys.Count() ? xs.Count() : ys.Count();
    if (n < 2) return n == 1 ? ys[0] : 0.0f;
    int i = 1;
    while (i < n && !(xs[i] > x))
        ++i;
    int s = i - 1;
    if (s > n - 2) s = n - 2;
    // A segment without width has no slope: its first point's value.
    const float width = xs[s + 1] - xs[s];
    if (width == 0.0f) return ys[s];
    return (x - xs[s]) / width * (ys[s + 1] - ys[s]) + ys[s];
}

float RulesTable::GameLevelFromCharacterLevel(float level) {
    return InterpolateCurve(characterLevels, gameLevels, level);
}

float RulesTable::CharacterLevelFromGameLevel(float level) {
    return InterpolateCurve(gameLevels, characterLevels, level);
}

const FloatArray& RulesTable::GameLevels() {
    return gameLevels;
}

const FloatArray& RulesTable::CharacterLevels() {
    return characterLevels;
}
