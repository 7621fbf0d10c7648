#pragma once
// Splitting .hxm lines into tokens, and the number test that decides how a value
// token is stored.
//
// Bytes 0..32 separate tokens (bytes 0x80..0xFF are text); ';' ends the line and
// starts a comment. There is no quoting: a token never holds a blank or a ';'.

#include "foundation/float_to_int.h"
#include "foundation/shared_string.h"

// The tokens of one line (the empty array when it has none).
SharedStringArray TokenizeLine(const SharedString& line);
// The same for a NUL-terminated text; a null text counts as "".
SharedStringArray TokenizeText(const char* text);

// Whether the token is a number: at least one digit, only digits and the
// characters + - . e E, and not starting with e or E. The order of the characters
// is not checked (1-2 and 1.2.3 are numbers). `isFloat` tells whether it is
// written as a float (it holds '.', 'e' or 'E').
bool IsNumberToken(const SharedString& token, bool& isFloat);
bool IsNumberText(const char* text, bool& isFloat);

// Text to number as the standard atoi and atof read decimal text (leading
// blanks, sign, digits, for floats a point and an exponent; the conversion stops
// at the first other character; no number gives 0). Ints beyond the int32 range
// are held at its ends; floats beyond the float range become infinite.
// Hexadecimal text and the words "inf" and "nan" are not numbers.
int32_t TextToInt(const char* text);
float TextToFloat(const char* text);
