/*
 * Keeps the list of traced record names and appends one formatted line per event to an object's
 * trace file. LoadDebugList reads the names from the settings and passes them through
 * SetDebugList, which filters them. WriteLine does not look at that list, so callers decide with
 * IsOn and IsTraced whether to call it.
 */
#include "script/script_trace.h"

#include "database/object_handle.h"
#include "database/storage.h"
#include "foundation/log.h"
#include "foundation/shared_string.h"
#include "foundation/text_document.h"
#include "foundation/wfile.h"
#include "script/script_switches.h"

namespace {

AtomArray& Traced() {
    static AtomArray names;
    return names;
}

// A record id names its trace file, so only plain file names are traced:
// letters, digits, '_', '.' and '-', never "..".
bool IsSafeFileName(const char* text) {
    // An empty name is refused here because the loop below would never run and would accept it.
    if (text[0] == '\0') return false;
    for (const char* c = text; *c; ++c) {
        const bool plain = (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') ||
                           (*c >= '0' && *c <= '9') || *c == '_' || *c == '.' || *c == '-';
        // Looking one character ahead stays inside the text, since at the last character it reads
        // the terminator. "a.b" passes, while "a..b" and "a/b" do not.
        if (!plain || (c[0] == '.' && c[1] == '.')) return false;
    }
    return true;
}

}  // namespace

void ScriptTrace::LoadDebugList() {
    TextDocument& settings = UserSettings();
    SetDebugList(settings.GetAtomList(settings.FindEntry(AtomOf<"DebugList">())));
}

void ScriptTrace::SetDebugList(const AtomArray& names) {
    // The new list is built aside and replaces the old one as a whole, so names traced before do
    // not carry over.
    AtomArray kept;
    for (Atom name : names) {
        if (!IsSafeFileName(name.Text())) {
            ScriptLog.Printf(
                "ScriptTrace::SetDebugList warning: '%s' is no plain file name, not traced",
                name.Text());
            continue;
        }
        *kept.AppendOne() = name;
    }
    Traced() = kept;
}

bool ScriptTrace::IsOn() {
    return Traced().Count() > 0;
}

bool ScriptTrace::IsTraced(Atom name) {
    return Traced().IndexOf(name) >= 0;
}

const AtomArray& ScriptTrace::TracedNames() {
    return Traced();
}

SharedString ScriptTrace::FormatText(Atom event, Atom param, Atom dollar, float delay, Atom node) {
    SharedString text;
    // The sign of the delay picks the form: 1.5 prints "IN 1.500000", -1 prints "XX", and 0 prints
    // blanks of the same width, which keeps the columns aligned.
    if (delay > 0.0f) {
        SharedString::Format(text, ">> %s %s ($ = %s) IN %f", event.Text(), param.Text(),
                             dollar.Text(), static_cast<double>(delay));
    } else if (delay < 0.0f) {
        SharedString::Format(text, "XX %s %s ($ = %s)", event.Text(), param.Text(), dollar.Text());
    } else {
        SharedString::Format(text, "   %s %s ($ = %s)", event.Text(), param.Text(), dollar.Text());
    }
    if (node.IsValid()) {
        text.Append(" [");
        text.Append(node.Text());
        text.Append("]");
    }
    return text;
}

void ScriptTrace::WriteLine(Atom name, int32_t number, Atom event, Atom param, Atom dollar,
                            float delay, Atom node) {
    // Checked again because the name comes from the caller and need not have passed SetDebugList.
    if (!IsSafeFileName(name.Text())) return;
    SharedString path = SharedString("Debug/").Concat(ObjectHandle::Format(name, number).CStr());
    path.Append(".hxm");
    WFile file;
    // Open returns 0 on success; on failure the line is dropped without a message.
    if (file.Open(path.CStr(), WFileBase::kModeAppend) != 0) return;
    SharedString line;
    SharedString::Format(line, " %8i | %s\n", FrameCounter,
                         FormatText(event, param, dollar, delay, node).CStr());
    file.Write(line.CStr(), line.Length());
    file.Close();
}
