/*
 * Evaluates a script expression held in a run of arguments. EvaluateExpression picks the form from
 * the first two words: the length of a list, a lone value, a search with IN, a choice with FROM,
 * or a chain of arithmetic. ListAfter supplies the list for IN and FROM, which Position and Select
 * then work on, while Apply performs each step of the chain in floats.
 */
#include "script/script_expression.h"

#include <cstdint>

#include "foundation/float_to_int.h"
#include "foundation/random.h"
#include "foundation/random_int.h"
#include "script/script_host.h"

namespace {

ScriptValue NoValue() {
    return ScriptValue::FromView(TypedValue());
}

// The list after IN or FROM: the host builds it (LIST forms included); without
// a host only the plain values.
ScriptValueList ListAfter(const TypedValueArray& arguments, int32_t start, ScriptHost* host) {
    if (host) return host->BuildValueList(arguments, start);
    return ScriptValuesFromViews(arguments, start);
}

// The 1-based position of the first entry equal to the operand, compared in
// the operand's kind; 0 when none is.
int32_t Position(ScriptValue& operand, ScriptValueList& list) {
    const TypedValue wanted = operand.View();
    for (int i = 0; i < list.Count(); ++i) {
        const TypedValue entry = list[i].View();
        bool equal = false;
        switch (operand.type) {
            case kTypeInteger:
                equal = entry.ToInt() == operand.integer;
                break;
            case kTypeFloat:
                equal = entry.ToFloat() == operand.real;
                break;
            default:
                equal = entry.ToAtom() == wanted.ToAtom();
                break;
        }
        // Positions start at 1 so that 0 can mean absent. With duplicates the first wins: 5 IN 3 5
        // 5 gives 2.
        if (equal) return i + 1;
    }
    return 0;
}

// The entry that the operand selects, or no value.
ScriptValue Select(const ScriptValue& operand, const ScriptValueList& list) {
    const int32_t n = list.Count();
    // An empty list must leave here, or RAND would draw from the range 0 to -1.
    if (n <= 0) return NoValue();
    int32_t index = -1;  // 0-based
    if (operand.type == kTypeAtom) {
        if (operand.atom == AtomOf<"BEGIN">()) {
            index = 0;
        } else if (operand.atom == AtomOf<"END">()) {
            index = n - 1;
        } else if (operand.atom == AtomOf<"RAND">()) {
            index = RandomInt(0, n - 1);
        }
    } else if (operand.type == kTypeInteger) {
        // With three entries, 3 selects index 2, while 0 and 4 select nothing.
        index = operand.integer >= 1 && operand.integer <= n ? operand.integer - 1 : -1;
    } else if (operand.type == kTypeFloat) {
        const int32_t p = FloatToInt(operand.real);
        index = p >= 1 && p <= n ? p - 1 : -1;
    }
    // Also catches unknown atoms and operand types without a case above, since both leave the
    // index at -1.
    if (index < 0 || index >= n) return NoValue();
    return list[index];
}

// One step of the arithmetic chain.
float Apply(Atom op, float a, float b) {
    if (op == AtomOf<"+">()) return a + b;
    if (op == AtomOf<"-">()) return a - b;
    // Comparisons give 1 or 0 as floats, so the chain can go on with them: 5 MORE 3 + 1 gives 2.
    if (op == AtomOf<"==">()) return a == b ? 1.0f : 0.0f;
    if (op == AtomOf<"MORE">()) return a > b ? 1.0f : 0.0f;
    if (op == AtomOf<"LESS">()) return a < b ? 1.0f : 0.0f;
    if (op == AtomOf<"RAND">()) {
        // Interpolates between the operands: a draw of 0 gives a and one of kRandomMax gives b.
        // The bounds may come in either order.
        return a + (b - a) * static_cast<float>(Random()) / static_cast<float>(kRandomMax);
    }
    // Both operands pass through int32, so -1 AND 6 gives 6. The result returns to a float, which
    // holds whole numbers exactly only up to 2^24; larger ones may lose low bits.
    const auto bits = [&](auto combine) {
        // In unsigned arithmetic: the bit patterns of the two int32 values.
        const uint32_t x = static_cast<uint32_t>(FloatToInt(a));
        const uint32_t y = static_cast<uint32_t>(FloatToInt(b));
        return static_cast<float>(static_cast<int32_t>(combine(x, y)));
    };
    if (op == AtomOf<"AND">()) return bits([](uint32_t x, uint32_t y) { return x & y; });
    if (op == AtomOf<"OR">()) return bits([](uint32_t x, uint32_t y) { return x | y; });
    // Clears in the left value the bits set in the right one: 7 NAND 2 gives 5.
    if (op == AtomOf<"NAND">()) return bits([](uint32_t x, uint32_t y) { return x & ~y; });
    if (op == AtomOf<"XOR">()) return bits([](uint32_t x, uint32_t y) { return x ^ y; });
    if (op == AtomOf<"*">()) return a * b;
    if (op == AtomOf<"/">()) return a / b;
    // An unknown operator keeps the left value and drops the right one.
    return a;
}

}  // namespace

void EvaluateExpression(ScriptValue& result, const TypedValueArray& arguments, int32_t start,
                        ScriptHost* host) {
    const int32_t count = arguments.Count();
    if (start < 0 || start >= count) {
        result = NoValue();
        return;
    }
    ScriptValue first = ScriptValue::FromView(arguments[start]);

    // The length of a list.
    if (first.type == kTypeAtom &&
        (first.atom == AtomOf<"LIST">() || first.atom == AtomOf<"LIST$">())) {
        ScriptHost* owner = first.atom == AtomOf<"LIST">() ? host : nullptr;
        if (host && first.atom == AtomOf<"LIST$">()) owner = host->DollarHost();
        const Atom name = start + 1 < count ? arguments[start + 1].ToAtom() : Atom();
        const ScriptValueList* list = owner ? owner->FindList(name) : nullptr;
        // A missing host or list counts as length 0, so a script can ask without checking first.
        result = ScriptValue::Integer(list ? list->Count() : 0);
        return;
    }
    // A lone value is returned with its own type; only the chain below turns values into floats.
    if (start + 1 >= count) {
        result = first;
        return;
    }

    const Atom op = arguments[start + 1].ToAtom();
    // Other kinds cannot be searched for or calculated with. IN still answers 0, its usual result
    // for not found.
    if (first.type != kTypeInteger && first.type != kTypeFloat && first.type != kTypeAtom) {
        result = op == AtomOf<"IN">() ? ScriptValue::Integer(0) : NoValue();
        return;
    }
    if (op == AtomOf<"IN">()) {
        ScriptValueList list = ListAfter(arguments, start + 2, host);
        result = ScriptValue::Integer(Position(first, list));
        return;
    }
    if (op == AtomOf<"FROM">()) {
        result = Select(first, ListAfter(arguments, start + 2, host));
        return;
    }

    float a = first.View().ToFloat();
    // Works strictly from left to right without precedence: 2 + 3 * 4 gives 20. A trailing
    // operator without an operand is ignored, and the result is a float even for integer operands.
    for (int32_t i = start + 1; i + 1 < count; i += 2)
        a = Apply(arguments[i].ToAtom(), a, arguments[i + 1].ToFloat());
    result = ScriptValue::Float(a);
}
