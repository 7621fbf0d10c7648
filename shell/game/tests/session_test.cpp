// The game session end to end in the demo game: the start, the client's
// acknowledgements, the location shown, running ticks, the clock, one client.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "database/db_character.h"
#include "database/db_world.h"
#include "interface/db_interface.h"
#include "rules/game_episode.h"
#include "shell/game/client_link.h"
#include "shell/game/game_session.h"
#include "shell/game/tests/demo_game.h"
#include "shell/game/tlts_shell.h"

namespace {

using platform::client::Event;
using platform::client::Received;

// Drives the session from outside, as the engine and a client would, and compares the live game
// records with the documents and events the client receives. Connect brings the client in, Frames
// runs server frames and returns what arrived, and Poll collects what is waiting. The state goes
// from started through loaded to running, and a reset takes it to leaving. Most tests call
// StartRunning first, because the client table and the player are filled only once a client has
// entered. The last tests restart the server with other settings or damaged base files.
class Session : public GameTest {};

TEST_F(Session, WalksFromTheStartToARunningGame) {
    GameSession& session = GameSession::Instance();
    // The server start alone makes the game record; no client is needed for it.
    EXPECT_EQ(session.State(), kSessionStarted);
    ASSERT_NE(Game(), nullptr) << "the game start makes the game record";

    Connect();
    // The first client's tick entered the first active location: its world is
    // loaded and the session waits for the client's 4.
    EXPECT_EQ(session.State(), kSessionLoaded);
    EXPECT_EQ(Server().WorldName(), "worlds/mossgate.dat");
    ASSERT_EQ(session.Clients().Count(), 1) << "the client entered the world and was bound";
    // The entry's state is what the client has acknowledged, kept apart from the session's own
    // state: -1 until its first report, even though the session is already loaded.
    EXPECT_EQ(session.Clients()[0].state, -1);
    EXPECT_TRUE(session.GetCurrentLocation().id.IsText("LOC_Mossgate"));

    Poll();  // the client reports 4 by itself
    EXPECT_EQ(session.Clients()[0].state, kSessionLoaded);

    const std::vector<Received> shown = Frames(1);
    // The location is shown: its environment, the autosave notice, the clock,
    // and the request for 1, which the client answered at once.
    const auto environment = DocumentsWithTag(shown, 7);
    ASSERT_EQ(environment.size(), 1u);
    ASSERT_EQ(environment[0].ints.size(), 3u) << "EEnvironment: Fog Interior FPCamera";
    EXPECT_EQ(environment[0].ints[0], std::vector<int32_t>{1}) << "the yard has fog";
    bool noticed = false;
    for (const auto& text : TextMessages(shown)) {
        if (text.messageClass == "notice" && text.text == "The journey so far is written down.") {
            noticed = true;
        }
    }
    EXPECT_TRUE(noticed) << "MSG_AutoSave as a notice";
    const auto clock = DocumentsWithTag(shown, 6);
    ASSERT_EQ(clock.size(), 1u);
    // The clock is Time * 6 + Turn + 6, so Time 0 and Turn 0 give 6.
    EXPECT_EQ(clock[0].floats[0], std::vector<float>{6.0f}) << "the day begins at 6";
    EXPECT_EQ(clock[0].strings[0], std::vector<std::string>{"Moonday"});
    // A field that is not sent arrives as an empty list, which is different from a 0.
    EXPECT_TRUE(clock[0].ints[0].empty()) << "no Transition when the location is shown";
    const auto events = Events(shown);
    ASSERT_FALSE(events.empty());
    // The second number is the state asked for. It has to be the last event, after the location's
    // documents are on their way.
    EXPECT_EQ(events.back(), (Event{0, 1, 0, 0}));
    EXPECT_EQ(session.State(), kSessionRunning);
    EXPECT_EQ(session.Clients()[0].state, kSessionRunning);

    // Running ticks: the game's frame advances.
    const int32_t tick = Game()->Tick;
    Frames(3);
    // One tick for each frame, measured from the value just read, since the frames of the start
    // may have counted already.
    EXPECT_EQ(Game()->Tick, tick + 3);
}

TEST_F(Session, PenaltyTurnsRunClockTicksAndOneTimepass) {
    StartRunning();
    DbGame* game = Game();
    ASSERT_NE(game, nullptr);
    ASSERT_NE(Player(), nullptr);
    // Turns since the day began, six to each step of Time: Time 2 and Turn 5 make 17. One number
    // lets the checks below add turns without handling the carry.
    const int32_t turns = game->Time * 6 + game->Turn;

    // A frame with nothing owed comes first, to show that a frame by itself moves no clock; the
    // three turns below are then owed to the penalty alone.
    std::vector<Received> quiet = Frames(1);
    EXPECT_EQ(game->Time * 6 + game->Turn, turns) << "no turns owed, no clock tick";
    EXPECT_TRUE(DocumentsWithTag(quiet, 6).empty());

    Player()->PenaltyTurns = 3;
    std::vector<Received> waited = Frames(1);
    Player()->PenaltyTurns = 0;
    EXPECT_EQ(game->Time * 6 + game->Turn, turns + 3);
    const auto clock = DocumentsWithTag(waited, 6);
    ASSERT_EQ(clock.size(), 1u) << "one UTimepass for the three clock ticks";
    // From turn 0 this is 6 + 0 + 3 = 9. The sum is not wrapped at 24, so it holds only while the
    // turns before the wait are below 15.
    EXPECT_EQ(clock[0].floats[0], std::vector<float>{static_cast<float>(6 + turns + 3)});
    EXPECT_EQ(clock[0].ints[0], std::vector<int32_t>{1}) << "Transition";
}

TEST_F(Session, ADayOfPenaltyTurnsShowsTheNextDay) {
    StartRunning();
    DbGame* game = Game();
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(game->Day, 0) << "the demo's calendar starts on the first of its month";
    ASSERT_EQ(game->Weekday, 0);
    // The record counts days from 0 and the client's date from 1, so Day 0 is shown as 1 and the
    // next day as 2.
    const int32_t date = game->Day + 1;
    const float clock = static_cast<float>(game->Time * 6 + game->Turn + 6);

    // A day is four steps of Time with six turns each, so 24 turns lead back to the same hour: 6 +
    // 24 = 30, which wraps to 6.
    Player()->PenaltyTurns = 24;
    std::vector<Received> waited = Frames(1);
    Player()->PenaltyTurns = 0;  // where the hero's own clock tick has not spent them
    const auto timepass = DocumentsWithTag(waited, 6);
    ASSERT_EQ(timepass.size(), 1u) << "one UTimepass for the day";
    EXPECT_EQ(timepass[0].floats[0], std::vector<float>{clock}) << "the same hour";
    EXPECT_EQ(timepass[0].ints[0], std::vector<int32_t>{1}) << "Transition";
    ASSERT_EQ(timepass[0].ints.size(), 4u) << "UTimepass: Transition Year Month Date";
    EXPECT_EQ(timepass[0].ints[3], std::vector<int32_t>{date + 1}) << "the next day of the month";
    EXPECT_EQ(timepass[0].strings[0], std::vector<std::string>{"Ashday"})
        << "Tuesday's text follows Moonday";
    EXPECT_EQ(game->DaysSpent, 1);
    // The record keeps the day's name as a key, while the client was sent the text that belongs to
    // it.
    EXPECT_STREQ(game->NameDay.Text(), "Tuesday");
}

TEST_F(Session, ConsoleWaitTurnsAreRunByTheNextTick) {
    StartRunning();
    const int32_t turns = Game()->Time * 6 + Game()->Turn;
    // These turns are owed by the session, not the player, and the tick that runs them sets the
    // count back to 0; the test does not clear it.
    GameSession::Instance().SetPendingClockTicks(2);
    Frames(1);
    EXPECT_EQ(Game()->Time * 6 + Game()->Turn, turns + 2);
    EXPECT_EQ(GameSession::Instance().GetPendingClockTicks(), 0);
}

TEST_F(Session, ASecondClientIsNotServed) {
    StartRunning();
    GameSession& session = GameSession::Instance();
    DbInterface* first = session.Clients()[0].interface;
    ASSERT_NE(first, nullptr);
    ClientChannel* firstLink = first->GetClientLink();
    ASSERT_NE(firstLink, nullptr);

    const EngineClient second = engine_.ConnectClient();
    // The shell is told of the entry directly, with the first client still bound.
    GameShell->OnClientEnterWorld(second, nullptr, 0);
    ASSERT_EQ(session.Clients().Count(), 1);
    EXPECT_EQ(session.Clients()[0].interface, first);
    // The first player's interface must keep its own channel; were it handed to the newcomer, the
    // first client would stop hearing the game.
    EXPECT_EQ(first->GetClientLink(), firstLink);
    EXPECT_EQ(session.FindLink(second), nullptr);

    // The first client goes on being served.
    Frames(2);
    EXPECT_EQ(session.State(), kSessionRunning);
    engine_.DisconnectClient(second);
    // A client that was never bound must not take the first one's entry with it when it leaves.
    EXPECT_EQ(session.Clients().Count(), 1);
}

// The movie of the episode the start linked plays for the first player that
// enters, once: a player who enters later hears of no movie.
TEST_F(Session, TheLinkedEpisodesMovieIsOfferedToTheFirstPlayerOnce) {
    // Picks the movie names out of the text messages in order, so a movie offered twice would show
    // up as two names.
    auto movies = [](const std::vector<Received>& received) {
        std::vector<std::string> names;
        for (const auto& text : TextMessages(received)) {
            if (text.messageClass == "playMovie") names.push_back(text.text);
        }
        return names;
    };
    // The offer is made during the start itself, so the messages StartRunning returns have to be
    // kept and searched.
    EXPECT_EQ(movies(StartRunning()), std::vector<std::string>{"EPI_TRAINING"});
    EXPECT_FALSE(LinkedEpisodeName.IsValid()) << "played, so no longer pending";

    engine_.DisconnectClient(client_);
    // Connect below gives the fixture a new client number.
    client_ = 0;
    ASSERT_EQ(GameSession::Instance().Clients().Count(), 0) << "the player left";
    engine_.RunFrame(0.1f);
    Connect();
    std::vector<Received> again = Frames(3);
    GameShell->OnClientEnterWorld(client_, nullptr, 0);
    ASSERT_EQ(GameSession::Instance().Clients().Count(), 1) << "the new player is served";
    // Messages from before and after the entry are joined, so a movie offered at either moment
    // fails the check.
    for (Received& r : Frames(3))
        again.push_back(std::move(r));
    EXPECT_TRUE(movies(again).empty());
}

TEST_F(Session, ClockIsTheHourOfTheDayWrappedPast24) {
    StartRunning();
    GameSession& session = GameSession::Instance();
    DbInterface* interface = session.Clients()[0].interface;
    const struct {
        int32_t time;
        int32_t turn;
        // The sums are 0 + 0 + 6 = 6, 12 + 5 + 6 = 23, 18 + 0 + 6 = 24, which wraps to 0, and 18 +
        // 5 + 6 = 29, which wraps to 5.
        float clock;
    } kRows[] = {{0, 0, 6.0f}, {2, 5, 23.0f}, {3, 0, 0.0f}, {3, 5, 5.0f}};
    for (const auto& row : kRows) {
        Game()->Time = row.time;
        Game()->Turn = row.turn;
        // Called directly and without a frame, so no tick can move the Time and Turn just set.
        // Each row's Poll then takes exactly one clock document.
        session.UpdateClock(interface, 1);
        const auto clock = DocumentsWithTag(Poll(), 6);
        ASSERT_EQ(clock.size(), 1u);
        EXPECT_EQ(clock[0].floats[0], std::vector<float>{row.clock})
            << "Time " << row.time << ", Turn " << row.turn;
    }
}

TEST_F(Session, ARecordThatIsNoPlayerBindsNoClient) {
    StartRunning();
    // The place is freed first, because a session that already serves a client turns away another
    // one whatever record it names.
    GameShell->OnClientExitWorld(client_);
    GameSession& session = GameSession::Instance();
    ASSERT_EQ(session.Clients().Count(), 0);

    ClientLink stray(client_);
    // The name belongs to a location the game does hold, so the refusal is about the kind of
    // record and not about a missing one.
    EXPECT_FALSE(session.OnPlayerEnter(&stray, "LOC_Mossgate"));
    EXPECT_EQ(session.Clients().Count(), 0) << "no unbound entry is left in the table";
    EXPECT_EQ(stray.Interface(), nullptr);
    EXPECT_TRUE(ConsolePrinted(
        "GameSession::OnPlayerEnter: 'LOC_Mossgate' is not a player record with an interface "
        "record; the client is not bound"));

    // The next client to enter is served.
    GameShell->OnClientEnterWorld(client_, nullptr, 0);
    ASSERT_EQ(session.Clients().Count(), 1);
    EXPECT_NE(session.Clients()[0].interface, nullptr);
}

TEST_F(Session, QuitGameEndsTheSession) {
    StartRunning();
    GameSession& session = GameSession::Instance();
    ConsoleResetGame();
    // Checked before any frame runs: the reset itself drops the clients, the game record and the
    // current location.
    EXPECT_EQ(session.State(), kSessionLeaving);
    EXPECT_EQ(session.Clients().Count(), 0);
    EXPECT_EQ(session.Game(), nullptr);
    EXPECT_FALSE(session.GetCurrentLocation().id.IsValid());
    const std::vector<Received> received = Frames(3);
    const auto events = Events(received);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), (Event{0, 3, 0, 0}));
    EXPECT_EQ(session.State(), kSessionLeaving) << "ticks wait for a client";

    // A client bound again and reporting 3 finds no location to enter.
    GameShell->OnClientEnterWorld(client_, nullptr, 0);
    ASSERT_EQ(session.Clients().Count(), 1);
    // The client's report is made by hand and carries the same four numbers as the event it
    // received above.
    Deliver(MessageBytes(11, {0, 3, 0, 0}));
    Frames(2);
    EXPECT_EQ(session.State(), kSessionLeaving);
}

TEST_F(Session, TheStartReadsEpisodeAndLevelFromTheSettings) {
    // Without an "Episode" the game starts "EPI_TRAINING"; "Level" is 0 when missing.
    ASSERT_EQ(RestartWithSettings("BEGIN  settings  server\nEND\n"), 0u);
    ASSERT_NE(Game(), nullptr);
    ASSERT_NE(Game()->CurrentEpisode, nullptr);
    EXPECT_TRUE(Game()->CurrentEpisode->Id().IsText("EPI_TRAINING"));
    EXPECT_FLOAT_EQ(DifficultyOffset, 0.0f);

    // "Episode" is still missing here, so the default episode starts and only the level changes.
    ASSERT_EQ(RestartWithSettings("BEGIN  settings  server\n  FLOAT  Level = 2.5\nEND\n"), 0u);
    EXPECT_FLOAT_EQ(DifficultyOffset, 2.5f);

    // An episode the database does not hold starts no game: the start fails and
    // says why on the console.
    EXPECT_EQ(RestartWithSettings("BEGIN  settings  server\n  ATOM  Episode = EPI_NOWHERE\nEND\n"),
              TLTSShell::kGameStartFailed);
    EXPECT_TRUE(ConsolePrinted(
        "GameSession: the game cannot start: 'EPI_NOWHERE' is not an episode of the database"));
    // A client may still connect after the failed start, but the session must not move on, as
    // there is no game to enter.
    Connect();
    Frames(2);
    EXPECT_EQ(GameSession::Instance().State(), kSessionStarted);
}

TEST_F(Session, ABaseFileThatIsDamagedIsNamedWhenTheGameCannotStart) {
    namespace fs = std::filesystem;
    const fs::path records = "database/duskwold.hxf";
    const fs::path texts = "database/duskwold.hxs";
    // Whole copies are kept beside the originals. Overwriting is allowed because copy_file
    // otherwise fails on a copy that is already there.
    for (const fs::path& file : {records, texts})
        fs::copy_file(file, fs::path(file).concat(".whole"), fs::copy_options::overwrite_existing);
    // The console is cleared on each restart, so a line printed by an earlier failed start cannot
    // satisfy a later check.
    auto restart = [this] {
        engine_.TerminateServer();
        Server().ClearConsole();
        return engine_.InitializeServer();
    };

    // Cut in half, the definitions do not read, and the line says where to look.
    // The text table alone cut short leaves every definition in place: the
    // game does not start on it either.
    fs::resize_file(records, fs::file_size(records) / 2);
    EXPECT_EQ(restart(), TLTSShell::kGameStartFailed);
    EXPECT_TRUE(
        ConsolePrinted("GameSession: the game cannot start: the base file "
                       "'database/duskwold.hxf' is damaged; the saves are kept as they are"));
    // The records are still cut at this point, so both files are damaged and one line has to name
    // them both, records first.
    fs::resize_file(texts, 3);
    EXPECT_EQ(restart(), TLTSShell::kGameStartFailed);
    EXPECT_TRUE(ConsolePrinted(
        "GameSession: the game cannot start: the base files 'database/duskwold.hxf', "
        "'database/duskwold.hxs' are damaged; the saves are kept as they are"));
    // Copied, not renamed, since the loop at the end still needs this whole copy.
    fs::copy_file(fs::path(records).concat(".whole"), records,
                  fs::copy_options::overwrite_existing);
    EXPECT_EQ(restart(), TLTSShell::kGameStartFailed);
    EXPECT_TRUE(
        ConsolePrinted("GameSession: the game cannot start: the base file "
                       "'database/duskwold.hxs' is damaged; the saves are kept as they are"));

    // Whole again, the game starts.
    for (const fs::path& file : {records, texts})
        fs::rename(fs::path(file).concat(".whole"), file);
    EXPECT_EQ(restart(), 0u);
    EXPECT_NE(Game(), nullptr);
}

}  // namespace
