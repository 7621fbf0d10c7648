#include "database/storage_source.h"

#include <cstdio>
#include <string>

#include "database/storage_folder.h"
#include "database/storage_paths.h"
#include "foundation/file_stream.h"
#include "foundation/text_document.h"
#include "platform/win/files.h"

namespace {

// Folders nested deeper than this inside one class are not read: a folder link
// that points back up would otherwise be followed forever.
constexpr int kMaxClassFolderDepth = 32;

SharedString CachePath(const StorageSource& source, Atom db) {
    return JoinPath(source.folder, PathWithExtension(db.Text(), AtomOf<"hxv">()).CStr());
}

// The documents of a source are in the game folder: their includes stay in the
// source's folder (no "..", no absolute path, no link that leads out of it) and
// read only regular files. A refused include has its error line and contributes
// nothing.
TextLoadOptions SourceDocumentOptions(const SharedString& sourceFolder) {
    TextLoadOptions options;
    options.confineIncludes = true;
    options.confineRoot =
        sourceFolder.IsEmpty() ? "." : platform::win::ResolvePathCase(sourceFolder.CStr());
    return options;
}

void StorageScanClassFolder(StorageClassTable& table, const SharedString& path, int depth,
                            const TextLoadOptions& options) {
    if (depth > kMaxClassFolderDepth) return;
    FolderListing listing;
    if (!listing.List(path.CStr())) return;
    const Atom hxm = AtomOf<"hxm">();
    for (const SharedString& file : listing.files) {
        if (PathExtensionAtom(file.CStr()) != hxm) continue;
        const Atom name = AtomTable::InternString(PathWithoutExtension(file.CStr()));
        if (table.names.IndexOf(name) >= 0) continue;  // the first file found wins
        auto* doc = new TextDocument();
        doc->LoadFile(JoinPath(path, file.CStr()).CStr(), kCombineDuplicate, options);
        *table.names.AppendOne() = name;
        *table.docs.AppendOne() = doc;
    }
    for (const SharedString& sub : listing.folders) {
        StorageScanClassFolder(table, JoinPath(path, sub.CStr()), depth + 1, options);
    }
}

}  // namespace

StorageClassTable::~StorageClassTable() {
    for (TextDocument* doc : docs)
        delete doc;
}

TextDocument* StorageClassTable::Find(Atom name) const {
    const int i = names.IndexOf(name);
    return i >= 0 && i < docs.Count() ? docs[i] : nullptr;
}

StorageSource::~StorageSource() {
    DestroyTables();
}

void StorageSource::DestroyTables() {
    for (StorageClassTable* table : tables)
        delete table;
    tables.Release();
    classes.Release();
}

TextDocument* StorageSource::Find(Atom className, Atom docName) const {
    const int c = classes.IndexOf(className);
    if (c < 0 || c >= tables.Count()) return nullptr;
    return tables[c]->Find(docName);
}

void StorageScanSource(StorageSource& source, const char* path) {
    FolderListing listing;
    if (!listing.List(path)) return;
    // The documents of the folder share one budget of included text: what
    // they splice together is bounded by what the folder holds.
    TextLoadBudget budget;
    TextLoadOptions options = SourceDocumentOptions(listing.folder);
    options.budget = &budget;
    for (const SharedString& sub : listing.folders) {
        *source.classes.AppendOne() = AtomTable::InternString(sub);
        auto* table = new StorageClassTable();
        *source.tables.AppendOne() = table;
        StorageScanClassFolder(*table, JoinPath(listing.folder, sub.CStr()), 0, options);
    }
}

bool StorageReadCache(StorageSource& source, Archive& archive) {
    source.DestroyTables();
    AtomArray classes;
    if (!ReadAtomArray(archive, classes)) return false;
    for (Atom className : classes) {
        auto* table = new StorageClassTable();
        *source.classes.AppendOne() = className;
        *source.tables.AppendOne() = table;
        if (!ReadAtomArray(archive, table->names)) {
            source.DestroyTables();
            return false;
        }
        for (int32_t i = 0, n = table->names.Count(); i < n; ++i) {
            auto* doc = new TextDocument();
            *table->docs.AppendOne() = doc;
            if (!doc->ReadBinary(archive)) {
                source.DestroyTables();
                return false;
            }
        }
    }
    return true;
}

bool StorageWriteCache(StorageSource& source, Atom db, std::string* error) {
    if (source.folder.IsEmpty()) return false;
    FolderListing listing;
    if (!listing.List(source.folder.CStr())) return false;
    const std::string path = platform::win::ResolvePathCase(CachePath(source, db).CStr());
    // Replaced whole: a cache cut short by a full disk never takes the place of
    // a good one (and a failed write leaves no cache that would need removing).
    return WriteFileByRename(
        path.c_str(),
        [&](const char* temporary) {
            FileStream file(temporary, true);
            Archive archive;
            archive.BeginWrite(file);
            bool written = WriteAtomArray(archive, source.classes);
            for (int c = 0; written && c < source.tables.Count(); ++c) {
                const StorageClassTable& table = *source.tables[c];
                written = WriteAtomArray(archive, table.names);
                for (int i = 0; written && i < table.docs.Count(); ++i) {
                    written = table.docs[i]->WriteBinary(archive);
                }
            }
            written = written && archive.FinishWrite();
            return file.Close() && written;
        },
        error);
}

void StorageLoadSource(StorageSource& source, Atom db) {
    if (!source.import) {
        const std::string path = platform::win::ResolvePathCase(CachePath(source, db).CStr());
        FileStream file(path.c_str(), false);
        Archive archive;
        if (archive.OpenRead(file) && StorageReadCache(source, archive)) return;
        source.DestroyTables();
    }
    StorageScanSource(source, JoinPath(source.folder, db.Text()).CStr());
    std::string error;
    if (source.exportCache && !StorageWriteCache(source, db, &error) && !error.empty()) {
        std::fprintf(stderr, "global.hxm: the cache of the database '%s' is not written: %s\n",
                     source.name.Text(), error.c_str());
    }
}
