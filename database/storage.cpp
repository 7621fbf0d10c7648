/*
 * Keeps one process-wide record of the current user, the user's folders, the database sources and
 * the settings document. StorageInit fills it in a fixed order, because the user name decides the
 * folders, and the folders decide where the source list and the settings are read. Lookups then
 * walk the loaded sources from last to first, and an export writes the document such a lookup
 * finds into the work folder. The pointers and references handed out lead into this shared state,
 * so StorageInit, StorageReloadSources and StorageRelease change or end what they refer to.
 */
#include "database/storage.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "foundation/file_stream.h"
#include "foundation/text_document.h"
#include "foundation/text_document_path.h"
#include "platform/win/files.h"

namespace {

// Sources are held by pointer so that each StorageSource keeps its address while the vector grows.
// A pointer from StorageSourceAt holds until StorageRelease clears the list.
struct StorageState {
    Atom database;
    SharedString userName;
    FolderListing userFolder;
    FolderListing saveFolder;
    FolderListing workFolder;
    TextDocument userSettings;
    std::vector<std::unique_ptr<StorageSource>> sources;
};

StorageState& State() {
    static StorageState state;
    return state;
}

bool FlagSet(const AtomArray& flags, const char* flag) {
    for (Atom atom : flags) {
        if (atom.IsText(flag)) return true;
    }
    return false;
}

// Uses a throwaway listing, so testing a path leaves the listings in the state untouched.
bool CanList(const char* path) {
    FolderListing probe;
    return probe.List(path);
}

void FindUserFolders(StorageState& state) {
    const SharedString user = JoinPath(SharedString("Users"), state.userName.CStr());
    // Both levels must be listable, otherwise the whole layout falls back to the current folder.
    // For the user "_default" and the database "server" the folders are Users/_default,
    // Users/_default/Save and finally Users/_default/Work/server.
    if (CanList("Users") && CanList(user.CStr())) {
        state.userFolder.List(user.CStr());
        state.saveFolder.List(JoinPath(user, "Save").CStr());
        const SharedString work = JoinPath(user, "Work");
        state.workFolder.List(work.CStr());
        state.workFolder.List(JoinPath(work, state.database.Text()).CStr());
    } else {
        // The work folder is not listed in this branch. It stays as StorageRelease cleared it, so
        // StorageExportBlock finds no sub-folder there and writes nothing.
        state.saveFolder.List("Save");
        state.userFolder.List("");
    }
}

// The user's documents (the sources list and the settings) lie in the game folder,
// the working folder: their includes may name any regular file inside it (".."
// that stays inside is fine) but none outside it, links followed.
TextLoadOptions UserDocumentOptions() {
    TextLoadOptions options;
    // Built as a one-character string: GCC 12 at -O2 misreads assigning the
    // literal here as an overlapping copy (-Wrestrict).
    options.confineRoot = std::string(1, '.');
    return options;
}

// Needs userFolder and database to be set already. The order of the blocks becomes the order of
// the sources, and with it their precedence.
void ReadSources(StorageState& state) {
    TextDocument global;
    global.LoadFile(JoinPath(state.userFolder.folder, "global.hxm").CStr(), kCombineDuplicate,
                    UserDocumentOptions());
    const Atom source = AtomOf<"Source">();
    const Atom flagsName = AtomOf<"Flags">();
    Atom kind;
    Atom name;
    global.Rewind();
    while (global.NextBlockHeader(kind, name)) {
        if (!kind.IsText("database")) continue;
        SharedString folder = global.GetText(global.FindEntry(source));
        if (folder.IsEmpty()) folder = "database";
        // The sources lie in the game folder: one outside it (an absolute folder or
        // one naming a parent folder) is left out, with its line.
        if (const std::string why = ConfinedPathRefusal(folder.CStr()); !why.empty()) {
            std::fprintf(stderr,
                         "global.hxm: the database '%s' names the folder '%s': %s; it is not "
                         "read\n",
                         name.Text(), folder.CStr(), why.c_str());
            continue;
        }
        state.sources.push_back(std::make_unique<StorageSource>());
        StorageSource& entry = *state.sources.back();
        entry.name = name;
        const AtomArray flags = global.GetAtomList(global.FindEntry(flagsName));
        // The test above sees the folder as written in the block; the user's folder is put in
        // front only afterwards. "mods" with USER becomes "Users/_default/mods" for that user.
        if (FlagSet(flags, "USER")) folder = JoinPath(state.userFolder.folder, folder.CStr());
        entry.folder = folder;
        entry.import = FlagSet(flags, "IMPORT") ? 1 : 0;
        entry.exportCache = FlagSet(flags, "EXPORT") ? 1 : 0;
        // Loading comes last because StorageLoadSource gets its folder and flags from the entry. A
        // source without INSTALL, or with a folder that cannot be listed, still takes its place in
        // the list, just without documents.
        if (FlagSet(flags, "INSTALL") && !folder.IsEmpty() && CanList(folder.CStr())) {
            StorageLoadSource(entry, state.database);
        }
    }
}

// When two sources hold the same class and name, the later one hides the earlier. The cursor is
// left where it was; StorageFindBlock does the rewinding.
TextDocument* FindDocument(Atom className, Atom name) {
    const auto& sources = State().sources;
    for (auto it = sources.rbegin(); it != sources.rend(); ++it) {
        if (TextDocument* doc = (*it)->Find(className, name)) return doc;
    }
    return nullptr;
}

}  // namespace

void StorageInit(Atom database, std::string* problem) {
    StorageState& state = State();
    // Clears the state in place, so the reference taken above stays valid. Without it, a second
    // start would add its sources to the old ones.
    StorageRelease();
    state.userName = ReadUserName(problem);
    if (state.userName.IsEmpty()) state.userName = "_default";
    state.database = database;
    FindUserFolders(state);
    ReadSources(state);
    const SharedString settings = JoinPath(
        state.userFolder.folder, PathWithExtension(database.Text(), AtomOf<"hxm">()).CStr());
    state.userSettings.LoadFile(settings.CStr(), kCombineDuplicate, UserDocumentOptions());
    state.userSettings.NextBlock();
}

// Keeps the list from the last StorageInit and does not read global.hxm again, so changed blocks
// need a new StorageInit. The tables are destroyed before the folder is tested, so a source whose
// folder has gone ends up empty. Document pointers obtained earlier must be dropped.
void StorageReloadSources() {
    StorageState& state = State();
    for (auto& source : state.sources) {
        source->DestroyTables();
        if (!source->folder.IsEmpty() && CanList(source->folder.CStr())) {
            StorageLoadSource(*source, state.database);
        }
    }
}

void StorageRelease() {
    StorageState& state = State();
    state.sources.clear();
    state.userFolder.Clear();
    state.saveFolder.Clear();
    state.workFolder.Clear();
    state.userName.Release();
    state.userSettings.Clear();
    state.database = Atom();
}

int32_t StorageSourceCount() {
    return static_cast<int32_t>(State().sources.size());
}

const StorageSource* StorageSourceAt(int32_t index) {
    const auto& sources = State().sources;
    // The negative test has to come before the cast to size_t, which would turn -1 into a huge
    // index.
    if (index < 0 || index >= static_cast<int32_t>(sources.size())) return nullptr;
    return sources[static_cast<size_t>(index)].get();
}

void StorageSourceFolder(SharedString& folder, int32_t index) {
    const StorageSource* source = StorageSourceAt(index);
    folder = source ? source->folder : SharedString("");
}

TextDocument* StorageFindBlock(Atom className, Atom name) {
    TextDocument* doc = FindDocument(className, name);
    if (doc) doc->Rewind();
    return doc;
}

// True does not prove that a file was written: it also covers each case where there was nothing to
// do. Only a failed write gives false.
bool StorageExportBlock(Atom className, Atom name, std::string* error) {
    const FolderListing& work = State().workFolder;
    if (work.folders.Count() < 1) return true;
    // The class and name become path components inside the work folder; names
    // read from a cache could hold anything, so nothing may lead outside it.
    if (!IsPlainPathComponent(className.Text()) || !IsPlainPathComponent(name.Text())) return true;
    const SharedString classFolder = JoinPath(work.folder, className.Text());
    if (!CanList(classFolder.CStr())) return true;
    const SharedString target =
        JoinPath(classFolder, PathWithExtension(name.Text(), AtomOf<"hxm">()).CStr());
    TextDocument* doc = FindDocument(className, name);
    if (!doc) return true;
    const SharedStringArray lines = doc->ToLines();
    const std::string path = platform::win::ResolvePathCase(target.CStr());
    return WriteFileByRename(
        path.c_str(),
        [&](const char* temporary) {
            FileStream file(temporary, true);
            bool written = true;
            for (const SharedString& line : lines)
                written = written && file.Write(line.CStr(), line.Length()) && file.Write("\n", 1);
            // Close comes first in the condition so that it runs even after a failed write. A
            // failure in either one makes the callback report false.
            return file.Close() && written;
        },
        error);
}

Atom DatabaseName() {
    return State().database;
}
// This and the accessors below return references into the one state object. They stay valid, but
// their contents change with the next StorageInit or StorageRelease, so copy what must last
// longer.
const SharedString& UserName() {
    return State().userName;
}
const FolderListing& UserFolder() {
    return State().userFolder;
}
const FolderListing& SaveFolder() {
    return State().saveFolder;
}
const FolderListing& WorkFolder() {
    return State().workFolder;
}
// Changes made through this reference are held in memory, and StorageRelease clears them with the
// document.
TextDocument& UserSettings() {
    return State().userSettings;
}
