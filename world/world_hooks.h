#pragma once
// What the world objects ask of the layers above them: the game session
// (saving, the just-loaded flag, loading a world file, the clients of the
// client table) and the player interface's UI documents (a location's
// environment is a UiDocument). The game shell fills these entries when it
// starts; tests fake them. With an entry left null the step that needs it is
// skipped: no autosave, no world load (answered false), no document, nothing
// sent to clients.

#include <cstdint>

#include "foundation/atom.h"

class UiDocument;
class VisualInstance;

struct WorldHooks {
    // ---- the game session
    // Saves the game into the current save slot (the autosave on entering a
    // location).
    void (*saveGame)() = nullptr;
    // True while a save slot was just loaded (entering a location then does
    // not autosave).
    bool (*justLoaded)() = nullptr;
    // Loads the world file "worlds/<name>.dat" ("worlds/LINGO.dat" for an
    // empty name) through the game shell; its result.
    bool (*loadWorldFile)(const char* name) = nullptr;

    // ---- the clients of the client table (client data kinds 10, 11, 12)
    void (*sendVisualCreated)(const VisualInstance& instance) = nullptr;
    void (*sendVisualChanged)(const VisualInstance& instance) = nullptr;
    void (*sendVisualReleased)(const VisualInstance& instance) = nullptr;

    // ---- UI documents (the location's environment document)
    // A new document bound to the schema of that name and reset; destroys one.
    UiDocument* (*createDocument)(Atom schema) = nullptr;
    void (*destroyDocument)(UiDocument* document) = nullptr;
    // Rebinds the document to the schema and resets it (every field empty).
    void (*resetDocument)(UiDocument* document, Atom schema) = nullptr;
    void (*setDocumentInt)(UiDocument* document, Atom field, int32_t value) = nullptr;
    void (*setDocumentFloat)(UiDocument* document, Atom field, float value) = nullptr;
    void (*setDocumentString)(UiDocument* document, Atom field, const char* text) = nullptr;
};

// The one set of hooks; every entry null until the game shell fills it.
WorldHooks& GetWorldHooks();
