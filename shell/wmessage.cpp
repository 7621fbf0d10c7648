/*
 * Creates named messages, queues them and hands them to the listeners of their target. Post makes
 * the object through the plug-in registry and InitMessage names it and sends it, which puts it in
 * the queue; Dispatch later delivers the queued messages and deletes them. The manager owns what
 * is queued, and each message points back at it so that deleting a message early also removes it
 * from the queue. Targets are kept sorted for FindTarget, whose result is also the index into the
 * listener lists.
 */
#include "shell/wmessage.h"

#include "foundation/plugin_mng.h"
#include "shell/wnode_mng.h"

WMessageMng* TheMessageMng = nullptr;

namespace {

// The pair "start" and "prop" gives "start:prop". A null part counts as empty, so a verb without a
// target still has a key.
WString MakeKey(const char* verb, const char* target) {
    WString key(verb != nullptr ? verb : "");
    key += ":";
    key += target != nullptr ? target : "";
    return key;
}

}  // namespace

WMessage::~WMessage() {
    // Passes false because the message is already being destroyed; true would delete it a second
    // time.
    if (manager_ != nullptr) manager_->RemoveMessage(this, false);
}

int WMessage::Send() {
    if (manager_ != nullptr) manager_->Enqueue(this);
    return 0;
}

void WMessage::ReadPayload(ANetMessage& message) {
    (void)message;
}

WMessageMng::WMessageMng() {
    // The listener array is kept one longer than the list of targets, so it starts with one slot.
    listeners_.Resize(1);
}

WMessageMng::~WMessageMng() {
    // Queued messages hold their names in this manager's tables and point back at
    // it: they go with it.
    while (!queue_.IsEmpty()) {
        WMessage* message = queue_.PopLast();
        // Cuts the link first, so the destructor does not call back into a manager that is being
        // destroyed.
        message->manager_ = nullptr;
        delete message;
    }
    queue_.Release();
    listeners_.Release();
    targets_.Release();
    spare_.Release();
}

void WMessageMng::RegisterTarget(const char* target) {
    if (target == nullptr) return;
    names_.Intern(target);
    if (FindTarget(target) >= 0) return;
    const WString name(target);
    int position = 0;
    // Stops at the first larger name, which keeps the list sorted as FindTarget needs it. For
    // "alarm" among "network", "prop" and "trigger" that is position 0.
    while (position < targets_.Count() && !(name < targets_[position].name))
        ++position;
    targets_.Insert(position, Target{name, targets_.Count() + 1});
    listeners_.Resize(targets_.Count() + 1);
}

void WMessageMng::RegisterVerb(const char* verb, const char* target) {
    if (verb == nullptr) return;
    names_.Intern(verb);
    const WString key = MakeKey(verb, target);
    if (keys_.Find(key.Text()) == nullptr) keys_.Intern(key.Text());
}

bool WMessageMng::IsRegistered(const char* name, const char* target) const {
    // Looks the key up without adding it, so asking about a pair does not register it.
    return keys_.Find(MakeKey(name, target).Text()) != nullptr;
}

Symbol WMessageMng::NameSymbol(const char* text) {
    return Symbol(&names_, text);
}

// Halves a range of fractions and cuts the middle down to an index. With five targets the search
// for "zone", the last, tries 2.5, 3.75 and 4.375, that is indices 2, 3 and 4.
int WMessageMng::FindTarget(const char* target) const {
    if (target == nullptr || targets_.IsEmpty()) return -1;
    const WString name(target);
    double lo = 0.0;
    double hi = targets_.Count();
    double mid = targets_.Count() * 0.5;
    while (true) {
        const int index = static_cast<int>(mid);
        if (index >= targets_.Count()) return -1;
        const Target& entry = targets_[index];
        if (name == entry.name) return index;
        if (name < entry.name) {
            hi = mid;
        } else {
            lo = mid;
        }
        mid = (lo + hi) * 0.5;
        // As long as the entry at index i has not been tried, the whole span from i to i + 1 lies
        // between lo and hi. A range of 0.5 or less therefore proves that the name is absent.
        if (!(hi - lo > 0.5)) return -1;
    }
}

WMessage* WMessageMng::Post(const char* name, const char* target, const char* className,
                            int32_t flags) {
    // Whether the pair is known does not stop the post.
    (void)IsRegistered(name, target);
    const char* type = className != nullptr && className[0] != '\0' ? className : kDefaultClass;
    PluginObject* object = GlobalPluginMng().CreateByPlugin(type, kPluginName);
    if (object == nullptr) return nullptr;
    WMessage* message = dynamic_cast<WMessage*>(object);
    if (message == nullptr) {
        delete object;
        return nullptr;
    }
    // Has to come before InitMessage, because Send queues the message only if it has a manager.
    message->manager_ = this;
    InitMessage(message, name, target, flags);
    return message;
}

void WMessageMng::InitMessage(WMessage* message, const char* name, const char* target,
                              int32_t flags) {
    if (message == nullptr) return;
    message->flags_ = flags;
    message->name_ = Symbol(&names_, name);
    // Without a target the message is still queued; Dispatch passes it to no listener and then
    // deletes it.
    if (target != nullptr) message->target_ = Symbol(&names_, target);
    message->Send();
}

void WMessageMng::Enqueue(WMessage* message) {
    if (message != nullptr) queue_.Add(message);
}

// The entry leaves the queue before the message is deleted, so the destructor's own call to this
// method finds nothing more to remove.
void WMessageMng::RemoveMessage(WMessage* message, bool deleteMessage) {
    const int index = queue_.IndexOf(message);
    if (index >= 0) queue_.RemoveAt(index);
    if (deleteMessage && message != nullptr) delete message;
}

void WMessageMng::Dispatch() {
    // The count is read anew on each turn, so a message that a listener posts during this loop is
    // delivered in the same pass.
    for (int i = 0; i < queue_.Count(); ++i) {
        WMessage* message = queue_[i];
        // Skips only the delivery; the message stays in the queue and is deleted below with the
        // rest.
        if (message->target_.IsEmpty()) continue;
        const int position = FindTarget(message->target_.Text());
        if (position < 0 || position >= listeners_.Count()) continue;
        DynArray<WMessageListener*>& listeners = listeners_[position];
        for (int j = 0; j < listeners.Count(); ++j)
            listeners[j]->OnMessage(message);
    }
    // The queue is emptied before the messages go, so that their destructors find
    // nothing to remove and a message posted meanwhile waits for the next frame.
    DynArray<WMessage*> done = std::move(queue_);
    for (WMessage* message : done) {
        message->manager_ = nullptr;
        delete message;
    }
}

const char* WMessageMng::GetTargetName(int position) const {
    // A position outside the list gives an empty text rather than null, so the result can be used
    // as a string without a test.
    return position >= 0 && position < targets_.Count() ? targets_[position].name.Text() : "";
}

WMessage* WMessageMng::GetQueued(int index) const {
    return index >= 0 && index < queue_.Count() ? queue_[index] : nullptr;
}

// The router's form of Post, without flags. It queues the message like the other one, so the
// caller must not delete the result after a dispatch.
WObject* WMessageMng::Post(const char* name, const char* target, const char* className) {
    return Post(name, target, className, 0);
}

void WMessageMng::DeliverByName(const Symbol& nodeName, WObject* message) {
    WMessage* posted = dynamic_cast<WMessage*>(message);
    // An object that is not a message, or a missing node manager, makes this a quiet no-op. The
    // message remains queued after delivery and is still deleted by Dispatch.
    if (posted != nullptr && TheNodeMng != nullptr) {
        TheNodeMng->DeliverMessageByName(nodeName, posted);
    }
}

void WMessageMng::ReadPayload(WObject* message, ANetMessage& payload) {
    // For an object that is not a message the payload is left unread.
    if (WMessage* posted = dynamic_cast<WMessage*>(message)) posted->ReadPayload(payload);
}
