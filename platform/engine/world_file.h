#pragma once
// World files of the stand-in engine: "worlds/<name>.dat" is an .hxm text document
// with one block per placed object. The block's kind is the engine class name and
// its name the object's "Name"; its entries are the object's properties, each typed
// by its entry type: STRING, REAL, LONG, BOOL, VECTOR, COLOR, ROTATION. The format
// is described with an example in platform/engine/README.md.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/world_property.h"

namespace platform::engine {

struct WorldObjectSpec {
    std::string className;
    std::vector<WorldProperty> properties;

    // The property of that name (without regard to case), or null.
    const WorldProperty* Find(const char* name) const;
};

class ResourceFiles;

// Reads the placed objects of a world file in file order. Entries that cannot be
// used are skipped, each with one line in `problems` naming the file, the object and
// the entry.
//
// Includes ("@ path" lines, see the text document format) are resource paths beside
// the world file, resolved through the engine's file service: they stay inside the
// resource roots (no "..", no absolute path) and read only regular files. Each
// refused include is one line in `problems` naming the file and line, and
// contributes nothing, as an include whose file does not exist; a world whose
// includes nest too deep or too many is read as empty, with its line in `problems`.
std::vector<WorldObjectSpec> ReadWorldFile(const ResourceFiles& files,
                                           const std::string& resourcePath,
                                           std::vector<std::string>* problems);

// The same for a world file on disk outside the file service: its includes stay in
// the world file's own folder (below it, never above), by the same rules.
std::vector<WorldObjectSpec> ReadWorldFile(const std::filesystem::path& file,
                                           std::vector<std::string>* problems);

// Decodes "%HH" (two hex digits) in a string value to that byte; a '%' that is not
// followed by two hex digits stays as it is.
std::string DecodeWorldString(const std::string& text);

}  // namespace platform::engine
