#include "rules/rules_constants.h"

#include "rules/rules_table.h"

RulesConstants TheRulesConstants;

namespace {

// The table row of a constant of each type.
constexpr RulesConstantRow Row(const char* section, const char* key, float* value) {
    return {section, key, value, nullptr, nullptr};
}
constexpr RulesConstantRow Row(const char* section, const char* key, int32_t* value) {
    return {section, key, nullptr, value, nullptr};
}
constexpr RulesConstantRow Row(const char* section, const char* key, bool* value) {
    return {section, key, nullptr, nullptr, value};
}

}  // namespace

// Every constant in load order: section by section, key by key.
const RulesConstantRow kRulesConstantRows[] = {
#define RULES_CONSTANT_ROW(section, type, key, value) Row(#section, #key, &TheRulesConstants.key),
    RULES_CONSTANTS(RULES_CONSTANT_ROW)
#undef RULES_CONSTANT_ROW
};
const int32_t kRulesConstantRowCount =
    static_cast<int32_t>(sizeof kRulesConstantRows / sizeof kRulesConstantRows[0]);
