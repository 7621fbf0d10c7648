#pragma once
// What the script tests share: compiled script files ("TovelBin") written from a plain
// description of the program, with or without the debug data; tree comparisons; and
// a capture of the script log.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/wfile.h"
#include "scene/script_program.h"
#include "testing/script_log_capture.h"
#include "testing/temp_folder.h"

namespace script_test {

struct Node {
    uint16_t kind = 0;
    uint16_t info = 0;
    int32_t value = 0;
    // Written only when the file has debug data.
    int32_t line = 0;
    std::vector<Node> children;
};

struct Function {
    uint32_t flags = 0;
    std::string name;
    // Each entry is written as 8 little-endian bytes.
    std::vector<uint64_t> entries;
};

struct Command {
    std::string name;
    Node body;
};

struct Program {
    uint32_t version = 1000;
    uint32_t debug = 0;
    std::vector<std::string> names;
    std::vector<std::string> types;
    std::vector<Function> functions;
    std::vector<Command> commands;
    // Written only when the file has debug data.
    std::vector<std::string> debugNames;
    std::vector<uint64_t> debugEntries;
};

std::vector<uint8_t> WriteTovelBin(const Program& program);

// The header of a file with debug flag 0 and empty name, type and function tables,
// up to and including the command count.
std::vector<uint8_t> HeaderUpToCommands(uint32_t commandCount);

// A file of `size` bytes (debug flag 0) whose one command is a chain of `depth` nodes,
// each claiming as many children as the bytes after its head could hold on their own
// (a twelfth of them), the rest of the file zeros: every count fits the bytes left,
// but not beside what the counts before it already claimed.
std::vector<uint8_t> NestedClaims(size_t size, int depth);

// Whether the loaded tree has the written tree's kinds, infos, values and shape; its
// lines must be the written ones with debug data and -1 without.
testing::AssertionResult MatchesTree(const SScriptNode& loaded, const Node& written, bool debug);

// Whether the two trees are equal in every field (lines included) and share no
// child storage.
testing::AssertionResult IsDeepCopy(const SScriptNode& copy, const SScriptNode& original);

// Writes the bytes as a file in the folder and answers its path.
std::string WriteFile(const test_support::TempFolder& folder, const std::string& name,
                      const std::vector<uint8_t>& bytes);

// Loads the bytes, written to a file in the folder, into the program.
int LoadBytes(const test_support::TempFolder& folder, const std::vector<uint8_t>& bytes,
              SScriptProgram& program);

using test_support::ScriptLogCapture;

}  // namespace script_test
