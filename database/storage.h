#pragma once
// The storage layout and the database sources.
//
// At server start StorageInit decides the user, finds the user's folders, reads
// the user's "global.hxm" to learn the database sources, loads every installed
// source (from its compiled cache or its .hxm text files) and reads the user's
// settings document. Paths are relative to the current folder:
//
//   "user.txt"                       first line: the user name
//   Users/<user>                     the user's folder (UserFolder)
//   Users/<user>/global.hxm          the database sources ("database" blocks)
//   Users/<user>/<db>.hxm            the user's settings (UserSettings)
//   Users/<user>/Save                save slots (SaveFolder)
//   Users/<user>/Work/<db>           export target of edited documents (WorkFolder)
//   <source>/<db>.hxv                compiled cache of a source
//   <source>/<db>/<class>/.../<name>.hxm   the text documents of a source
//
// A "database" block names its folder in "Source" (default "database") and
// lists flags in "Flags": USER (the folder is inside the user's folder),
// INSTALL (load the source's documents at start-up), IMPORT (never read the
// cache), EXPORT (write the cache after reading the text files). Later sources
// take precedence: StorageFindBlock searches from the last source to the first.
//
// Nothing here reports an error: missing files and folders fall back as
// described at each function.

#include <cstdint>
#include <string>

#include "database/storage_folder.h"
#include "database/storage_paths.h"
#include "database/storage_source.h"
#include "database/storage_user.h"
#include "foundation/atom.h"
#include "foundation/shared_string.h"

class TextDocument;

// The start-up with the database name (the game passes "server"):
//  1. the user name (ReadUserName, else "_default");
//  2. the folders: with 'Users' and 'Users/<user>' present, UserFolder,
//     SaveFolder ('.../Save') and WorkFolder ('.../Work', then '.../Work/<db>');
//     otherwise SaveFolder is "Save" and UserFolder the current folder;
//  3. the sources of '<user folder>/global.hxm', each installed one loaded;
//  4. UserSettings from '<user folder>/<db>.hxm', its first block current.
// What an earlier call built is released first (documents it handed out die).
// `problem`, when given, gets what was refused on the way (a "user.txt" that
// is not a regular file); empty when nothing was.
void StorageInit(Atom database, std::string* problem = nullptr);
// Destroys every source's documents and loads every source with a folder again,
// whether or not it was installed at start-up.
void StorageReloadSources();
// Releases everything StorageInit built (sources, listings, user name,
// settings); the database name becomes -1.
void StorageRelease();

// Number of sources and the folder of source `index` ("" when out of range).
int32_t StorageSourceCount();
void StorageSourceFolder(SharedString& folder, int32_t index);
// The source at `index` (null when out of range).
const StorageSource* StorageSourceAt(int32_t index);

// The document of (class, name): the sources are searched from the last to the
// first; the document found is rewound and returned (shared, not copied:
// callers must not keep its cursor across calls). Null when no source holds it.
TextDocument* StorageFindBlock(Atom className, Atom name);
// Writes the document of (class, name) as text to
// '<work folder>/<class>/<name>.hxm', replacing an older file. Nothing happens
// unless the work folder has a sub-folder, '<work folder>/<class>' exists and a
// source holds the document (true then). The file is replaced whole
// (WriteFileByRename): false when that failed, with `error` saying why, and
// the older file as it was.
bool StorageExportBlock(Atom className, Atom name, std::string* error = nullptr);

// The state StorageInit sets up.
Atom DatabaseName();
const SharedString& UserName();
const FolderListing& UserFolder();
const FolderListing& SaveFolder();
const FolderListing& WorkFolder();
// The user's settings document; the game reads and sets its first block.
TextDocument& UserSettings();
