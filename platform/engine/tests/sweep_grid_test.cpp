#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/random.h"
#include "platform/engine/engine.h"
#include "platform/engine/tests/plain_object.h"

namespace platform::engine {
namespace {

// A value lo..hi from the game's generator.
float Between(float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(Random()) / static_cast<float>(kRandomMax);
}

bool OneIn(int n) {
    return Random() % n == 0;
}

// A coordinate on x or z: mostly anywhere in the scene, sometimes exactly on a cell
// border of the grid or on another object's position, so that boxes touch and tie.
float Coordinate(const std::vector<EngineVector>& taken, bool onX) {
    int kind = Random() % 6;
    if (kind == 0) return static_cast<float>(Random() % 33 - 16) * 256.0f;
    if (kind == 1 && !taken.empty()) {
        const EngineVector& other = taken[static_cast<std::size_t>(Random()) % taken.size()];
        return onX ? other.x : other.z;
    }
    return Between(-3000.0f, 3000.0f);
}

EngineVector Dims() {
    int kind = Random() % 8;
    if (kind == 0) return EngineVector{};                                            // no box
    if (kind == 1) return EngineVector{Between(900, 4000), 10, Between(900, 4000)};  // wide
    if (kind == 2) return EngineVector{128, 0, 128};  // exactly half a cell
    return EngineVector{Between(0, 60), Between(0, 60), Between(0, 60)};
}

// Notes the objects the filter is asked about, and refuses every fifth handle.
struct Asked {
    std::vector<EngineHandle> objects;
    bool operator()(EngineHandle object, uint16_t) {
        objects.push_back(object);
        return object % 5 != 0;
    }
};

struct Answer {
    std::optional<Server::SweepHit> hit;
    std::vector<EngineHandle> asked;
};

void ExpectSame(const Answer& grid, const Answer& every, int query) {
    SCOPED_TRACE(query);
    ASSERT_EQ(grid.hit.has_value(), every.hit.has_value());
    EXPECT_EQ(grid.asked, every.asked);
    if (!grid.hit) return;
    EXPECT_EQ(grid.hit->t, every.hit->t);
    EXPECT_EQ(grid.hit->object, every.hit->object);
    EXPECT_EQ(grid.hit->polygon, every.hit->polygon);
    EXPECT_EQ(grid.hit->normal.x, every.hit->normal.x);
    EXPECT_EQ(grid.hit->normal.y, every.hit->normal.y);
    EXPECT_EQ(grid.hit->normal.z, every.hit->normal.z);
}

// Random scenes of objects that move, change their dimensions, come and go: every
// sweep through the grid answers what testing every object answers, the same box hit
// first (of boxes entered at the same point, the lowest handle) and the filter asked
// about the same objects in the same order.
TEST(SweepGridTest, AnswersAsTestingEveryObject) {
    SeedRandom(20261217);
    // The sweeps that hit a box and those that hit none: the scenes must give
    // plenty of both for the comparison to mean anything.
    int hits = 0;
    int misses = 0;
    for (int scene = 0; scene < 6; ++scene) {
        SCOPED_TRACE(scene);
        Engine engine;
        Server& server = engine.GetServer();
        Physics& physics = engine.GetPhysics();
        std::vector<EngineHandle> objects;
        std::vector<EngineVector> taken;
        auto place = [&]() {
            EngineVector at{Coordinate(taken, true), Between(-40, 40), Coordinate(taken, false)};
            EngineHandle object =
                test::MakeObject(server, at, nullptr, static_cast<uint16_t>(Random() % 4));
            ASSERT_NE(object, 0u);
            physics.SetObjectDims(object, Dims(), 0);
            objects.push_back(object);
            taken.push_back(at);
        };
        for (int i = 0; i < 400; ++i)
            place();
        for (int i = 0; i < 4; ++i) {
            EngineVector min{Between(-3000, 3000), -50, Between(-3000, 3000)};
            server.AddWorldBox(min,
                               EngineVector{min.x + Between(1, 300), 50, min.z + Between(1, 300)});
        }
        for (int round = 0; round < 30; ++round) {
            for (int change = 0; change < 40; ++change) {
                EngineHandle object = objects[static_cast<std::size_t>(Random()) % objects.size()];
                EngineVector to{Coordinate(taken, true), Between(-40, 40),
                                Coordinate(taken, false)};
                switch (Random() % 6) {
                    case 0:
                        server.SetObjectPos(object, to);
                        break;
                    case 1:
                        physics.SetObjectDims(object, Dims(), 0);
                        break;
                    case 2:
                        server.RemoveObject(object);
                        break;
                    case 3:
                        place();
                        break;
                    default: {
                        // A short step, which the boxes on the way may stop.
                        EngineVector from;
                        if (server.GetObjectPos(object, &from) != kEngineOk) break;
                        physics.MoveObject(object,
                                           EngineVector{from.x + Between(-300, 300), from.y,
                                                        from.z + Between(-300, 300)},
                                           0);
                        break;
                    }
                }
            }
            for (int query = 0; query < 60; ++query) {
                EngineVector from{Coordinate(taken, true), Between(-60, 60),
                                  Coordinate(taken, false)};
                float length = OneIn(10) ? 6000.0f : 400.0f;
                EngineVector delta{Between(-length, length), Between(-20, 20),
                                   Between(-length, length)};
                if (OneIn(4)) delta.x = 0.0f;
                if (OneIn(4)) delta.z = 0.0f;
                EngineVector grow =
                    OneIn(2) ? EngineVector{}
                             : EngineVector{Between(0, 40), Between(0, 40), Between(0, 40)};
                EngineHandle skip =
                    OneIn(2) ? 0 : objects[static_cast<std::size_t>(Random()) % objects.size()];
                Asked gridAsked;
                Asked everyAsked;
                Answer grid{server.Sweep(from, delta, grow, skip, std::ref(gridAsked)), {}};
                Answer every{server.SweepEveryObject(from, delta, grow, skip, std::ref(everyAsked)),
                             {}};
                grid.asked = gridAsked.objects;
                every.asked = everyAsked.objects;
                ExpectSame(grid, every, round * 100 + query);
                ++(every.hit ? hits : misses);
            }
        }
    }
    EXPECT_GT(hits, 1000);
    EXPECT_GT(misses, 1000);
}

// A sweep that starts beside a box on a cell border meets it, and a box that moved
// away is no longer met where it was.
TEST(SweepGridTest, FollowsMovesAcrossCells) {
    Engine engine;
    Server& server = engine.GetServer();
    Physics& physics = engine.GetPhysics();
    EngineHandle box = test::MakeObject(server, EngineVector{256, 0, 0});
    physics.SetObjectDims(box, EngineVector{1, 1, 1}, 0);
    auto all = [](EngineHandle, uint16_t) { return true; };
    std::optional<Server::SweepHit> hit =
        server.Sweep(EngineVector{250, 0, 0}, EngineVector{10, 0, 0}, EngineVector{}, 0, all);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->object, box);
    server.SetObjectPos(box, EngineVector{5000, 0, 5000});
    EXPECT_FALSE(
        server.Sweep(EngineVector{250, 0, 0}, EngineVector{10, 0, 0}, EngineVector{}, 0, all));
    hit = server.Sweep(EngineVector{4990, 0, 5000}, EngineVector{20, 0, 0}, EngineVector{}, 0, all);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->object, box);
    physics.SetObjectDims(box, EngineVector{}, 0);
    EXPECT_FALSE(
        server.Sweep(EngineVector{4990, 0, 5000}, EngineVector{20, 0, 0}, EngineVector{}, 0, all));
}

}  // namespace
}  // namespace platform::engine
