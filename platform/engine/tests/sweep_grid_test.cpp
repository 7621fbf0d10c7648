#include <gtest/gtest.h>

#include <algorithm>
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

// The world boxes in their own grid: many boxes, small and wide, some on cell
// borders, some twice at the same place (ties go to the lower number), some with a
// minimum above the maximum; every sweep answers what testing every box answers and
// asks the filter the same questions. Clearing the boxes leaves nothing to hit.
TEST(SweepGridTest, WorldBoxesAnswerAsTestingEveryBox) {
    SeedRandom(20261218);
    Engine engine;
    Server& server = engine.GetServer();
    Physics& physics = engine.GetPhysics();
    std::vector<EngineVector> taken;
    for (int i = 0; i < 60; ++i) {
        EngineVector at{Coordinate(taken, true), Between(-40, 40), Coordinate(taken, false)};
        EngineHandle object = test::MakeObject(server, at);
        ASSERT_NE(object, 0u);
        physics.SetObjectDims(object, Dims(), 0);
        taken.push_back(at);
    }
    for (int i = 0; i < 400; ++i) {
        EngineVector min{Coordinate(taken, true), Between(-60, 20), Coordinate(taken, false)};
        float side = OneIn(20) ? Between(2500, 6000) : Between(0, 300);
        EngineVector max{min.x + side, min.y + Between(0, 80), min.z + Between(0, 300)};
        if (OneIn(25)) std::swap(min.x, max.x);
        server.AddWorldBox(min, max);
        if (OneIn(10)) server.AddWorldBox(min, max);
        taken.push_back(min);
    }
    // Refuses every third box it is asked about.
    struct Counting {
        std::vector<EngineHandle> objects;
        bool operator()(EngineHandle object, uint16_t) {
            objects.push_back(object);
            return objects.size() % 3 != 0;
        }
    };
    int hits = 0;
    int misses = 0;
    int worldHits = 0;
    for (int query = 0; query < 3000; ++query) {
        EngineVector from{Coordinate(taken, true), Between(-60, 60), Coordinate(taken, false)};
        float length = OneIn(10) ? 6000.0f : 400.0f;
        EngineVector delta{Between(-length, length), Between(-20, 20), Between(-length, length)};
        if (OneIn(4)) delta.x = 0.0f;
        if (OneIn(4)) delta.z = 0.0f;
        EngineVector grow = OneIn(2) ? EngineVector{}
                                     : EngineVector{Between(0, 40), Between(0, 40), Between(0, 40)};
        Counting gridAsked;
        Counting everyAsked;
        Answer grid{server.Sweep(from, delta, grow, 0, std::ref(gridAsked)), {}};
        Answer every{server.SweepEveryObject(from, delta, grow, 0, std::ref(everyAsked)), {}};
        grid.asked = gridAsked.objects;
        every.asked = everyAsked.objects;
        ExpectSame(grid, every, query);
        ++(every.hit ? hits : misses);
        if (every.hit && every.hit->polygon != 0) ++worldHits;
    }
    EXPECT_GT(hits, worldHits);
    EXPECT_GT(worldHits, 300);
    EXPECT_GT(misses, 300);

    server.ClearWorldBoxes();
    auto all = [](EngineHandle, uint16_t) { return true; };
    for (const EngineVector& at : taken) {
        std::optional<Server::SweepHit> hit = server.Sweep(
            EngineVector{at.x - 10, 0, at.z - 10}, EngineVector{20, 0, 20}, EngineVector{}, 0, all);
        EXPECT_TRUE(!hit || hit->polygon == 0u);
    }
    EXPECT_EQ(server.AddWorldBox(EngineVector{0, 0, 0}, EngineVector{1, 1, 1}), 1u);
    std::optional<Server::SweepHit> hit =
        server.Sweep(EngineVector{-5, 0.5f, 0.5f}, EngineVector{10, 0, 0}, EngineVector{}, 0, all);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->polygon, 1u);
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

// Objects without boxes and no world boxes: a sweep meets nothing and asks the filter
// nothing. Each kind of box that one object or the world gets again (a small one, one
// too wide for the grid, a world box) is met again, as testing every object meets it.
TEST(SweepGridTest, AWorldWithoutBoxesAnswersNothingUntilABoxComes) {
    struct Case {
        const char* label;
        EngineVector dims;  // the object's box (none for the world box)
        bool worldBox;
    };
    const Case cases[] = {
        {"small box", EngineVector{5, 5, 5}, false},
        {"box too wide for the grid", EngineVector{9000, 5, 9000}, false},
        {"world box", EngineVector{}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine engine;
        Server& server = engine.GetServer();
        Physics& physics = engine.GetPhysics();
        std::vector<EngineHandle> objects;
        for (int i = 0; i < 20; ++i)
            objects.push_back(test::MakeObject(server, EngineVector{i * 50.0f, 0, 0}));
        // One had a box and lost it again; another one went.
        physics.SetObjectDims(objects[3], EngineVector{5, 5, 5}, 0);
        physics.SetObjectDims(objects[3], EngineVector{}, 0);
        physics.SetObjectDims(objects[4], EngineVector{5, 5, 5}, 0);
        server.RemoveObject(objects[4]);
        // Down onto the place of the object that gets a box.
        const EngineVector from{500, 100, 0};
        const EngineVector delta{0, -200, 0};
        Asked asked;
        EXPECT_FALSE(server.Sweep(from, delta, EngineVector{}, 0, std::ref(asked)));
        EXPECT_TRUE(asked.objects.empty());

        if (c.worldBox) {
            server.AddWorldBox(EngineVector{495, -5, -5}, EngineVector{505, 5, 5});
        } else {
            physics.SetObjectDims(objects[10], c.dims, 0);
        }
        // Takes every box it is asked about.
        struct Taking {
            std::vector<EngineHandle> objects;
            bool operator()(EngineHandle object, uint16_t) {
                objects.push_back(object);
                return true;
            }
        };
        Taking gridAsked;
        Taking everyAsked;
        Answer grid{server.Sweep(from, delta, EngineVector{}, 0, std::ref(gridAsked)), {}};
        Answer every{server.SweepEveryObject(from, delta, EngineVector{}, 0, std::ref(everyAsked)),
                     {}};
        grid.asked = gridAsked.objects;
        every.asked = everyAsked.objects;
        ASSERT_TRUE(grid.hit.has_value());
        ExpectSame(grid, every, 0);
        EXPECT_EQ(grid.hit->object, c.worldBox ? 0u : objects[10]);
    }
}

// A filter is the module's code: while it is asked it may sweep again, and create,
// move or remove objects. The sweep in progress answers from the boxes as they were
// when it began, asks about them in handle order, and a nested sweep answers as if
// it ran alone.
TEST(SweepGridTest, AFilterMaySweepAgainAndChangeTheObjects) {
    Engine engine;
    Server& server = engine.GetServer();
    Physics& physics = engine.GetPhysics();
    // A row of boxes along x, each 10 wide, at 100, 200, ... 500; and one off the row.
    std::vector<EngineHandle> row;
    for (int i = 1; i <= 5; ++i) {
        EngineHandle box = test::MakeObject(server, EngineVector{100.0f * i, 0, 0});
        physics.SetObjectDims(box, EngineVector{5, 5, 5}, 0);
        row.push_back(box);
    }
    EngineHandle aside = test::MakeObject(server, EngineVector{300, 0, 400});
    physics.SetObjectDims(aside, EngineVector{5, 5, 5}, 0);
    const EngineVector from{0, 0, 0};
    const EngineVector along{600, 0, 0};

    for (bool useGrid : {true, false}) {
        SCOPED_TRACE(useGrid);
        auto sweep = [&](const EngineVector& start, const EngineVector& delta, auto&& accept) {
            return useGrid ? server.Sweep(start, delta, EngineVector{}, 0, accept)
                           : server.SweepEveryObject(start, delta, EngineVector{}, 0, accept);
        };
        std::vector<EngineHandle> asked;
        std::vector<EngineHandle> nestedHits;
        // Refuses the first three boxes; for each it sweeps across to the box aside
        // (which takes every box), then removes the box asked about and moves the
        // last one out of the row.
        auto accept = [&](EngineHandle object, uint16_t) {
            asked.push_back(object);
            std::optional<Server::SweepHit> nested =
                sweep(EngineVector{300, 0, 300}, EngineVector{0, 0, 200},
                      [](EngineHandle, uint16_t) { return true; });
            nestedHits.push_back(nested ? nested->object : 0);
            server.RemoveObject(object);
            server.SetObjectPos(row.back(), EngineVector{5000, 0, 5000});
            return asked.size() > 3;
        };
        std::optional<Server::SweepHit> hit = sweep(from, along, accept);
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->object, row[3]);
        EXPECT_FLOAT_EQ(hit->t, 395.0f / 600.0f);
        EXPECT_EQ(asked, (std::vector<EngineHandle>{row[0], row[1], row[2], row[3]}));
        EXPECT_EQ(nestedHits, (std::vector<EngineHandle>(4, aside)));

        // Put the row back for the other way of sweeping.
        server.FlushRemovals();
        row.clear();
        for (int i = 1; i <= 5; ++i) {
            EngineHandle box = test::MakeObject(server, EngineVector{100.0f * i, 0, 0});
            physics.SetObjectDims(box, EngineVector{5, 5, 5}, 0);
            row.push_back(box);
        }
    }
}

}  // namespace
}  // namespace platform::engine
