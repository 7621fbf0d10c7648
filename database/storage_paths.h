#pragma once
// Path and text helpers of the storage layout, used by the storage and by every
// part of the game that builds file names from folders, names and extensions.

#include <functional>
#include <string>

#include "foundation/atom.h"
#include "foundation/shared_string.h"

// '<folder>/<name>'; just the name when the folder is empty.
SharedString JoinPath(const SharedString& folder, const char* name);
// '<base>.<extension>'; just the base when the extension is the none atom.
SharedString PathWithExtension(const char* base, Atom extension);
// The text of up to 4 characters after the FIRST '.' of the path, interned;
// -1 when the path is empty or holds no '.'. So "a.b.hxm" gives "b.hx".
Atom PathExtensionAtom(const char* path);
// The text before the first '.'; the whole text when there is none.
SharedString PathWithoutExtension(const char* path);
// Up to count characters from start, clipped at the end; "" when start is past
// the end or count < 1.
SharedString Mid(const SharedString& text, int start, int count);
// The atom of "<a>:<b>".
Atom JoinAtomsColon(Atom a, Atom b);
// Copies the template; each digit 0..9 is replaced by the argument with that
// index, or left out when there is no such argument.
SharedString ExpandDigitPlaceholders(const char* pattern, const SharedStringArray& arguments);

// Whether a text can stand as one folder or file name inside a folder without
// leading out of it: not empty, no '/', no '\', no "..", and not "." alone.
bool IsPlainPathComponent(const char* name);

// False for a null or empty path; otherwise whether the path (its case
// resolved) names a regular file or a link to one. Only the file's type is
// looked at: nothing is opened, so a pipe in its place never blocks.
bool FileExists(const char* path);
// Writes a file whole or not at all: `write` writes it under a temporary name
// beside it that no other writer uses ('<path>.<process>-<n>.tmp', created
// exclusively), which is flushed to the disk and then takes the path's name
// (replacing an earlier file, or a symbolic link in its place: a link is never
// followed). A failed or cut-short write leaves an earlier file as it was.
// False, with the temporary file removed, when `write` answers false, when a
// write, flush or close of a file failed on this thread while `write` ran (a
// FileStream closed without Close() counts too), or when the flush or the
// rename fails; `renameError`, when given, then holds what failed with the
// system's reason ("cannot write 'a/b.hxs': No space left on device"). A path
// that names something other than a regular file or a link (a device, a pipe,
// a folder) is never replaced: nothing is written and `renameError` says "not
// a regular file".
bool WriteFileByRename(const char* path, const std::function<bool(const char* temporary)>& write,
                       std::string* renameError = nullptr);
