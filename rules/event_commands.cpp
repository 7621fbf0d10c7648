#include "rules/event_commands.h"

#include <unordered_set>

#include "database/db_character.h"
#include "database/db_logic.h"
#include "database/db_world.h"
#include "database/record_body.h"
#include "database/record_names.h"
#include "database/storage_paths.h"
#include "rules/logic_lists.h"

namespace {

bool Is(Atom word, const char* text) {
    return word.IsText(text);
}

// Instance 0 of the record named by the word, made from its definition when
// it does not exist yet; null when there is none.
DbObject* Named(Atom word) {
    return word.IsValid() ? ObjectPtr(word, 0).Get() : nullptr;
}

bool IsFamily(DbObject* record, Atom family) {
    return ObjectPtr(record).IsFamily(family);
}

DbObject* LocationOf(DbCharacter* context) {
    return context ? context->Location : nullptr;
}

// "lock" w...: the lock starts empty; "time" locks the time, a location name
// joins the travel lock once (the names seen are kept in a set, so a long
// statement is not searched again for every name); the journal line is the
// event's own.
void Lock(DbEvent& event, const Atom* words, int32_t count) {
    DbGame* game = CurrentGame();
    if (!game) return;
    game->LockTime = 0;
    game->LockSpace = RecordArray();
    RecordArray space;
    std::unordered_set<DbObject*> added;
    for (int32_t i = 1; i < count; ++i) {
        if (Is(words[i], "time")) {
            game->LockTime = 1;
            continue;
        }
        DbObject* record = Named(words[i]);
        if (IsFamily(record, AtomOf<"location">()) && added.insert(record).second) {
            *space.AppendOne() = record;
        }
    }
    game->LockSpace = space;
    game->LockJournal = event.STR_JournalAddText;
}

void Unlock() {
    DbGame* game = CurrentGame();
    if (!game) return;
    game->LockTime = 0;
    game->LockSpace = RecordArray();
    game->LockJournal = Atom();
}

// "npc" C "go" P [role [group] spot]: the character's script may take the walk
// over; otherwise it takes the quest role there and the spot.
void NpcGo(const Atom* words, int32_t count, DbCharacter& npc, DbCharacter* context) {
    DbObject* place = nullptr;
    if (Is(words[3], "here")) {
        place = LocationOf(context);
    } else if (!Is(words[3], "there")) {
        place = Named(words[3]);
    }
    const Atom role = count > 4 ? words[4] : Atom();
    Atom group = npc.Id();
    Atom spot;
    if (count == 6) {
        spot = words[5];
    } else if (count >= 7) {
        group = words[5];
        spot = words[6];
    }
    npc.LockWaypt &= ~EventCommands::kEventGoTakeover;
    npc.FireEventWith(AtomOf<"GO:EVENT">(), JoinAtomsColon(group, spot), place);
    if ((npc.LockWaypt & EventCommands::kEventGoTakeover) != 0) return;
    if (!place) place = npc.Location;
    GetCommandLinks().setQuestRole(&npc, role, place);
    if (spot.IsValid()) npc.TakeFreeSpot(group, spot);
}

void Npc(const Atom* words, int32_t count, DbCharacter* context) {
    if (count < 3) return;
    DbObject* record = Named(words[1]);
    if (!IsCharacter(record)) return;
    auto* npc = static_cast<DbCharacter*>(record);
    if (Is(words[2], "go")) {
        if (count >= 4) NpcGo(words, count, *npc, context);
    } else if (Is(words[2], "return")) {
        GetCommandLinks().clearQuestRole(npc);
    }
}

// One item of an "item" statement: to the place when one resolved; then to
// the spot when a name is given, in the item's own group when none is.
void MoveItem(DbObject* item, const CommandPlace& where) {
    if (where.place) item->Use(where.place);
    if (where.name.IsValid()) {
        item->TakeFreeSpot(where.group.IsValid() ? where.group : item->Id(), where.name);
    }
}

// "item" N "go" P [[group] spot]: an item, or every item lying in a location.
void Item(const Atom* words, int32_t count, DbCharacter* context) {
    if (count < 4 || !Is(words[2], "go")) return;
    const CommandPlace where = ResolveCommandPlace(words, count, 3, context);
    DbObject* record = Named(words[1]);
    if (IsFamily(record, AtomOf<"item">())) {
        MoveItem(record, where);
    } else if (IsFamily(record, AtomOf<"location">())) {
        // A copy: each move takes the item out of the location's list.
        const RecordArray items = static_cast<DbLocation*>(record)->Items;
        for (DbObject* item : items) {
            if (IsFamily(item, AtomOf<"item">())) MoveItem(item, where);
        }
    }
}

// "player" "item" K "go" P [[group] spot] and "player" "go" P [[group] spot].
void Player(const Atom* words, int32_t count, DbCharacter* context) {
    if (!context || count < 4) return;
    if (Is(words[1], "item")) {
        if (count < 5) return;
        AtomArray kinds;
        *kinds.AppendOne() = words[2];
        const RecordArray items = FilterRecordsByKind(context->Inventory, kinds);
        const CommandPlace where = ResolveCommandPlace(words, count, 4, context);
        if (!where.place) return;
        for (DbObject* item : items) {
            if (!IsFamily(item, AtomOf<"item">())) continue;
            item->Use(where.place);
            if (where.name.IsValid()) item->TakeFreeSpot(where.group, where.name);
        }
    } else if (Is(words[1], "go")) {
        CommandPlace where = ResolveCommandPlace(words, count, 2, context);
        if (!where.group.IsValid()) where.group = AtomOf<"player">();
        if (IsFamily(where.place, AtomOf<"location">())) context->Use(where.place);
        if (where.name.IsValid()) context->TakeFreeSpot(where.group, where.name);
    }
}

// R of the four-word "branch" and of "invoke": "player" is the context
// character, any other word the record of that name.
DbObject* CommandTarget(Atom word, DbCharacter* context) {
    if (Is(word, "player")) return context;
    return Named(word);
}

void Fire(DbObject* target, Atom event, Atom parameter, DbCharacter* context) {
    if (!target || !event.IsValid() || !parameter.IsValid()) return;
    target->FireEventWith(event, parameter, context);
}

void Branch(DbEvent& event, const Atom* words, int32_t count, DbCharacter* context) {
    if (count == 2) {
        Fire(&event, AtomOf<"EVENT">(), words[1], context);
    } else if (count == 3) {
        // The three-word form always names a record, "player" too.
        Fire(Named(words[1]), AtomOf<"EVENT">(), words[2], context);
    } else if (count >= 4) {
        Fire(CommandTarget(words[1], context), words[2], words[3], context);
    }
}

void Invoke(const Atom* words, int32_t count, DbCharacter* context) {
    if (count < 4) return;
    DbObject* target = CommandTarget(words[1], context);
    if (!target) return;
    AtomArray values;
    for (int32_t i = 4; i < count; ++i)
        *values.AppendOne() = words[i];
    TypedValueArray arguments;
    for (Atom& value : values)
        *arguments.AppendOne() = TypedValue::BindAtom(&value);
    target->RunProxyCommand(words[2], words[3], arguments);
}

}  // namespace

CommandLinks& GetCommandLinks() {
    static CommandLinks links;
    return links;
}

CommandPlace ResolveCommandPlace(const Atom* words, int32_t count, int32_t i,
                                 DbCharacter* context) {
    CommandPlace where;
    if (i < 0 || i >= count) return where;
    const Atom word = words[i];
    if (Is(word, "here")) {
        where.place = LocationOf(context);
    } else if (Is(word, "them")) {
        where.place = context;
    } else if (!Is(word, "there")) {
        where.place = Named(word);
    }
    if (i + 2 < count) {
        where.group = words[i + 1];
        where.name = words[i + 2];
    } else if (i + 1 < count) {
        where.name = words[i + 1];
    }
    return where;
}

void EventCommands::RunCommands(DbEvent& event, DbCharacter* context) {
    // A copy that shares the list: a statement that changes the event's list
    // changes a block of its own, so the words read here stay as they were.
    const AtomArray commands = event.Command;
    const Atom* words = commands.Data();
    const int32_t count = commands.Count();
    int32_t start = 0;
    for (int32_t i = 0; i <= count; ++i) {
        if (i < count && !Is(words[i], ".")) continue;
        if (i > start) RunStatement(event, words + start, i - start, context);
        start = i + 1;
    }
}

void EventCommands::RunStatement(DbEvent& event, const Atom* words, int32_t count,
                                 DbCharacter* context) {
    if (!words || count < 1) return;
    const Atom verb = words[0];
    if (Is(verb, "lock")) {
        Lock(event, words, count);
    } else if (Is(verb, "unlock")) {
        Unlock();
    } else if (Is(verb, "npc")) {
        Npc(words, count, context);
    } else if (Is(verb, "item")) {
        Item(words, count, context);
    } else if (Is(verb, "player")) {
        Player(words, count, context);
    } else if (Is(verb, "branch")) {
        Branch(event, words, count, context);
    } else if (Is(verb, "invoke")) {
        Invoke(words, count, context);
    }
}
