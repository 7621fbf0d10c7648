/*
 * Answers the script query words of a character. CharacterScriptQuery compares the word with a
 * table, packs character, arguments and context into a QueryCall, and runs the matching function;
 * an unmatched word goes to the base record's query. The query functions read the arguments, ask
 * the character's machinery through the shared table of services, and test an entry before calling
 * it. Answers are views of shared cells, so a second query of the same kind changes the value seen
 * through the first.
 */
#include "database/script_query.h"

#include <cstring>

#include "database/db_character.h"
#include "database/db_ops.h"
#include "database/db_root.h"
#include "database/record_body.h"
#include "database/record_names.h"
#include "foundation/angles.h"
#include "foundation/random.h"

namespace {

// One query in progress.
struct QueryCall {
    // The references point at what CharacterScriptQuery was called with, the argument array being
    // its own by-value parameter. A QueryCall must therefore not be kept after the query returns.
    DbCharacter& character;
    const TypedValueArray& arguments;
    DbObject* context;

    int32_t Count() const { return arguments.Count(); }
    const TypedValue& Argument(int32_t i) const { return arguments[i]; }
    // The first argument resolved as a record path; null without arguments.
    DbObject* PathArgument() const;
};

// Gives the queries a const view, so they can call the entries but not refill them.
const CharacterQueryServices& Services() {
    return GetCharacterQueryServices();
}

// No arguments, an invalid atom and an "@" path without context all end in null, so callers need
// to test just one pointer. Paths without "@" are resolved with a null starting record, whatever
// the context is.
DbObject* QueryCall::PathArgument() const {
    if (Count() == 0) return nullptr;
    const Atom path = Argument(0).ToAtom();
    if (!path.IsValid()) return nullptr;
    const char* text = path.Text();
    // "@..." starts at the context record; without one it leads nowhere.
    if (text[0] == '@') return context ? ResolveRecordPath(context, text) : nullptr;
    return ResolveRecordPath(nullptr, text);
}

// Views of the shared answer cells.
TypedValue AnswerInteger(int32_t value) {
    ScriptAnswerCells& cells = GetScriptAnswerCells();
    // The answer is bound to an address, so the number has to be stored in the cell first; a view
    // of the parameter itself would dangle as soon as this function returns.
    cells.integer = value;
    return TypedValue::BindInteger(&cells.integer);
}

TypedValue AnswerFloat(float value) {
    ScriptAnswerCells& cells = GetScriptAnswerCells();
    cells.real = value;
    return TypedValue::BindFloat(&cells.real);
}

TypedValue AnswerAtom(Atom value) {
    ScriptAnswerCells& cells = GetScriptAnswerCells();
    cells.atom = value;
    return TypedValue::BindAtom(&cells.atom);
}

// Without the service each ability counts as level 0, which QueryProficiency in turn takes as
// nothing to measure.
int32_t AbilityLevel(DbCharacter& character, Atom ability) {
    auto level = Services().getAbilityLevel;
    return level ? level(&character, ability) : 0;
}

// The random index formula of the random cast: 0 .. n-1, the middle values
// twice as likely as the ends.
int32_t RandomIndex(int32_t n) {
    // Covers the empty list too: 0 comes back for n = 0, so callers must check that the list has
    // entries before they index it.
    if (n <= 1) return 0;
    const int64_t r = Random();
    // Adding half of kRandomMax rounds to the nearest index. With n = 3, r below a quarter of the
    // range gives 0, the middle half gives 1 and the last quarter gives 2. The product is formed
    // in 64 bits because r * (n - 1) could overflow 32.
    return static_cast<int32_t>((r * (n - 1) + kRandomMax / 2) / kRandomMax);
}

// ---------------------------------------------------------------------------
// The query words.

TypedValue QueryFocus(QueryCall& call) {
    // Only a call without arguments clears the focus. A path that leads to no record leaves the
    // present focus as it is.
    auto setFocus = Services().setFocus;
    if (call.Count() == 0) {
        if (setFocus) setFocus(&call.character, nullptr);
    } else if (DbObject* target = call.PathArgument()) {
        if (setFocus) setFocus(&call.character, target);
    }
    return TypedValue();
}

TypedValue QueryFreeway(QueryCall& call) {
    float heading = 0.0f;
    if (call.Count() > 0) {
        const TypedValue& a0 = call.Argument(0);
        // An atom is read as a direction word, any other kind as a number of degrees. With no
        // argument the heading stays 0, the same as "F".
        heading = a0.kind == kTypeAtom ? FreewayHeading(a0.ToAtom()) : a0.ToFloat();
    }
    // Directions are relative to the world object when there is one: "L" with the object at 30
    // gives 240 + 30 = 270, which NormalizeAngle then brings into range. Without an object the
    // heading is passed on unchanged.
    if (call.character.GetProxy() && Services().proxyHeading) {
        heading = NormalizeAngle(heading + Services().proxyHeading(&call.character));
    }
    auto isFree = Services().isHeadingFree;
    return AnswerInteger(isFree && isFree(&call.character, heading) ? 1 : 0);
}

TypedValue QueryCraft(QueryCall& call) {
    // No argument answers INVALID, while an argument that is not an item answers 0.0, so a script
    // can tell the two apart.
    if (call.Count() == 0) return TypedValue();
    float value = 0.0f;
    DbObject* item = call.PathArgument();
    if (item && item->GetFamily().IsText("item") && Services().getItemValue) {
        value = Services().getItemValue(&call.character, item);
    }
    return AnswerFloat(value);
}

// Only the sign counts, not the size: 0.1 and 50 both answer "enemy". Exactly 0 is neutral, which
// is also what the callers pass when the service is empty.
TypedValue AnswerHostility(float hostility) {
    if (hostility > 0.0f) return AnswerAtom(AtomOf<"enemy">());
    if (hostility < 0.0f) return AnswerAtom(AtomOf<"ally">());
    return AnswerAtom(AtomOf<"neutral">());
}

DbCharacter* CharacterArgument(QueryCall& call) {
    DbObject* other = call.PathArgument();
    // The family test is what makes the static_cast below valid, so it must stay in front of it.
    if (!other || !other->GetFamily().IsText("character")) return nullptr;
    return static_cast<DbCharacter*>(other);
}

TypedValue QueryMeOfThem(QueryCall& call) {
    DbCharacter* other = CharacterArgument(call);
    if (!other) return TypedValue();
    auto hostility = Services().getHostility;
    // Asks how this character stands towards the other one. QueryThemOfMe swaps the two arguments,
    // and the two answers may differ.
    return AnswerHostility(hostility ? hostility(&call.character, other) : 0.0f);
}

TypedValue QueryThemOfMe(QueryCall& call) {
    DbCharacter* other = CharacterArgument(call);
    if (!other) return TypedValue();
    auto hostility = Services().getHostility;
    return AnswerHostility(hostility ? hostility(other, &call.character) : 0.0f);
}

TypedValue QueryLevel(QueryCall& call) {
    if (call.Count() == 0) return AnswerInteger(0);
    return AnswerInteger(AbilityLevel(call.character, call.Argument(0).ToAtom()));
}

TypedValue QueryProficiency(QueryCall& call) {
    if (call.Count() == 0) return AnswerFloat(0.0f);
    const Atom ability = call.Argument(0).ToAtom();
    const int32_t level = AbilityLevel(call.character, ability);
    auto over = Services().getProficiencyOverLevel;
    // Level 0 ends the query before the service is asked, so the service is called here only with
    // a nonzero level.
    if (level == 0 || !over) return AnswerFloat(0.0f);
    return AnswerFloat(over(&call.character, ability, level));
}

TypedValue QueryPlus(QueryCall& call) {
    // The argument count picks the form. Three or more are "Ability", an ability name and an
    // amount, and another first word changes nothing; exactly two are a statistic and an amount.
    // Fewer do nothing, and each form answers 0.0.
    if (call.Count() >= 3) {
        if (call.Argument(0).ToAtom().IsText("Ability") && Services().improveAbility) {
            Services().improveAbility(&call.character, call.Argument(1).ToAtom(),
                                      call.Argument(2).ToFloat());
        }
    } else if (call.Count() == 2 && Services().improveStat) {
        Services().improveStat(&call.character, call.Argument(0).ToAtom(),
                               call.Argument(1).ToFloat());
    }
    return AnswerFloat(0.0f);
}

TypedValue QueryMinus(QueryCall&) {
    return AnswerFloat(0.0f);
}

TypedValue QueryRestore(QueryCall& call) {
    if (Services().resetCombatBrain) Services().resetCombatBrain(&call.character, 1);
    return TypedValue();
}

TypedValue QueryResurrect(QueryCall& call) {
    if (Services().resurrect) Services().resurrect(&call.character);
    return TypedValue();
}

TypedValue QueryCraftOff(QueryCall& call) {
    if (Services().dropMagicEffects) Services().dropMagicEffects(&call.character);
    return TypedValue();
}

TypedValue QueryLockWaypoint(QueryCall& call) {
    if (Services().updateWaypointRole) Services().updateWaypointRole(&call.character, 0);
    return TypedValue();
}

// A role that is set and not "default".
bool IsPlayedRole(Atom role) {
    return role.IsValid() && !role.IsText("default");
}

TypedValue QueryRole(QueryCall& call) {
    DbCharacter& character = call.character;
    // When the service is filled its answer is passed on as it is, without the "default" test. The
    // fields below are read only when it is empty, and Role, the last resort, is returned
    // unchecked.
    if (Services().getEffectiveRole) return AnswerAtom(Services().getEffectiveRole(&character));
    if (IsPlayedRole(character.RoleInQuest)) return AnswerAtom(character.RoleInQuest);
    if (IsPlayedRole(character.RoleInLocation)) return AnswerAtom(character.RoleInLocation);
    return AnswerAtom(character.Role);
}

TypedValue QueryRandomCast(QueryCall& call) {
    DbCharacter& character = call.character;
    // The first list is used freely, the second only against its enemy.
    const AtomArray first = character.SpellSchools;
    const AtomArray second = character.AggressiveSchools;
    // The second list counts only when it has entries and Enemy is a character. Whenever it is
    // chosen below it is therefore not empty.
    const bool secondUsable =
        second.Count() > 0 && character.Enemy && character.Enemy->GetFamily().IsText("character");

    bool fromFirst;
    if (first.Count() > 0) {
        const float r = static_cast<float>(Random()) * (1.0f / kRandomMax);
        // With both lists usable each gets about half of the draws. With the second unusable the
        // draw is still made, but the first list is taken whatever r is.
        fromFirst = r < 0.5f || !secondUsable;
    } else if (secondUsable) {
        fromFirst = false;
    } else {
        return AnswerAtom(Atom());
    }
    const AtomArray& list = fromFirst ? first : second;
    // The branches above leave only a list with at least one entry, which the index 0 from
    // RandomIndex relies on.
    const Atom school = list[RandomIndex(list.Count())];

    // The spheres of the character's spells of that school.
    const Atom spellKind = AtomOf<"spell">();
    const Atom schoolField = AtomOf<"School">();
    const Atom sphereField = AtomOf<"Sphere">();
    AtomArray spheres;
    const AtomArray abilities = character.AbilityNames;
    for (const Atom ability : abilities) {
        DbObject* spell = DbFindOrCreate(ObjectHandle(ability, 0));
        // Abilities may be of other kinds than spells, and the lookup may give null; both are
        // passed over.
        if (!spell || spell->GetKind() != spellKind) continue;
        const Atom* spellSchool = GetProperty(spell, schoolField).AsAtom();
        const Atom* sphere = GetProperty(spell, sphereField).AsAtom();
        // A sphere is added once for each matching spell, so repeats raise its chance. With the
        // entries A, A, B the indexes 0, 1, 2 come up about 1/4, 1/2, 1/4 of the time, so A is
        // picked in about three of four casts.
        if (spellSchool && sphere && *spellSchool == school) *spheres.AppendOne() = *sphere;
    }
    // A school can be listed without the character having a spell of it. The answer is then an
    // invalid atom and nothing is queued; no other school is tried.
    if (spheres.Count() == 0) return AnswerAtom(Atom());
    const Atom sphere = spheres[RandomIndex(spheres.Count())];
    if (Services().queueAbility) Services().queueAbility(&character, fromFirst, school, sphere);
    return AnswerAtom(school);
}

// The answer function is called without a null test, so each row must name one.
struct QueryRow {
    const char* word;
    TypedValue (*answer)(QueryCall& call);
};

// In the order the words are compared.
const QueryRow kCharacterQueries[] = {
    {"FOCUS", &QueryFocus},
    {"Freeway", &QueryFreeway},
    {"Craft", &QueryCraft},
    {"MeOfThem", &QueryMeOfThem},
    {"ThemOfMe", &QueryThemOfMe},
    {"Level", &QueryLevel},
    {"Proficiency", &QueryProficiency},
    {"+", &QueryPlus},
    {"-", &QueryMinus},
    {"Restore", &QueryRestore},
    {"Resurrect", &QueryResurrect},
    {"Craft:OFF", &QueryCraftOff},
    {"lockWaypt", &QueryLockWaypoint},
    {"Role", &QueryRole},
    {"RandomCast", &QueryRandomCast},
};

}  // namespace

CharacterQueryServices& GetCharacterQueryServices() {
    // Built on the first call, so owners can fill their entries in whatever order they start.
    static CharacterQueryServices services;
    return services;
}

float FreewayHeading(Atom word) {
    struct HeadingRow {
        const char* word;
        float heading;
    };
    static const HeadingRow kHeadings[] = {
        {"F", 0.0f},
        {"B", 180.0f},
        {"L", 240.0f},
        {"R", 90.0f},
    };
    for (const HeadingRow& row : kHeadings) {
        if (word.IsText(row.word)) return row.heading;
    }
    // An unknown word gives the same heading as "F", so callers cannot tell the two apart.
    return 0.0f;
}

TypedValue CharacterScriptQuery(DbCharacter& character, Atom name, TypedValueArray arguments,
                                DbObject* context) {
    const char* word = name.Text();
    for (const QueryRow& row : kCharacterQueries) {
        if (std::strcmp(word, row.word) == 0) {
            // The call object lives on the stack just for this one answer.
            QueryCall call{character, arguments, context};
            return row.answer(call);
        }
    }
    // The DbObject:: qualifier picks the base version outright; a virtual call could reach the
    // character's own override and come back here without end.
    return character.DbObject::ScriptQuery(name, arguments, context);
}
