/*
 * Turns the blobs of the game server into typed structs. Each decoder puts a ByteReader over the
 * blob and reads the fields in wire order; the reader's position is the only link between the
 * steps, so the order of the calls is the format. Repeated data goes through ReadSection and
 * ReadList, which take a function that reads one element. A decoder fills a local value and hands
 * it to the caller only after the reader has reached the end, so on failure the caller's object
 * keeps its old content.
 */
#include "platform/client/blob_decoders.h"

#include "platform/client/byte_reader.h"

namespace platform::client {

namespace {

// Two int32 (8 bytes) and three vectors of three floats (36 bytes). It must follow
// ReadEditorRecord, because the count check for record lists depends on it.
constexpr size_t kEditorRecordBytes = 44;

ByteReader ReaderOf(const std::vector<uint8_t>& blob) {
    return ByteReader(blob.data(), blob.size());
}

// Stops at the first failed read, which can leave the vector partly filled. Callers therefore read
// into a local object that they drop on failure.
bool ReadVec3(ByteReader& reader, std::array<float, 3>* v) {
    return reader.ReadF32(&(*v)[0]) && reader.ReadF32(&(*v)[1]) && reader.ReadF32(&(*v)[2]);
}

bool ReadEditorRecord(ByteReader& reader, EditorRecord* record) {
    return reader.ReadI32(&record->first) && reader.ReadI32(&record->second) &&
           ReadVec3(reader, &record->vectors[0]) && ReadVec3(reader, &record->vectors[1]) &&
           ReadVec3(reader, &record->vectors[2]);
}

// A section of a document: int32 field count, then per field a count and the values.
// Each value needs at least minBytes, each field at least its 4-byte count.
template <typename T, typename ReadValue>
bool ReadSection(ByteReader& reader, size_t minBytes, std::vector<std::vector<T>>* fields,
                 ReadValue readValue) {
    int32_t fieldCount = 0;
    // The count is checked against the bytes left before memory is reserved for it. With 10 bytes
    // left, for example, 3 fields cannot fit, as their counts alone take 12. Without this a short
    // blob could ask for a huge allocation.
    if (!reader.ReadCount(4, &fieldCount)) return false;
    // A field without values still keeps its place as an empty vector, so the fields after it keep
    // their index.
    fields->assign(static_cast<size_t>(fieldCount), {});
    for (std::vector<T>& field : *fields) {
        int32_t count = 0;
        if (!reader.ReadCount(minBytes, &count)) return false;
        field.resize(static_cast<size_t>(count));
        for (T& value : field) {
            if (!readValue(reader, &value)) return false;
        }
    }
    return true;
}

// A list: int32 count, then the values.
template <typename T, typename ReadValue>
bool ReadList(ByteReader& reader, size_t minBytes, std::vector<T>* list, ReadValue readValue) {
    int32_t count = 0;
    // minBytes is the smallest size of one element on the wire, not its size in memory. Set too
    // high it would refuse valid lists; set too low it only weakens the early check, as each
    // element read can still fail.
    if (!reader.ReadCount(minBytes, &count)) return false;
    list->assign(static_cast<size_t>(count), T{});
    for (T& value : *list) {
        if (!readValue(reader, &value)) return false;
    }
    return true;
}

// These wrappers give the reader's member functions the (reader, pointer) form in which
// ReadSection and ReadList call readValue.
bool ReadI32(ByteReader& reader, int32_t* value) {
    return reader.ReadI32(value);
}
bool ReadF32(ByteReader& reader, float* value) {
    return reader.ReadF32(value);
}
bool ReadString(ByteReader& reader, std::string* value) {
    return reader.ReadWireString(value);
}

}  // namespace

bool DecodeDocument(const std::vector<uint8_t>& blob, Document* out) {
    ByteReader reader = ReaderOf(blob);
    Document document;
    // Strings pass 4 as their minimum because an empty one is just its length. The smallest valid
    // document is 16 bytes: the tag and three section counts of 0.
    if (!reader.ReadI32(&document.tag) || !ReadSection(reader, 4, &document.ints, ReadI32) ||
        !ReadSection(reader, 4, &document.floats, ReadF32) ||
        !ReadSection(reader, 4, &document.strings, ReadString) || !reader.AtEnd()) {
        return false;
    }
    *out = std::move(document);
    return true;
}

bool DecodeCommand(const std::vector<uint8_t>& blob, Command* out) {
    ByteReader reader = ReaderOf(blob);
    Command command;
    // Reads the four words in order, 16 bytes in total, which is the minimum passed for the
    // records below.
    auto readRecord = [](ByteReader& r, std::array<int32_t, 4>* words) {
        return r.ReadI32(&(*words)[0]) && r.ReadI32(&(*words)[1]) && r.ReadI32(&(*words)[2]) &&
               r.ReadI32(&(*words)[3]);
    };
    // Atoms have their own read function because their text is encoded differently from a wire
    // string, so the two must not be swapped.
    auto readAtom = [](ByteReader& r, std::string* text) { return r.ReadAtomText(text); };
    // Five lists follow the code, and an empty one still sends its count, so the smallest command
    // is 24 bytes.
    if (!reader.ReadI32(&command.code) || !ReadList(reader, 4, &command.strings, ReadString) ||
        !ReadList(reader, 16, &command.records, readRecord) ||
        !ReadList(reader, 4, &command.floats, ReadF32) ||
        !ReadList(reader, 4, &command.atoms, readAtom) ||
        !ReadList(reader, 4, &command.ints, ReadI32) || !reader.AtEnd()) {
        return false;
    }
    *out = std::move(command);
    return true;
}

bool DecodeTextMessage(const std::vector<uint8_t>& blob, TextMessage* out) {
    ByteReader reader = ReaderOf(blob);
    TextMessage message;
    // Two empty texts make the shortest valid message, 8 bytes of lengths.
    if (!reader.ReadWireString(&message.messageClass) || !reader.ReadWireString(&message.text) ||
        !reader.AtEnd()) {
        return false;
    }
    *out = std::move(message);
    return true;
}

bool DecodeVisual(const std::vector<uint8_t>& blob, Visual* out) {
    ByteReader reader = ReaderOf(blob);
    Visual visual;
    // With both texts empty the blob is 80 bytes: 8 for id and flags, 4 for the name's length, 48
    // for the four vectors, 4 for the spot's length and 16 for the last floats. The texts shift
    // what follows them, so fields cannot be read at fixed offsets.
    if (!reader.ReadI32(&visual.id) || !reader.ReadI32(&visual.flags) ||
        !reader.ReadWireString(&visual.name) || !ReadVec3(reader, &visual.position) ||
        !ReadVec3(reader, &visual.axisX) || !ReadVec3(reader, &visual.axisY) ||
        !ReadVec3(reader, &visual.axisZ) || !reader.ReadWireString(&visual.spot) ||
        !reader.ReadF32(&visual.scale) || !reader.ReadF32(&visual.duration) ||
        !reader.ReadF32(&visual.intensity) || !reader.ReadF32(&visual.density) || !reader.AtEnd()) {
        return false;
    }
    *out = std::move(visual);
    return true;
}

bool DecodeInt(const std::vector<uint8_t>& blob, int32_t* out) {
    ByteReader reader = ReaderOf(blob);
    int32_t value = 0;
    // Accepts exactly 4 bytes; a longer blob fails even though its first value could be read.
    if (!reader.ReadI32(&value) || !reader.AtEnd()) return false;
    *out = value;
    return true;
}

bool DecodeInts(const std::vector<uint8_t>& blob, std::vector<int32_t>* out) {
    ByteReader reader = ReaderOf(blob);
    std::vector<int32_t> values;
    // A count of 3 needs a blob of exactly 16 bytes. A count of 0 is valid and gives an empty
    // list.
    if (!ReadList(reader, 4, &values, ReadI32) || !reader.AtEnd()) return false;
    *out = std::move(values);
    return true;
}

bool DecodeEditorRecord(const std::vector<uint8_t>& blob, EditorRecord* out) {
    ByteReader reader = ReaderOf(blob);
    EditorRecord record;
    // The form has no variable part, so only a blob of 44 bytes passes.
    if (!ReadEditorRecord(reader, &record) || !reader.AtEnd()) return false;
    *out = record;
    return true;
}

bool DecodeEditorRecords(const std::vector<uint8_t>& blob, std::vector<EditorRecord>* out) {
    ByteReader reader = ReaderOf(blob);
    std::vector<EditorRecord> records;
    // Records have a fixed size, so here the minimum is also the exact size: two records make a
    // blob of 4 + 2 * 44 = 92 bytes.
    if (!ReadList(reader, kEditorRecordBytes, &records, ReadEditorRecord) || !reader.AtEnd()) {
        return false;
    }
    *out = std::move(records);
    return true;
}

}  // namespace platform::client
