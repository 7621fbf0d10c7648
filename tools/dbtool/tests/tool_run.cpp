/*
 * Runs the dbtool executable through the shell, with its output and error output sent to two files
 * that are read back into a ToolRun beside the exit status. It also empties the record registry
 * and class list after each in-process test.
 */
#include "tools/dbtool/tests/tool_run.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "database/db_registry.h"
#include "testing/temp_folder.h"

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ToolRun RunTool(const std::string& arguments) {
    // One pair of output files per run.
    static const test_support::TempFolder folder("dbtool_runs");
    static int counter = 0;
    const std::string stem = folder.File("run_" + std::to_string(++counter));
    const std::string outPath = stem + ".out";
    const std::string errPath = stem + ".err";
    const std::string command = std::string("'") + DBTOOL_PATH + "' " + arguments + " >'" +
                                outPath + "' 2>'" + errPath + "'";
    ToolRun run;
    const int raw = std::system(command.c_str());
    // -1 marks a run that did not end by a normal exit. A program the shell cannot find still
    // counts as one, with status 127.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = ReadFile(outPath);
    run.err = ReadFile(errPath);
    return run;
}

int LineCount(const std::string& text) {
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

void InProcessCommandTest::TearDown() {
    DbRegistry::Reset();
    DbRegistry::ClearClassList();
}
