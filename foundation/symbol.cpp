/*
 * Keeps one shared copy of each distinct text in a table and hands out small counted handles to
 * it. Binding a handle interns the text, finding it through a hash bucket or adding an entry, and
 * then copies the entry's own handle, which takes the reference. Dropping the last reference
 * removes the entry from its bucket and frees its id for reuse. The table and its handles point at
 * each other, so the order of release, copy and deletion matters throughout.
 */
#include "foundation/symbol.h"

#include "foundation/hash.h"
#include "foundation/wfile_base.h"

#include <cstring>

namespace {

// The global table, and whether it has been torn down at exit: handles that are
// destroyed later (statics built before it) must not touch it then.
SymbolTable* g_globalTable = nullptr;
bool g_globalTableGone = false;

struct GlobalTableHolder {
    GlobalTableHolder() { g_globalTable = &table; }
    // This body runs before the table member is destroyed, so the flag is already set while the
    // entries go.
    ~GlobalTableHolder() { g_globalTableGone = true; }
    SymbolTable table;
};

bool IsLive(const SymbolTable* table) {
    // Teardown is tracked for the global table alone; any other table must outlive the handles
    // bound to it.
    return table != nullptr && !(table == g_globalTable && g_globalTableGone);
}

int TextLength(const char* text) {
    return static_cast<int>(std::strlen(text));
}

}  // namespace

SymbolTable& GlobalSymbolTable() {
    // Built on the first call, so static objects in other files can create symbols during their
    // own start-up.
    static GlobalTableHolder holder;
    return holder.table;
}

// ---------------------------------------------------------------------------
// Symbol

Symbol::Symbol() : table_(&GlobalSymbolTable()) {}

Symbol::Symbol(const char* text) : Symbol(nullptr, text) {}

Symbol::Symbol(const WString& text) : Symbol(nullptr, text.Data()) {}

Symbol::Symbol(SymbolTable* table, const char* text)
    : table_(table != nullptr ? table : &GlobalSymbolTable()) {
    if (text != nullptr) table_->Acquire(*this, text);
}

Symbol::Symbol(SymbolTable* table, const WString& text) : Symbol(table, text.Data()) {}

Symbol::Symbol(const Symbol& other) : table_(other.table_) {
    // Looks the text up again, finds the existing entry and takes one reference through the copy
    // assignment in Acquire.
    if (other.id_ != -1 && IsLive(table_)) table_->Acquire(*this, other.text_);
}

Symbol::Symbol(Symbol&& other) noexcept : id_(other.id_), text_(other.text_), table_(other.table_) {
    // The reference moves along uncounted; id -1 makes the source's destructor release nothing.
    other.id_ = -1;
    other.text_ = nullptr;
}

// No reference is taken, yet the destructor would drop one. Intern avoids that by moving out of
// its temporary, which leaves it with id -1.
Symbol::Symbol(int32_t id, const char* text, SymbolTable* table)
    : id_(id), text_(text), table_(table) {}

Symbol::~Symbol() {
    if (IsLive(table_)) table_->Release(*this, false);
    id_ = -1;
    text_ = nullptr;
    table_ = nullptr;
}

Symbol& Symbol::operator=(const Symbol& other) {
    // Covers two handles on one entry as well as self-assignment: with a single reference,
    // releasing first would free the entry the other still names.
    if (table_ == other.table_ && id_ == other.id_) return *this;
    if (IsLive(table_)) table_->Release(*this, true);
    if (IsLive(other.table_)) other.table_->AddRef(other);
    id_ = other.id_;
    text_ = other.text_;
    table_ = other.table_;
    return *this;
}

Symbol& Symbol::operator=(Symbol&& other) noexcept {
    if (this == &other) return *this;
    // If both handles share an entry its count is at least 2, so this takes it from 2 to 1 and the
    // remaining reference is the one taken over.
    if (IsLive(table_)) table_->Release(*this, true);
    id_ = other.id_;
    text_ = other.text_;
    table_ = other.table_;
    other.id_ = -1;
    other.text_ = nullptr;
    return *this;
}

Symbol& Symbol::operator=(const WString& text) {
    Bind(table_, text.Data());
    return *this;
}

Symbol& Symbol::operator=(const char* text) {
    Bind(table_, text);
    return *this;
}

void Symbol::Bind(SymbolTable* table, const char* text) {
    if (table == nullptr) table = &GlobalSymbolTable();
    if (text == nullptr) {
        if (IsLive(table_)) table_->Release(*this, true);
        id_ = -1;
        text_ = nullptr;
        table_ = table;
        return;
    }
    // Interning copies the text before the old entry is released, so a text that
    // is this handle's own stays valid throughout.
    table->Acquire(*this, text);
}

int Symbol::Read(WFileBase& file) {
    unsigned char lengthBytes[2];
    if (file.Read(lengthBytes, 2) != 2) return 1;
    // The cast to int16_t restores the sign: bytes 4, 1 give 260, and 255, 255 give -1, which is
    // rejected below.
    const int length =
        static_cast<int16_t>(static_cast<uint16_t>(lengthBytes[0] | lengthBytes[1] << 8));
    if (length < 0 || length > kMaxStreamLength) return 1;
    char buffer[kMaxStreamLength + 1];
    const int got = file.Read(buffer, length);
    // Clamped to 0..length so that the NUL lands inside the buffer even when the read reports an
    // error.
    const int stored = got < 0 ? 0 : (got > length ? length : got);
    buffer[stored] = '\0';
    *this = static_cast<const char*>(buffer);
    return got == length ? 0 : 1;
}

// ---------------------------------------------------------------------------
// SymbolTable

SymbolTable::SymbolTable() : buckets_(new DynArray<SymbolEntry*>[kBucketCount]) {}

SymbolTable::~SymbolTable() {
    Clear();
}

DynArray<SymbolEntry*>& SymbolTable::BucketOf(const char* text) const {
    // The bucket count is a power of two, so the mask keeps the low bits as an index: hash 16390
    // lands in bucket 6.
    return buckets_[HashBytes(text, TextLength(text)) & (kBucketCount - 1)];
}

SymbolEntry* SymbolTable::EntryOf(int32_t id) const {
    // Id -1 of the empty symbol ends here; a freed id passes and yields the null left in its slot.
    if (id < 0 || id >= entries_.Count()) return nullptr;
    return entries_[id];
}

SymbolEntry* SymbolTable::FindEntry(const char* text) const {
    if (text == nullptr) return nullptr;
    for (SymbolEntry* entry : BucketOf(text)) {
        if (std::strcmp(entry->text.Text(), text) == 0) return entry;
    }
    return nullptr;
}

const Symbol* SymbolTable::Find(const char* text) const {
    SymbolEntry* entry = FindEntry(text);
    // This pointer holds no reference and dies with the entry; copy the symbol to keep the text.
    return entry != nullptr ? &entry->master : nullptr;
}

// A new entry starts with no references and stays until a handle has been bound and released, or
// the table is cleared.
int32_t SymbolTable::Intern(const char* text) {
    if (text == nullptr) return -1;
    if (SymbolEntry* found = FindEntry(text)) return found->master.Id();

    auto* entry = new SymbolEntry;
    int32_t id;
    if (!freeIds_.IsEmpty()) {
        // If id 3 and then id 5 were freed, the next new text gets 5 and the one after it 3.
        id = freeIds_.PopLast();
    } else {
        id = counter_++;
    }
    entry->text = text;
    // Move assignment sets the fields without counting a reference. The handle points at the
    // entry's own characters, so entry->text must not change from here on.
    entry->master = Symbol(id, entry->text.Text(), this);
    BucketOf(text).Append(entry);

    // The id array grows by exactly the ids it needs; free ids are reused first.
    if (counter_ > entries_.Count()) {
        if (entries_.Capacity() < counter_) entries_.Reallocate(counter_);
        entries_.Resize(counter_);
    }
    entries_[id] = entry;
    return id;
}

void SymbolTable::Acquire(Symbol& handle, const char* text) {
    const int32_t id = Intern(text);
    if (id == -1) return;
    // The copy assignment both releases the handle's former entry and adds the reference to the
    // new one.
    handle = entries_[id]->master;
}

int32_t SymbolTable::AddRef(const Symbol& handle) {
    SymbolEntry* entry = EntryOf(handle.id_);
    if (entry == nullptr) return 0;
    return entry->refcount++;
}

int32_t SymbolTable::Release(Symbol& handle, bool detach) {
    SymbolEntry* entry = EntryOf(handle.id_);
    if (entry == nullptr) return 1;
    // A count of 2 answers 2 and leaves 1; a count of 1, or 0 for a text never bound, goes on to
    // free the entry.
    if (entry->refcount > 1) return entry->refcount--;

    const int32_t id = handle.id_;
    freeIds_.Append(id);
    // The bucket is found by hashing the entry's text, so this must come before the delete.
    DynArray<SymbolEntry*>& bucket = BucketOf(entry->text.Text());
    bucket.RemoveSwapLast(bucket.IndexOf(entry));
    entries_[id] = nullptr;
    if (detach && &handle != &entry->master) {
        handle.id_ = -1;
        handle.text_ = nullptr;
    }
    // The entry's own handle must not release the entry it belongs to.
    entry->master.table_ = nullptr;
    delete entry;
    return 0;
}

void SymbolTable::Clear() {
    for (SymbolEntry*& entry : entries_) {
        if (entry == nullptr) continue;
        // Otherwise the handle's destructor would call Release on the table while it is being
        // emptied.
        entry->master.table_ = nullptr;
        delete entry;
        entry = nullptr;
    }
    entries_.Clear();
    // The buckets still hold pointers to the deleted entries until they are released here.
    for (int i = 0; i < kBucketCount; ++i)
        buckets_[i].Release();
    freeIds_.Release();
    counter_ = 0;
}

int32_t SymbolTable::RefCount(int32_t id) const {
    const SymbolEntry* entry = EntryOf(id);
    return entry != nullptr ? entry->refcount : -1;
}
