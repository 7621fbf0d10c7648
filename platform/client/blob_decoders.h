#pragma once
// Decoders of the data blobs the game server sends (message 10, reassembled). All
// integers are little-endian int32 and floats IEEE single unless said otherwise; a
// "wire string" is int32 n (characters plus NUL) and n bytes, 0 for the empty text.
// Every decoder fails (false) on a blob that is shorter than its form, holds a count
// the remaining bytes cannot hold, or has bytes left over after its form.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::client {

// Kind 1, the console screen, has its own decoder (screen_decoder.h).

// Kind 2: int32 tag (a panel request's id or a HUD slot), then the document: int
// fields, float fields and string fields, each section an int32 field count and per
// field an int32 value count and the values (strings as int32 L and L bytes with the
// NUL; L = 0 and L = 1 both read as the empty text).
struct Document {
    int32_t tag = 0;
    std::vector<std::vector<int32_t>> ints;
    std::vector<std::vector<float>> floats;
    std::vector<std::vector<std::string>> strings;

    // The values of the int or string field of that index (schema order); empty for
    // a field the document does not hold.
    const std::vector<int32_t>& Ints(size_t field) const { return FieldOf(ints, field); }
    const std::vector<std::string>& Strings(size_t field) const { return FieldOf(strings, field); }
    // The field's first int, none when it holds none; its first string, empty then.
    std::optional<int32_t> FirstInt(size_t field) const {
        const std::vector<int32_t>& values = Ints(field);
        return values.empty() ? std::nullopt : std::optional<int32_t>(values[0]);
    }
    std::string FirstString(size_t field) const {
        const std::vector<std::string>& texts = Strings(field);
        return texts.empty() ? std::string() : texts[0];
    }

private:
    template <typename T>
    static const std::vector<T>& FieldOf(const std::vector<std::vector<T>>& fields, size_t field) {
        static const std::vector<T> kNone;
        return field < fields.size() ? fields[field] : kNone;
    }
};

// Kind 3: int32 code; strings (count, wire strings); records (count, four int32
// each); floats (count, floats); atoms (count, atom texts: int32 length <= 1024 and
// the characters); ints (count, int32).
struct Command {
    int32_t code = 0;
    std::vector<std::string> strings;
    std::vector<std::array<int32_t, 4>> records;
    std::vector<float> floats;
    std::vector<std::string> atoms;
    std::vector<int32_t> ints;
};

// Kind 4: wire string of the message class, wire string of the text.
struct TextMessage {
    std::string messageClass;
    std::string text;
};

// Kinds 10 and 11, a visual instance created or changed: int32 id (-1 for an
// instance without a pooled id), int32 flags, wire string name, position and the
// three axes (3 floats each), wire string spot (the socket address), then scale,
// duration, intensity, density.
struct Visual {
    int32_t id = -1;
    int32_t flags = 0;
    std::string name;
    std::array<float, 3> position{};
    std::array<float, 3> axisX{};
    std::array<float, 3> axisY{};
    std::array<float, 3> axisZ{};
    std::string spot;
    float scale = 0.0f;
    float duration = 0.0f;
    float intensity = 0.0f;
    float density = 0.0f;
};

// The 44-byte record of the location editor's lists: two int32, three 3-vectors.
struct EditorRecord {
    int32_t first = 0;
    int32_t second = 0;
    std::array<std::array<float, 3>, 3> vectors{};
};

bool DecodeDocument(const std::vector<uint8_t>& blob, Document* out);
bool DecodeCommand(const std::vector<uint8_t>& blob, Command* out);
bool DecodeTextMessage(const std::vector<uint8_t>& blob, TextMessage* out);
bool DecodeVisual(const std::vector<uint8_t>& blob, Visual* out);
// Kind 12 (the released id), kind 1002 (the selected index): one int32.
bool DecodeInt(const std::vector<uint8_t>& blob, int32_t* out);
// Kind 1004: int32 n, then n int32.
bool DecodeInts(const std::vector<uint8_t>& blob, std::vector<int32_t>* out);
// Kinds 1003 and 1005: one record.
bool DecodeEditorRecord(const std::vector<uint8_t>& blob, EditorRecord* out);
// Kind 1000: int32 n, then n records.
bool DecodeEditorRecords(const std::vector<uint8_t>& blob, std::vector<EditorRecord>* out);

}  // namespace platform::client
