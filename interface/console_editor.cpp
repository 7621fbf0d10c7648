// The location editor's console page (page 6) and its clicks: the location
// picker, the spot table of a group, the object list of the category with
// its number filter, and the editor bar.

#include <cctype>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "database/db_character.h"
#include "database/db_ops.h"
#include "database/db_world.h"
#include "interface/console_print.h"
#include "interface/db_interface.h"
#include "interface/location_editor.h"
#include "interface/location_editor_state.h"
#include "world/location_proxy.h"

using console::Column;
using console::NextRow;
using console::Print;
using console::PrintHot;
using console::Word;
using location_editor::EditorState;
using location_editor::State;

namespace {

// The number at the start of the text as the C library's integer parse reads
// it (blanks, a sign, decimal digits; 0 without digits), held within +-10^9
// so that no text overflows it.
int64_t LeadingNumber(const char* text) {
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    bool negative = false;
    // One sign at most is taken, and the step past it happens for either: "-12" gives -12, "+-5"
    // gives 0.
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    int64_t value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
        // Digits are taken while the value is below 10^9, so the largest result has ten digits and
        // fits in int64; the rest are passed over.
        if (value < 1000000000) value = value * 10 + (*text - '0');
    }
    return negative ? -value : value;
}

// The category words and what they make of the category: a spot group or
// not, and its code.
struct CategoryRow {
    const char* word;
    bool isGroup;
    int32_t code;
};

// OnClick looks a clicked category up here; a word with no row, such as "char" or "camera", gets
// code 0 and no group. "PROPS" and "prop" share code 1, so they offer the same candidates but name
// the spots they add in different ways.
const CategoryRow kCategories[] = {
    {"PROPS", true, 1}, {"prop", false, 1},    {"ITEMS", true, 2},
    {"EXITS", true, 3}, {"collider", true, 4},
};

// The editor bar's entries, two cells apart.
struct BarEntry {
    // The text is what is shown, the object what is sent: the entry "character" sends "char". A
    // null object is sent as an empty atom.
    const char* text;
    const char* command;
    const char* object;
    int32_t colour;
};

const BarEntry kBarCommands[] = {
    {"save", "save", nullptr, 2},          {"undo", "undo", nullptr, 11},
    {"locations", "location", nullptr, 2}, {"spots", "spots", nullptr, 2},
    {"cancel", "cancel", nullptr, 4},
};
const BarEntry kBarGroups[] = {
    {"PROPS", "grp", "PROPS", 1},
    {"ITEMS", "grp", "ITEMS", 1},
    {"EXITS", "grp", "EXITS", 1},
};
const BarEntry kBarKinds[] = {
    {"prop", "grp", "prop", 3},
    {"character", "grp", "char", 3},
    {"camera", "grp", "camera", 3},
    {"collider", "grp", "collider", 3},
};

void PrintBarEntries(TextWindow& bar, const BarEntry* entries, int count) {
    for (int i = 0; i < count; ++i) {
        const BarEntry& entry = entries[i];
        PrintHot(bar, entry.text, entry.colour, entry.command,
                 entry.object ? Word(entry.object) : Atom(), 0);
        bar.cursorX += 2;
    }
}

// Appends the id once.
void AddOnce(AtomArray& list, std::unordered_set<int32_t>& seen, Atom id) {
    // insert reports whether the value was new, so the first occurrence keeps its place and later
    // ones are dropped. The list and the set must be used as a pair.
    if (id.Value() == Atom::kNone || !seen.insert(id.Value()).second) return;
    *list.AppendOne() = id;
}

bool IsNone(Atom atom) {
    return atom.Value() == Atom::kNone;
}

void BuildLocationPicker(TextWindow& list) {
    console::ColumnList columns(33, 50);
    for (DbObject* location : LocationEditor::ListLocations()) {
        if (!location || !columns.Next(list)) continue;
        // The id and the number go together: "locset" finds the record again from both.
        list.SetHot(Word("locset"), location->Id(), location->Number());
        list.templateCell.attribute = 3;
        list.PrintRecordId(location);
    }
}

void BuildSpotTable(TextWindow& list, TextWindow& groups, LocationProxy& proxy) {
    const EditorState& state = State();
    for (Atom group : proxy.GetSpotGroups()) {
        PrintHot(groups, AtomTable::Text(group), group == state.pageGroup ? 3 : 0, "grpset", group,
                 0);
        NextRow(groups);
    }
    if (IsNone(state.pageGroup)) return;
    console::ColumnList columns(50, 50);
    for (const SpotChoice& spot : proxy.GetGroupSpots(state.pageGroup)) {
        if (!columns.Next(list)) break;
        // The name, index and X are placed from the start of the cell Next has just taken: at
        // start 50 the index stands at 90, the X at 94.
        const int32_t start = columns.ColumnStart();
        // A group can hold a name more than once under different indexes, so both must agree.
        const bool chosen = spot.name == state.pageSpotName && spot.index == state.pageSpotIndex;
        PrintHot(list, AtomTable::Text(spot.name), chosen ? 3 : list.defaultAttribute, "spotset",
                 spot.name, spot.index);
        Column(list, start + 40);
        list.templateCell.attribute = spot.index == 0 ? 4 : list.defaultAttribute;
        list.PrintInt(spot.index, 0);
        Column(list, start + 44);
        PrintHot(list, "X", 11, "spotdel", spot.name, spot.index);
    }
}

// The waypoint spots of the page group's characters in this location, each
// addable.
void BuildWaypointSpots(TextWindow& groups, DbObject* location, LocationProxy& proxy) {
    const EditorState& state = State();
    AtomArray names;
    std::unordered_set<int32_t> seen;
    for (DbObject* record : DbInstancesOf(state.pageGroup, false)) {
        if (!ObjectPtr(record).IsFamily(Word("character"))) continue;
        const DbCharacter& character = *static_cast<DbCharacter*>(record);
        const int32_t n = character.WayptLocations.Count();
        // The two arrays are read as pairs, up to the shorter: with three locations and two spots,
        // the third location is left out.
        for (int32_t j = 0; j < n && j < character.WayptSpots.Count(); ++j) {
            if (character.WayptLocations[j] == location->Id())
                AddOnce(names, seen, character.WayptSpots[j]);
        }
    }
    for (Atom name : names) {
        const bool present = proxy.FindSpot(state.pageGroup, name, 0);
        PrintHot(groups, AtomTable::Text(name), present ? 4 : groups.defaultAttribute, "add", name,
                 0);
        NextRow(groups);
    }
}

// The ids the object list offers for the category code.
AtomArray Candidates(DbLocation* location) {
    const EditorState& state = State();
    AtomArray ids;
    std::unordered_set<int32_t> seen;
    auto addRecords = [&](const RecordArray& records) {
        for (DbObject* record : records) {
            if (record) AddOnce(ids, seen, record->Id());
        }
    };
    switch (state.categoryCode) {
        case 0:
            addRecords(DbObjectsOfKind(Word("character"), false));
            break;
        case 3:
        case 4:
            // Code 3 offers the exits, code 4 the exits and then the triggers. Without a location
            // the triggers are still offered.
            if (location) addRecords(location->Exits);
            if (state.categoryCode == 4) addRecords(DbObjectsOfKind(Word("trigger"), false));
            break;
        case 1:
        case 2: {
            const char* prefix = state.categoryCode == 1 ? "PRP" : "ITM";
            for (Atom id : state.classList) {
                const char* text = AtomTable::Text(id);
                // The prefix can reject only an id of three or more characters; a shorter one goes
                // on to the filter, which passes it for -1 and 0 alone.
                if (std::strlen(text) >= 3 && std::strncmp(text, prefix, 3) != 0) continue;
                if (LocationEditor::PassesFilter(id, state.filter)) AddOnce(ids, seen, id);
            }
            break;
        }
        default:
            break;
    }
    return ids;
}

void BuildObjectList(TextWindow& header, TextWindow& list, TextWindow& groups, DbLocation* location,
                     LocationProxy* proxy) {
    const EditorState& state = State();
    header.cursorX += 2;
    header.templateCell.attribute = 4;
    header.PrintAtom(state.category, 0);

    if (state.categoryCode == 0 && !IsNone(state.pageGroup) && location && proxy)
        BuildWaypointSpots(groups, location, *proxy);

    // For code 0 a click first chooses the page group, whose waypoint spots can then be added from
    // the groups window; for the other codes it adds a spot at once.
    const char* command = state.categoryCode == 0 ? "chasel" : "add";
    console::ColumnList columns(33, 50);
    for (Atom id : Candidates(location)) {
        if (!columns.Next(list)) break;
        int32_t colour = list.defaultAttribute;
        if (id == state.pageGroup) {
            colour = 3;
        } else if (proxy) {
            // Looks for the spot under the names "add" would give it: category and id for a group
            // category, id and "default" otherwise. The two must change together.
            const bool present = state.categoryIsGroup ? proxy->FindSpot(state.category, id, 0)
                                                       : proxy->FindSpot(id, Word("default"), 0);
            if (present) colour = 4;
        }
        PrintHot(list, AtomTable::Text(id), colour, command, id, 0);
    }
}

void BuildFilters(TextWindow& header) {
    Column(header, 60);
    PrintHot(header, "[]", 3, "filter", Atom(), -1);
    header.cursorX += 2;
    PrintHot(header, "GL", 3, "filter", Atom(), 0);
    const char* const named[] = {"GEN", "BLD", "GLX"};
    for (int32_t filter = 1; filter <= 15; ++filter) {
        header.cursorX += 2;
        char label[16];
        std::snprintf(label, sizeof label, "%i", filter);
        // 1 to 12 are shown as numbers, 13 to 15 as names: 13 gives named[0], "GEN". PassesFilter
        // has the same names in the same order.
        PrintHot(header, filter <= 12 ? label : named[filter - 13], 0, "filter", Atom(), filter);
    }
}

void BuildBar(TextWindow& bar) {
    PrintBarEntries(bar, kBarCommands, 5);
    Column(bar, 60);
    PrintBarEntries(bar, kBarGroups, 3);
    bar.cursorX += 8;  // ten cells after "EXITS"
    PrintBarEntries(bar, kBarKinds, 4);
}

void SelectAndSend(Atom group, Atom name, int32_t index) {
    LocationEditor::Select(group, name, index);
    LocationEditor::SelectSpot(group, name, index);
}

}  // namespace

// Tests the id's text from its fifth character on. "ABC_12x" passes filter 12, "ABC_GEN" passes
// 13; the latter has no leading digits and so passes 0 as well. A number outside -1 to 15 passes
// nothing.
bool LocationEditor::PassesFilter(Atom id, int32_t filter) {
    if (filter == -1) return true;
    const char* text = AtomTable::Text(id);
    if (std::strlen(text) < 6) return filter == 0;
    const char* const named[] = {"GEN", "BLD", "GLX"};
    if (filter >= 13 && filter <= 15) return std::strncmp(text + 4, named[filter - 13], 3) == 0;
    if (filter >= 0 && filter <= 12) return LeadingNumber(text + 4) == filter;
    return false;
}

// Redraws all four windows from the editor state, which OnClick changes. The current record and
// the proxy may each be null: the picker needs neither, the spot table is skipped without a proxy,
// and the object list copes without either.
void LocationEditor::BuildPage(DbInterface& console) {
    TextWindow& header = console.Window(kWinEditorHeader);
    TextWindow& list = console.Window(kWinEditorList);
    TextWindow& groups = console.Window(kWinEditorGroups);
    TextWindow& bar = console.Window(kWinEditorBar);
    for (TextWindow* window : {&header, &list, &groups, &bar}) {
        window->Clear();
        window->wrap = false;
    }
    DbObject* current = ValidateLocation();
    if (current) header.PrintAtom(current->Id(), 0);
    DbLocation* location =
        ObjectPtr(current).IsFamily(Word("location")) ? static_cast<DbLocation*>(current) : nullptr;
    LocationProxy* proxy = CurrentLocation();

    const EditorState& state = State();
    if (state.pageView.IsText("location")) {
        BuildLocationPicker(list);
    } else if (state.pageView.IsText("spots")) {
        if (proxy) BuildSpotTable(list, groups, *proxy);
    } else {
        BuildObjectList(header, list, groups, location, proxy);
    }
    BuildFilters(header);
    BuildBar(bar);
}

// Each command changes the state or the spots, then the page is marked dirty so that it is drawn
// anew; an unknown command only does the latter.
void LocationEditor::OnClick(DbInterface& console, Atom command, Atom object, int32_t number) {
    EditorState& state = State();
    if (command.IsText("add")) {
        SpotRecord spot;
        // A chosen page group comes before the category: the object is then a spot name for that
        // group. Without one, a group category holds the object as a name, and other categories
        // make the object itself the group.
        if (!IsNone(state.pageGroup)) {
            spot.group = state.pageGroup;
            spot.name = object;
        } else if (state.categoryIsGroup) {
            spot.group = state.category;
            spot.name = object;
        } else {
            spot.group = object;
            spot.name = Word("default");
        }
        spot.position = GetEditorPlacePosition();
        spot.orientation = GetEditorPlaceAngles();
        spot.scale = Vec3(1.0f, 1.0f, 1.0f);
        // The selection moves only if the spot was added. SelectSpot below runs in both cases,
        // with the selection the state holds after the contents are listed again.
        if (AddSpot(spot)) Select(spot.group, spot.name, spot.index);
        ListContents();
        SelectSpot(state.selectionGroup, state.selectionName, state.selectionIndex);
    } else if (command.IsText("chasel")) {
        state.pageGroup = object;
    } else if (command.IsText("grp")) {
        state.category = object;
        // Left set, the old group would receive the next "add".
        state.pageGroup = Atom();
        // The defaults for a word the table lacks; they must be set before the search, which
        // writes only on a match.
        state.categoryIsGroup = false;
        state.categoryCode = 0;
        for (const CategoryRow& row : kCategories) {
            if (!object.IsText(row.word)) continue;
            state.categoryIsGroup = row.isGroup;
            state.categoryCode = row.code;
        }
        ListSpotsOfGroup(object);
        SelectAndSend(object, Atom(), 0);
        state.pageView = Atom();
    } else if (command.IsText("save")) {
        SaveAllSpots();
    } else if (command.IsText("undo")) {
        // The bar's "undo" is the key 'U'.
        Undo();
    } else if (command.IsText("filter")) {
        state.pageGroup = Atom();
        state.filter = number;
    } else if (command.IsText("location")) {
        state.pageView = Word("location");
    } else if (command.IsText("spots")) {
        state.pageSpotName = Atom();
        state.pageSpotIndex = 0;
        state.pageGroup = Atom();
        state.pageView = Word("spots");
    } else if (command.IsText("locset")) {
        // Done before the location changes, so that no undo step carries over into the new one.
        ClearUndo();
        SetLocation(ObjectPtr(object, number).Get());
        ListContents();
        Select(Atom(), Atom(), 0);
        state.pageView = Atom();
    } else if (command.IsText("grpset")) {
        // The old choice is dropped because the new group may hold the same name and index, which
        // would then be shown as chosen.
        state.pageSpotName = Atom();
        state.pageSpotIndex = 0;
        state.pageGroup = object;
        Select(object, Atom(), 0);
        ListSpotsOfGroup(object);
        SelectSpot(object, Atom(), 0);
    } else if (command.IsText("spotset")) {
        state.pageSpotName = object;
        state.pageSpotIndex = number;
        SelectAndSend(state.pageGroup, object, number);
    } else if (command.IsText("spotdel")) {
        DeleteSpot(state.pageGroup, object, number);
        ListContents();
        Select(Atom(), Atom(), 0);
    }
    console.SetConsoleDirty(true);
}
