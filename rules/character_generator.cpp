#include "rules/character_generator.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_set>

#include "database/db_character.h"
#include "database/db_generator.h"
#include "database/db_ops.h"
#include "database/db_world.h"
#include "database/generator_generate.h"
#include "database/object_handle.h"
#include "database/record_body.h"
#include "database/typed_value.h"
#include "foundation/float_to_int.h"
#include "foundation/log.h"
#include "foundation/random.h"
#include "foundation/random_int.h"
#include "rules/combat_rolls.h"
#include "rules/game_episode.h"
#include "rules/game_services.h"
#include "rules/item_generator.h"
#include "rules/logic_lists.h"
#include "rules/rules_constants.h"

namespace {

// The draws of the generator (ScopedGeneratorDraws); null for the game's.
RollDraws* gDraws = nullptr;
// The templates of the crowds being populated, one inside the other.
const DbCharacterGenerator* gCrowdChain[kMaxCrowdDepth];
int32_t gCrowdDepth = 0;
// The members made so far by the outermost crowd being populated, the members
// of the crowds among them included.
int32_t gCrowdMembersMade = 0;
bool gCrowdBudgetNoted = false;

RollDraws& Draws() {
    return gDraws ? *gDraws : GameDraws();
}

// A fraction r / 32767 of the next draw.
float Fraction(RollDraws& draws) {
    return static_cast<float>(draws.Next()) / static_cast<float>(kRandomMax);
}

// lo + (r * (hi - lo) + 16383) / 32767 in integer arithmetic (64-bit, so that
// no span of int32 bounds overflows).
int32_t RandomInt(RollDraws& draws, int32_t lo, int32_t hi) {
    return RandomIntFrom(draws.Next(), lo, hi);
}

// A random factor 1 + r * (g - 1) / 32767.
float Factor(RollDraws& draws, float g) {
    return 1.0f + Fraction(draws) * (g - 1.0f);
}

// trunc(x) held to 0 .. last; 0 for NaN.
int32_t IndexOf(float x, int32_t last) {
    if (!(x > 0.0f)) return 0;
    if (x >= static_cast<float>(last)) return last;
    return std::clamp(FloatToInt(x), 0, last);
}

DbCharacter* AsCharacter(DbObject* record) {
    return ObjectPtr(record).IsFamily(AtomOf<"character">()) ? static_cast<DbCharacter*>(record)
                                                             : nullptr;
}

bool IsItem(DbObject* record) {
    return ObjectPtr(record).IsFamily(AtomOf<"item">());
}

// A count from data held within the members' limit, with one log line when it
// is beyond it.
int32_t CappedCount(const DbCharacterGenerator& generator, const char* field, int32_t count) {
    if (count >= -kMaxCrowdMembers && count <= kMaxCrowdMembers) return count;
    const int32_t held = count < 0 ? -kMaxCrowdMembers : kMaxCrowdMembers;
    CurrentLog->Printf(
        "DbCharacterGenerator::Generate(%s) error: %s holds %d, beyond %d; %d is used.",
        generator.Id().Text(), field, count, kMaxCrowdMembers, held);
    return held;
}

void CopyAtoms(DbObject* record, Atom name, const AtomArray& list) {
    if (AtomArray* field = GetProperty(record, name).AsAtoms()) *field = list;
}

// The five waypoint lists of the template into the record (shared copies).
void CopyWaypoints(const DbCharacterGenerator& generator, DbObject* record) {
    CopyAtoms(record, AtomOf<"WayptLocations">(), generator.WayptLocations);
    CopyAtoms(record, AtomOf<"WayptConditions">(), generator.WayptConditions);
    if (IntArray* flags = GetProperty(record, AtomOf<"WayptTimeFlags">()).AsIntegers()) {
        *flags = generator.WayptTimeFlags;
    }
    CopyAtoms(record, AtomOf<"WayptRoles">(), generator.WayptRoles);
    CopyAtoms(record, AtomOf<"WayptSpots">(), generator.WayptSpots);
}

// The crowd draws its members from CrowdMembers: each a new instance at the
// crowd's level with two random spread values, or, for a unique or story
// character, that character's definition itself. Every character member
// becomes the Leader in turn, so the last one stays Leader.
void PopulateCrowd(const DbCharacterGenerator& generator, DbObject* crowd,
                   const CharacterLevel& level, RollDraws& draws) {
    const AtomArray members = generator.CrowdMembers;
    if (!level.given || members.Count() == 0) return;
    // A crowd among its own members (directly or through other crowds) would
    // never end: the repeat stays empty, and so does any crowd nested deeper
    // than the limit.
    if (std::find(gCrowdChain, gCrowdChain + gCrowdDepth, &generator) !=
        gCrowdChain + gCrowdDepth) {
        CurrentLog->Printf(
            "DbCharacterGenerator::Generate(%s) error: the crowd is among its own members; "
            "this one stays empty.",
            generator.Id().Text());
        return;
    }
    if (gCrowdDepth >= kMaxCrowdDepth) {
        CurrentLog->Printf(
            "DbCharacterGenerator::Generate(%s) error: crowds within crowds go deeper than %d; "
            "this one stays empty.",
            generator.Id().Text(), kMaxCrowdDepth);
        return;
    }
    if (gCrowdDepth == 0) {
        gCrowdMembersMade = 0;
        gCrowdBudgetNoted = false;
    }
    gCrowdChain[gCrowdDepth++] = &generator;

    const int32_t lo = CappedCount(generator, "CrowdMin", generator.CrowdMin);
    const int32_t hi = CappedCount(generator, "CrowdMax", generator.CrowdMax);
    const int32_t n = RandomInt(draws, lo, hi);
    RecordArray* list = GetProperty(crowd, AtomOf<"Members">()).AsReferences();
    // The records on the list, so that a unique member drawn again is found
    // without a scan of the list.
    std::unordered_set<DbObject*> listed;
    if (list) listed.insert(list->begin(), list->end());
    for (int32_t m = 0; m < n; ++m) {
        if (gCrowdMembersMade >= kMaxCrowdMembers) {
            if (gCrowdBudgetNoted) break;
            gCrowdBudgetNoted = true;
            CurrentLog->Printf(
                "DbCharacterGenerator::Generate(%s) error: the crowds within it make more than "
                "%d members; the rest are not made.",
                generator.Id().Text(), kMaxCrowdMembers);
            break;
        }
        ++gCrowdMembersMade;
        const Atom name = members[RandomInt(draws, 0, members.Count() - 1)];
        DbObject* member = nullptr;
        DbCharacter* definition = AsCharacter(DbFindObject(name, 0));
        if (definition &&
            (definition->Class == AtomOf<"unique">() || definition->Role == AtomOf<"story">())) {
            member = definition;
        } else {
            CharacterLevel spread = level;
            spread.spread1 = Fraction(draws) * 4.0f;
            spread.spread2 = Fraction(draws) * 4.0f;
            member = CreateGeneratedCharacter(name, spread);
            if (DbCharacter* character = AsCharacter(member)) {
                character->SetGenerated(true);
                character->Crowd = crowd;
                if (character->Role != AtomOf<"story">()) CopyWaypoints(generator, character);
            }
        }
        if (DbCharacter* character = AsCharacter(member)) {
            if (list && listed.insert(character).second) {
                list->MakeUnique();
                *list->AppendOne() = character;
            }
            if (GetLeaderRank(*character) > -1.0f) {
                SetReferenceProperty(crowd, AtomOf<"Leader">(), character);
            }
        }
        // Once more now that the member knows its crowd and waypoints.
        if (member) member->OnCreated();
    }
    --gCrowdDepth;
}

// What the character's rank and class make of its item and ability draws.
struct Standing {
    int32_t rank = 0;          // R: hero 3, expert 2, grunt 1, else 0
    int32_t rankIndex = 0;     // rankIdx
    int32_t ranksAbove = 0;    // d
    int32_t classIndex = 0;    // classIdx
    int32_t classesAbove = 0;  // c
};

// A new item for the character: a quality drawn from the rank, then a name
// drawn from the list with a bias away from its last d entries (equipment
// lists lean toward later entries by rank and class); when the name makes no
// item (a record of another family made from it goes again at once), another
// is drawn, at most as many times as the list is long. Null when none is made.
DbObject* PickItem(const AtomArray& list, const Standing& standing, bool equipment,
                   RollDraws& draws) {
    const float quality =
        std::clamp(Fraction(draws) * static_cast<float>(standing.rank), 0.0f, 1.0f);
    const int32_t n = list.Count();
    const int32_t hi = std::max(n - standing.ranksAbove - 1, 0);
    for (int32_t tries = 0; tries < n; ++tries) {
        const int32_t top = equipment ? standing.rankIndex + standing.classIndex + hi : hi;
        const int32_t k = std::min(RandomInt(draws, 0, top), hi);
        DbObject* item = GenerateItemOnly(list[k], quality);
        if (IsItem(item)) return item;
    }
    return nullptr;
}

// The item goes to the character, and is equipped when asked.
void Hand(DbObject* record, DbObject* item, bool equip) {
    if (!IsItem(item)) return;
    item->Use(record);
    if (equip) GetGameServices().equipItem(record, item);
}

// An item of the name without a quality (a story character's full lists); a
// record of another family made from the name goes again at once.
void HandNamed(DbObject* record, Atom name, bool equip) {
    Hand(record, GenerateItemOnly(name, kTypeInvalid, 0), equip);
}

void Learn(DbObject* record, Atom ability) {
    GetGameServices().learnAbility(record, ability);
}

// Strikes, spells and other abilities of AbilityChoice: one random strike
// ("COMBAT" when none), then the spells and others but the last d of each.
void LearnAbilities(const DbCharacterGenerator& generator, DbObject* record,
                    const Standing& standing, RollDraws& draws) {
    const AtomArray choice = generator.AbilityChoice;
    AtomArray strikes;
    AtomArray spells;
    AtomArray others;
    for (Atom name : choice) {
        const ObjectPtr ability(DbFindOrCreate(ObjectHandle(name, 0)));
        AtomArray& into = ability.IsKind(AtomOf<"strike">())  ? strikes
                          : ability.IsKind(AtomOf<"spell">()) ? spells
                                                              : others;
        *into.AppendOne() = name;
    }
    bool strikeLearnt = false;
    if (strikes.Count() > 0) {
        Learn(record, strikes[RandomInt(draws, 0, strikes.Count() - 1)]);
        strikeLearnt = true;
    }
    for (int32_t i = 0; i < spells.Count() - standing.ranksAbove; ++i)
        Learn(record, spells[i]);
    for (int32_t i = 0; i < others.Count() - standing.ranksAbove; ++i)
        Learn(record, others[i]);
    if (!strikeLearnt) Learn(record, AtomOf<"COMBAT">());

    if (choice.Count() == 0) return;
    if (FloatArray* profs = GetProperty(record, AtomOf<"AbilityProfs">()).AsFloats()) {
        const float floor = ProficiencyUnit * (WorldLevel + 1.0f);
        const float span =
            ProficiencyUnit * (static_cast<float>(standing.rank) + WorldLevel + 1.0f);
        for (float& prof : *profs)
            prof = std::max(floor, Fraction(draws) * span);
    }
}

void GiveItems(const DbCharacterGenerator& generator, DbObject* record, const Standing& standing,
               bool story, RollDraws& draws) {
    const int32_t d = standing.ranksAbove;
    const int32_t c = standing.classesAbove;
    const AtomArray equipment = generator.EquipmentChoice;
    if (story) {
        for (Atom name : equipment)
            HandNamed(record, name, true);
    } else {
        for (int32_t i = 0, n = equipment.Count() / (d + 1); i < n; ++i)
            Hand(record, PickItem(equipment, standing, true, draws), true);
    }
    for (const AtomArray* slot :
         {&generator.WeaponChoice, &generator.ArmourChoice, &generator.HelmetChoice,
          &generator.ShieldChoice, &generator.GlovesChoice, &generator.BootsChoice}) {
        const AtomArray list = *slot;
        if (list.Count() > 0) Hand(record, PickItem(list, standing, true, draws), true);
    }

    const AtomArray inventory = generator.InventoryChoice;
    const AtomArray bonus = generator.InventoryBonus;
    if (story) {
        for (Atom name : inventory)
            HandNamed(record, name, false);
        for (int32_t i = 0, n = bonus.Count() - d / 2 - c; i < n; ++i)
            HandNamed(record, bonus[i], false);
    } else {
        for (int32_t i = 0, n = inventory.Count() - (d + c); i < n; ++i)
            Hand(record, PickItem(inventory, standing, false, draws), false);
        for (int32_t i = 0, n = bonus.Count() / (d + c + 1); i < n; ++i)
            Hand(record, PickItem(bonus, standing, false, draws), false);
    }
}

void FillCharacter(const DbCharacterGenerator& generator, DbObject* record,
                   const CharacterLevel& level, RollDraws& draws) {
    ApplyGeneratorProperties(generator, record);
    DbCharacter* character = AsCharacter(record);
    if (character) {
        character->Health = 100.0f;
        character->Stamina = 100.0f;
        character->StaminaLimit = 100.0f;
        character->Concentration = 100.0f;
    }
    SetAtomProperty(record, AtomOf<"Role">(), generator.Role);
    if (!level.given) return;

    if (generator.Type == AtomOf<"player">()) {
        const AtomArray inventory = generator.InventoryChoice;
        for (Atom name : inventory)
            HandNamed(record, name, false);
        return;
    }
    CopyWaypoints(generator, record);

    const float L = level.level;
    float sphere = L * BonusSphere + 1.0f;
    float resistance = L * BonusResistance + 1.0f;
    float aspect = L * BonusAspect + 1.0f;
    const AtomArray classes = generator.ClassChoice;
    const AtomArray ranks = generator.RankChoice;
    const bool uniqueListed = classes.IndexOf(AtomOf<"unique">()) >= 0;
    const bool story = generator.Role == AtomOf<"story">();
    const float rankBias = 0.25f * level.spread1 + 0.1f * L;
    const float classBias = 0.25f * level.spread2;

    Standing standing;
    Atom rankWord = AtomOf<"fodder">();
    if (ranks.Count() > 0) {
        const int32_t last = ranks.Count() - 1;
        standing.rankIndex = IndexOf(Fraction(draws) * rankBias * static_cast<float>(last), last);
        const Atom drawn = ranks[standing.rankIndex];
        if (drawn == AtomOf<"hero">()) {
            standing.rank = 3;
        } else if (drawn == AtomOf<"expert">()) {
            standing.rank = 2;
        } else if (drawn == AtomOf<"grunt">()) {
            standing.rank = 1;
        }
        if (standing.rank > 0) rankWord = drawn;
        standing.ranksAbove = last - standing.rankIndex;
    }
    SetAtomProperty(record, AtomOf<"Rank">(), rankWord);

    const float R = static_cast<float>(standing.rank);
    aspect *= Factor(draws, 1.0f + RankAspect * R);
    sphere *= Factor(draws, 1.0f + RankSphere * R);
    resistance *= Factor(draws, 1.0f + RankResistance * R);

    Atom classWord = AtomOf<"member">();
    if (classes.Count() > 0) {
        const int32_t last = classes.Count() - 1;
        standing.classIndex =
            IndexOf(Fraction(draws) * classBias * static_cast<float>(classes.Count()), last);
        standing.classesAbove = last - standing.classIndex;
        const Atom drawn = classes[standing.classIndex];
        float top = 0.0f;
        if (drawn == AtomOf<"unique">()) {
            top = MaxUnique;
        } else if (drawn == AtomOf<"boss">()) {
            top = MaxBoss;
        } else if (drawn == AtomOf<"leader">()) {
            top = MaxLeader;
        }
        if (top != 0.0f) {
            sphere *= Factor(draws, top);
            resistance *= Factor(draws, top);
            aspect *= Factor(draws, top);
            classWord = drawn;
        }
        if (uniqueListed) classWord = AtomOf<"unique">();
    }
    SetAtomProperty(record, AtomOf<"Class">(), classWord);

    if (character) {
        character->SphereTerran *= sphere;
        character->SphereSolar *= sphere;
        character->SphereLunar *= sphere;
        character->ResistLunar *= resistance;
        character->ResistSolar *= resistance;
        character->ResistTerran *= resistance;
        character->FocusLunar *= resistance;
        character->FocusSolar *= resistance;
        character->FocusTerran *= resistance;
        character->AspectCorporeal *= aspect;
        character->AspectSpiritual *= aspect;
    }

    LearnAbilities(generator, record, standing, draws);
    GiveItems(generator, record, standing, story, draws);
}

}  // namespace

CharacterLevel ReadCharacterLevel(int32_t kind, int32_t value) {
    CharacterLevel level;
    if (kind == kTypeInvalid) return level;
    level.given = true;
    switch (kind) {
        case kTypeFloat:
            level.level = std::bit_cast<float>(value) + WorldLevel;
            break;
        case kTypeInteger:
            level.level = static_cast<float>(value) + WorldLevel;
            break;
        case kTypeFloats:
            // {L, r1, r2}: L as it is; fewer values read as the number 0.
            if (const FloatArray* values = DbTakeCreationFloats(); values && values->Count() > 2) {
                level.level = (*values)[0];
                level.spread1 = (*values)[1];
                level.spread2 = (*values)[2];
                break;
            }
            level.level = WorldLevel;
            break;
        case kTypeAtom:
            // A set atom reads as 1, an unset one as 0.
            level.level = (value != Atom::kNone ? 1.0f : 0.0f) + WorldLevel;
            break;
        case kTypeReference:
            // The value word of a reference tells whether it is set.
            level.level = (value != 0 ? 1.0f : 0.0f) + WorldLevel;
            break;
        default:
            // The lists other than FLOATS read as 0.
            level.level = WorldLevel;
            break;
    }
    return level;
}

DbObject* CreateGeneratedCharacter(Atom id, const CharacterLevel& level) {
    FloatArray values(3);
    values[0] = level.level;
    values[1] = level.spread1;
    values[2] = level.spread2;
    return DbCreateInstanceWithFloats(id, values);
}

int32_t WorldLevelWord() {
    return std::bit_cast<int32_t>(WorldLevel);
}

void RegenerateAtWorldLevel(DbObject* record) {
    DbRegenerateObject(record, kTypeFloat, WorldLevelWord());
}

void GenerateCharacter(const DbCharacterGenerator& generator, DbObject* record, int32_t kind,
                       int32_t value) {
    const CharacterLevel level = ReadCharacterLevel(kind, value);
    if (!record) return;
    RollDraws& draws = Draws();
    if (IsCrowdRecord(record)) {
        PopulateCrowd(generator, record, level, draws);
    } else {
        FillCharacter(generator, record, level, draws);
    }
}

ScopedGeneratorDraws::ScopedGeneratorDraws(RollDraws& draws) : previous_(gDraws) {
    gDraws = &draws;
}

ScopedGeneratorDraws::~ScopedGeneratorDraws() {
    gDraws = previous_;
}

void InstallCharacterGenerator() {
    GetCharacterGeneratorHooks().generate = [](DbCharacterGenerator& generator, DbObject* record,
                                               int32_t a, int32_t b) {
        GenerateCharacter(generator, record, a, b);
    };
}
