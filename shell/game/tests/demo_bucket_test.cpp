// The demo yard's bucket, a prop with a model file of the stand-in engine: its
// script draws it up 50 units in two seconds, starts its splash and prints a
// line on the client, which decodes the command (kind 3) and the splash's
// visual (kind 10). A save and a load bring the bucket back where it was.

// The engine's socket handles are read as EngineSocketHandle here, apart from
// the model definitions' sockets.
#define ModelSocket EngineSocketHandle
#include "platform/client/blob_decoders.h"
#include "shell/game/tests/demo_game.h"
#undef ModelSocket

#include <vector>

#include "database/db_ops.h"
#include "database/db_world.h"
#include "world/object_proxies.h"

namespace {

using platform::client::Received;

class DemoBucket : public GameTest {
protected:
    PropProxy* Bucket() {
        DbObject* record = DbFindObject(AtomTable::Intern("PRP_Bucket"), 0);
        return record != nullptr ? static_cast<PropProxy*>(record->GetProxy()) : nullptr;
    }
    float Height() {
        PropProxy* bucket = Bucket();
        EXPECT_NE(bucket, nullptr);
        return bucket != nullptr ? bucket->Model().GetPosition().y : -1.0f;
    }
};

TEST_F(DemoBucket, TheScriptDrawsTheBucketUpAndTheClientHearsOfIt) {
    const std::vector<Received> start = StartRunning();
    PropProxy* bucket = Bucket();
    ASSERT_NE(bucket, nullptr);
    ASSERT_FALSE(bucket->IsHidden());
    EXPECT_NE(bucket->Model().Node(), nullptr) << "the scene node";
    EXPECT_NE(bucket->Model().Instance(), nullptr) << "the instance of Models/Props/bucket.ltb";

    const auto commands = BlobsOfKind(start, platform::client::kKindCommand);
    ASSERT_EQ(commands.size(), 1u);
    platform::client::Command command;
    ASSERT_TRUE(platform::client::DecodeCommand(commands[0], &command));
    EXPECT_EQ(command.code, 1);
    EXPECT_EQ(command.atoms, (std::vector<std::string>{"Message", "Print"}));
    EXPECT_EQ(command.strings, (std::vector<std::string>{"bucket rises "}));

    // The bucket's one splash; the yard's torch sends its flame beside it.
    std::vector<platform::client::Visual> splashes;
    for (const auto& blob : BlobsOfKind(start, platform::client::kKindVisualCreated)) {
        platform::client::Visual visual;
        ASSERT_TRUE(platform::client::DecodeVisual(blob, &visual));
        if (visual.name == "fx_splash") splashes.push_back(visual);
    }
    ASSERT_EQ(splashes.size(), 1u);
    const platform::client::Visual& splash = splashes[0];
    EXPECT_GE(splash.id, 0) << "a server effect has a pooled id";
    EXPECT_EQ(splash.duration, 1.5f);

    Frames(25);
    EXPECT_EQ(Height(), 50.0f) << "two seconds later the bucket is up";
    EXPECT_EQ(Bucket()->Model().GetPosition().x, 60.0f) << "beside the well, as its vars say";

    ASSERT_NO_FATAL_FAILURE(SaveAndLoad("bucket"));
    ASSERT_NE(Bucket(), nullptr);
    EXPECT_FALSE(Bucket()->IsHidden());
    // From a lost height the script would have needed two seconds again.
    EXPECT_EQ(Height(), 50.0f) << "the slot kept the bucket's height";
}

}  // namespace
