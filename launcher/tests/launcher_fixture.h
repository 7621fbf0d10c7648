#pragma once
// What the launcher's tests share: a copy of the test game folder in a temporary
// folder, a message box that records and answers, and a process runner that records.

#include "launcher/files.h"
#include "launcher/language.h"
#include "launcher/process.h"
#include "platform/win/profile_lock.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

namespace launcher_test {

inline std::string ReadBytes(const std::string& path) {
    return launcher::ReadFile(path).value_or("<missing " + path + ">");
}

// Waits for the started program and tells whether it ran and ended by itself
// with status 0.
inline ::testing::AssertionResult EndsWithStatusZero(pid_t id) {
    if (id <= 0) return ::testing::AssertionFailure() << "no program was started";
    int status = 0;
    if (waitpid(id, &status, 0) != id) return ::testing::AssertionFailure() << "waitpid failed";
    if (!WIFEXITED(status)) return ::testing::AssertionFailure() << "ended by a signal";
    if (WEXITSTATUS(status) != 0)
        return ::testing::AssertionFailure() << "exit status " << WEXITSTATUS(status);
    return ::testing::AssertionSuccess();
}

// A fresh copy of testdata/game.
class GameFolder {
public:
    GameFolder() {
        std::filesystem::copy(std::string(TESTDATA_DIR) + "/game", temp_.Path(),
                              std::filesystem::copy_options::recursive);
    }
    launcher::ProgramFolder Folder() const {
        return launcher::ProgramFolder(temp_.Path().string());
    }
    std::string File(const std::string& relative) const { return temp_.File(relative); }
    std::string Write(const std::string& relative, const std::string& text) const {
        return temp_.Write(relative, text);
    }
    bool Exists(const std::string& relative) const {
        std::error_code error;
        return std::filesystem::symlink_status(temp_.Path() / relative, error).type() !=
               std::filesystem::file_type::not_found;
    }
    // Takes the profile's lock as the game that plays on it holds it.
    ::testing::AssertionResult PlayOn(platform::win::ProfileLock& lock,
                                      const std::string& profile) const {
        std::string error;
        if (lock.Acquire(File("Users/" + profile), &error)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << error;
    }
    // Makes a profile folder with the files of testdata/<fixture>.
    void AddProfile(const std::string& name, const std::string& fixture) const {
        std::filesystem::create_directories(temp_.Path() / "Users" / name / "Save");
        std::filesystem::copy(std::string(TESTDATA_DIR) + "/" + fixture,
                              temp_.Path() / "Users" / name,
                              std::filesystem::copy_options::recursive);
    }

private:
    test_support::TempFolder temp_{"launcher"};
};

class RecordingMessageBox : public launcher::MessageBox {
public:
    struct Shown {
        std::string text;
        std::string buttons;
        launcher::Encoding encoding;
    };
    int Show(const std::string& text, const std::string& buttonSet,
             launcher::Encoding encoding) override {
        shown.push_back({text, buttonSet, encoding});
        return answer;
    }
    std::vector<Shown> shown;
    int answer = launcher::kAnswerNoOrOk;
};

class RecordingRunner : public launcher::ProcessRunner {
public:
    struct Run {
        bool waited;
        std::string program;
        std::vector<std::string> arguments;
        std::string folder;
    };
    bool RunAndWait(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& folder) override {
        runs.push_back({true, program, arguments, folder});
        return succeed;
    }
    bool Start(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& folder) override {
        runs.push_back({false, program, arguments, folder});
        return succeed;
    }
    std::vector<Run> runs;
    bool succeed = true;
};

}  // namespace launcher_test
