#pragma once
// Filling a new record from its generation template. The generic template
// ("F_generic", and the first 21 fields of "F_character") carries parallel
// lists per value kind: names with single values for INTEGER, FLOAT, ATOM and
// REFERENCE fields, and for the four list kinds the names, a count per name
// and all the elements one after another. Reference values are record ids,
// resolved to instance 0 of that id (found or made) when they are applied.
//
// The lists come from data and may disagree: only positions present in both a
// name list and its value (or count) list are applied, and a count that runs
// past the elements applies what is there and stops; nothing is ever read
// outside a list.

#include <cstdint>

#include "foundation/atom.h"

// The largest element count a list entry of a template may give (either
// way); a larger one is a data error, logged once per entry and held at it.
inline constexpr int32_t kMaxGeneratorCount = 1000;

class DbGenerator;
class DbGenericGenerator;
class DbObject;
class DbRoot;

// The eight passes, in order: integers, floats, atoms, references, then the
// atom, float, integer and reference lists. A single value goes into the
// record's field of that name and kind (a missing field or one of another
// kind is left alone). A list name with count c (and a running offset o over
// the elements, starting at 0 in each pass): when the record's field of that
// name is a list of that kind and c is not 0, the field becomes a new list of
// the elements o .. o + c - 1 that exist; o then grows by c whatever the
// field was. A negative count leaves an empty list and lowers the offset;
// elements before the start of the list count as missing. A reference id that
// resolves to no record leaves a single reference unchanged and takes no slot
// in a reference list. Nothing for a null record.
void ApplyGeneratorProperties(const DbGenericGenerator& generator, DbObject* record);

// The ids the template puts into its record's reference list `field`, in
// order, as the reference list pass takes them (before they are resolved);
// empty when the template gives that list no element.
AtomArray TemplateReferenceList(const DbGenericGenerator& generator, Atom field);

// The generic template's Generate(record, a, b): ApplyGeneratorProperties when
// the record is set; a and b are not consulted.
void GenerateGeneric(const DbGenericGenerator& generator, DbObject* record, int32_t a, int32_t b);

// What the registry calls to fill a record that the definition just made: the
// generic template fills it with GenerateGeneric, the character and item
// templates through their own Generate operation.
void GenerateFromDefinition(DbGenerator& definition, DbObject* record, int32_t a, int32_t b);

// True when the record's family is "crowd" (a crowd generator fills crowds and
// characters differently); false for null.
bool IsCrowdRecord(const DbRoot* record);
