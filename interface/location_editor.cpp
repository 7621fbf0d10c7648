#include "interface/location_editor.h"

#include "database/db_registry.h"
#include "interface/db_interface.h"
#include "script/script_switches.h"
#include "shell/channel/client_channel.h"

namespace {

struct EditorState {
    bool active = false;
    Atom selectionGroup;
    Atom selectionName;
    int32_t selectionIndex = 0;
    Atom category;
    bool categoryIsGroup = false;
    int32_t categoryCode = 0;
    Atom pageView;
    int32_t filter = -1;
    // The ids of every definition, listed when the editor is opened after a
    // reset (the console resets the editor with every interface record, and
    // most never open it).
    AtomArray classList;
    bool classListCurrent = false;
    uint8_t motionMode = 0;
    uint8_t heldKey = 0;
    float step = 1.0f;
};

EditorState& State() {
    static EditorState state;
    return state;
}

// The motion of one held key, in units per frame before the step.
struct HeldMotion {
    char key;
    float dx;
    float dy;
    float dz;
};

const HeldMotion kHeldMotions[] = {
    {'l', 10.0f, 0.0f, 0.0f},  {'r', -10.0f, 0.0f, 0.0f}, {'u', 0.0f, 10.0f, 0.0f},
    {'d', 0.0f, -10.0f, 0.0f}, {'f', 0.0f, 0.0f, 10.0f},  {'b', 0.0f, 0.0f, -10.0f},
};

// The class list as the editor shows it: listed anew after a reset.
const AtomArray& ClassList() {
    EditorState& state = State();
    if (!state.classListCurrent) {
        state.classList = DbRegistry::ListClassNames();
        state.classListCurrent = true;
    }
    return state.classList;
}

bool HasSelection() {
    const EditorState& state = State();
    return state.selectionGroup.Value() != Atom::kNone &&
           state.selectionName.Value() != Atom::kNone;
}

}  // namespace

bool LocationEditor::Reset() {
    EditorState& state = State();
    state.classList.Release();
    state.classListCurrent = false;
    state.filter = -1;
    state.category = AtomTable::Intern("PROPS");
    state.categoryIsGroup = true;
    state.categoryCode = 1;
    state.pageView = Atom();
    return true;
}

void LocationEditor::SetActive(bool on, DbInterface* console) {
    EditorState& state = State();
    state.active = on;
    if (on) ClassList();
    EditorActive = on ? 1 : 0;
    if (!on) BroadcastEditorReset();
    state.selectionGroup = Atom();
    state.selectionName = Atom();
    state.selectionIndex = 0;
    if (console) console->SetConsoleDirty(true);
}

bool LocationEditor::IsActive() {
    return State().active;
}

void LocationEditor::OnKey(int32_t key) {
    EditorState& state = State();
    const uint8_t k = static_cast<uint8_t>(key);
    if (k == state.heldKey) return;
    switch (k) {
        case ' ':
            Commit();
            state.heldKey = ' ';
            break;
        case '+':
            state.step = 1.0f;
            break;
        case '-':
            state.step = 0.1f;
            break;
        case 'M':
        case 'R':
        case 'S':
            state.motionMode = k;
            break;
        case 'U':
            Undo();
            break;
        default:
            PushUndo();
            state.heldKey = k;
            break;
    }
}

void LocationEditor::MoveHeld() {
    const uint8_t held = State().heldKey;
    for (const HeldMotion& motion : kHeldMotions) {
        if (static_cast<uint8_t>(motion.key) == held) {
            MoveSelection(motion.dx, motion.dy, motion.dz);
            return;
        }
    }
}

void LocationEditor::MoveSelection(float, float, float) {
    if (!HasSelection()) return;
    // The selected spot is read from and written back to the current
    // location's spot table by the location-editing services of the world
    // objects; without them the spot is not found and nothing moves.
}

void LocationEditor::Commit() {
    if (!HasSelection()) return;
    // Snapping the spot's object onto its placement is a location-editing
    // service of the world objects; nothing to snap without it.
}

void LocationEditor::PushUndo() {
    if (!HasSelection()) return;
    // Only a spot found in the current location is saved; spots are found
    // through the location-editing services, so nothing is saved without them.
}

void LocationEditor::Undo() {
    // The undo stack only ever holds spots saved by PushUndo; it is empty
    // while no spot can be found.
}

uint8_t LocationEditor::HeldKey() {
    return State().heldKey;
}
uint8_t LocationEditor::MotionMode() {
    return State().motionMode;
}
float LocationEditor::Step() {
    return State().step;
}
Atom LocationEditor::Category() {
    return State().category;
}
bool LocationEditor::CategoryIsGroup() {
    return State().categoryIsGroup;
}
int32_t LocationEditor::CategoryCode() {
    return State().categoryCode;
}
int32_t LocationEditor::Filter() {
    return State().filter;
}
Atom LocationEditor::PageView() {
    return State().pageView;
}
int32_t LocationEditor::ClassCount() {
    return ClassList().Count();
}
Atom LocationEditor::SelectionGroup() {
    return State().selectionGroup;
}
Atom LocationEditor::SelectionName() {
    return State().selectionName;
}
int32_t LocationEditor::SelectionIndex() {
    return State().selectionIndex;
}
