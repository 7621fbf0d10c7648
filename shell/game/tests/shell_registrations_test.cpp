// What the game shell's source file registers when the module loads: the shell
// as "IServerShell.Default" and the placed class "AStartPosition".

#include <memory>

#include "foundation/plugin_mng.h"
#include "shell/game/tests/demo_game.h"
#include "shell/game/tlts_shell.h"
#include "shell/wnode_object.h"

namespace {

TEST(ShellRegistrations, TheEngineFindsTheGameShell) {
    IServerShell* shell = DemoEngine().Shell();
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell, static_cast<IServerShell*>(GameShell));
    EXPECT_STREQ(shell->GetClassName(), "TLTSShell");
}

TEST(ShellRegistrations, StartPositionsArePlacedNodeObjectsOfTypeFour) {
    std::unique_ptr<PluginObject> made(GlobalPluginMng().CreateByPlugin("AStartPosition", "user"));
    ASSERT_NE(made, nullptr);
    auto* position = dynamic_cast<WNodeObject*>(made.get());
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->GetTypeCode(), 4);
}

}  // namespace
