// The variables declared by the "vars" blocks of an object's definition
// document, and the object's icon.

#include "database/storage.h"
#include "foundation/text_document.h"
#include "script/script_host.h"

namespace {

// The icon of a definition document: "default" unless a "model" block names
// one with "IconName" (the last such block wins).
Atom DocumentIcon(TextDocument& document) {
    SharedString icon("default");
    const Atom model = AtomOf<"model">();
    const Atom iconName = AtomOf<"IconName">();
    // The search moves a position kept in the document, so it has to start from the top whatever
    // was looked up before.
    document.Rewind();
    while (document.FindBlock(model, Atom())) {
        const int32_t entry = document.FindEntry(iconName);
        // An entry that is missing or has no strings leaves the icon found so far, so an empty
        // "IconName" does not undo an earlier block's.
        if (entry >= 0 && document.GetStringList(entry).Count() > 0) {
            icon = document.GetText(entry);
        }
    }
    return AtomTable::InternString(icon);
}

}  // namespace

// An empty `names` lets every declared variable through; otherwise only the listed ones are set.
// The icon is updated whatever the filter says, and without a document nothing changes.
void ScriptHost::CreateVarsFromRecord(const AtomArray& names) {
    TextDocument* document = StorageFindBlock(kind_, definitionName_);
    if (!document) return;
    icon_ = DocumentIcon(*document);

    const Atom vars = AtomOf<"vars">();
    const Atom save = AtomOf<"SAVE">();
    // DocumentIcon has run its search to the end of the document, so without this no "vars" block
    // would be found.
    document->Rewind();
    while (document->FindBlock(vars, Atom())) {
        const bool saving = document->GetBlockName() == save;
        AtomArray collected;
        for (int32_t e = 0; e < document->GetEntryCount(); ++e) {
            const Atom name = document->GetEntryName(e);
            if (names.Count() > 0 && names.IndexOf(name) < 0) continue;
            const Atom type = document->GetEntryType(e);
            if (type.IsText("ATOM") || type.IsText("REFERENCE")) {
                Atom value = document->GetAtom(e, Atom());
                // A variable that already exists, own or bound, is written through its view, so of
                // two INTEGER entries with one name, 3 and then 5, the 5 stays. The view of the
                // local value is needed only during Assign.
                variables_.FindOrCreate(name, kTypeAtom).Assign(TypedValue::BindAtom(&value));
            } else if (type.IsText("FLOAT")) {
                float value = document->GetFloat(e, 0.0f);
                variables_.FindOrCreate(name, kTypeFloat).Assign(TypedValue::BindFloat(&value));
            } else if (type.IsText("INTEGER")) {
                int32_t value = document->GetInt(e, 0);
                variables_.FindOrCreate(name, kTypeInteger).Assign(TypedValue::BindInteger(&value));
            } else {
                // Skipping here also keeps the name out of `collected`, so no name is marked saved
                // without a variable.
                continue;
            }
            if (saving) *collected.AppendOne() = name;
        }
        variables_.MarkSaved(collected, true);
    }
}
