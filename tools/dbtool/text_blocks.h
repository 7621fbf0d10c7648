#pragma once
// Text table keys in the source form that "dbtool text" and "dbtool pack" read
// and "dbtool text-dump" and "dbtool dump" write:
//
//     BEGIN  text  KEY
//       STRING  Text = the first text      ; index 0
//       STRING  Text = the second text     ; index 1
//       INTEGER Flag = 1                   ; optional, non-zero sets the flag
//     END
//
// A text is its values joined with single blanks; in the stored text '~'
// stands for a blank and '@' for a line feed (the game turns them into those
// when it loads the table), so "Old~Village" keeps its blank wherever it goes.

#include <cstdio>
#include <string>

#include "database/text_table.h"
#include "tools/dbtool/source_reader.h"

// The entry of one "text" block. False with a located message when the block
// holds anything else than Text and Flag entries, a Flag that is not one
// integer or is set twice, or a key too long to store (over 1024 characters).
bool TextEntryFromBlock(const SourceBlock& block, TextTableEntry& entry, std::string& error);

// Prints the entry as a "text" block. When the source form cannot give back
// the stored key or texts exactly (an empty key, a key with blanks, control
// bytes or ';', a text with ';', control bytes, a leading or trailing blank or
// two blanks in a row), prints nothing, puts the reason in `problem` and
// answers false.
bool PrintTextBlock(FILE* out, const TextTableEntry& entry, std::string& problem);

// Whether a text reads back as exactly this one token: not empty, no bytes
// 0..32, no ';'.
bool IsOneSourceToken(const char* text);
