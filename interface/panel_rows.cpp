// What the panel routines share: text look-ups, the client's record handles,
// the row lists of the sheets and the item flag word.

#include <cstdint>
#include <cstring>

#include "characters/character_belongings.h"
#include "database/db_character.h"
#include "database/db_item.h"
#include "database/db_ops.h"
#include "database/db_world.h"
#include "database/text_table.h"
#include "foundation/float_to_int.h"
#include "foundation/text_document_tokenizer.h"
#include "interface/db_interface.h"
#include "interface/panels.h"
#include "interface/ui_document.h"

// Text from the client passes through ParseClientHandle, which splits it into a name, an atom and
// a number, and FindClientRecord then asks the database for that record. For the sheets, values
// become rows through AppendStatRow or AppendAbilityRow, which fill parallel lists that
// SetPanelRows later hands to the document in one go. ItemPanelFlags condenses an item's class,
// place, kind and links into one word of bits, with KindBits supplying the part for the kind.
// Client text is looked up among the atoms and not interned, while keys built in code may be.
const char* PanelText(Atom key) {
    return TextTable::Global().Lookup(key, 0);
}

Atom ClientAtom(const SharedString& text) {
    return AtomTable::FindString(text);
}

SharedString ClientKeyText(const SharedString& key) {
    const Atom atom = ClientAtom(key);
    return atom.IsValid() ? SharedString(PanelText(atom)) : key;
}

ClientHandle ParseClientHandle(const SharedString& text) {
    ClientHandle parsed;
    const char* chars = text.CStr();
    // Only the first dot splits: "sword.12" gives the name "sword" and the number 12, and "sword"
    // alone gives the number 0.
    const char* dot = std::strchr(chars, '.');
    parsed.name = dot ? SharedString(chars, static_cast<int>(dot - chars)) : SharedString(chars);
    parsed.handle = ObjectHandle(ClientAtom(parsed.name), dot ? TextToInt(dot + 1) : 0);
    // An empty name counts as known. JournalEntries relies on this flag to keep an unknown episode
    // from matching lines whose episode is the invalid atom.
    parsed.known = parsed.name.IsEmpty() || parsed.handle.id.IsValid();
    return parsed;
}

DbObject* FindClientRecord(const ClientHandle& handle) {
    const ObjectHandle& parsed = handle.handle;
    // An invalid id or a negative number is answered here, before the database is asked. The
    // number 0 passes on to the lookup.
    if (!parsed.id.IsValid() || parsed.number < 0) return nullptr;
    return DbFindObject(parsed.id, parsed.number);
}

DbObject* FindClientRecord(const SharedString& handle) {
    return FindClientRecord(ParseClientHandle(handle));
}

DbShop* OpenShopOf(DbInterface& self) {
    DbObject* shop = self.GetOpenShop();
    // The kind is tested before the cast, so an open object of another kind gives null and not a
    // wrongly typed pointer.
    return ObjectPtr(shop).IsKind(AtomOf<"shop">()) ? static_cast<DbShop*>(shop) : nullptr;
}

SharedString PanelHandle(const DbObject* record) {
    if (!record) return SharedString("");
    return ObjectHandle::Format(record->Id(), record->Number());
}

void AppendStatRow(PanelRows& rows, Atom key, int32_t value) {
    // A value of 1234 becomes progress 34 and level 12; -150 becomes -50 and -1.
    AppendAbilityRow(rows, key, value % 100, value / 100);
}

// One element goes to each of the four lists, because a row is whatever stands at the same index
// in all of them. Appending to only some would shift every later row.
void AppendAbilityRow(PanelRows& rows, Atom key, int32_t progress, int32_t level) {
    *rows.names.AppendOne() = SharedString(key.Text());
    *rows.displays.AppendOne() = SharedString(PanelText(key));
    *rows.progress.AppendOne() = progress;
    *rows.levels.AppendOne() = level;
}

void SetPanelRows(UiDocument& document, const char* base, const PanelRows& rows) {
    const SharedString name(base);
    // The base "stat" fills "stat", "stat_N", "stat_P" and "stat_L". Interning is fine here as
    // long as the base comes from code and not from a client.
    document.SetStringList(AtomTable::InternString(name), rows.names);
    document.SetStringList(AtomTable::InternString(name.Concat("_N")), rows.displays);
    document.SetIntList(AtomTable::InternString(name.Concat("_P")), rows.progress);
    document.SetIntList(AtomTable::InternString(name.Concat("_L")), rows.levels);
}

namespace {

// A statistic row of a float field: trunc(value).
struct StatField {
    const char* key;
    // A pointer to member lets one static table serve every character; the value is read at the
    // time of the call.
    float DbCharacter::*field;
};

// The parameter is a reference to an array of exactly three, so a table of another length does not
// compile.
void AppendStatFields(PanelRows& rows, const DbCharacter& character, const StatField (&fields)[3]) {
    for (const StatField& f : fields)
        AppendStatRow(rows, AtomTable::Intern(f.key), FloatToInt(character.*f.field));
}

}  // namespace

void AppendMentalRows(PanelRows& rows, const DbCharacter& character) {
    // The table order is the row order. The Concentration row reads ConcentrationMax.
    static const StatField kMental[3] = {
        {"Concentration", &DbCharacter::ConcentrationMax},
        {"Intelligence", &DbCharacter::Intelligence},
        {"Willpower", &DbCharacter::Willpower},
    };
    AppendStatFields(rows, character, kMental);
}

void AppendBodyRows(PanelRows& rows, const DbCharacter& character) {
    // As with the mental rows, the maximum is used: Health reads HealthMax.
    static const StatField kBody[3] = {
        {"Health", &DbCharacter::HealthMax},
        {"Agility", &DbCharacter::Agility},
        {"Strength", &DbCharacter::Strength},
    };
    AppendStatFields(rows, character, kBody);
}

void AppendPropertyRow(SharedStringArray& displays, IntArray& values, Atom key, int32_t value) {
    *displays.AppendOne() = SharedString(PanelText(key));
    *values.AppendOne() = value;
}

namespace {

// The kind bits, tested in this order; the first kind that matches counts.
struct KindBit {
    Atom kind;
    uint32_t bit;
};

// The kind passed in must be the item's own, since the cast to DbUtility below rests on it.
uint32_t KindBits(const DbObject* item, Atom kind) {
    // Trinket and focus share bit 6, so the flag word alone cannot tell them apart.
    static const KindBit kKinds[] = {
        {AtomOf<"weapon">(), 4}, {AtomOf<"clothing">(), 5}, {AtomOf<"trinket">(), 6},
        {AtomOf<"gem">(), 9},    {AtomOf<"focus">(), 6},    {AtomOf<"note">(), 7},
        {AtomOf<"arrow">(), 12}, {AtomOf<"reagent">(), 11}, {AtomOf<"potion">(), 13},
    };
    for (const KindBit& entry : kKinds) {
        if (entry.kind == kind) return 1u << entry.bit;
    }
    if (kind != AtomOf<"utility">()) return 0;
    const Atom type = static_cast<const DbUtility*>(item)->UtilityType;
    if (type == AtomOf<"key">()) return 1u << 15;
    if (type == AtomOf<"quest">()) return 1u << 16;
    // A utility that is neither key nor quest falls back to bit 8.
    return 1u << 8;
}

}  // namespace

// The bits are gathered independently and combined with OR. A weapon of class "rare" that is
// equipped gets bits 1, 3 and 4, which is 2 + 8 + 16 = 26, before the interaction bit.
uint32_t ItemPanelFlags(DbObject* record) {
    const ObjectPtr r(record);
    if (!r.IsFamily(AtomOf<"item">())) return 0;
    auto* item = static_cast<DbItem*>(record);
    uint32_t flags = 0;
    // The rarity words are exclusive; the stack count's "cumulative" is another
    // word than the flag's "cummulative".
    if (item->Class == AtomOf<"cummulative">()) {
        flags |= 1u << 0;
    } else if (item->Class == AtomOf<"rare">()) {
        flags |= 1u << 1;
    } else if (item->Class == AtomOf<"unique">()) {
        flags |= 1u << 2;
    }
    // Only an item whose location is a character can get the worn bit, and the test also makes the
    // cast to DbCharacter valid.
    if (ObjectPtr(item->Location).IsFamily(AtomOf<"character">())) {
        auto* holder = static_cast<DbCharacter*>(item->Location);
        // The alternate weapon and shield are compared separately, so they set the bit even when
        // IsEquipped answers false.
        if (CharacterBelongings::IsEquipped(*holder, item) || holder->WeaponAlt == item ||
            holder->ShieldAlt == item) {
            flags |= 1u << 3;
        }
    }
    const Atom kind = r.Kind();
    flags |= KindBits(item, kind);
    if (ObjectPtr(item->Interaction).IsKind(AtomOf<"interaction">())) flags |= 1u << 20;
    // The kind is tested first because the Monster field is reached through a cast to DbGem.
    if (kind == AtomOf<"gem">() &&
        ObjectPtr(static_cast<DbGem*>(item)->Monster).IsFamily(AtomOf<"character">())) {
        flags |= 1u << 21;
    }
    return flags;
}
