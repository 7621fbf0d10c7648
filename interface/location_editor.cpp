/*
 * Turns key events into changes of one selected spot and keeps the state for this in a single
 * object that State() hands out by reference. OnKey saves a copy of the spot and holds the key;
 * MoveHeld, run once a frame, looks the held key up in a table and passes its motion to
 * MoveSelection, which reads the spot, changes it and writes it back. Select ends a motion by
 * clearing the held key, and both Undo and SetActive go through it.
 */
#include "interface/location_editor.h"

#include "database/db_registry.h"
#include "interface/db_interface.h"
#include "interface/location_editor_state.h"
#include "script/script_switches.h"
#include "shell/channel/client_channel.h"

namespace location_editor {

// The static is built on the first call, so State() can be used whatever order the program's
// globals are initialised in.
EditorState& State() {
    static EditorState state;
    return state;
}

}  // namespace location_editor

namespace {

using location_editor::EditorState;
using location_editor::State;

// The motion of one held key, in units per frame before the step.
struct HeldMotion {
    char key;
    float dx;
    float dy;
    float dz;
};

// A held key without a row here, such as ' ', moves nothing. At step 0.1 'l' moves 10 x 0.1 = 1
// unit a frame.
const HeldMotion kHeldMotions[] = {
    {'l', 10.0f, 0.0f, 0.0f},  {'r', -10.0f, 0.0f, 0.0f}, {'u', 0.0f, 10.0f, 0.0f},
    {'d', 0.0f, -10.0f, 0.0f}, {'f', 0.0f, 0.0f, 10.0f},  {'b', 0.0f, 0.0f, -10.0f},
};

bool HasSelection() {
    const EditorState& state = State();
    return state.selectionGroup.Value() != Atom::kNone &&
           state.selectionName.Value() != Atom::kNone;
}

// A spot record naming the selection (group, name, index).
SpotRecord SelectedSpot() {
    const EditorState& state = State();
    // Just the three key fields are set; GetSpot has to succeed before the placement in the record
    // means anything.
    SpotRecord spot;
    spot.group = state.selectionGroup;
    spot.name = state.selectionName;
    spot.index = state.selectionIndex;
    return spot;
}

}  // namespace

// Selection, undo stack, step and motion mode are left as they are.
bool LocationEditor::Reset() {
    EditorState& state = State();
    state.classList = DbRegistry::ListClassNames();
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
    if (on) ListContents();
    EditorActive = on ? 1 : 0;
    if (!on) ClearClients();
    // Runs both ways, so a key still held when the editor is left cannot move a spot after the
    // next start. The undo stack is kept.
    Select(Atom(), Atom(), 0);
    if (console) console->SetConsoleDirty(true);
}

bool LocationEditor::IsActive() {
    return State().active;
}

void LocationEditor::OnKey(int32_t key) {
    EditorState& state = State();
    const uint8_t k = static_cast<uint8_t>(key);
    // Key repeat ends here, so a long press of 'l' leaves one undo copy and not one for each
    // repeat.
    if (k == state.heldKey) return;
    switch (k) {
        case ' ':
            Commit();
            // Holding ' ' replaces the motion key, which stops the motion, and its own repeats do
            // not commit again.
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
            // The copy is taken before the first frame of motion, so one Undo takes back the whole
            // motion of this key.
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

void LocationEditor::MoveSelection(float dx, float dy, float dz) {
    if (!HasSelection()) return;
    const EditorState& state = State();
    const Vec3 d(state.step * dx, state.step * dy, state.step * dz);
    SpotRecord spot = SelectedSpot();
    if (!GetSpot(spot)) return;
    if (state.motionMode == 'R') {
        // Turning takes the motion as it is, without the step: 10 degrees a
        // frame whatever '+' or '-' chose.
        spot.orientation.x += dz;
        // The axes are shifted: 'f' and 'b' change orientation.x, 'l' and 'r' change y, 'u' and
        // 'd' change z.
        spot.orientation.y += dx;
        spot.orientation.z += dy;
    } else if (state.motionMode == 'S') {
        float* scale[3] = {&spot.scale.x, &spot.scale.y, &spot.scale.z};
        const float delta[3] = {d.x, d.y, d.z};
        for (int axis = 0; axis < 3; ++axis) {
            float& component = *scale[axis];
            // At step 1 'l' adds 10 x 0.1 = 1.0 to a scale of 1.0, but 10 x 0.01 = 0.1 to one of
            // 0.5. The change is added, not multiplied, so a component at 0 can grow again.
            component += delta[axis] * (component >= 1.0f ? 0.1f : 0.01f);
            if (component <= 0.0f) component = 0.0f;
        }
    } else {
        // The mode starts as 0, so keys move the spot until 'R' or 'S' is pressed.
        spot.position += d;
    }
    if (SetSpot(spot)) SelectSpot(spot.group, spot.name, spot.index);
}

void LocationEditor::Commit() {
    if (!HasSelection()) return;
    SnapObjectToSpot(SelectedSpot());
}

void LocationEditor::PushUndo() {
    if (!HasSelection()) return;
    EditorState& state = State();
    SpotRecord spot = SelectedSpot();
    // The stack grows only after the spot was found, so a failed lookup leaves no blank record to
    // undo to.
    if (GetSpot(spot)) *state.undo.AppendOne() = spot;
}

void LocationEditor::Undo() {
    EditorState& state = State();
    const int32_t count = state.undo.Count();
    if (count == 0) return;
    const SpotRecord spot = state.undo[count - 1];
    state.undo.RemoveRange(count - 1, 1);
    // Selecting first also lets go of the held key, which would otherwise move the spot away from
    // the restored placement on the next frame.
    Select(spot.group, spot.name, spot.index);
    state.pageGroup = spot.group;
    state.pageSpotName = spot.name;
    state.pageSpotIndex = spot.index;
    SetSpot(spot);
    SelectSpot(spot.group, spot.name, spot.index);
    if (HasSelection()) SnapObjectToSpot(spot);
}

void LocationEditor::Select(Atom group, Atom name, int32_t index) {
    EditorState& state = State();
    state.selectionGroup = group;
    state.selectionName = name;
    state.selectionIndex = index;
    // A motion goes with the spot its key saved for undo: a held key would
    // move the next spot with no record to undo it by.
    state.heldKey = 0;
}

int32_t LocationEditor::UndoCount() {
    return State().undo.Count();
}

void LocationEditor::ClearUndo() {
    State().undo.Release();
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
    return State().classList.Count();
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

// Neither Reset nor SetActive clears the point, so it stays until the next pick.
void LocationEditor::SetPlacePosition(const Vec3& point) {
    State().placePosition = point;
}
Atom LocationEditor::PageGroup() {
    return State().pageGroup;
}
Atom LocationEditor::PageSpotName() {
    return State().pageSpotName;
}
int32_t LocationEditor::PageSpotIndex() {
    return State().pageSpotIndex;
}

Vec3 GetEditorPlacePosition() {
    return State().placePosition;
}

Vec3 GetEditorPlaceAngles() {
    return Vec3(0.0f, 0.0f, 0.0f);
}
