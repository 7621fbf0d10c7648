#pragma once
// The game behaviour of the world's places: whether a record is in a location,
// whether an exit lets a character through, how a prop moves between
// locations and which exit a door prop closes.
//
// Membership is kept in two directions: a character's, item's or prop's own
// "Location" field names its location, and the location's Characters, Items
// or Props list holds it; exits are held only by their location's Exits list.

class DbCharacter;
class DbExit;
class DbLocation;
class DbObject;
class DbProp;

class LocationRules {
public:
    // A character or an item is in the location when its "Location" field
    // names it (whatever the location's lists say); a prop when the location's
    // Props list holds it; an exit when its Exits list holds it. False for a
    // null record or one of any other family.
    static bool Contains(DbLocation& location, DbObject* record);

    // True when the exit is closed to the character, tested in this order:
    // a Destination location outside the game's LockSpace closes it; so does
    // the game's part of the day (Time) when its bit of TimeFlags is clear. A
    // Condition record of kind "condition" that holds for the character opens
    // it whatever its door; one that fails closes it unless the exit has a
    // door (a "prop" in Prop) that is not locked. Without a condition the
    // door decides: closed exactly when it is locked; without a door, open.
    // References of the wrong kind or family count as absent. Without a game
    // record there is no travel lock and the part of the day is the first.
    static bool IsBlockedFor(DbExit& exit, DbCharacter* character);
    // The same test without a character: the condition's current value
    // counts, brought up to date first when it is marked for re-evaluation.
    static bool IsBlocked(DbExit& exit);

    // The prop leaves its old location (when that is a location: the prop is
    // cleared from its fields and its routine calls dropped), "Location"
    // becomes the target, and when the target is a location the prop joins
    // its Props (once) and is hidden when the location's world object is
    // hidden, shown otherwise.
    static void MoveTo(DbProp& prop, DbObject* location);
    // The first exit of the prop's location whose Prop is this prop; null
    // when none or when the prop stands in no location.
    static DbObject* FindExit(DbProp& prop);
};

// Fills the location, exit and prop records' hooks (PlaceRecordHooks). Called
// once at start-up, before records are created or loaded.
void InstallLocationRules();
