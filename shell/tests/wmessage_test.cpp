/*
 * Tests the message manager: registration of targets and verbs, the queue from Post to Dispatch,
 * and delivery to a named node. The fixture creates all shell systems for each test, because
 * messages are reached through the global TheMessageMng. Its Post helper makes CountedMessage
 * objects, whose destructor raises gMessagesGone, so a test can tell when the manager has deleted
 * them. Two extra classes are registered under the message plug-in so that Post can be asked for
 * them by name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/plugin_factory.h"
#include "shell/anode.h"
#include "shell/systems.h"
#include "shell/wmessage.h"

namespace {

int gMessagesGone = 0;

// A message class that counts its deletions.
class CountedMessage : public WMessage {
public:
    ~CountedMessage() override { ++gMessagesGone; }
};

// A class of the message plug-in that is not a message.
class NotAMessage : public WObject {};

// The registrar is given the address of its factory, so the factory is defined first. NotAMessage
// shares the plug-in name, so it can be created, and the type check in Post has to turn it away.
PluginFactoryFor<CountedMessage> countedFactory("CountedMessage", "MessagePlugin");
PluginRegistrar countedRegistrar(&countedFactory);
PluginFactoryFor<NotAMessage> notAMessageFactory("NotAMessage", "MessagePlugin");
PluginRegistrar notAMessageRegistrar(&notAMessageFactory);

// A placed object that keeps the names of the messages it receives.
class Listener : public WNodeObject {
public:
    // The text is copied because the manager deletes the message later, while the test still reads
    // the names.
    void ReceiveMessage(WMessage* message) override { names.emplace_back(message->NameText()); }
    std::vector<std::string> names;
};

class MessageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CreateSystems(), 0);
        // Starts from zero whatever the teardown of an earlier test has deleted.
        gMessagesGone = 0;
    }
    void TearDown() override { DestroySystems(); }

    WMessage* Post(const char* name, const char* target = "prop") {
        return TheMessageMng->Post(name, target, "CountedMessage", 0);
    }
};

TEST_F(MessageTest, TheSystemsRegisterTheirTargetsAndVerbs) {
    EXPECT_TRUE(TheMessageMng->IsRegistered("start", "prop"));
    EXPECT_TRUE(TheMessageMng->IsRegistered("stoponnextnode", "prop"));
    EXPECT_TRUE(TheMessageMng->IsRegistered("onenter", "trigger"));
    EXPECT_TRUE(TheMessageMng->IsRegistered("deleteplayer", "network"));
    // Both words are known, but registration is by pair: "start:prop" exists and "start:trigger"
    // does not. The next check swaps the words to show that their order counts.
    EXPECT_FALSE(TheMessageMng->IsRegistered("start", "trigger"));
    EXPECT_FALSE(TheMessageMng->IsRegistered("prop", "start"));
    // Positions follow the alphabet, not the order of registration.
    EXPECT_EQ(TheMessageMng->FindTarget("network"), 0);
    EXPECT_EQ(TheMessageMng->FindTarget("prop"), 1);
    EXPECT_EQ(TheMessageMng->FindTarget("trigger"), 2);
    EXPECT_EQ(TheMessageMng->FindTarget("nothing"), -1);
    EXPECT_EQ(TheMessageMng->FindTarget(nullptr), -1);
}

TEST_F(MessageTest, TargetsStaySortedAndUnique) {
    TheMessageMng->RegisterTarget("prop");
    EXPECT_EQ(TheMessageMng->GetTargetCount(), 3);
    // Goes in front of "network" and moves it from position 0 to 1, so a position is valid only
    // until the next new target is registered.
    TheMessageMng->RegisterTarget("alarm");
    TheMessageMng->RegisterTarget("zone");
    ASSERT_EQ(TheMessageMng->GetTargetCount(), 5);
    const char* expected[] = {"alarm", "network", "prop", "trigger", "zone"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(TheMessageMng->GetTargetName(i), expected[i]);
        EXPECT_EQ(TheMessageMng->FindTarget(expected[i]), i);
    }
}

TEST_F(MessageTest, PostedMessagesAreQueuedAndDeletedAtTheNextDispatch) {
    WMessage* first = Post("open");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->NameText(), "open");
    EXPECT_STREQ(first->TargetText(), "prop");
    EXPECT_EQ(first->Manager(), TheMessageMng);
    Post("close");
    Post("unregistered", "nowhere");  // still posted and queued
    EXPECT_EQ(TheMessageMng->GetQueueCount(), 3);
    TheMessageMng->Dispatch();
    // The message for the unknown target "nowhere" is deleted with the others, since dispatch
    // empties the queue whether or not anyone listens.
    EXPECT_EQ(gMessagesGone, 3);
    EXPECT_EQ(TheMessageMng->GetQueueCount(), 0);
    TheMessageMng->Dispatch();
    EXPECT_EQ(gMessagesGone, 3);
}

TEST_F(MessageTest, DeletingAQueuedMessageTakesItOutOfTheQueue) {
    WMessage* a = Post("a");
    WMessage* b = Post("b");
    WMessage* c = Post("c");
    // The destructor takes the message out of its manager's queue, which moves c from index 2 to
    // 1. Without that, the dispatch below would use a deleted message.
    delete b;
    ASSERT_EQ(TheMessageMng->GetQueueCount(), 2);
    EXPECT_EQ(TheMessageMng->GetQueued(0), a);
    EXPECT_EQ(TheMessageMng->GetQueued(1), c);
    TheMessageMng->Dispatch();
    // One deletion by hand and two by the dispatch.
    EXPECT_EQ(gMessagesGone, 3);
}

TEST_F(MessageTest, OnlyMessageClassesArePosted) {
    WMessage* plain = TheMessageMng->Post("start", "prop", nullptr, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(plain->ClassNameText(), "WMessage");
    EXPECT_EQ(TheMessageMng->Post("start", "prop", "NotAMessage", 0), nullptr);
    EXPECT_EQ(TheMessageMng->Post("start", "prop", "NoSuchClass", 0), nullptr);
    // Only the plain message is queued; the two refused posts leave nothing behind.
    EXPECT_EQ(TheMessageMng->GetQueueCount(), 1);
}

TEST_F(MessageTest, QueuedMessagesGoWithTheirManager) {
    Post("a");
    Post("b");
    // No dispatch has run, so both deletions come from the manager's destructor. The second
    // DestroySystems in TearDown finds nothing left to do.
    DestroySystems();
    EXPECT_EQ(gMessagesGone, 2);
}

TEST_F(MessageTest, NetworkMessagesReachTheObjectsOfTheNamedNode) {
    ANode* door = ANodeMng::MakeNode("door", nullptr);
    ASSERT_NE(door, nullptr);
    auto* listener = new Listener;
    door->AttachObject(listener);
    NetMessageRouter* router = TheNetMessageRouter;
    ASSERT_EQ(router, TheMessageMng);
    // The empty class name selects the default message class, just as null does.
    WObject* message = router->Post("open", "prop", "");
    ASSERT_NE(message, nullptr);
    router->DeliverByName(Symbol("door"), message);
    // The message can be delivered again because delivery by name neither deletes it nor takes it
    // out of the queue.
    router->DeliverByName(Symbol("window"), message);  // no such node: nobody
    ASSERT_EQ(listener->names.size(), 1u);
    EXPECT_EQ(listener->names[0], "open");
    // Equal texts looked up in the same manager give equal symbols.
    EXPECT_TRUE(TheMessageMng->NameSymbol("open") == static_cast<WMessage*>(message)->GetName());
}

}  // namespace
