#include "script/script_trace.h"

#include "database/object_handle.h"
#include "database/storage.h"
#include "foundation/shared_string.h"
#include "foundation/text_document.h"
#include "foundation/wfile.h"
#include "script/script_switches.h"

namespace {

AtomArray& Traced() {
    static AtomArray names;
    return names;
}

}  // namespace

void ScriptTrace::LoadDebugList() {
    TextDocument& settings = UserSettings();
    SetDebugList(settings.GetAtomList(settings.FindEntry(AtomTable::Intern("DebugList"))));
}

void ScriptTrace::SetDebugList(const AtomArray& names) {
    AtomArray copy = names;
    copy.MakeUnique();
    Traced() = copy;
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
    SharedString path = SharedString("Debug/").Concat(ObjectHandle::Format(name, number).CStr());
    path.Append(".hxm");
    WFile file;
    if (file.Open(path.CStr(), WFileBase::kModeAppend) != 0) return;
    SharedString line;
    SharedString::Format(line, " %8i | %s\n", FrameCounter,
                         FormatText(event, param, dollar, delay, node).CStr());
    file.Write(line.CStr(), line.Length());
    file.Close();
}
