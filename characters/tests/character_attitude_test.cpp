/*
 * Checks how one character regards another, in three layers. GetAttitude answers from roles,
 * enemies and controllers: 1 is hostile, -1 friendly and 0 neutral. GetHostility lets the asker's
 * forced lists overrule that answer, and ClassifyTarget turns the result into a word, or into an
 * empty atom when no class applies. The question is directed, so swapping the two characters may
 * change the answer. Players and controlled monsters pass the question on to others, which is why
 * chains that lead back to their start are tested too.
 */
#include "characters/character_attitude.h"

#include <gtest/gtest.h>

#include <string>

#include "characters/character_services.h"
#include "database/db_character.h"
#include "database/db_ops.h"
#include "database/db_registry.h"
#include "database/record_body.h"
#include "database/script_query.h"
#include "rules/game_services.h"
#include "testing/game/records.h"

namespace {

using test_support::A;
using test_support::Record;

class Attitudes : public ::testing::Test {
protected:
    void SetUp() override {
        // The templates must be defined before the lookups below, which create or find their
        // records by these ids.
        DbInit();
        DbRegistry::ClearClassList();
        ASSERT_TRUE(test_support::DefineTemplates({
            {"CHA_Hero", "player"},
            {"CHA_Mate", "player"},
            {"CHA_Wolf", "monster"},
            {"CHA_Bear", "monster"},
            {"CHA_A", "character"},
            {"CHA_B", "character"},
            {"ITM_Knife", "weapon"},
            {"LOC_Yard", "location"},
        }));
        hero_ = Record<DbPlayer>("CHA_Hero");
        wolf_ = Record<DbMonster>("CHA_Wolf");
        bear_ = Record<DbMonster>("CHA_Bear");
        a_ = Record<DbCharacter>("CHA_A");
        b_ = Record<DbCharacter>("CHA_B");
        knife_ = Record("ITM_Knife");
        yard_ = Record("LOC_Yard");
        ASSERT_TRUE(hero_ && wolf_ && bear_ && a_ && b_ && knife_ && yard_);
    }
    void TearDown() override {
        DbRegistry::Reset();
        DbRegistry::ClearClassList();
    }

    // Writes all three fields each time, so no role is left over from an earlier row. A null
    // pointer gives an empty atom, which is not the same as the word "default".
    static void Roles(DbCharacter* c, const char* quest, const char* location, const char* role) {
        c->RoleInQuest = quest ? A(quest) : Atom();
        c->RoleInLocation = location ? A(location) : Atom();
        c->Role = role ? A(role) : Atom();
    }

    DbPlayer* hero_ = nullptr;
    DbMonster* wolf_ = nullptr;
    DbMonster* bear_ = nullptr;
    DbCharacter* a_ = nullptr;
    DbCharacter* b_ = nullptr;
    DbObject* knife_ = nullptr;
    DbObject* yard_ = nullptr;
};

// A null role means that the field is left empty. The effective role is compared as text, so no
// role at all is expected as "".
struct RoleRow {
    const char* what;
    const char* quest;
    const char* location;
    const char* role;
    const char* effective;
    float towardPlayer;
};

TEST_F(Attitudes, TheEffectiveRoleDecidesTheAttitudeTowardPlayers) {
    // The first field that is not empty decides, in the order quest, location, role; if it says
    // "default", the plain role is taken at once. With quest "default", location "enemy" and role
    // "ally", the location is thus skipped and the answer is "ally", -1.
    const RoleRow rows[] = {
        {"plain role", nullptr, nullptr, "enemy", "enemy", 1.0f},
        {"ally", nullptr, nullptr, "ally", "ally", -1.0f},
        {"no role at all", nullptr, nullptr, nullptr, "", 0.0f},
        {"the location's role over the role", nullptr, "enemy", "ally", "enemy", 1.0f},
        {"the quest's default means the role, not the location's", "default", "enemy", "ally",
         "ally", -1.0f},
        {"the quest's role first", "enemy", "ally", "ally", "enemy", 1.0f},
        {"the location's default means the role", nullptr, "default", "enemy", "enemy", 1.0f},
        {"another word is neutral", "guard", nullptr, "enemy", "guard", 0.0f},
    };
    for (const RoleRow& row : rows) {
        SCOPED_TRACE(row.what);
        Roles(a_, row.quest, row.location, row.role);
        EXPECT_STREQ(AtomTable::Text(GetEffectiveRole(*a_)), row.effective);
        EXPECT_FLOAT_EQ(GetAttitude(*a_, *hero_), row.towardPlayer);
    }
}

struct PairRow {
    const char* what;
    const char* roleA;
    const char* roleB;
    float attitude;
};

TEST_F(Attitudes, TwoPlainCharactersAreHostileOnlyAcrossEnemyAndAlly) {
    // Just the two mixed pairs are hostile. In the last row b_ carries the word "default", which
    // is neither enemy nor ally, so the answer is 0.
    const PairRow rows[] = {
        {"enemy against ally", "enemy", "ally", 1.0f},
        {"ally against enemy", "ally", "enemy", 1.0f},
        {"both enemies are neutral", "enemy", "enemy", 0.0f},
        {"both allies are neutral, never friendly", "ally", "ally", 0.0f},
        {"no roles", nullptr, nullptr, 0.0f},
        {"enemy against no role", "enemy", "default", 0.0f},
    };
    for (const PairRow& row : rows) {
        SCOPED_TRACE(row.what);
        Roles(a_, nullptr, nullptr, row.roleA);
        Roles(b_, nullptr, nullptr, row.roleB);
        EXPECT_FLOAT_EQ(GetAttitude(*a_, *b_), row.attitude);
        // The forced lists are empty here, so the hostility has nothing to overrule and equals the
        // attitude.
        EXPECT_FLOAT_EQ(GetHostility(*a_, *b_), row.attitude);
    }
}

TEST_F(Attitudes, ACharacterThatHasTheAskerAsItsEnemyIsHostileWhateverTheRoles) {
    Roles(a_, nullptr, nullptr, "ally");
    Roles(b_, nullptr, nullptr, "ally");
    b_->Enemy = a_;
    EXPECT_FLOAT_EQ(GetAttitude(*a_, *b_), 1.0f);
    // The other way round stays neutral: b_ names a_ in Enemy, but a_ does not name b_.
    EXPECT_FLOAT_EQ(GetAttitude(*b_, *a_), 0.0f);
}

TEST_F(Attitudes, ForcedListsOverruleTheAttitudeEnemyFirst) {
    Roles(a_, nullptr, nullptr, "ally");
    Roles(b_, nullptr, nullptr, "enemy");
    *a_->ForcedAlly.AppendOne() = b_;
    // The forced list leaves the attitude itself at 1; it takes effect one layer up, in the
    // hostility and the class built on it.
    EXPECT_FLOAT_EQ(GetAttitude(*a_, *b_), 1.0f);
    EXPECT_FLOAT_EQ(GetHostility(*a_, *b_), -1.0f);
    EXPECT_EQ(ClassifyTarget(*a_, b_), A("Ally"));
    *a_->ForcedEnemy.AppendOne() = b_;
    // b_ is now in both lists, and the enemy list wins.
    EXPECT_FLOAT_EQ(GetHostility(*a_, *b_), 1.0f);
    EXPECT_EQ(ClassifyTarget(*a_, b_), A("Enemy"));
}

TEST_F(Attitudes, MonstersSideWithTheirControllerOrOnlyWithFreeMonsters) {
    // A free monster: hostile to the player and to plain characters, friendly
    // to other free monsters.
    EXPECT_FLOAT_EQ(GetAttitude(*wolf_, *hero_), 1.0f);
    EXPECT_FLOAT_EQ(GetAttitude(*wolf_, *a_), 1.0f);
    EXPECT_FLOAT_EQ(GetAttitude(*wolf_, *bear_), -1.0f);
    // A plain character asks the monster: its forced lists, then the monster's view.
    EXPECT_FLOAT_EQ(GetAttitude(*a_, *wolf_), 1.0f);
    *wolf_->ForcedAlly.AppendOne() = a_;
    // The list that counts here is the monster's own: a_ has no entry for wolf_, so it takes the
    // view wolf_ has of it.
    EXPECT_FLOAT_EQ(GetAttitude(*a_, *wolf_), -1.0f);

    // Controlled by the player: friendly to it, the player's hostility toward
    // a third when positive, and hostile to free monsters through them.
    bear_->Controller = hero_;
    EXPECT_FLOAT_EQ(GetAttitude(*bear_, *hero_), -1.0f);
    Roles(b_, nullptr, nullptr, "enemy");
    // The question passes through two others: bear_ asks for its controller's view, and the player
    // takes that of b_, whose role "enemy" gives 1 toward players.
    EXPECT_FLOAT_EQ(GetAttitude(*bear_, *b_), 1.0f);
    // The same pair gave -1 while bear_ was free. With a controller, bear_ is judged by the
    // player, to whom wolf_ is hostile.
    EXPECT_FLOAT_EQ(GetAttitude(*wolf_, *bear_), 1.0f);
    // The player takes the other's hostility toward it.
    EXPECT_FLOAT_EQ(GetAttitude(*hero_, *b_), 1.0f);
    EXPECT_EQ(ClassifyTarget(*hero_, b_), A("Enemy"));
}

TEST_F(Attitudes, ControllersThatLeadBackToThemselvesGiveAnAnswer) {
    wolf_->Controller = bear_;
    bear_->Controller = wolf_;
    const float attitude = GetAttitude(*wolf_, *hero_);
    // Just the range is checked, since the point is that the call returns at all from a loop of
    // controllers.
    EXPECT_GE(attitude, -1.0f);
    EXPECT_LE(attitude, 1.0f);
    (void)ClassifyTarget(*hero_, wolf_);

    // Two players each take the other's view of them: a question without an
    // end, answered neutral.
    auto* mate = Record<DbPlayer>("CHA_Mate");
    ASSERT_NE(mate, nullptr);
    EXPECT_FLOAT_EQ(GetAttitude(*hero_, *mate), 0.0f);
    EXPECT_EQ(ClassifyTarget(*hero_, mate), Atom());
    // The cut-off does not outlive the question that reached it.
    wolf_->Controller = nullptr;
    // The player takes the view of wolf_, now a free monster, so 1 is due. A depth count left
    // raised by the earlier questions would give neutral instead.
    EXPECT_FLOAT_EQ(GetAttitude(*hero_, *wolf_), 1.0f);
}

TEST_F(Attitudes, TargetClassesForSelfItemsCharactersAndTheRest) {
    Roles(a_, nullptr, nullptr, "ally");
    Roles(b_, nullptr, nullptr, "enemy");
    EXPECT_EQ(ClassifyTarget(*a_, a_), A("Self"));
    EXPECT_EQ(ClassifyTarget(*a_, b_), A("Enemy"));
    EXPECT_EQ(ClassifyTarget(*a_, yard_), Atom());
    EXPECT_EQ(ClassifyTarget(*a_, nullptr), Atom());

    // An item by its holder.
    ASSERT_TRUE(SetReferenceProperty(knife_, A("Location"), yard_));
    // The holder is a location and not a character, so there is no side to take the class from.
    EXPECT_EQ(ClassifyTarget(*a_, knife_), Atom());
    SetReferenceProperty(knife_, A("Location"), a_);
    EXPECT_EQ(ClassifyTarget(*a_, knife_), A("EquipmentSelf"));
    SetReferenceProperty(knife_, A("Location"), b_);
    EXPECT_EQ(ClassifyTarget(*a_, knife_), A("EquipmentEnemy"));
    Roles(b_, nullptr, nullptr, "ally");
    // Two allies are neutral to each other. A neutral holder still gives its item the plain class
    // "Equipment", while the holder itself gets none.
    EXPECT_EQ(ClassifyTarget(*a_, knife_), A("Equipment"));
    EXPECT_EQ(ClassifyTarget(*a_, b_), Atom());  // a neutral character
    *a_->ForcedAlly.AppendOne() = b_;
    EXPECT_EQ(ClassifyTarget(*a_, knife_), A("EquipmentAlly"));
    SetReferenceProperty(knife_, A("Location"), hero_);
    Roles(a_, nullptr, nullptr, "ally");
    // This time the class comes from the attitude and not from a list: hero_ is in neither, but
    // the role "ally" gives -1 toward a player.
    EXPECT_EQ(ClassifyTarget(*a_, knife_), A("EquipmentAlly"));

    // A dead character has no class, whatever the lists say.
    *a_->ForcedEnemy.AppendOne() = b_;
    // b_ is in both lists, so while alive it would be "Enemy" here.
    b_->IsDead = 1;
    EXPECT_EQ(ClassifyTarget(*a_, b_), Atom());
}

TEST_F(Attitudes, DescriptionKeyAndPlayerTest) {
    a_->STR_Desc = A("DESC_A");
    EXPECT_EQ(a_->GetDescriptionKey(0), A("DESC_A"));
    EXPECT_EQ(a_->GetDescriptionKey(1), Atom());
    EXPECT_TRUE(IsPlayerRecord(hero_));
    EXPECT_FALSE(IsPlayerRecord(a_));
    EXPECT_FALSE(IsPlayerRecord(nullptr));
}

TEST_F(Attitudes, TheScriptQueriesReachTheHostilityOnceInstalled) {
    // The three tables are shared by the whole process and copied here before the installation
    // overwrites them. The checks in between are EXPECTs, so a failed one still reaches the lines
    // that put the copies back.
    const CharacterQueryServices saved = GetCharacterQueryServices();
    const GameServices savedGame = GetGameServices();
    const CharacterRecordHooks savedHooks = GetCharacterRecordHooks();
    InstallCharacterServices();
    Roles(a_, nullptr, nullptr, "enemy");
    EXPECT_FLOAT_EQ(GetCharacterQueryServices().getHostility(a_, hero_), 1.0f);
    EXPECT_EQ(GetCharacterQueryServices().getEffectiveRole(a_), A("enemy"));
    GetCharacterQueryServices() = saved;
    GetGameServices() = savedGame;
    GetCharacterRecordHooks() = savedHooks;
}

}  // namespace
