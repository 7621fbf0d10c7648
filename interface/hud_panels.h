#pragma once
// The fillers and texts behind the HUD panels: the belt panel (UBelt and the
// scythe's UBeltEx), the hour labels of the action bar and the status panel's
// effect entries and tips.

#include <cstdint>

#include "database/db_root.h"
#include "foundation/atom.h"
#include "foundation/shared_array.h"
#include "foundation/shared_string.h"

class DbCharacter;
class MagicEffect;
class UiDocument;

// Fills a bound UBelt or UBeltEx document from the list of item records, one
// entry per slot: picture, overlay, handle text, name, state text and flag
// bits, and "selected" := the character's BeltSlot.
void FillBeltPanel(DbCharacter& character, UiDocument& document, RecordArray list);

// The label of an hour: the text of "HOUR:<h>" for h up to 12, else of
// "HOUR:X", with its digit 0 replaced by the hour's decimal text.
SharedString FormatHour(int32_t hour);

// One side (P or N) of the status panel: five parallel lists.
struct EffectLists {
    SharedStringArray icons;
    SharedStringArray overlays;
    SharedStringArray tipsA;
    SharedStringArray tipsB;
    IntArray types;
};

// The status panel's texts of an effect.
SharedString FormatEffectTipA(const MagicEffect& effect);
SharedString FormatEffectTipB(const MagicEffect& effect);
// The look-up of "<word>_<n|p>" with the field ("_<field>" inside the key, or
// for "damage" a blank and the field's own look-up after it).
SharedString FormatEffectWord(Atom word, Atom field, bool negative);
// The look-up of "eff_<word>"; "" when it has no text.
SharedString FormatEffectDelivery(Atom word);
// The effect's icon and overlay (delivery code 0 takes the effect's own);
// false, nothing appended, for an effect without an entry or icon.
bool AppendEffectIcon(SharedStringArray& icons, SharedStringArray& overlays,
                      const MagicEffect& effect, int32_t delivery);
// AppendEffectIcon, then the type (1 for an item's effect) and the two tips.
void AppendEffectEntry(EffectLists& lists, const MagicEffect& effect, int32_t delivery);
