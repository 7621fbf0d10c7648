#pragma once
// The panel replies: the routines that fill the panels the client asks for by
// name (DbInterface::FillPanel tests them in the order of its table), and what
// they share: the row lists of the sheets, the item flag word, the text-table
// look-up and the resolution of the record handles a client sends.
//
// A record handle from the client is only ever looked up: a handle that names
// no live record (a definition, a missing instance, a dead record, a negative
// number) answers null, and nothing a client asks for makes a record.

#include <cstdint>

#include "database/object_handle.h"
#include "database/typed_value.h"
#include "foundation/atom.h"
#include "foundation/shared_string.h"

class DbCharacter;
class DbInterface;
class DbObject;
class DbShop;
class UiDocument;

// ---- shared rules of the panels

// The text of the key (index 0); a key without a text shows its own name.
const char* PanelText(Atom key);
// A client's texts are only looked up among the atoms, never interned (the
// atom table never shrinks, so a client sending ever new texts would grow the
// server for good). A text no atom has names nothing: every record id, panel
// name and text key is interned when the data is read.
//
// The atom of a text from the client; -1 for a text no atom has.
Atom ClientAtom(const SharedString& text);
// The text of a key made from a client's text (index 0): a key without a
// text (one no atom has among them) shows itself.
SharedString ClientKeyText(const SharedString& key);
// A record handle text from the client ("id" or "id.number"), split as
// ParseObjectHandle splits it: `name` is the text before the first '.',
// `handle` {its atom, the number after the '.' (0 without one)}. `known` is
// false when the name is not empty and no atom has it: it names nothing, and
// the handle's id is -1 all the same.
struct ClientHandle {
    SharedString name;
    ObjectHandle handle{Atom(), 0};
    bool known = true;
};
ClientHandle ParseClientHandle(const SharedString& text);
// The live record a client's handle names; null for a handle naming no live
// record or a negative number. Never makes one.
DbObject* FindClientRecord(const ClientHandle& handle);
DbObject* FindClientRecord(const SharedString& handle);
// The interface's open shop when it is a record of kind "shop"; null otherwise.
DbShop* OpenShopOf(DbInterface& self);
// The printed handle of a record: its id, or "id.number".
SharedString PanelHandle(const DbObject* record);

// Row lists: key text, display text, progress and level. A statistic row
// splits its value v into progress v % 100 and level v / 100 (both toward
// zero); an ability row takes both as given.
struct PanelRows {
    SharedStringArray names;
    SharedStringArray displays;
    IntArray progress;
    IntArray levels;
};
void AppendStatRow(PanelRows& rows, Atom key, int32_t value);
void AppendAbilityRow(PanelRows& rows, Atom key, int32_t progress, int32_t level);
// Sets the four lists under the base name and its "_N", "_P" and "_L" names.
void SetPanelRows(UiDocument& document, const char* base, const PanelRows& rows);
// The statistic rows of a character's mental attributes (Concentration,
// Intelligence, Willpower) and of its bodily ones (Health, Agility, Strength),
// each trunc(value) of its field.
void AppendMentalRows(PanelRows& rows, const DbCharacter& character);
void AppendBodyRows(PanelRows& rows, const DbCharacter& character);
// A property row of an item card: the key's display text and the value.
void AppendPropertyRow(SharedStringArray& displays, IntArray& values, Atom key, int32_t value);

// The flag word of an item for the item panels and the belt: rarity, worn,
// kind, interaction and captured-creature bits; 0 for a record that is no item.
uint32_t ItemPanelFlags(DbObject* record);

// ---- the panel routines: each fills the reset document and answers whether
// it is sent back. The argument is the request's parameter (its third string).
using PanelFiller = bool (*)(DbInterface& self, UiDocument& document, const SharedString& arg);

bool FillChartPanel(DbInterface& self, UiDocument& document, const SharedString& arg);
bool FillSheetPanel(DbInterface& self, UiDocument& document, const SharedString& arg);
bool FillSpiritualPanel(DbInterface& self, UiDocument& document, const SharedString& arg);
bool FillCorporealPanel(DbInterface& self, UiDocument& document, const SharedString& arg);
bool FillInventoryPanel(DbInterface& self, UiDocument& document, const SharedString& arg);
bool FillEquipmentPanel(DbInterface& self, UiDocument& document, const SharedString& arg);
bool FillItemCard(DbInterface& self, UiDocument& document, const SharedString& arg);
bool FillMonsterCard(DbInterface& self, UiDocument& document, const SharedString& arg);
bool FillDialogPanel(DbInterface& self, UiDocument& document, const SharedString& arg);
bool FillHelpPanel(DbInterface& self, UiDocument& document, const SharedString& arg);
bool FillJournalPanel(DbInterface& self, UiDocument& document, const SharedString& arg);
bool FillShopPanel(DbInterface& self, UiDocument& document, const SharedString& arg);

// ---- the journal's text formats

// The date of a packed date by the key "FMT:DATE" (weekday, day + 1, month,
// year).
SharedString FormatJournalDate(int32_t packedDate);
// The template key expanded with the character's name, trunc(Level) and the
// text of its Title.
SharedString FormatCharacterSummary(DbObject* character, Atom templateKey);
// Up to 7 days (zero and below included) the key "DAY:n"; more by "DAY:X".
SharedString FormatDayCount(int32_t days);
