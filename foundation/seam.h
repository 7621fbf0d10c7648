#pragma once
// The entries of the service tables through which a lower library reaches the parts
// of the game built above it (the record services, the world hooks, the game
// services, the character queries). The part that owns a service fills its entry
// when it starts; until then the entry is empty and its callers give their quiet
// result (nothing done, false, 0, -1, null).
//
// An empty entry does not stay silent: the first time a caller reaches for it (asks
// whether it is there, or calls it), the standard error gets one line naming it,
// once per entry name for the life of the program, so a service that no part fills
// yet shows the first time the game needs it.
//
// A table is a struct whose members are all entries, each named by its table and
// member:
//
//   struct WorldHooks {
//       SeamEntry<void()> saveGame{"WorldHooks::saveGame"};
//   };
//   hooks.saveGame = &SaveGame;            // filled by its owner
//   if (hooks.saveGame) hooks.saveGame();  // asked, then called
//   hooks.saveGame();                      // or called: empty answers quietly
//
// A filled entry costs what a plain function pointer costs: one test for null,
// then the call; the noted flag is read only on the way of an empty entry.
// An entry is made at compile time (its constructor is constexpr), so a table
// may be filled while the program's statics are made, as the record factory's
// is; only asking an empty entry writes its line.
//
// Every table through which a lower library reaches a higher one is made of
// entries. The function pointers left plain are no such seam: the file calls of
// platform/win/file_service.h (FileCalls) sit below this library and are never
// empty (the real system calls, which a test swaps to fail as a full disk does);
// the engine's SegmentQuery::filter and CollisionFilter's entries
// (platform/engine/api/engine_types.h) are callbacks handed in with each call,
// beside their userData; a schema row's FieldRow::address (database/db_schema.h)
// is the accessor of one field; the controller manager's animated-movement maker
// (WControllerMng::SetAniMovMaker, scene/controller.h) is set within the scene
// library itself, by InstallSceneSystems.

#include <array>
#include <bit>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

// Writes the one line of an empty entry to the standard error, the first time for
// each entry name.
void NoteEmptySeamEntry(const char* name);

template <typename Signature>
class SeamEntry;

template <typename R, typename... Args>
class SeamEntry<R(Args...)> {
public:
    using Function = R (*)(Args...);

    explicit constexpr SeamEntry(const char* name) : name_(name) {}

    // Fills (or, with null, empties) the entry; the name stays.
    SeamEntry& operator=(Function function) {
        function_ = function;
        return *this;
    }

    // Whether the entry is filled; asking an empty entry notes it.
    explicit operator bool() const {
        if (function_ == nullptr) Note();
        return function_ != nullptr;
    }
    // Whether the entry is filled, without noting anything.
    bool IsFilled() const { return function_ != nullptr; }
    const char* Name() const { return name_; }

    // Calls the filled entry; an empty one is noted and answers the quiet result, the
    // value of a default-made R (false, 0, null, Atom() for -1, an empty list).
    R operator()(Args... args) const {
        if (function_ != nullptr) return function_(std::forward<Args>(args)...);
        Note();
        if constexpr (!std::is_void_v<R>) return R();
    }

private:
    // NoteEmptySeamEntry searches the names noted so far; an entry asks it once, so
    // that an empty entry reached every frame costs a flag test after the first.
    void Note() const {
        if (noted_) return;
        noted_ = true;
        NoteEmptySeamEntry(name_);
    }

    Function function_ = nullptr;
    const char* name_;
    mutable bool noted_ = false;
};

// One entry of a table as SeamEntries reads it.
struct SeamEntryState {
    const char* name;
    bool filled;
};

// The entries of a table in their order, with whether each is filled (nothing is
// noted). Every member of a table is an entry of the same layout (a function pointer,
// a name and the noted flag), so the table's bytes are those of an array of entries.
template <typename Table>
std::vector<SeamEntryState> SeamEntries(const Table& table) {
    struct Slot {
        uintptr_t function;
        const char* name;
        bool noted;
    };
    static_assert(sizeof(SeamEntry<void()>) == sizeof(Slot));
    static_assert(std::is_trivially_copyable_v<Table> && sizeof(Table) % sizeof(Slot) == 0,
                  "a service table holds entries only");
    const auto slots = std::bit_cast<std::array<Slot, sizeof(Table) / sizeof(Slot)>>(table);
    std::vector<SeamEntryState> entries;
    for (const Slot& slot : slots)
        entries.push_back({slot.name, slot.function != 0});
    return entries;
}
