#pragma once
// What the scripting tests share: Script documents and tables made from lines of
// text, a host's save loaded into another host, and the script log captured in
// a file of the test's own.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/text_document.h"
#include "foundation/wfile.h"
#include "testing/script_log_capture.h"
#include "testing/temp_folder.h"

class ScriptHost;

// The lines parsed as one text document (duplicate blocks kept apart).
TextDocument ScriptDocument(const std::vector<const char*>& lines);

// Parses the lines as the Script node `node` and adds its table to the cache.
void AddScriptNode(const char* node, const std::vector<const char*>& lines);

// AddScriptNode, then the node as the host's one table.
void GiveTable(ScriptHost& host, const char* node, std::initializer_list<const char*> lines);

// Saves the host into an archive and loads what it wrote into `copy`, as a
// save slot does.
::testing::AssertionResult SaveAndLoad(ScriptHost& host, ScriptHost& copy);

using test_support::ScriptLogCapture;
