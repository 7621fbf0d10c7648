/*
 * Turns a world text document into a list of object specs. The two ReadWorldFile overloads differ
 * in how they locate and confine includes; both then go through ReadWorldDocument, which walks the
 * blocks and their entries. A block's name becomes the first property of its object, and each
 * entry's type word picks the property type that ReadValue then fills. An entry that fails is
 * reported and dropped, while the rest of its object is kept.
 */
#include "platform/engine/world_file.h"

#include <strings.h>

#include <cmath>
#include <utility>

#include "foundation/text_document.h"
#include "platform/engine/resource_files.h"

namespace platform::engine {

namespace {

struct TypeWord {
    const char* word;
    uint16_t type;
};

// The words are compared exactly, so "Real" or "real" is an unknown type, unlike property names,
// which are matched without regard to case.
constexpr TypeWord kTypeWords[] = {
    {"STRING", kPropString},     {"REAL", kPropReal},     {"LONG", kPropLong},
    {"BOOL", kPropBool},         {"VECTOR", kPropVector}, {"COLOR", kPropColor},
    {"ROTATION", kPropRotation},
};

// Gives 0 to 15, or -1 for any other character: 'b' is 'b' - 'a' + 10 = 11.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsNumberKind(uint8_t kind) {
    return kind == kTextValueFloat || kind == kTextValueInt;
}

// Whether a number read for a property of that type can be held: finite, and for a
// kPropLong within the int32 range once truncated.
bool IsUsableNumber(uint16_t type, float value) {
    if (!std::isfinite(value)) return false;
    if (type != kPropLong) return true;
    // -2^31 up to the last float below 2^31 truncate into the int32 range.
    return value >= -2147483648.0f && value < 2147483648.0f;
}

// One to three numbers (missing ones are 0); false for no value, more than three, or a
// value that is not a finite number.
bool ThreeFloats(const TextDocument& document, int32_t entry, const TextValueKindArray& kinds,
                 EngineVector* out) {
    FloatArray values = document.GetFloatList(entry);
    // The two lists must have the same length, so that kinds[i] describes values[i] in the loop
    // below.
    if (kinds.Count() < 1 || kinds.Count() > 3 || values.Count() != kinds.Count()) return false;
    float v[3] = {0.0f, 0.0f, 0.0f};
    for (int32_t i = 0; i < values.Count(); ++i) {
        // One bad number rejects the whole entry, and the output is written only after all have
        // passed. Passing kPropVector asks for the finite check alone, without the int32 range.
        if (!IsNumberKind(kinds[i]) || !IsUsableNumber(kPropVector, values[i])) return false;
        v[i] = values[i];
    }
    *out = EngineVector{v[0], v[1], v[2]};
    return true;
}

// Fills the value of an entry of the given type; false when the value is unusable.
bool ReadValue(const TextDocument& document, int32_t entry, WorldProperty* property) {
    // The caller must have set the property's type already, since it decides how the value is
    // read.
    TextValueKindArray kinds = document.GetValueKinds(entry);
    switch (property->type) {
        case kPropString:
            property->text = DecodeWorldString(document.GetText(entry).CStr());
            return true;
        case kPropReal:
        case kPropLong: {
            // Only the kind of the first value is checked, so further values do not make the entry
            // unusable.
            if (kinds.Count() < 1 || !IsNumberKind(kinds[0])) return false;
            property->real = document.GetFloat(entry, 0.0f);
            // An integer is held as it is; a float must fit.
            if (kinds[0] == kTextValueFloat && !IsUsableNumber(property->type, property->real)) {
                return false;
            }
            property->longValue = document.GetInt(entry, 0);
            return true;
        }
        case kPropBool: {
            if (kinds.Count() < 1) return false;
            // As a word only "true" or "false" is accepted, in any case; another word, such as
            // "yes", makes the entry unusable.
            if (kinds[0] == kTextValueAtom) {
                const char* word = document.GetAtom(entry, Atom::kNone).Text();
                if (strcasecmp(word, "true") == 0) {
                    property->boolValue = true;
                } else if (strcasecmp(word, "false") == 0) {
                    property->boolValue = false;
                } else {
                    return false;
                }
                return true;
            }
            // A number is true unless it is zero, so 0.5 counts as true.
            property->boolValue = document.GetFloat(entry, 0.0f) != 0.0f;
            return true;
        }
        case kPropVector:
        case kPropColor:
            return ThreeFloats(document, entry, kinds, &property->vector);
        case kPropRotation: {
            EngineVector angles;
            if (!ThreeFloats(document, entry, kinds, &angles)) return false;
            property->rotation = EulerDegreesToRotation(angles.x, angles.y, angles.z);
            // The angles are kept in degrees beside the quaternion built from them, with x as
            // pitch, y as yaw and z as roll.
            property->vector = angles;
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

// The first match wins. For specs built by ReadWorldDocument that makes "Name" the entry at index
// 0, even if a later property shares the name. The pointer leads into the properties vector and is
// good only until that vector changes.
const WorldProperty* WorldObjectSpec::Find(const char* name) const {
    if (name == nullptr) return nullptr;
    for (const WorldProperty& property : properties) {
        if (strcasecmp(property.name.c_str(), name) == 0) return &property;
    }
    return nullptr;
}

std::string DecodeWorldString(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so a cut-off "%2" at the end is copied unchanged.
        if (text[i] == '%' && i + 2 < text.size()) {
            int high = HexDigit(text[i + 1]);
            int low = HexDigit(text[i + 2]);
            if (high >= 0 && low >= 0) {
                // For "%20" this is 2 * 16 + 0 = 32, a space.
                out += static_cast<char>(high * 16 + low);
                // Steps over the two digits, and the loop's own increment passes the '%'. The
                // decoded byte is not scanned again, so "%2541" becomes "%41" and not "A".
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

namespace {

std::vector<WorldObjectSpec> ReadWorldDocument(const std::string& path,
                                               const TextLoadOptions& loadOptions,
                                               std::vector<std::string>* problems);

}  // namespace

std::vector<WorldObjectSpec> ReadWorldFile(const ResourceFiles& files,
                                           const std::string& resourcePath,
                                           std::vector<std::string>* problems) {
    TextLoadOptions options;
    options.confineIncludes = true;
    // The captured references are good because the options are used only while this call runs.
    options.locate = [&files, &resourcePath](const std::string& path, std::string* refusal) {
        // The world file's own path goes through Resolve; other paths are includes and go through
        // ResolveInclude, which is given the refusal text to fill. A path that is not found is
        // answered with an empty string.
        const std::optional<std::filesystem::path> found =
            path == resourcePath ? files.Resolve(path.c_str())
                                 : files.ResolveInclude(path.c_str(), refusal);
        return found ? found->string() : std::string();
    };
    return ReadWorldDocument(resourcePath, options, problems);
}

std::vector<WorldObjectSpec> ReadWorldFile(const std::filesystem::path& file,
                                           std::vector<std::string>* problems) {
    TextLoadOptions options;
    options.confineIncludes = true;
    // A bare file name has an empty parent path, so the current folder stands in: "town.dat" gives
    // ".", and "maps/town.dat" gives "maps".
    options.confineRoot = file.parent_path().empty() ? "." : file.parent_path().string();
    return ReadWorldDocument(file.string(), options, problems);
}

namespace {

std::vector<WorldObjectSpec> ReadWorldDocument(const std::string& path,
                                               const TextLoadOptions& loadOptions,
                                               std::vector<std::string>* problems) {
    // Copied so that the report callback can be added to the caller's options. The callback, like
    // the report helper below, drops its line when problems is null.
    TextLoadOptions options = loadOptions;
    options.report = [problems](const std::string& line) {
        if (problems != nullptr) problems->push_back("world " + line);
    };
    const std::string file = path;
    std::vector<WorldObjectSpec> objects;
    TextDocument document;
    document.LoadFile(path.c_str(), kCombineDuplicate, options);
    document.Rewind();
    auto report = [&](const std::string& object, const std::string& line) {
        if (problems != nullptr) {
            problems->push_back("world " + file + ": object '" + object + "': " + line);
        }
    };
    while (document.NextBlock()) {
        WorldObjectSpec spec;
        spec.className = document.GetBlockKind().Text();
        // Kept undecoded for the problem lines, which go on using it even if a "Name" entry
        // replaces the object's name.
        std::string name = document.GetBlockName().Text();
        WorldProperty nameProperty;
        nameProperty.name = "Name";
        nameProperty.type = kPropString;
        nameProperty.text = DecodeWorldString(name);
        // This must stay the first property pushed, because a "Name" entry overwrites
        // properties[0] below.
        spec.properties.push_back(nameProperty);
        for (int32_t e = 0; e < document.GetEntryCount(); ++e) {
            WorldProperty property;
            property.name = document.GetEntryName(e).Text();
            std::string typeWord = document.GetEntryType(e).Text();
            const TypeWord* type = nullptr;
            for (const TypeWord& candidate : kTypeWords) {
                if (typeWord == candidate.word) type = &candidate;
            }
            if (type == nullptr) {
                report(name, "property '" + property.name + "' has the unknown type '" + typeWord +
                                 "'; skipped");
                continue;
            }
            property.type = type->type;
            if (!ReadValue(document, e, &property)) {
                report(name, "property '" + property.name + "' has no usable " + typeWord +
                                 " value; skipped");
                continue;
            }
            // A "Name" entry replaces the block's name.
            if (strcasecmp(property.name.c_str(), "Name") == 0 && property.type == kPropString) {
                // Only a STRING entry gets here; a "Name" of another type is appended as an
                // ordinary property.
                spec.properties[0].text = property.text;
                continue;
            }
            spec.properties.push_back(property);
        }
        // A block whose entries were all skipped still yields an object, holding just its name.
        objects.push_back(std::move(spec));
    }
    return objects;
}

}  // namespace

}  // namespace platform::engine
