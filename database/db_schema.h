#pragma once
// Field schemas as data. Every record class describes its own fields in one
// table of rows {name, kind, definition flag, member}; the four reflection
// operations of DbRoot (GetFieldCount, GetField, GetFieldName,
// IsDefinitionField) answer from the class's RecordSchema, which continues the
// schema of its base class: field index = base field count + row. No class
// writes those operations by hand.
//
// How a class declares its table (a worked example, `DbSkill` below
// `DbAbility`, which has no fields of its own):
//
//   // db_action.h
//   class DbSkill : public DbAbility {
//   public:
//       Atom GetKind() const override;   // "skill"
//       DB_SCHEMA_DECLARE();             // the table and the four reflection operations
//
//       Atom Class;                      // ATOM fields start at -1
//       Atom Aspect;
//       Atom AttributeBase;
//   };
//
//   // db_action.cpp
//   const FieldRow DbSkill::kFields[] = {
//       DB_FIELD(DbSkill, Atom, Class, "Class", kDefinitionField),
//       DB_FIELD(DbSkill, Atom, Aspect, "Aspect", kDefinitionField),
//       DB_FIELD(DbSkill, Atom, AttributeBase, "AttributeBase", kDefinitionField),
//   };
//   DB_SCHEMA_DEFINE(DbSkill, DbAbility)
//
// - DB_FIELD(Class, Kind, member, "Name", part): Kind is one of Integer, Float,
//   Atom, Reference, Integers, Floats, Atoms, References; the member's type must
//   be the kind's storage (int32_t, float, Atom, DbObject*, IntArray, FloatArray,
//   AtomArray, RecordArray) or the build fails. part is kDefinitionField or
//   kStateField; within a class's own rows the definition fields come first.
// - The rows are the class's static member kFields (declared by
//   DB_SCHEMA_DECLARE), so they may name private members too. A file-local
//   table works as well: DB_SCHEMA_DEFINE(Class, Base, kMyRows) (its rows can
//   name public members only).
// - DB_SCHEMA_DEFINE(Class, Base): Base is the direct base class; a base
//   without fields of its own simply inherits the schema of its own base, so
//   the chain is always right. A class without fields of its own declares
//   nothing (it inherits its base's operations), or uses
//   DB_SCHEMA_DEFINE_EMPTY(Class, Base) and leaves kFields undefined.
// - Constructor defaults: declare ATOM members as `Atom` (default -1), REFERENCE
//   members as `DbObject* x = nullptr`, arrays as their handle (empty). Numbers
//   need no default: the factory zeroes every INTEGER and FLOAT field through
//   the reflection right after construction (value-initialising them anyway is
//   harmless and keeps warnings away).
// - A row's name is interned the first time it is asked for and kept in the
//   row, so access by name compares atoms without interning again (and a name
//   takes its place in the atom numbering when it is first used, as before).

#include <cstdint>
#include <type_traits>

#include "database/db_root.h"
#include "database/typed_value.h"
#include "foundation/atom.h"

inline constexpr bool kDefinitionField = true;
inline constexpr bool kStateField = false;

// One field of a class's own part.
struct FieldRow {
    const char* name;
    int32_t kind;
    bool definition;
    // The field's storage inside a record of the class that owns the row.
    void* (*address)(DbRoot* record);
    // The name's atom once it was first asked for (Name).
    mutable Atom nameAtom;

    // The name's atom, interned the first time it is asked for.
    Atom Name() const {
        if (!nameAtom.IsValid()) nameAtom = AtomTable::Intern(name);
        return nameAtom;
    }
};

// A class's table of its own fields, after those of its base class.
class RecordSchema {
public:
    // The root's empty schema.
    constexpr RecordSchema() = default;
    template <int N>
    constexpr RecordSchema(const RecordSchema* base, const FieldRow (&rows)[N])
        : base_(base), rows_(rows), baseCount_(base ? base->Count() : 0), rowCount_(N) {}
    // A class with no rows of its own.
    constexpr explicit RecordSchema(const RecordSchema* base)
        : base_(base), baseCount_(base ? base->Count() : 0) {}

    // Fields of the class, base classes included.
    constexpr int32_t Count() const { return baseCount_ + rowCount_; }
    // The row of field `index`; null outside 0..Count()-1.
    const FieldRow* Row(int32_t index) const;

    // The reflection operations over a record of this class (or a subclass).
    TypedValue Field(DbRoot* record, int32_t index) const;
    Atom Name(int32_t index) const;
    bool IsDefinition(int32_t index) const;

    const RecordSchema* Base() const { return base_; }
    int32_t RowCount() const { return rowCount_; }
    // The class's own rows (RowCount() of them), fields Count() - RowCount() on.
    const FieldRow* Rows() const { return rows_; }

private:
    const RecordSchema* base_ = nullptr;
    const FieldRow* rows_ = nullptr;
    // Fields of the base classes (the base schema is built before this one).
    int32_t baseCount_ = 0;
    int32_t rowCount_ = 0;
};

// One row of Class::kFields. The member's type must be the kind's storage.
#define DB_FIELD(Class, Kind, member, fieldName, part)                                      \
    FieldRow {                                                                              \
        fieldName, kType##Kind, part,                                                       \
            [](DbRoot* record) -> void* {                                                   \
                static_assert(std::is_same_v<decltype(static_cast<Class*>(record)->member), \
                                             TypedStorage<kType##Kind>::type>,              \
                              "field \"" fieldName "\" is not stored as a " #Kind);         \
                return &static_cast<Class*>(record)->member;                                \
            },                                                                              \
            Atom()                                                                          \
    }

// In the class body (public): the rows, the schema and the four reflection
// operations.
#define DB_SCHEMA_DECLARE()                           \
    static const FieldRow kFields[];                  \
    static const RecordSchema& Schema();              \
    const RecordSchema& FieldSchema() const override; \
    int32_t GetFieldCount() const override;           \
    TypedValue GetField(int32_t index) override;      \
    Atom GetFieldName(int32_t index) const override;  \
    bool IsDefinitionField(int32_t index) const override

#define DB_SCHEMA_DEFINE_OPERATIONS(Class)               \
    const RecordSchema& Class::FieldSchema() const {     \
        return Schema();                                 \
    }                                                    \
    int32_t Class::GetFieldCount() const {               \
        return Schema().Count();                         \
    }                                                    \
    TypedValue Class::GetField(int32_t index) {          \
        return Schema().Field(this, index);              \
    }                                                    \
    Atom Class::GetFieldName(int32_t index) const {      \
        return Schema().Name(index);                     \
    }                                                    \
    bool Class::IsDefinitionField(int32_t index) const { \
        return Schema().IsDefinition(index);             \
    }

#define DB_SCHEMA_FIRST_(first, ...) first

// In the class's .cpp, at namespace scope: DB_SCHEMA_DEFINE(Class, Base) takes
// the rows from Class::kFields; DB_SCHEMA_DEFINE(Class, Base, rows) from a
// file-local table (whose rows can name public members only).
#define DB_SCHEMA_DEFINE(Class, BaseClass, ...)                                                 \
    const RecordSchema& Class::Schema() {                                                       \
        static const RecordSchema schema(&BaseClass::Schema(),                                  \
                                         DB_SCHEMA_FIRST_(__VA_ARGS__ __VA_OPT__(, ) kFields)); \
        return schema;                                                                          \
    }                                                                                           \
    DB_SCHEMA_DEFINE_OPERATIONS(Class)

#define DB_SCHEMA_DEFINE_EMPTY(Class, BaseClass)                \
    const RecordSchema& Class::Schema() {                       \
        static const RecordSchema schema(&BaseClass::Schema()); \
        return schema;                                          \
    }                                                           \
    DB_SCHEMA_DEFINE_OPERATIONS(Class)

inline const FieldRow* RecordSchema::Row(int32_t index) const {
    if (index < 0) return nullptr;
    // Walk down the chain to the class that owns the index.
    for (const RecordSchema* schema = this; schema; schema = schema->base_) {
        const int32_t first = schema->baseCount_;
        if (index >= first + schema->rowCount_) return nullptr;
        if (index >= first) return &schema->rows_[index - first];
    }
    return nullptr;
}

inline TypedValue RecordSchema::Field(DbRoot* record, int32_t index) const {
    const FieldRow* row = Row(index);
    if (!row || !record) return TypedValue();
    return TypedValue(row->kind, row->address(record));
}

inline Atom RecordSchema::Name(int32_t index) const {
    const FieldRow* row = Row(index);
    return row ? row->Name() : Atom();
}

inline bool RecordSchema::IsDefinition(int32_t index) const {
    const FieldRow* row = Row(index);
    return row ? row->definition : false;
}
