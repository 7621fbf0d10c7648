// The journal book: the journal with its index of dated entries, the quest
// log, the game menu and the help pages, all one panel ("JEntry") addressed by
// a page letter and a target; and the short help text ("HInfo"). The pages
// link to each other with the client's link mark-up, so following a link asks
// for a page built from the same data.

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "database/db_character.h"
#include "database/db_logic.h"
#include "database/db_world.h"
#include "database/storage_paths.h"
#include "foundation/float_to_int.h"
#include "interface/db_interface.h"
#include "interface/panels.h"
#include "interface/ui_document.h"
#include "rules/game_clock.h"
#include "rules/game_episode.h"
#include "rules/rules_table.h"

namespace {

SharedString Decimal(int32_t value) {
    return SharedString::FromInt(value);
}

SharedString Expand(Atom key, const SharedStringArray& arguments) {
    return ExpandDigitPlaceholders(PanelText(key), arguments);
}

SharedStringArray Arguments(std::initializer_list<SharedString> values) {
    SharedStringArray list;
    for (const SharedString& value : values)
        *list.AppendOne() = value;
    return list;
}

// One page being written. The text grows in place, so that a page of many
// lines costs time linear in its length.
struct Page {
    std::string text;
    SharedString title{""};

    void Add(const char* part) { text += part; }
    void Add(const SharedString& part) { text += part.CStr(); }
    void Look(Atom key) { text += PanelText(key); }
    void Look(const char* key) { Look(AtomTable::Intern(key)); }
    // "[l TARGET]LABEL[/l]\n".
    void Link(const SharedString& target, const char* label) {
        Add("[l ");
        Add(target);
        Add("]");
        Add(label);
        Add("[/l]\n");
    }
    void Link(const char* target, const char* labelKey) {
        Link(SharedString(target), PanelText(AtomTable::Intern(labelKey)));
    }
};

int32_t Clamped(int64_t value) {
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

Atom EpisodeId(DbGame* game) {
    return game ? ObjectPtr(game->CurrentEpisode).Id() : Atom();
}

// A line i belongs to the episode or carries no episode; of an episode no atom
// names (known false) only the lines that carry none.
bool LineOfEpisode(const DbQuestLog& log, int i, Atom episode, bool known = true) {
    if (i >= log.EPI_Journal.Count()) return true;
    return known && log.EPI_Journal[i] == episode;
}

// The entries of the date of one episode; an episode the client names by a
// text no atom has matches only the lines that carry no episode.
void JournalEntries(Page& page, const DbQuestLog& log, DbGame* game, const ClientHandle& target) {
    const Atom episode = target.handle.id;
    const int32_t date = target.handle.number;
    page.title = FormatJournalDate(date);
    const Atom lock = game ? game->LockJournal : Atom();
    for (int i = 0; i < log.STR_Journal.Count(); ++i) {
        if (!LineOfEpisode(log, i, episode, target.known)) continue;
        if (i < log.TimeJournal.Count() && log.TimeJournal[i] != date) continue;
        const Atom key = log.STR_Journal[i];
        if (key == lock) {
            page.Add("[f stat]");
            page.Look(key);
            page.Add("[/f]");
        } else {
            page.Look(key);
        }
        page.Add("\n\n");
    }
}

void JournalIndex(Page& page, const DbQuestLog& log, DbPlayer& player, DbGame* game) {
    const Atom episode = EpisodeId(game);
    page.Look("JRN:HEAD:1");
    page.Add(FormatCharacterSummary(&player, AtomOf<"JRN:FMTCHAR">()));
    page.Look("JRN:HEAD:2");
    const int64_t limit = game ? game->TimeLimit : 0;
    const int64_t spent = game ? game->DaysSpent : 0;
    const int32_t left = Clamped(int64_t{player.TimeBonus} + limit - spent);
    if (left != 0) {
        page.Look("JRN:HEAD:3");
        page.Add(FormatDayCount(left));
        page.Look("JRN:HEAD:4");
        if (player.TimeBonus != 0) {
            page.Look("JRN:HEAD:5");
            page.Add(FormatDayCount(player.TimeBonus));
            page.Look("JRN:HEAD:6");
        }
    }
    page.Look("JRN:HEAD:7");
    // The distinct dates in order of first appearance.
    std::vector<int32_t> dates;
    std::unordered_set<int32_t> seen;
    for (int i = 0; i < log.STR_Journal.Count() && i < log.TimeJournal.Count(); ++i) {
        if (LineOfEpisode(log, i, episode) && seen.insert(log.TimeJournal[i]).second)
            dates.push_back(log.TimeJournal[i]);
    }
    for (int i = static_cast<int>(dates.size()) - 1; i >= 0; --i) {
        SharedString target("LOG|J#");
        target.Append(ObjectHandle::Format(episode, dates[i]).CStr());
        page.Link(target, FormatJournalDate(dates[i]).CStr());
    }
}

void QuestList(Page& page, const RecordArray& quests, const char* head, const char* tail) {
    if (quests.Count() == 0) return;
    page.Look(head);
    for (int i = quests.Count() - 1; i >= 0; --i) {
        DbObject* quest = quests[i];
        if (!quest) continue;
        SharedString target("LOG|Q#");
        target.Append(PanelHandle(quest).CStr());
        page.Link(target, quest->GetDisplayName().CStr());
    }
    page.Look(tail);
}

void EpisodeChoices(Page& page, DbPlayer& player, DbGame* game, const char* title, const char* head,
                    const char* command) {
    page.title = SharedString(PanelText(AtomTable::Intern(title)));
    page.Look(head);
    AtomArray episodes;
    episodes.AppendAll(player.EpisodesDone);
    const Atom current = EpisodeId(game);
    if (current.IsValid() && episodes.IndexOf(current) < 0) *episodes.AppendOne() = current;
    for (int i = 0; i < episodes.Count(); ++i) {
        SharedString target(command);
        target.Append(episodes[i].Text());
        page.Link(target, PanelText(episodes[i]));
    }
}

// A menu sub-page or, for any other name, the help page of that topic (its
// keys are made from the client's text and only looked up).
void MenuPage(Page& page, DbPlayer& player, DbGame* game, const SharedString& name) {
    const char* n = name.CStr();
    if (name.Equals("epi_load")) {
        EpisodeChoices(page, player, game, "T:EPI_LOAD", "TITLE:EPI_LOAD", "MENU|epi_load|");
    } else if (name.Equals("epi_restart")) {
        EpisodeChoices(page, player, game, "T:EPI_RESTART", "TITLE:EPI_RESTART",
                       "MENU|epi_restart|");
    } else if (name.Equals("set_game")) {
        // Nothing on this page.
    } else if (name.Equals("credits")) {
        page.title = SharedString(PanelText(AtomOf<"HELP:T:CREDITS">()));
        page.Look("HELP:CREDITS");
    } else if (name.Equals("help")) {
        page.title = SharedString(PanelText(AtomOf<"HELP:T:INDEX">()));
        page.Look("HELP:INDEX");
    } else {
        page.title = ClientKeyText(SharedString("HELP:T:").Concat(n));
        page.Add(ClientKeyText(SharedString("HELP:").Concat(n)));
        page.Add("\n\n");
        page.Link("LOG|M#help", "HELP:LINK:INDEX");
    }
}

void MainMenu(Page& page, DbPlayer& player, DbGame* game) {
    const bool dead = player.IsDead != 0;
    if (dead) {
        page.Link("MENU|res_home", "MENU:RES_HOME");
        Atom location;
        const bool resurrectSet =
            player.GetVarAtom(AtomOf<"resurrectLocation">(), location) && location.IsValid();
        if (!resurrectSet) {
            if (player.TimeBonus != 0) page.Link("MENU|res_replay", "MENU:RES_REPLAY");
            page.Link("MENU|res_leveldown", "MENU:RES_LEVELDOWN");
        }
        page.Add("\n");
    }
    page.Link("LOG|M#epi_restart", "MENU:EPI_RESTART");
    page.Link("MENU|res_load", "MENU:RES_LOAD");
    page.Add("\n");
    page.Link("LOG|M#help", "MENU:HELP");
    page.Link("LOG|M#credits", "MENU:CREDITS");
    page.Add("\n");
    page.Link("MENU|QUIT", dead ? "MENU:RES_QUIT" : "MENU:QUIT");
    page.Look("MENU:HEAD:1");
    DbObject* episode = game ? game->CurrentEpisode : nullptr;
    if (episode) page.Add(episode->GetDisplayName());
    page.Look("MENU:HEAD:2");
    page.Add(Decimal(FloatToInt(RulesTable::GameLevelFromCharacterLevel(WorldLevel))));
    page.Look("MENU:HEAD:3");
}

}  // namespace

SharedString FormatJournalDate(int32_t date) {
    return Expand(AtomOf<"FMT:DATE">(),
                  Arguments({GetWeekdayText(UnpackWeekday(date)), Decimal(UnpackDay(date) + 1),
                             GetMonthText(UnpackMonth(date)), Decimal(UnpackYear(date))}));
}

SharedString FormatCharacterSummary(DbObject* character, Atom templateKey) {
    if (!ObjectPtr(character).IsFamily(AtomOf<"character">())) return SharedString("");
    auto* c = static_cast<DbCharacter*>(character);
    return Expand(templateKey, Arguments({c->GetDisplayName(), Decimal(FloatToInt(c->Level)),
                                          SharedString(PanelText(c->Title))}));
}

SharedString FormatDayCount(int32_t days) {
    if (days > 7) return Expand(AtomOf<"DAY:X">(), Arguments({Decimal(days)}));
    SharedString key;
    SharedString::Format(key, "DAY:%i", days);
    return SharedString(PanelText(AtomTable::InternString(key)));
}

bool FillHelpPanel(DbInterface&, UiDocument& document, const SharedString& arg) {
    document.SetString(AtomOf<"Text">(),
                       ClientKeyText(SharedString("HELP:").Concat(arg.CStr())).CStr());
    return true;
}

bool FillJournalPanel(DbInterface& self, UiDocument& document, const SharedString& arg) {
    DbObject* record = self.GetPlayer();
    if (!ObjectPtr(record).IsKind(AtomOf<"player">())) return true;
    auto& player = *static_cast<DbPlayer*>(record);
    if (!ObjectPtr(player.QuestLog).IsKind(AtomOf<"quest_log">())) return true;
    const auto& log = *static_cast<DbQuestLog*>(player.QuestLog);
    DbGame* game = CurrentGame();

    // The page letter, and after the first "#" the target {name, number}. A
    // target name that is no atom's is still a name (it names no quest and
    // is any help topic): the page is that of a name, never the overview.
    const int hash = arg.Find('#');
    const SharedString letter = hash < 0 ? arg : SharedString::FromSubstring(arg, 0, hash);
    const ClientHandle target = hash < 0 ? ClientHandle() : ParseClientHandle(arg.Tail(hash + 1));
    const bool named = !target.name.IsEmpty();

    Page page;
    if (letter.Equals("J")) {
        if (target.handle.number != 0) {
            JournalEntries(page, log, game, target);
        } else {
            JournalIndex(page, log, player, game);
        }
    } else if (letter.Equals("Q")) {
        if (named) {
            // The quest a client names is only looked up, never made.
            DbObject* quest = FindClientRecord(target);
            if (ObjectPtr(quest).IsKind(AtomOf<"quest">())) {
                page.title = quest->GetDisplayName();
                page.Look(static_cast<DbQuest*>(quest)->STR_QuestLog);
            }
        } else {
            if (game && game->LockJournal.IsValid()) {
                page.Look(game->LockJournal);
                page.Add("\n\n");
            }
            QuestList(page, player.QuestsActive, "QLG:HEAD:1", "QLG:HEAD:2");
            QuestList(page, player.QuestsDone, "QLG:HEAD:3", "QLG:HEAD:4");
        }
    } else if (letter.Equals("M")) {
        if (named) {
            MenuPage(page, player, game, target.name);
        } else {
            MainMenu(page, player, game);
        }
    }
    document.SetString(AtomOf<"Text">(), page.text.c_str());
    document.SetString(AtomOf<"Title">(), page.title.CStr());
    return true;
}
