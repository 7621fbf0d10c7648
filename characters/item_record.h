#pragma once
// The characters' item rules: what an item does when it is made, when it
// changes hands, when it is worn and when it is used from the belt. The item's
// own queries (stack count, kind matches, user alignment, property
// improvement, belt and wear tests, recharge countdown) are operations of the
// item record (database/db_item.h).
//
// An item's holder is its "Location": the character carrying it, the location
// it lies in, or null. A carried item is listed in the character's Inventory,
// a lying one in the location's Items; MoveTo keeps both sides together.

class DbCharacter;
class DbItem;
class DbObject;

class ItemRecords {
public:
    // The after-create step (after creation and after every load): the item's
    // magic effects are rebuilt from its fields and its world object is made
    // anew (during a load once its values are in, DbDeferProxy).
    static void OnCreated(DbItem& item);
    // The item's world object made anew from its fields as they are.
    static void RebuildProxy(DbItem& item);

    // Makes the holder (a character, a location or null) the item's holder.
    // Nothing when it holds the item already. Otherwise the item's world
    // object leaves its spot and hides; an old character holder first takes
    // the item off when it is equipped and leaves it lying where it stood; the
    // old holder forgets the item. A new character lists it in its Inventory
    // (a player then runs the item's pickup event when its test passes); a new
    // location lists it in its Items and shows it unless the location is
    // hidden; any other holder leaves it hidden.
    static void MoveTo(DbItem& item, DbObject* holder);

    // The item hooks of the statistics recomputation, called on every
    // equipped item in turn. The first and third change nothing for any item.
    static void ApplyBaseModifiers(DbItem&, DbCharacter&) {}
    // Each property named in ModNames becomes (ModFactors[i] + 100) percent of
    // itself (a name without its factor is skipped); the wearer's WFTerran,
    // WFLunar and WFSolar grow by a thirtieth of the item's spheres. A focus
    // then amplifies FTerran, FLunar and FSolar and adds to Persistence and
    // Transistence (rules constants ItemFocusAmplifier, ItemPowerAmplifier,
    // ItemRangeAmplifier).
    static void ApplyModifiers(DbItem& item, DbCharacter& wearer);
    static void ApplyFinalModifiers(DbItem&, DbCharacter&) {}

    // Use from the belt. A potion: its effects are applied to the user and the
    // user fires ("ON", "Use") with the potion as "$" (the belt removes the
    // potion afterwards). A utility, unless it is recharging: ("ON", "Use"),
    // its effects on the user (on the user's focus character for an
    // "offensive" one), its interaction queued; when anything was applied or
    // queued it recharges for RechargingDuration seconds (ten ticks each).
    // Nothing for other kinds.
    static void UseFromBelt(DbItem& item, DbCharacter& user);
};

// Fills the record services' item entries (RecordServices::itemCreated,
// RecordServices::moveItem) with the rules above.
void InstallItemRecords();
