#pragma once
// UiSchema: the layout of one kind of UI document (a HUD panel, a panel reply,
// the location environment). A schema names three ordered field lists (float,
// int and string fields); a field's position in its list is its index in
// every document of the schema. The client knows the same schemas and reads a
// document purely by position, so the table registered by RegisterUiSchemas
// and the order of every list are a contract with the client.
//
// The registry is a chain: one static root (name -1, no fields) whose next
// link holds the newest schema; every schema owns the next (older) one. A
// lookup by name finds the newest schema of that name. The chain lives until
// the library unloads and never changes after registration.

#include <memory>

#include "foundation/atom.h"

class UiSchema {
public:
    UiSchema() = default;
    UiSchema(const UiSchema&) = delete;
    UiSchema& operator=(const UiSchema&) = delete;

    // Creates a schema named by the interned text with three empty lists and
    // links it right behind the registry root, so it becomes the newest.
    static void Begin(const char* name);
    // Split the text into names (any run of characters with codes 0 to 32
    // separates two names), intern each and append them in text order to the
    // list of the newest schema. Nothing when no schema was begun.
    static void AddFloatFields(const char* names);
    static void AddIntFields(const char* names);
    static void AddStringFields(const char* names);

    // The newest schema of that name; null for -1 or an unknown name.
    static const UiSchema* Find(Atom name);
    // The newest schema of the chain; null before any registration.
    static const UiSchema* Newest();

    Atom Name() const { return name_; }
    const AtomArray& FloatFields() const { return floatFields_; }
    const AtomArray& IntFields() const { return intFields_; }
    const AtomArray& StringFields() const { return stringFields_; }
    // The next (older) schema of the chain; null at its end.
    const UiSchema* Next() const { return next_.get(); }

private:
    Atom name_;
    AtomArray floatFields_;
    AtomArray intFields_;
    AtomArray stringFields_;
    std::unique_ptr<UiSchema> next_;
};

// Registers the 21 schemas of the game, CChart first and EEnvironment last.
// Called once by the server start before any document is bound; a repeated
// call registers nothing (the table is fixed, and a second copy would only
// shadow the first and make documents bound before and after unequal).
void RegisterUiSchemas();
