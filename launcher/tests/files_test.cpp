#include "launcher/files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "testing/temp_folder.h"

namespace {

// The launcher writes its files ("user.txt", a profile's settings, the generated
// configuration) through a temporary file renamed over the old one; a pipe or a
// device node at the path is refused, never replaced by a plain file.
TEST(LauncherFiles, WriteFileNeverReplacesWhatIsNoRegularFile) {
    const test_support::TempFolder folder("launcher_files");
    const std::string path = folder.File("user.txt");
    ASSERT_TRUE(launcher::WriteFile(path, "Anna\r\n"));
    EXPECT_EQ(launcher::ReadFile(path), "Anna\r\n");

    const std::string fifo = folder.File("autoexec.cfg");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(launcher::WriteFile(fifo, "x"));
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_FALSE(std::filesystem::exists(fifo + ".new"));
}

}  // namespace
