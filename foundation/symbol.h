#pragma once
// Interned, reference-counted names of the framework side. A Symbol is a small
// handle {id, text, table}; two handles of one table name the same text exactly
// when their ids are equal. Each handle bound to an entry holds one reference;
// when the last one goes the entry is freed and its id is reused (last freed,
// first reused).

#include "foundation/dynarray.h"
#include "foundation/wstring.h"

#include <cstdint>
#include <memory>

class SymbolTable;
class WFileBase;

// The table of every handle that is not given another one. It is built on first
// use and outlives every handle: a handle released after the table was torn down
// at exit releases nothing.
SymbolTable& GlobalSymbolTable();

class Symbol {
public:
    // Longest text of the stream form (its reading buffer is 512 bytes).
    static constexpr int kMaxStreamLength = 511;

    // The empty symbol (id -1) of the global table.
    Symbol();
    // Interns the text in the global table (or the given one) and binds to it. A
    // null text, or a string without text, gives the empty symbol.
    explicit Symbol(const char* text);
    explicit Symbol(const WString& text);
    Symbol(SymbolTable* table, const char* text);
    Symbol(SymbolTable* table, const WString& text);
    // Binds to the other's entry (an empty handle copies as an empty handle of the
    // same table).
    Symbol(const Symbol& other);
    Symbol(Symbol&& other) noexcept;
    // Sets the three fields without taking a reference (the entries' own handles).
    Symbol(int32_t id, const char* text, SymbolTable* table);
    ~Symbol();

    Symbol& operator=(const Symbol& other);
    Symbol& operator=(Symbol&& other) noexcept;
    // Interns the text in this handle's table (the global one when it has none).
    Symbol& operator=(const WString& text);
    Symbol& operator=(const char* text);

    // Reads the stream form (signed 16-bit little-endian length, then the
    // characters) and binds to the text. Answers 0 when 2 + length bytes arrived;
    // 1 on a short read (what was read is still bound) and 1 for a length below 0
    // or above kMaxStreamLength (then the handle is left as it was).
    int Read(WFileBase& file);

    int32_t Id() const { return id_; }
    // The interned characters; "" for the empty symbol.
    const char* Text() const { return text_ != nullptr ? text_ : ""; }
    SymbolTable* Table() const { return table_; }
    bool IsEmpty() const { return id_ == -1; }

    bool operator==(const Symbol& other) const {
        return table_ == other.table_ && id_ == other.id_;
    }
    bool operator!=(const Symbol& other) const { return !(*this == other); }

private:
    friend class SymbolTable;
    void Bind(SymbolTable* table, const char* text);

    int32_t id_ = -1;
    const char* text_ = nullptr;
    SymbolTable* table_ = nullptr;
};

// One interned text.
struct SymbolEntry {
    WString text;
    // Handles bound to the entry; 0 right after interning.
    int32_t refcount = 0;
    // The entry's own handle, which handles are copied from; not counted.
    Symbol master{-1, nullptr, nullptr};
};

class SymbolTable {
public:
    static constexpr int kBucketCount = 16384;

    SymbolTable();
    ~SymbolTable();
    SymbolTable(const SymbolTable&) = delete;
    SymbolTable& operator=(const SymbolTable&) = delete;

    // The entry of the text, null when not interned.
    SymbolEntry* FindEntry(const char* text) const;
    // The entry's own handle of the text, null when not interned; never adds.
    const Symbol* Find(const char* text) const;
    // The id of the text, adding an entry when absent.
    int32_t Intern(const char* text);
    // Interns the text and binds the handle to it (one reference).
    void Acquire(Symbol& handle, const char* text);
    void Rebind(Symbol& handle, const char* text) { Acquire(handle, text); }
    // One more reference on the handle's entry; answers the old count (0 for id -1).
    int32_t AddRef(const Symbol& handle);
    // Drops one reference. Answers 1 for id -1, the old count when the entry
    // survives, 0 when it was freed; with detach the handle becomes empty.
    int32_t Release(Symbol& handle, bool detach);
    // Frees every entry and starts ids again at 0. Only for a table that no handle
    // is bound to any more.
    void Clear();

    // Handles bound to the entry of id; -1 when the id is free or out of range.
    int32_t RefCount(int32_t id) const;
    // The next never-used id.
    int32_t Counter() const { return counter_; }

private:
    SymbolEntry* EntryOf(int32_t id) const;
    DynArray<SymbolEntry*>& BucketOf(const char* text) const;

    int32_t counter_ = 0;
    std::unique_ptr<DynArray<SymbolEntry*>[]> buckets_;
    DynArray<SymbolEntry*> entries_;
    DynArray<int32_t> freeIds_;
};
