#pragma once
// The definition documents that the base records need from the database
// sources, looked for once the base files are read: a record that a location
// places in the world takes its model and its scripts from a text document
// named after it, and a document names the Script nodes of its skins. A
// document that is missing leaves its object in the world without a model or
// without a script, silently, and the saves made then differ from those made
// with it; the game start refuses while one is missing.
//
//   record                                    document
//   a location                                "Location" '<id>'
//   a location's Characters, the Players      "Character" '<id>'
//     of the game record (family character)
//   a location's Props, Exits and Items       "Object" '<id>'
//     (families prop, exit, item)
//   every document above, and the "Object"    "Script" '<node>' for every
//     document of an event that has one       node of a "skin" block's
//                                             "Scripts"
//
// An event needs no "Object" document: one without it is an event of the
// rules alone and has no world object (its own document, when there is one,
// names its Script nodes like any other). Items elsewhere (carried, offered)
// are not shown and need none.

#include <string>
#include <vector>

#include "foundation/atom.h"

// One document that a record needs and that no source holds.
struct MissingDocument {
    Atom record;     // the record that needs it
    Atom className;  // "Location", "Character", "Object" or "Script"
    Atom name;       // the document's name
    // For a Script node: the class of the document that names it (its name
    // is the record's id); -1 for the record's own document.
    Atom namedByClass;
};

// Every missing document, each once, in the order of the definitions (the
// class list) and of their lists.
std::vector<MissingDocument> FindMissingDefinitionDocuments();

// The missing documents as one clause for the line that says why the game
// cannot start (empty for none): where a class has no folder in any source,
// that folder with the documents it should hold; otherwise each document's
// path in the last source with the record that needs it. Long lists are cut
// after a few names ("and 12 more").
std::string DescribeMissingDocuments(const std::vector<MissingDocument>& missing);
