#pragma once
// The location editor: an editing mode inside the running game that moves,
// turns and scales the spots of a location with held keys while the game
// stands still. One editor state exists for the whole library (the game has
// one player). While it is active the game shell runs the editor's per-frame
// motion instead of game ticks.
//
// The spot tables themselves, and placing objects on spots, are the
// location-editing services of the world objects (LocationEditing, whose
// operations the editor offers as its own): motion reads the selected spot
// from the current location, changes it and writes it back; a commit puts the
// spot's object on it; the undo stack keeps copies of spots before a change.
// Motion, commit and undo do nothing while no spot is selected or the
// selected spot is not in the current location.

#include <cstdint>

#include "foundation/atom.h"
#include "foundation/vec3.h"
#include "world/location_editing.h"

class DbInterface;

class LocationEditor : public LocationEditing {
public:
    // The console reset: the class list becomes the ids of every definition,
    // filter -1, category "PROPS" (a group, code 1), page view -1. Always
    // true.
    static bool Reset();
    // On: active, the current location's
    // content list sent, and the game shell's EditorActive is set. Off: inactive,
    // EditorActive cleared, and every client gets the editor reset (data kind
    // 1001). Both: no selection (and so no held key), and the console of
    // `console` (when given) is marked dirty.
    static void SetActive(bool on, DbInterface* console);
    static bool IsActive();

    // An editor key (the low byte of the key event). A key equal to the held
    // key is ignored; ' ' commits the motion and holds ' '; '+' and '-' set
    // the step to 1.0 and 0.1; 'M', 'R', 'S' choose the motion mode; 'U'
    // undoes; any other key saves the selected spot for undo and is held.
    static void OnKey(int32_t key);
    // Per frame while active: the held motion key moves the selection by 10
    // units per frame along its axis ('l' +x, 'r' -x, 'u' +y, 'd' -y, 'f' +z,
    // 'b' -z), times the step.
    static void MoveHeld();
    // Moves (or turns, or scales, by the motion mode) the selected spot by the
    // step times (dx, dy, dz), writes it back and sends the selection.
    // 'R' turns by the motion without the step (x += dz, y += dx, z += dy); 'S' grows each scale
    // component by d x 0.1 from 1.0 up, else by d x 0.01, and keeps it above 0 (0 at or below); any
    // other mode moves.
    static void MoveSelection(float dx, float dy, float dz);
    // Puts the selected spot's object on the spot's stored placement.
    static void Commit();
    // Saves a copy of the selected spot on the undo stack, when it is found.
    static void PushUndo();
    // Takes the newest saved spot off the stack, selects it, writes it back
    // over the spot it names, sends the selection and puts the spot's object
    // back on it; the held key is let go (Select). Nothing with an empty
    // stack.
    static void Undo();
    // Selects the spot that keys move; (-1, -1, 0) for none. The held key
    // becomes 0: a motion moves only the spot whose copy its key saved for
    // undo, and the next motion key is taken even when it is the same.
    static void Select(Atom group, Atom name, int32_t index);
    // Spots saved for undo, newest last.
    static int32_t UndoCount();
    // Empties the undo stack (another location is chosen).
    static void ClearUndo();

    // ---- the editor's console page (page 6) and its clicks
    // Builds the editor header, list, groups and bar windows of the console.
    static void BuildPage(DbInterface& console);
    // A click on a hot cell of the page ("cancel" is the console's own); the
    // console is marked dirty whatever the command.
    static void OnClick(DbInterface& console, Atom command, Atom object, int32_t number);
    // The object list's number filter: -1 passes every id; an id shorter than
    // 6 characters passes only filter 0; 13, 14 and 15 pass the ids whose
    // three characters from the fifth on are "GEN", "BLD" and "GLX"; 0 to 12
    // the ids whose text from the fifth character on reads as that number
    // (a decimal integer after blanks and a sign, 0 without one).
    static bool PassesFilter(Atom id, int32_t filter);
    // The world point the client last picked while the editor was active
    // (the game shell's editor pick); new spots are added there.
    static void SetPlacePosition(const Vec3& point);

    // State read by the console and by tests.
    static uint8_t HeldKey();
    static uint8_t MotionMode();
    static float Step();
    static Atom Category();
    static bool CategoryIsGroup();
    static int32_t CategoryCode();
    static int32_t Filter();
    static Atom PageView();
    static int32_t ClassCount();
    // The group and spot chosen on the page; -1, -1, 0 for none.
    static Atom PageGroup();
    static Atom PageSpotName();
    static int32_t PageSpotIndex();
    // The selection (group, name, index); -1, -1, 0 for none.
    static Atom SelectionGroup();
    static Atom SelectionName();
    static int32_t SelectionIndex();
};

// Where and how the page's "add" places a new spot: the point last picked
// while the editor was active, and no turn (0, 0, 0).
Vec3 GetEditorPlacePosition();
Vec3 GetEditorPlaceAngles();
