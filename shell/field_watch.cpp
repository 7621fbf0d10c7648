#include "shell/field_watch.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "foundation/log.h"
#include "foundation/symbol.h"
#include "foundation/wstring.h"
#include "shell/distribution_mng.h"
#include "shell/net_message.h"
#include "shell/wdistributable.h"

namespace {

GameClock* replicationClock = nullptr;

// The thresholds of the vector and rotation tests.
constexpr float kVectorThreshold = 0.1f;
constexpr float kRotationThreshold = 0.01f;

// Bytes of one element of the reference lists on the wire.
constexpr int kIndexedRefBytes = 6;
constexpr int kRefBytes = 4;

WDistributable* FindDistributed(int32_t id) {
    return TheDistributionMng != nullptr ? TheDistributionMng->FindObject(id) : nullptr;
}

// Kinds 1 to 4 and the raw watchers of kind 0: the field's bytes as they are.
// The copy of a field of up to kInlineBytes bytes (every kind 1 to 4) is kept in
// the watcher itself: the manager compares thousands of fields every frame, and
// a copy in a block of its own would cost each comparison a second trip to memory.
// The inline copy and the pointer to a larger copy share their bytes, which keeps
// the watcher to one 64-byte heap block: the per-frame walk over the watchers then
// reads one cache line per watcher instead of one and a quarter.
class RawFieldWatcher final : public FieldWatcher {
public:
    static constexpr int32_t kInlineBytes = 16;

    RawFieldWatcher(int32_t kind, void* field, int32_t size, int rate)
        : FieldWatcher(kind, size, field, rate) {
        if (size > kInlineBytes) copy_.outside = new uint8_t[static_cast<std::size_t>(size)];
        std::memcpy(Copy(), field, static_cast<std::size_t>(size));
    }

    ~RawFieldWatcher() override {
        if (Size() > kInlineBytes) delete[] copy_.outside;
    }

    void Write(ANetMessage& message) override { message.WriteRaw(Field(), Size()); }

    int Read(ANetMessage& message) override {
        NetReader reader(message);
        if (!reader.Raw(Field(), Size())) return 0;
        std::memcpy(Copy(), Field(), static_cast<std::size_t>(Size()));
        SetArrived(true);
        return 0;
    }

    bool Skip(NetReader& reader) override { return reader.Skip(Size()); }

protected:
    bool TakeChange() override {
        if (Same()) return false;
        std::memcpy(Copy(), Field(), static_cast<std::size_t>(Size()));
        return true;
    }

private:
    uint8_t* Copy() { return Size() > kInlineBytes ? copy_.outside : copy_.inside; }

    // The copy against the field; the sizes of the numeric kinds compare as one
    // word.
    bool Same() {
        const void* field = Field();
        switch (Size()) {
            case 1:
                return copy_.inside[0] == *static_cast<const uint8_t*>(field);
            case 2:
                return std::memcmp(copy_.inside, field, 2) == 0;
            case 4:
                return std::memcmp(copy_.inside, field, 4) == 0;
            default:
                return std::memcmp(Copy(), field, static_cast<std::size_t>(Size())) == 0;
        }
    }

    // inside for a field of up to kInlineBytes bytes, else outside (owned).
    union Copies {
        uint8_t inside[kInlineBytes] = {};
        uint8_t* outside;
    };
    Copies copy_;
};

// The copy and the pointer share their bytes: a raw watcher is 56 bytes on a 64-bit
// build.
static_assert(sizeof(void*) != 8 || sizeof(RawFieldWatcher) <= 56);

// A watcher whose copy is a value of the field's own type T; the field is
// dirty once it no longer equals the copy.
template <typename T>
class CopyingFieldWatcher : public FieldWatcher {
protected:
    CopyingFieldWatcher(int32_t kind, int32_t size, void* field, int rate)
        : FieldWatcher(kind, size, field, rate), copy_(Value()) {}

    bool TakeChange() override {
        if (Value() == copy_) return false;
        copy_ = Value();
        return true;
    }

    T& Value() const { return *static_cast<T*>(Field()); }

    T copy_;
};

// Drops one string value of the message.
bool SkipString(NetReader& reader) {
    reader.String();
    return !reader.Failed();
}

class StringFieldWatcher final : public CopyingFieldWatcher<WString> {
public:
    StringFieldWatcher(void* field, int rate)
        : CopyingFieldWatcher(kFieldString, -1, field, rate) {}

    void Write(ANetMessage& message) override { message.WriteString(Value()); }

    int Read(ANetMessage& message) override {
        NetReader reader(message);
        WString text = reader.String();
        if (reader.Failed()) return 0;
        Value() = text;
        copy_ = text;
        SetArrived(true);
        return 0;
    }

    bool Skip(NetReader& reader) override { return SkipString(reader); }

protected:
    bool TakeChange() override {
        if (Value().IsEmpty() && copy_.IsEmpty()) return false;
        return CopyingFieldWatcher::TakeChange();
    }
};

class SymbolFieldWatcher final : public CopyingFieldWatcher<Symbol> {
public:
    SymbolFieldWatcher(void* field, int rate)
        : CopyingFieldWatcher(kFieldSymbol, -1, field, rate) {}

    void Write(ANetMessage& message) override { message.WriteString(WString(Value().Text())); }

    int Read(ANetMessage& message) override {
        NetReader reader(message);
        const WString text = reader.String();
        if (reader.Failed()) return 0;
        // Interned in the table the field already uses.
        Value() = text.Text();
        copy_ = Value();
        SetArrived(true);
        return 0;
    }

    bool Skip(NetReader& reader) override { return SkipString(reader); }
};

// Kinds 7 (three floats) and 8 (four floats): raw floats, dirty once a component has
// moved by the threshold since the last send. The count and the threshold follow
// from the size and the kind, so the watcher fits a 64-byte heap block like the raw
// watchers.
class FloatsFieldWatcher final : public FieldWatcher {
public:
    FloatsFieldWatcher(int32_t kind, void* field, int count, int rate)
        : FieldWatcher(kind, count * 4, field, rate) {
        std::memcpy(copy_, field, static_cast<std::size_t>(Size()));
    }

    void Write(ANetMessage& message) override { message.WriteRaw(Field(), Size()); }

    int Read(ANetMessage& message) override {
        NetReader reader(message);
        if (!reader.Raw(Field(), Size())) return 0;
        std::memcpy(copy_, Field(), static_cast<std::size_t>(Size()));
        SetArrived(true);
        return 0;
    }

    bool Skip(NetReader& reader) override { return reader.Skip(Size()); }

protected:
    bool TakeChange() override {
        const float* value = static_cast<const float*>(Field());
        const int count = Size() / 4;
        const float threshold = Kind() == kFieldVector ? kVectorThreshold : kRotationThreshold;
        for (int i = 0; i < count; ++i) {
            if (std::fabs(value[i] - copy_[i]) >= threshold) {
                std::memcpy(copy_, value, static_cast<std::size_t>(Size()));
                return true;
            }
        }
        return false;
    }

private:
    float copy_[4] = {};
};

static_assert(sizeof(void*) != 8 || sizeof(FloatsFieldWatcher) <= 56);

class HandleFieldWatcher final : public CopyingFieldWatcher<EngineHandle> {
public:
    HandleFieldWatcher(void* field, int rate) : CopyingFieldWatcher(kFieldHandle, 4, field, rate) {}

    void Write(ANetMessage& message) override { message.WriteObjectHandle(Value()); }

    int Read(ANetMessage& message) override {
        NetReader reader(message);
        const EngineHandle handle = reader.ObjectHandle();
        if (reader.Failed()) return 0;
        // The receiving side does not know the engine object yet: ask again.
        if (handle == 0) return 1;
        Value() = handle;
        copy_ = handle;
        SetArrived(true);
        return 0;
    }

    bool Skip(NetReader& reader) override {
        reader.ObjectHandle();
        return !reader.Failed();
    }
};

class ObjectRefFieldWatcher final : public CopyingFieldWatcher<WDistributable*> {
public:
    ObjectRefFieldWatcher(void* field, int rate)
        : CopyingFieldWatcher(kFieldObjectRef, -1, field, rate) {}

    void Write(ANetMessage& message) override {
        message.WriteUInt32(Value() != nullptr ? static_cast<uint32_t>(Value()->ObjectId())
                                               : static_cast<uint32_t>(-1));
    }

    int Read(ANetMessage& message) override {
        NetReader reader(message);
        const int32_t id = static_cast<int32_t>(reader.UInt32());
        if (reader.Failed() || id < 0) return 0;
        WDistributable* object = FindDistributed(id);
        if (object == nullptr || !object->IsValid()) {
            MainLog.Printf("resend on object [%d]!\n", id);
            return 1;
        }
        Value() = object;
        copy_ = object;
        SetArrived(true);
        return 0;
    }

    bool Skip(NetReader& reader) override { return reader.Skip(4); }
};

using RefList = DynArray<WDistributable*>;

// Kinds 11 and 12: lists of references, dirty when the element count changed.
class RefListWatcherBase : public FieldWatcher {
public:
    RefListWatcherBase(int32_t kind, void* field, int rate)
        : FieldWatcher(kind, -1, field, rate), copyCount_(List().Count()) {}

protected:
    RefList& List() const { return *static_cast<RefList*>(Field()); }

    bool TakeChange() override {
        if (List().Count() == copyCount_) return false;
        copyCount_ = List().Count();
        return true;
    }

    // Reads the element count and checks that the message holds that many elements.
    static bool ReadCount(NetReader& reader, int elementBytes, int* count) {
        *count = static_cast<int>(reader.UInt16());
        return reader.Expect(*count * elementBytes);
    }

    // A received list is what the sender sent: the copy takes its count, so that
    // the receiving side does not find it changed and send it back.
    void KeepCount() { copyCount_ = List().Count(); }

private:
    int copyCount_;
};

class IndexedRefListWatcher final : public RefListWatcherBase {
public:
    IndexedRefListWatcher(void* field, int rate)
        : RefListWatcherBase(kFieldIndexedRefList, field, rate) {}

    void Write(ANetMessage& message) override {
        const RefList& list = List();
        message.WriteUInt16(static_cast<uint32_t>(list.Count()));
        for (int i = 0; i < list.Count(); ++i) {
            message.WriteUInt16(static_cast<uint32_t>(i));
            message.WriteUInt32(list[i] != nullptr ? static_cast<uint32_t>(list[i]->ObjectId())
                                                   : static_cast<uint32_t>(-1));
        }
    }

    int Read(ANetMessage& message) override {
        NetReader reader(message);
        int count = 0;
        if (!ReadCount(reader, kIndexedRefBytes, &count)) return 0;
        RefList& list = List();
        list.Resize(count);
        int valid = 0;
        for (int i = 0; i < count; ++i) {
            const int index = static_cast<int>(reader.UInt16());
            const int32_t id = static_cast<int32_t>(reader.UInt32());
            if (index >= count) continue;
            WDistributable* object = id >= 0 ? FindDistributed(id) : nullptr;
            if (object == nullptr) continue;
            list[index] = object;
            if (object->IsValid()) ++valid;
        }
        KeepCount();
        if (list.Count() >= count && valid == count) {
            SetArrived(true);
            return 0;
        }
        return 1;
    }

    bool Skip(NetReader& reader) override {
        int count = 0;
        return ReadCount(reader, kIndexedRefBytes, &count) && reader.Skip(count * kIndexedRefBytes);
    }
};

class RefListWatcher final : public RefListWatcherBase {
public:
    RefListWatcher(void* field, int rate) : RefListWatcherBase(kFieldRefList, field, rate) {}

    void Write(ANetMessage& message) override {
        const RefList& list = List();
        message.WriteUInt16(static_cast<uint32_t>(list.Count()));
        for (WDistributable* object : list) {
            message.WriteUInt32(object != nullptr ? static_cast<uint32_t>(object->ObjectId())
                                                  : static_cast<uint32_t>(-1));
        }
    }

    int Read(ANetMessage& message) override {
        NetReader reader(message);
        int count = 0;
        if (!ReadCount(reader, kRefBytes, &count)) return 0;
        RefList& list = List();
        for (int i = 0; i < count; ++i) {
            const int32_t id = static_cast<int32_t>(reader.UInt32());
            WDistributable* object = id >= 0 ? FindDistributed(id) : nullptr;
            if (object != nullptr) InsertOnce(list, object);
        }
        KeepCount();
        if (list.Count() >= count) SetArrived(true);
        return 0;
    }

    bool Skip(NetReader& reader) override {
        int count = 0;
        return ReadCount(reader, kRefBytes, &count) && reader.Skip(count * kRefBytes);
    }

private:
    // The list stays ordered by object address and holds each object once; objects
    // are never taken out.
    static void InsertOnce(RefList& list, WDistributable* object) {
        int lo = 0;
        int hi = list.Count();
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (std::less<WDistributable*>()(list[mid], object)) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        if (lo < list.Count() && list[lo] == object) return;
        list.Insert(lo, object);
    }
};

// The registered kinds: the size of a raw field, or the maker of the watcher.
struct KindRow {
    int32_t kind;
    FieldWatcher* (*make)(int32_t kind, void* field, int rate);
};

template <int Size>
FieldWatcher* MakeRaw(int32_t kind, void* field, int rate) {
    return new RawFieldWatcher(kind, field, Size, rate);
}
FieldWatcher* MakeString(int32_t, void* field, int rate) {
    return new StringFieldWatcher(field, rate);
}
FieldWatcher* MakeSymbol(int32_t, void* field, int rate) {
    return new SymbolFieldWatcher(field, rate);
}
FieldWatcher* MakeVector(int32_t kind, void* field, int rate) {
    return new FloatsFieldWatcher(kind, field, 3, rate);
}
FieldWatcher* MakeRotation(int32_t kind, void* field, int rate) {
    return new FloatsFieldWatcher(kind, field, 4, rate);
}
FieldWatcher* MakeHandle(int32_t, void* field, int rate) {
    return new HandleFieldWatcher(field, rate);
}
FieldWatcher* MakeObjectRef(int32_t, void* field, int rate) {
    return new ObjectRefFieldWatcher(field, rate);
}
FieldWatcher* MakeIndexedRefList(int32_t, void* field, int rate) {
    return new IndexedRefListWatcher(field, rate);
}
FieldWatcher* MakeRefList(int32_t, void* field, int rate) {
    return new RefListWatcher(field, rate);
}

constexpr KindRow kKinds[] = {
    {kFieldByte, MakeRaw<1>},
    {kFieldShort, MakeRaw<2>},
    {kFieldInt, MakeRaw<4>},
    {kFieldFloat, MakeRaw<4>},
    {kFieldString, MakeString},
    {kFieldSymbol, MakeSymbol},
    {kFieldVector, MakeVector},
    {kFieldRotation, MakeRotation},
    {kFieldHandle, MakeHandle},
    {kFieldObjectRef, MakeObjectRef},
    {kFieldIndexedRefList, MakeIndexedRefList},
    {kFieldRefList, MakeRefList},
};

}  // namespace

int NetReader::Remaining() const {
    return message_.WriteSize();
}

bool NetReader::Expect(int n) {
    if (failed_ || n < 0 || Remaining() < n) failed_ = true;
    return !failed_;
}

uint32_t NetReader::UInt8() {
    return Expect(1) ? message_.ReadUInt8() : 0;
}

uint32_t NetReader::UInt16() {
    return Expect(2) ? message_.ReadUInt16() : 0;
}

uint32_t NetReader::UInt32() {
    return Expect(4) ? message_.ReadUInt32() : 0;
}

bool NetReader::Raw(void* buffer, int n) {
    if (!Expect(n)) return false;
    message_.ReadRaw(buffer, n);
    return true;
}

bool NetReader::Skip(int n) {
    if (!Expect(n)) return false;
    uint8_t scratch[256];
    while (n > 0) {
        const int part =
            n < static_cast<int>(sizeof(scratch)) ? n : static_cast<int>(sizeof(scratch));
        message_.ReadRaw(scratch, part);
        n -= part;
    }
    return true;
}

WString NetReader::String() {
    const int n = static_cast<int16_t>(UInt16());
    if (!Expect(n)) return WString();
    WString text(n);
    char* buffer = text.LockBuffer();
    message_.ReadRaw(buffer, n);
    buffer[n] = '\0';
    text.UnlockBuffer();
    return text;
}

EngineHandle NetReader::ObjectHandle() {
    return Expect(kHandleBytes) ? message_.ReadObjectHandle() : 0;
}

void SetReplicationClock(GameClock* clock) {
    replicationClock = clock;
}
GameClock* ReplicationClock() {
    return replicationClock;
}
float ReplicationTime() {
    return replicationClock != nullptr ? replicationClock->GetTime() : 0.0f;
}
float ReplicationFrameTime() {
    return replicationClock != nullptr ? replicationClock->GetFrameTime() : 0.0f;
}

float IntervalOfRate(int rate) {
    if (rate == 0) return std::numeric_limits<float>::infinity();
    return 1.0f / static_cast<float>(rate);
}

FieldWatcher::FieldWatcher(int32_t kind, int32_t size, void* field, int rate)
    : kind_(kind), size_(size), interval_(IntervalOfRate(rate)), field_(field) {}

bool FieldWatcher::IsDue(float now) {
    if (lastCheck_ + interval_ > now) return false;
    lastCheck_ = now;
    return true;
}

bool FieldWatcher::IsDirty(float now) {
    return IsDue(now) && TakeChange();
}

FieldWatcher* CreateFieldWatcher(int32_t kind, void* field, int rate) {
    if (field == nullptr) return nullptr;
    for (const KindRow& row : kKinds) {
        if (row.kind == kind) return row.make(kind, field, rate);
    }
    return nullptr;
}

FieldWatcher* CreateRawFieldWatcher(void* field, int32_t size, int rate) {
    if (field == nullptr || size < 1) return nullptr;
    return new RawFieldWatcher(kFieldRaw, field, size, rate);
}
