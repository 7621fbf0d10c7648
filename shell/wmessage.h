#pragma once
// Framework messages: named messages ("onenter", "start", "stop" ...) posted to named
// targets ("trigger", "prop", "network" ...). The message manager interns names and
// targets in two symbol tables of its own, keeps the registered targets sorted and
// the registered (verb, target) pairs, queues posted messages and, once per frame,
// hands every queued message to the listeners of its target and deletes it.
//
// Placed objects receive messages another way: the poster hands the message to the
// objects of a node (WNodeMng::DeliverMessage), and each class compares the name.
//
// Registered with the class registry as ("WMessage", "MessagePlugin").

#include <cstdint>

#include "foundation/dynarray.h"
#include "foundation/symbol.h"
#include "foundation/wstring.h"
#include "shell/message_plugins.h"
#include "shell/wobject.h"

class ANetMessage;
class WMessageMng;

class WMessage : public WObject {
public:
    WMessage() = default;
    // A queued message leaves the queue.
    ~WMessage() override;

    // The initialise operation of a message is its sending: Send.
    int Initialize() override { return Send(); }
    // Queues the message with its manager (nothing without one); 0.
    virtual int Send();
    // Reads the rest of a message that arrived from the network; a plain message has
    // nothing more to read.
    virtual void ReadPayload(ANetMessage& message);

    Symbol GetName() const { return name_; }
    Symbol GetTarget() const { return target_; }
    const char* NameText() const { return name_.Text(); }
    const char* TargetText() const { return target_.Text(); }
    int32_t GetFlags() const { return flags_; }
    WMessageMng* Manager() const { return manager_; }

private:
    friend class WMessageMng;

    WMessageMng* manager_ = nullptr;
    int32_t value_ = 0;
    int32_t flags_ = 0;
    Symbol name_;
    Symbol target_;
};

// What the listener lists of the message manager hold.
class WMessageListener {
public:
    virtual ~WMessageListener() = default;
    virtual void OnMessage(WMessage* message) = 0;
};

class WMessageMng : public NetMessageRouter {
public:
    // The plug-in name of every message class.
    static constexpr const char* kPluginName = "MessagePlugin";
    static constexpr const char* kDefaultClass = "WMessage";

    WMessageMng();
    // Deletes the messages still queued (their names live in this manager's tables),
    // then releases the lists and the tables.
    virtual ~WMessageMng();
    WMessageMng(const WMessageMng&) = delete;
    WMessageMng& operator=(const WMessageMng&) = delete;

    // Adds a target at its sorted place (byte order); a known target stays once.
    virtual void RegisterTarget(const char* target);
    // Registers the pair "<verb>:<target>".
    virtual void RegisterVerb(const char* verb, const char* target);
    // True when "<name>:<target>" was registered.
    virtual bool IsRegistered(const char* name, const char* target) const;
    // The text interned in this manager's name table.
    virtual Symbol NameSymbol(const char* text);
    // The sorted position of the target, or -1 (also for null).
    virtual int FindTarget(const char* target) const;
    // A new message of the class ("WMessage" for null or empty; plug-in
    // "MessagePlugin"), with the name, target and flags, sent (that is, queued).
    // Null when the registry cannot make the class or it is not a WMessage.
    virtual WMessage* Post(const char* name, const char* target, const char* className,
                           int32_t flags);
    // Stores flags, name and target (interned here) in the message and sends it.
    virtual void InitMessage(WMessage* message, const char* name, const char* target,
                             int32_t flags);
    virtual void Enqueue(WMessage* message);
    // Takes the message out of the queue keeping the order; deletes it when asked.
    virtual void RemoveMessage(WMessage* message, bool deleteMessage);
    // Once per frame: every queued message reaches the listeners of its target, then
    // every queued message is deleted.
    virtual void Dispatch();

    int GetTargetCount() const { return targets_.Count(); }
    // The target at the sorted position; "" outside the list.
    const char* GetTargetName(int position) const;
    int GetQueueCount() const { return queue_.Count(); }
    // Null outside the queue.
    WMessage* GetQueued(int index) const;

    // The message plug-ins' way in (NetMessageRouter).
    WObject* Post(const char* name, const char* target, const char* className) override;
    void DeliverByName(const Symbol& nodeName, WObject* message) override;
    void ReadPayload(WObject* message, ANetMessage& payload) override;

private:
    struct Target {
        WString name;
        int32_t index;
    };

    SymbolTable keys_;
    SymbolTable names_;
    DynArray<Target> targets_;
    DynArray<int32_t> spare_;
    DynArray<DynArray<WMessageListener*>> listeners_;
    DynArray<WMessage*> queue_;
};

// The message manager while the framework systems exist; null otherwise.
extern WMessageMng* TheMessageMng;
