// The Queue command: a character's action request made from a script's
// values, or a cancellation of its actions.

#include <algorithm>

#include "database/db_character.h"
#include "database/record_names.h"
#include "script/script_object.h"

namespace {

// Needs no value after the keyword, so a match in the last place counts too. The scan starts at
// index 0, the form word itself.
bool HasOption(ScriptValueList& values, Atom keyword) {
    return FindKeyword(values, keyword, 0) >= 0;
}

// `at` must come from FindKeyword with needed 3, which guarantees that at + 3 is inside the list.
// With five values and the keyword at 1, the vector is read from 2, 3 and 4.
Vec3 OptionVector(ScriptValueList& values, int32_t at) {
    return Vec3(values[at + 1].View().ToFloat(), values[at + 2].View().ToFloat(),
                values[at + 3].View().ToFloat());
}

// The record an option's path names: from the own record, else from the
// target character.
DbObject* OptionRecord(ScriptValueList& values, Atom keyword, DbObject* own, DbObject* target) {
    // A keyword standing last has no path after it and counts as absent.
    const int32_t at = FindKeyword(values, keyword, 1);
    if (at < 0) return nullptr;
    const ScriptValue path = ScriptValue::FromAtom(values[at + 1].View().ToAtom());
    // The order matters for relative paths: an "@" path is tried from `own` first, and the target
    // is the base only when that finds nothing.
    if (DbObject* found = ScriptValueToRecord(path, own)) return found;
    return ScriptValueToRecord(path, target);
}

}  // namespace

// Turns the values into one request in three stages: the form word fills the words, vectors and
// flags, then the options common to all forms are applied, then the request is queued. The
// cancelling forms return before any request is made.
void RunQueueCommand(DbObject* target, const ScriptValueList& arguments, DbObject* own) {
    if (!ObjectPtr(target).IsFamily(AtomOf<"character">()) || arguments.Count() == 0) return;
    auto* character = static_cast<DbCharacter*>(target);
    ObjectCommandServices& services = GetObjectCommandServices();
    // View() is not const and points into the value it is called on, so the values are read from a
    // local copy.
    ScriptValueList values = CopyScriptValueList(arguments);
    const int32_t count = values.Count();
    const Atom form = values[0].View().ToAtom();

    if (form == AtomOf<"END">()) {
        services.cancelAllActions(character);
        return;
    }
    if (form == AtomOf<"BEGIN">()) {
        services.clearActionQueue(character);
        return;
    }
    if (form == AtomOf<"CANCEL">()) {
        services.cancelActions(character);
        return;
    }

    ScriptActionRequest request;
    // makeActionRequest runs before the fields are set, so the script's values override whatever
    // it filled in. BRANCH needs both its words valid, otherwise nothing is requested.
    if (form == AtomOf<"BRANCH">()) {
        if (count < 3) return;
        const Atom event = values[1].View().ToAtom();
        const Atom branch = values[2].View().ToAtom();
        if (!event.IsValid() || !branch.IsValid()) return;
        services.makeActionRequest(character, AtomOf<"BRANCH">(), nullptr, request);
        request.word1 = event;
        request.word2 = branch;
        if (HasOption(values, AtomOf<"WAIT">())) request.word3 = 1;
        request.reach = -1.0f;
    } else if (form == AtomOf<"PLAY">()) {
        if (count < 2) return;
        const Atom animation = values[1].View().ToAtom();
        if (!animation.IsValid()) return;
        services.makeActionRequest(character, AtomOf<"PLAY">(), nullptr, request);
        request.word1 = animation;
        request.word2 = Atom();
        request.word3 = 0;
        // Options may stand in any order, since each is searched by keyword. One without enough
        // values after it leaves the default set just before.
        if (const int32_t at = FindKeyword(values, AtomOf<"BRANCH">(), 1); at >= 0)
            request.word2 = values[at + 1].View().ToAtom();
        request.vector1 = Vec3(1.0f, 0.0f, 0.0f);
        if (const int32_t at = FindKeyword(values, AtomOf<"SPEED">(), 1); at >= 0)
            request.vector1.x = values[at + 1].View().ToFloat();
        request.vector2 = Vec3();
        if (const int32_t at = FindKeyword(values, AtomOf<"CLIP">(), 2); at >= 0) {
            request.vector2.x = values[at + 1].View().ToFloat();
            request.vector2.y = values[at + 2].View().ToFloat();
        }
        if (HasOption(values, AtomOf<"CANCEL">())) request.word3 = 1;
        request.reach = 5.0f;
    } else {
        services.makeActionRequest(character, form, nullptr, request);
        if (const int32_t at = FindKeyword(values, AtomOf<"Spot">(), 1); at >= 0) {
            // The spot is carried as written; the character resolves it.
            const Atom text = values[at + 1].View().ToAtom();
            const ObjectHandleArray parts =
                text.IsValid() ? ParseRecordPath(text.Text()) : ObjectHandleArray();
            // Only the first two parts of the path count. A single part is taken as belonging to
            // the character, whose id then fills word1; a path with no parts leaves the words as
            // they were.
            if (parts.Count() >= 2) {
                request.word1 = parts[0].id;
                request.word2 = parts[1].id;
                request.word3 = parts[1].number;
            } else if (parts.Count() == 1) {
                request.word1 = character->Id();
                request.word2 = parts[0].id;
                request.word3 = parts[0].number;
            }
        }
        if (const int32_t at = FindKeyword(values, AtomOf<"Position">(), 3); at >= 0)
            request.vector1 = OptionVector(values, at);
        if (const int32_t at = FindKeyword(values, AtomOf<"Orientation">(), 3); at >= 0)
            request.vector2 = OptionVector(values, at);
        // The bits are or-ed in, so flags the request already carries stay; GO together with TURN
        // adds 3.
        if (HasOption(values, AtomOf<"GO">())) request.flags |= 1;
        if (HasOption(values, AtomOf<"TURN">())) request.flags |= 2;
    }
    // A request without an action, or for a character whose queue is locked,
    // is dropped.
    if (!request.action || character->LockQueue != 0) return;

    // Focus and selection are replaced only when the path resolves, so a bad path keeps what the
    // request already had.
    if (DbObject* focus = OptionRecord(values, AtomOf<"FOCUS">(), own, target))
        request.focus = focus;
    if (DbObject* selected = OptionRecord(values, AtomOf<"SELECT">(), own, target))
        request.selected = selected;
    // A negative number is the reach itself: RANGE -3 gives 3.0. Without RANGE the reach set by
    // the form stays.
    if (const int32_t at = FindKeyword(values, AtomOf<"RANGE">(), 1); at >= 0) {
        const int32_t n = values[at + 1].View().ToInt();
        if (n < 0) {
            // Through float: the magnitude of the smallest int32 has no int32.
            request.reach = -static_cast<float>(n);
        } else {
            // Script numbers are one above the brain's index: 0 asks for index -1, the default, 1
            // to 5 for indexes 0 to 4, and 6 or more for 5, above the last.
            request.reach = services.getReach(character, std::min(n, 6) - 1);
        }
    }
    request.unforced = HasOption(values, AtomOf<"FORCE">()) ? 0 : 1;
    // BEGIN as the form word has returned long before, so here it can only be an option, asking
    // for the front of the queue.
    services.queueAction(character, request, HasOption(values, AtomOf<"BEGIN">()));
}
