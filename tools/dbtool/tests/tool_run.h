#pragma once
// Running the dbtool executable from a test as its users do: its output, error
// output and exit status.

#include <gtest/gtest.h>

#include <string>

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// A file's bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// Runs dbtool with the arguments (quoted as a shell would need them), its output going
// to files of the test program's own temporary folder.
ToolRun RunTool(const std::string& arguments);

// The number of line ends in the text.
int LineCount(const std::string& text);

// Tests that run the commands in their own process (a pack fills the record
// registry; it is emptied after each test).
class InProcessCommandTest : public ::testing::Test {
protected:
    void TearDown() override;
};
