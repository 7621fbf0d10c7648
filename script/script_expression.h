#pragma once
// Script expressions: what the assignment commands VAR and VAR$ compute from
// the rest of their arguments. An expression is flat: one operand, then an
// optional chain of operator and operand pairs, evaluated left to right with
// no precedence and no parentheses. The arguments are already expanded, so an
// operand written "VAR name" holds that variable's value.
//
//   operand                    the operand with its own kind
//   LIST [name], LIST$ [name]  INTEGER: the number of entries of that list
//   x IN values...             INTEGER: 1-based position of the first equal
//                              entry (compared in x's kind), 0 when none
//   p FROM values...           the entry at p (1-based; BEGIN, END, RAND), or
//                              no value when p is outside the list
//   a op b op c ...            FLOAT: + - == MORE LESS RAND AND OR NAND XOR * /
//
// Bad input never fails: an empty expression, a missing first operand or a
// bad position gives no value (type 0), an unknown operator is skipped with
// its operand, division by zero gives infinity or NaN.

#include <cstdint>

#include "database/typed_value.h"
#include "script/script_value.h"

class ScriptHost;

// Evaluates the views from `start` on into `result`. The host answers "LIST",
// "LIST$" and the list forms after IN and FROM; it may be null (those lists
// are then empty).
void EvaluateExpression(ScriptValue& result, const TypedValueArray& arguments, int32_t start,
                        ScriptHost* host);
