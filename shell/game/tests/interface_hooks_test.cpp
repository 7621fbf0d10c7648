// The player interface reaches the game session only through its hooks: the game
// shell fills every one of them when the server starts.

#include "interface/interface_hooks.h"
#include "shell/game/tests/demo_game.h"

namespace {

class InterfaceHooksTest : public GameTest {};

TEST_F(InterfaceHooksTest, EveryEntryIsFilledAtServerStart) {
    const InterfaceHooks& hooks = GetInterfaceHooks();
    EXPECT_NE(hooks.saveSlotNamed, nullptr);
    EXPECT_NE(hooks.loadSlotNamed, nullptr);
    EXPECT_NE(hooks.resetGame, nullptr);
    EXPECT_NE(hooks.saveGame, nullptr);
    EXPECT_NE(hooks.requestLoadSlot, nullptr);
    EXPECT_NE(hooks.setPendingClockTicks, nullptr);
}

}  // namespace
