// The game shell answers its own client messages and hands every other id to the
// framework shell, which read the id.

#include "shell/game/tests/demo_game.h"
#include "shell/message_ids.h"
#include "shell/object_data_mng.h"

namespace {

class MessageDispatch : public GameTest {};

TEST_F(MessageDispatch, FrameworkIdsReachTheFrameworkShell) {
    StartRunning();
    ASSERT_FALSE(GlobalObjectDataMng().IsFinished());
    Deliver(MessageBytes(kMsgTransferFinished, {}));
    EXPECT_TRUE(GlobalObjectDataMng().IsFinished());
}

}  // namespace
