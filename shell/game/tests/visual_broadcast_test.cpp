// Visual instances reach the bound client through the game session's world hooks:
// created and changed as their description (kinds 10 and 11), released as their id
// (kind 12).

#include <vector>

#include "platform/client/blob_decoders.h"
#include "shell/channel/client_channel.h"
#include "shell/game/tests/demo_game.h"
#include "world/visual_instance.h"

namespace {

using platform::client::Received;

class VisualBroadcast : public GameTest {};

TEST_F(VisualBroadcast, TheClientHearsOfAVisualFromCreationToRelease) {
    StartRunning();
    VisualInstance visual(1);
    visual.name = Atom();
    visual.scale = 2.5f;
    VisualInstance::Publish(visual);
    const int32_t id = visual.id;
    ASSERT_GE(id, 0);
    visual.density = 0.25f;
    VisualInstance::PublishChange(visual);
    VisualInstance::Withdraw(visual);
    const std::vector<Received> received = Poll();

    const auto created = BlobsOfKind(received, kDataVisualCreated);
    ASSERT_EQ(created.size(), 1u);
    platform::client::Visual description;
    ASSERT_TRUE(platform::client::DecodeVisual(created[0], &description));
    EXPECT_EQ(description.id, id);
    // A visual whose name is none goes as the null text: length 0 (the empty
    // text would have length 1, its NUL).
    EXPECT_EQ(description.name, "");
    ASSERT_GE(created[0].size(), 12u);
    EXPECT_EQ(created[0][8] | created[0][9] | created[0][10] | created[0][11], 0);
    EXPECT_EQ(description.scale, 2.5f);

    const auto changed = BlobsOfKind(received, kDataVisualChanged);
    ASSERT_EQ(changed.size(), 1u);
    ASSERT_TRUE(platform::client::DecodeVisual(changed[0], &description));
    EXPECT_EQ(description.id, id);
    EXPECT_EQ(description.density, 0.25f);

    const auto released = BlobsOfKind(received, kDataVisualReleased);
    ASSERT_EQ(released.size(), 1u);
    int32_t releasedId = -1;
    ASSERT_TRUE(platform::client::DecodeInt(released[0], &releasedId));
    EXPECT_EQ(releasedId, id);
}

}  // namespace
