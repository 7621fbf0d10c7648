// One game tick of a location full of characters: the demo game in the stand-in
// engine, its module linked into this program, and N generated characters (new
// instances of the demo's grey wolf) standing in the yard on a grid 150 units
// apart, each noticing its neighbours within 250 units.
//
//   TickIdle/N      the wolves stand among each other (free monsters are
//                   friends): every tick perceives, thinks and steps them
//   TickCombat/N    the wolves stand in pairs that are each other's forced
//                   enemies: every tick they also turn, close in, strike and
//                   take their blows (their health is set back now and then,
//                   outside the timing, so the fights go on)
//   ...NoRays/N     the same with the perception's line-of-sight rays off
//                   (the stand-in engine answers a ray from the boxes of the
//                   grid cells it crosses)
//   Touch/N         the comparator: a plain loop over the same N character
//   TouchCombat/N   records (of the idle or the combat yard) that reads their
//                   health, position and enemy and writes one field, the
//                   floor of any per-tick pass
//
// N is 100, 1,000 and 5,000 (DUSKWOLD_BENCH_MAX_CHARACTERS leaves out the
// larger ones). Each Tick iteration is one engine frame of 0.1 s with the
// client's poll. Every row runs five times, each number of characters right
// after its comparator, so that a machine busy with other work slows both
// alike. From the best of each row's runs (processor time, which leaves out
// the waits for a processor) the summary prints the time of a tick, the time
// per character, the ratio to the comparator and that ratio against the same
// at 1,000 characters (near 1 while the tick's cost per character grows no
// faster than the plain loop's).
//
// The demo game folder comes from the same build (build/bench/demo/game); the
// program copies it into a temporary folder and works there.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "bench/summary_reporter.h"
#include "characters/combat_brain.h"
#include "database/db_character.h"
#include "database/db_ops.h"
#include "database/db_world.h"
#include "foundation/random.h"
#include "platform/client/engine_client_host.h"
#include "platform/client/game_client.h"
#include "platform/engine/engine.h"
#include "shell/game/game_session.h"
#include "shell/module_entry.h"
#include "world/placed_proxy.h"

namespace fs = std::filesystem;

namespace {

constexpr float kSpacing = 150.0f;
// Ticks of combat after which the fighters' health is set back.
constexpr int kHealEvery = 50;

[[noreturn]] void Fail(const std::string& text) {
    std::fprintf(stderr, "combat_bench: %s\n", text.c_str());
    std::exit(1);
}

fs::path BuildFolder() {
    std::error_code error;
    // build/<preset>/bench/combat_bench
    return fs::read_symlink("/proc/self/exe", error).parent_path().parent_path();
}

// The demo game in the engine, with its client; the yard and the generated
// characters in it.
class World {
public:
    // The world is made at its first use and ended by Close, which main calls
    // while the game's statics still stand: a static world would end after them,
    // and so would one that a static owned (a failed run leaves it to the exit).
    static World& Get() {
        if (instance_ == nullptr) instance_ = new World();
        return *instance_;
    }
    static void Close() {
        delete instance_;
        instance_ = nullptr;
    }
    ~World() {
        if (started_) Stop();
        std::error_code error;
        fs::current_path(fs::temp_directory_path(), error);
        fs::remove_all(folder_, error);
    }

    // The yard with n generated characters, idle or in combat pairs; the
    // game is started afresh when the mode changes or fewer are wanted.
    void Ensure(int n, bool combat, bool rays) {
        if (started_ && (combat != combat_ || n < static_cast<int>(crowd_.size()))) Restart();
        if (!started_) Start();
        // Newcomers are shown as the game shows a character entering a location
        // that is shown; a yard the session has left would keep world objects
        // of a hidden location.
        if (!InYard()) Fail("the game left the yard");
        combat_ = combat;
        while (static_cast<int>(crowd_.size()) < n)
            AddOne();
        // Without rays the perception tests no line of sight: what is left is
        // the module's own work (the stand-in engine answers a ray from the
        // boxes of the grid cells it crosses).
        for (DbCharacter* c : crowd_)
            GetCombatBrain(*c).rayChecks = rays ? 3 : 0;
        // Settle: the newcomers are shown, perceive and pick their foes.
        Frames(3);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine_.RunFrame(0.1f);
            Poll();
        }
    }

    void Heal() {
        for (DbCharacter* c : crowd_) {
            if (c->IsDead == 0) c->Health = 100.0f;
        }
    }

    const std::vector<DbCharacter*>& Crowd() const { return crowd_; }

    // Whether the session still runs in the yard with the hero in it: the
    // ticks of the rows measure the yard's crowd.
    bool InYard() const {
        return started_ && GameSession::Instance().State() == kSessionRunning && hero_ &&
               hero_->Location == yard_;
    }

private:
    World() {
        const fs::path source = BuildFolder() / "demo" / "game";
        if (!fs::exists(source / "database" / "duskwold.hxf"))
            Fail("no demo game at " + source.string() + " (build the bench preset first)");
        folder_ = fs::temp_directory_path() /
                  ("duskwold_combat_bench_" + std::to_string(static_cast<long>(getpid())));
        std::error_code error;
        fs::remove_all(folder_, error);
        fs::copy(source, folder_, fs::copy_options::recursive, error);
        if (error) Fail("cannot copy the demo game: " + error.message());
        fs::current_path(folder_);
        engine_.Files().AddRoot(folder_.string());
        engine_.AttachModule(ObjectDLLSetup, SetMasterDatabase);
        engine_.GetServer().SetWorldEntryListener([this](EngineClient) { ++entries_; });
    }

    void Start() {
        SeedRandom(1);
        std::error_code error;
        fs::remove_all("Users/demo/Save", error);
        fs::create_directories("Users/demo/Save", error);
        if (engine_.InitializeServer() != 0) Fail("the server did not start");
        client_ = engine_.ConnectClient();
        host_ = std::make_unique<platform::client::EngineClientHost>(engine_, client_);
        gameClient_ = std::make_unique<platform::client::GameClient>(*host_);
        Poll();
        for (int i = 0; i < 20 && GameSession::Instance().State() != kSessionRunning; ++i)
            Frames(1);
        if (GameSession::Instance().State() != kSessionRunning) Fail("the game does not run");
        DbObject* hero = DbFindObject(AtomTable::Intern(kPlayerRecordId), 0);
        yard_ =
            hero ? dynamic_cast<DbLocation*>(static_cast<DbCharacter*>(hero)->Location) : nullptr;
        if (!yard_) Fail("no yard");
        // The demo's story would take the hero away: near Hobb he is given the
        // errand, and half a minute later his script sends him into the forest,
        // where the session would leave the yard and its crowd unticked. The
        // yard keeps him: Hobb gives no errand.
        if (auto* hobb = dynamic_cast<DbCharacter*>(DbFindObject(AtomOf<"CHA_01_Hobb">(), 0)))
            hobb->OnPlayerContactEvents = RecordArray();
        hero_ = static_cast<DbCharacter*>(hero);
        started_ = true;
    }

    void Stop() {
        engine_.DisconnectClient(client_);
        engine_.TerminateServer();
        gameClient_.reset();
        host_.reset();
        crowd_.clear();
        started_ = false;
    }

    void Restart() {
        Stop();
        Start();
    }

    void Poll() {
        for (; entries_ > 0; --entries_)
            host_->NoteWorldEntered();
        gameClient_->Poll();
    }

    // One more wolf. They stand in pairs 90 units apart, facing each other,
    // the pairs on a grid 150 units apart south of the yard; in combat the two
    // of a pair are each other's forced enemies.
    void AddOne() {
        DbObject* made = DbCreateInstance(AtomOf<"CHA_02_Wolf">(), 0, 0);
        auto* wolf = dynamic_cast<DbCharacter*>(made);
        if (!wolf) Fail("no wolf made");
        const int index = static_cast<int>(crowd_.size());
        const int pair = index / 2;
        const bool second = index % 2 == 1;
        constexpr int kSide = 50;
        const float x = static_cast<float>(pair % kSide - kSide / 2) * kSpacing;
        const float z =
            -400.0f - static_cast<float>(pair / kSide) * kSpacing - (second ? 90.0f : 0.0f);
        wolf->Location = yard_;
        *yard_->Characters.AppendOne() = wolf;
        if (combat_ && second) {
            DbCharacter* other = crowd_.back();
            *wolf->ForcedEnemy.AppendOne() = other;
            *other->ForcedEnemy.AppendOne() = wolf;
        }
        // Placed before it is shown, so that its footprints enter the yard
        // where it stands: shown first, every newcomer would stand at the
        // origin among all the others until the next tick.
        auto place = [&](PlacedProxy& body) {
            body.position = Vec3(x, 0.0f, z);
            body.orientation = Vec3(0.0f, second ? 0.0f : 180.0f, 0.0f);
        };
        if (auto* hidden = dynamic_cast<PlacedProxy*>(wolf->GetProxy())) place(*hidden);
        wolf->ShowProxy(true);
        auto* body = dynamic_cast<PlacedProxy*>(wolf->GetProxy());
        if (!body) Fail("the wolf has no world object");
        place(*body);
        body->ApplyPlacement();
        // Its script would bring it in from the fields; it stands here.
        crowd_.push_back(wolf);
    }

    static World* instance_;

    platform::engine::Engine engine_;
    fs::path folder_;
    EngineClient client_ = 0;
    std::unique_ptr<platform::client::EngineClientHost> host_;
    std::unique_ptr<platform::client::GameClient> gameClient_;
    int entries_ = 0;
    bool started_ = false;
    bool combat_ = false;
    DbLocation* yard_ = nullptr;
    DbCharacter* hero_ = nullptr;
    std::vector<DbCharacter*> crowd_;
};

World* World::instance_ = nullptr;

void Tick(benchmark::State& state, bool combat, bool rays = true) {
    const int n = static_cast<int>(state.range(0));
    World& world = World::Get();
    world.Ensure(n, combat, rays);
    int ticks = 0;
    for (auto _ : state) {
        world.Frames(1);
        if (combat && ++ticks % kHealEvery == 0) {
            state.PauseTiming();
            world.Heal();
            state.ResumeTiming();
        }
    }
    if (!world.InYard()) {
        state.SkipWithError("the game left the yard: the ticks did not tick its crowd");
        return;
    }
    int fighting = 0;
    for (DbCharacter* c : world.Crowd()) {
        if (c->IsDead == 0 && GetCombatBrain(*c).inCombat != 0) ++fighting;
    }
    state.counters["in_combat"] = fighting;
    state.SetLabel(combat ? "combat" : "idle");
}

void TickIdle(benchmark::State& state) {
    Tick(state, false);
}
void TickCombat(benchmark::State& state) {
    Tick(state, true);
}
void TickIdleNoRays(benchmark::State& state) {
    Tick(state, false, false);
}
void TickCombatNoRays(benchmark::State& state) {
    Tick(state, true, false);
}

// The comparator: the same number of character records, each read and one
// field written, as any per-tick pass over them must at least.
// It runs in the yard of the ticks that follow it, idle or in combat.
void Touch(benchmark::State& state, bool combat) {
    const int n = static_cast<int>(state.range(0));
    World& world = World::Get();
    world.Ensure(n, combat, true);
    const std::vector<DbCharacter*>& crowd = world.Crowd();
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < n; ++i) {
            DbCharacter* c = crowd[static_cast<size_t>(i)];
            const auto* body = static_cast<const PlacedProxy*>(c->GetProxy());
            sum += c->Health + (body ? body->position.x : 0.0f) + (c->Enemy ? 1.0f : 0.0f);
            c->Illumination = sum;
        }
        benchmark::DoNotOptimize(sum);
    }
}

void TouchIdle(benchmark::State& state) {
    Touch(state, false);
}
void TouchCombat(benchmark::State& state) {
    Touch(state, true);
}

}  // namespace

namespace {

// The numbers of characters: 100, 1,000 and 5,000, those above
// DUSKWOLD_BENCH_MAX_CHARACTERS left out.
std::vector<int> Sizes() {
    const char* text = std::getenv("DUSKWOLD_BENCH_MAX_CHARACTERS");
    const long most = text ? std::strtol(text, nullptr, 10) : 5000;
    std::vector<int> sizes;
    for (int n : {100, 1000, 5000}) {
        if (n <= most) sizes.push_back(n);
    }
    return sizes;
}

// Each row runs five times, and the summary takes the best of the five; a
// fixed number of ticks (DUSKWOLD_BENCH_TICKS) runs each row once, so that two
// runs with different numbers, counted by callgrind, give the instructions of a
// tick.
void Shape(benchmark::internal::Benchmark* b, int n, benchmark::TimeUnit unit) {
    b->Arg(n)->Unit(unit);
    const char* ticks = std::getenv("DUSKWOLD_BENCH_TICKS");
    if (ticks != nullptr && std::strtol(ticks, nullptr, 10) > 0) {
        b->Iterations(std::strtol(ticks, nullptr, 10));
    } else {
        b->Repetitions(5)->ReportAggregatesOnly(false);
    }
}

// The rows, in the order that builds each yard once and measures each number
// of characters next to its comparator: the idle yard grown from 100 to 5,000
// characters, then the combat yard, and for each number the plain loop over its
// records first ("Touch" in the idle yard, "TouchCombat" in the combat one),
// then the ticks with and without rays.
void RegisterRows() {
    for (const bool combat : {false, true}) {
        for (const int n : Sizes()) {
            Shape(benchmark::RegisterBenchmark(combat ? "TouchCombat" : "Touch",
                                               combat ? TouchCombat : TouchIdle),
                  n, benchmark::kMicrosecond);
            Shape(benchmark::RegisterBenchmark(combat ? "TickCombat" : "TickIdle",
                                               combat ? TickCombat : TickIdle),
                  n, benchmark::kMillisecond);
            Shape(benchmark::RegisterBenchmark(combat ? "TickCombatNoRays" : "TickIdleNoRays",
                                               combat ? TickCombatNoRays : TickIdleNoRays),
                  n, benchmark::kMillisecond);
        }
    }
}

// For each kind of tick and each number of characters, from the best of each
// row's runs (processor time): the time of a tick, the time per character, the tick against
// the plain loop over as many records ("/Touch", which is also the time per
// character against the time per record of the loop), and that ratio at N
// against the same at 1,000 characters, which stays near 1 while the tick's
// cost per character grows no faster than the loop's.
void PrintSummary(const SummaryReporter& reporter) {
    std::printf("\n%-16s %6s %10s %14s %12s %10s %12s\n", "tick (best of 5)", "N", "ms/tick",
                "us/character", "us/Touch", "/Touch", "vs 1,000");
    for (const char* tick : {"TickIdle", "TickIdleNoRays", "TickCombat", "TickCombatNoRays"}) {
        const char* touchRow =
            std::string(tick).starts_with("TickCombat") ? "TouchCombat" : "Touch";
        auto ratio = [&](int n) {
            const double seconds = reporter.Best(tick, n);
            const double touch = reporter.Best(touchRow, n);
            return seconds > 0 && touch > 0 ? seconds / touch : -1.0;
        };
        const double at1000 = ratio(1000);
        for (int n : {100, 1000, 5000}) {
            const double seconds = reporter.Best(tick, n);
            if (seconds < 0) continue;
            const double touch = reporter.Best(touchRow, n);
            const double against = ratio(n);
            std::printf("%-16s %6d %10.3f %14.2f %12.2f %10.0f", tick, n, seconds * 1e3,
                        seconds / n * 1e6, touch * 1e6, against);
            if (against > 0 && at1000 > 0) std::printf(" %12.2f", against / at1000);
            std::printf("\n");
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    RegisterRows();
    return RunWithSummary(argc, argv, [](const SummaryReporter& reporter) {
        World::Close();
        PrintSummary(reporter);
    });
}
