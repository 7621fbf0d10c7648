#include "scene/movie_mng.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "foundation/plugin_factory.h"
#include "platform/win/system.h"
#include "testing/temp_folder.h"

namespace {

// What the test movies do, set by each test.
struct MovieScript {
    int32_t loadResult = 0;
    // Answers of the updates, in the order the movies are updated; 0 once used up.
    std::deque<int32_t> updates;
    // Whether a movie takes itself off this manager when it is destroyed.
    bool unlists = true;
    WMovieMng* manager = nullptr;
    std::vector<std::string> loaded;
    std::vector<int> destroyed;
};
MovieScript Script;

class TestMovie : public WMovie {
public:
    TestMovie() : id_(nextId_++) {}
    ~TestMovie() override {
        Script.destroyed.push_back(id_);
        if (Script.unlists && Script.manager != nullptr) Script.manager->Remove(this, false);
    }
    int32_t LoadMovie(const char* file) override {
        Script.loaded.emplace_back(file);
        return Script.loadResult;
    }
    int32_t UpdateMovie(float /*seconds*/) override {
        if (Script.updates.empty()) return 0;
        const int32_t answer = Script.updates.front();
        Script.updates.pop_front();
        return answer;
    }
    int Id() const { return id_; }

private:
    static inline int nextId_ = 0;
    int id_;
};

// The movie class comes from a plug-in outside the module; the tests register their
// own, under the plug-in name the manager asks for and under the default class name.
PluginFactoryFor<TestMovie> TestMovieFactory("TestMovie", "MoviePlugin");
PluginRegistrar TestMovieRegistrar(&TestMovieFactory);
PluginFactoryFor<TestMovie> DefaultMovieFactory("ACinMovie", "MoviePlugin");
PluginRegistrar DefaultMovieRegistrar(&DefaultMovieFactory);

class MovieMngTest : public ::testing::Test {
protected:
    void SetUp() override {
        Script = MovieScript();
        Script.manager = &manager_;
    }
    void TearDown() override {
        manager_.DeleteAll();
        Script.manager = nullptr;
    }

    TestMovie* Make(const char* file) {
        return dynamic_cast<TestMovie*>(manager_.CreateMovie(file, "TestMovie"));
    }

    WMovieMng manager_;
};

TEST_F(MovieMngTest, AFailedLoadShowsTheErrorAndListsNothing) {
    // The error box writes its profile report into the working folder.
    const test_support::TempWorkingFolder folder("movie_mng");
    std::vector<std::string> shown;
    platform::win::SetMessageBoxHook(
        [&](const char* text, const char*, unsigned) { shown.emplace_back(text); });
    Script.loadResult = 3;
    testing::internal::CaptureStderr();
    EXPECT_EQ(manager_.CreateMovie("intro.cin", "TestMovie"), nullptr);
    testing::internal::GetCapturedStderr();
    platform::win::SetMessageBoxHook(nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "WMovieMng::CreateMovie load movie failed! intro.cin");
    EXPECT_EQ(manager_.GetCount(), 0);
    EXPECT_EQ(Script.destroyed.size(), 1u);  // nothing else refers to it

    Script.loadResult = 0;
    WMovie* movie = manager_.CreateMovie("intro.cin", nullptr);  // the default class
    ASSERT_NE(movie, nullptr);
    EXPECT_STREQ(movie->ClassNameText(), "ACinMovie");
    EXPECT_EQ(manager_.GetAt(0), movie);
    EXPECT_EQ(manager_.CreateMovie("intro.cin", "NoSuchMovie"), nullptr);
    EXPECT_EQ(manager_.GetCount(), 1);
    EXPECT_EQ(Script.loaded, (std::vector<std::string>{"intro.cin", "intro.cin"}));
}

TEST_F(MovieMngTest, UpdateDestroysFinishedMoviesAndKeepsTheOthersInOrder) {
    TestMovie* first = Make("a");
    TestMovie* second = Make("b");
    TestMovie* third = Make("c");
    TestMovie* fourth = Make("d");
    ASSERT_NE(fourth, nullptr);
    const std::vector<int> finished{first->Id(), third->Id()};
    Script.updates = {1, 0, 1, 0};
    manager_.UpdateAll(0.1f);
    ASSERT_EQ(manager_.GetCount(), 2);
    EXPECT_EQ(manager_.GetAt(0), second);
    EXPECT_EQ(manager_.GetAt(1), fourth);
    EXPECT_EQ(Script.destroyed, finished);

    // Remove keeps the order too; a movie that is not listed is left alone.
    TestMovie* fifth = Make("e");
    manager_.Remove(second, false);
    EXPECT_EQ(manager_.GetAt(0), fourth);
    EXPECT_EQ(manager_.GetAt(1), fifth);
    manager_.Remove(second, true);  // no longer listed: not destroyed
    EXPECT_EQ(Script.destroyed.size(), 2u);
    delete second;
}

TEST_F(MovieMngTest, DeleteAllEndsWhenMoviesDoNotUnlistThemselves) {
    for (int unlists = 0; unlists < 2; ++unlists) {
        Script.unlists = unlists != 0;
        Script.destroyed.clear();
        for (const char* file : {"a", "b", "c"})
            ASSERT_NE(Make(file), nullptr);
        const int firstId = dynamic_cast<TestMovie*>(manager_.GetAt(0))->Id();
        manager_.DeleteAll();
        EXPECT_EQ(manager_.GetCount(), 0);
        EXPECT_EQ(Script.destroyed, (std::vector<int>{firstId, firstId + 1, firstId + 2}));
    }
    // The destructor takes them off the same way.
    Script.unlists = false;
    auto* owned = new WMovieMng;
    Script.manager = owned;
    ASSERT_NE(owned->CreateMovie("x", "TestMovie"), nullptr);
    delete owned;
    Script.manager = &manager_;
    EXPECT_EQ(Script.destroyed.size(), 4u);
}

}  // namespace
