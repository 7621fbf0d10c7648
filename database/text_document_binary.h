#pragma once
// The binary form of a TextDocument inside an Archive, as the compiled source
// caches store it. TextDocument::WriteBinary and TextDocument::ReadBinary are
// declared with the document in foundation/ and defined here, beside the archive
// they need; include this header to use them.
//
// Layout (int32 unless said otherwise; atoms as archive atom-table indices):
//   blockKinds, blockNames, entryTypes, entryNames, atomPool: count, atoms
//   floatPool: count, each float's bits    intPool: count, values
//   stringPool: count, strings
//   block count, entry count (slot lists), entry count (kind lists)
//   per block: n, n entry indices
//   per entry: n, n value slots
//   per entry: n, n value kinds (one byte each)
// The tables are stored as they are, unreferenced pool values and entries
// included, so a document read back answers every reader as the one written.

#include "database/archive.h"
#include "foundation/text_document.h"
