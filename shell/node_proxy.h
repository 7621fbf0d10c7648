#pragma once
// Node proxies: the engine objects through which world files place framework
// objects. When the engine creates a proxy from a world file, the proxy makes an
// ANode named after the object and a component of the class its "Plugin" property
// names (made through the class registry), and copies world properties into the
// component's property list. Once every object of the world exists, the proxies hang
// their nodes under their named parents at the engine objects' places and start the
// components. ANodeProxyMng collects the proxies of one world load and runs that
// second phase: at PostStartWorld for node proxies, and once the engine has reported
// every brush proxy created (message 14) for brush proxies.
//
// The engine classes "ANodeProxy", "ABrushProxy", "LightGroup" and
// "AGlobalLightProxy" (their definitions and property tables) are the engine
// bridge's; the classes here add the framework behaviour to them, and the class
// definitions are pointed at these classes when the module loads.
//
// Component property text ("Components", "Components2"): entries separated by ';',
// each "<name>,<type>=<value>" with the type s (string), i (integer), f (float) or v
// (four floats; missing numbers are 0, or 1 for "scale"); entries whose name begins
// with "func_" are skipped.

#include <cstdint>

#include "foundation/dynarray.h"
#include "foundation/wstring.h"
#include "platform/engine/api/class_def.h"
#include "shell/node_proxy_classes.h"

class ANode;
class WObject;

// The framework side of the engine class "ANodeProxy".
class NodeProxyObject : public ANodeProxy {
public:
    static constexpr int32_t kTypeNode = 0;
    static constexpr int32_t kTypeBrush = 2;

    NodeProxyObject();
    // Leaves the proxy manager's lists; a component that was never started goes too
    // (nothing else owns it).
    ~NodeProxyObject() override;

    // Creation: reads the blend mode (world-file creation), makes the node and the
    // component and joins the pending proxies. Other messages: BaseClass's.
    uint32_t OnEngineMessage(uint32_t id, void* data, float value) override;

    // Makes the node and the component from the world properties; 0, or 1 when no
    // node and no component were made.
    virtual int CreateNode(EngineCreateRecord* record);
    // "BlendMode": "Additive" sets the second flag word's bits 0x42, "Translucent" and
    // "Transparent" 0x40 (names compared without regard to case); 0.
    virtual int ReadBlendMode(EngineCreateRecord* record);
    // Once: hangs the node at the engine object's place, under its parent node (the
    // parent's proxy linked first); 0.
    virtual int LinkNode();
    // Attaches the component to the node and initialises it; 0.
    virtual int StartComponent();

    // Adds the properties of a component text to the object; a name it already has is
    // logged and skipped.
    static void AddPluginComponents(WObject* component, const char* text);

    int32_t Type() const { return type_; }
    ANode* Node() const { return node_; }
    WObject* Component() const { return component_; }
    const WString& PluginText() const { return plugin_; }
    const WString& NameText() const { return name_; }
    const WString& ParentName() const { return parentName_; }
    bool IsLinked() const { return linked_ != 0; }

protected:
    explicit NodeProxyObject(int32_t type);
    // "Parent", "Target", "Radius", "Dims", "Color", "Scale" into the component.
    void ReadNodeProperties();

private:
    int32_t type_ = kTypeNode;
    ANode* node_ = nullptr;
    WObject* component_ = nullptr;
    WString plugin_;
    WString name_;
    WString parentName_;
    int32_t linked_ = 0;
    bool started_ = false;
};

// The framework side of the engine class "ABrushProxy".
class BrushProxyObject : public NodeProxyObject {
public:
    BrushProxyObject();
    // Reports a brush the engine never created, and leaves the brush list.
    ~BrushProxyObject() override;

    // Creation: flags 0x1110100, no rotation and the object name from "Name" for
    // world-file creation, then as a node proxy but joining the brush proxies;
    // message 14 (the brush exists) counts the brush as created.
    uint32_t OnEngineMessage(uint32_t id, void* data, float value) override;

    bool IsBrushCreated() const { return brushCreated_ != 0; }

private:
    int32_t brushCreated_ = 0;
};

// The framework side of the engine class "LightGroup": a node with a light-group
// component ("Plugin", "ALightGroup" by default).
class LightGroupProxyObject : public LightGroup {
public:
    uint32_t OnEngineMessage(uint32_t id, void* data, float value) override;

    const float* Color() const { return color_; }
    bool StartsOn() const { return startOn_ != 0; }
    int32_t LightGroupId() const { return lightGroupId_; }
    WObject* Component() const { return component_; }

private:
    void Create(EngineCreateRecord* record);

    float color_[4] = {255.0f, 255.0f, 255.0f, 255.0f};
    int32_t startOn_ = 1;
    int32_t lightGroupId_ = -1;
    WObject* component_ = nullptr;
};

// The framework side of the engine class "AGlobalLightProxy".
class GlobalLightProxyObject : public AGlobalLightProxy {
public:
    uint32_t OnEngineMessage(uint32_t id, void* data, float value) override;

    const EngineVector& InnerColor() const { return innerColor_; }
    const EngineVector& OuterColor() const { return outerColor_; }
    float BrightScale() const { return brightScale_; }

private:
    EngineVector innerColor_;
    EngineVector outerColor_;
    float brightScale_ = 0.0f;
};

class ANodeProxyMng {
public:
    ANodeProxyMng() = default;
    // Releases the lists; nothing in them is deleted.
    virtual ~ANodeProxyMng() = default;
    ANodeProxyMng(const ANodeProxyMng&) = delete;
    ANodeProxyMng& operator=(const ANodeProxyMng&) = delete;

    virtual void AddProxy(NodeProxyObject* proxy);
    virtual void AddBrush(BrushProxyObject* brush);
    // A brush proxy goes: reported when the engine never created it, then taken off
    // the brush list.
    virtual void CheckBrush(BrushProxyObject* brush);
    // Counts the brush as created; once every listed brush is, links them all, then
    // starts them all, and empties the brush list.
    virtual void NodeBrushCreated(BrushProxyObject* brush);
    virtual int GetPendingCount() const { return pending_.Count(); }
    // On the server: links every pending proxy, then starts every one; the pending
    // list is emptied in any case.
    virtual void Initialize();
    // The first pending, then brush, proxy whose node carries the name; null when none.
    virtual NodeProxyObject* FindProxyByNodeName(const char* name) const;

    // A proxy that goes leaves every list.
    void Forget(NodeProxyObject* proxy);
    int GetBrushCount() const { return brushes_.Count(); }
    int GetCreatedBrushCount() const { return created_.Count(); }

private:
    DynArray<NodeProxyObject*> pending_;
    DynArray<BrushProxyObject*> brushes_;
    DynArray<BrushProxyObject*> created_;
};

// The proxy manager of the current world load; the server shell makes a new one at
// each PreStartWorld and deletes it when the last client goes. Null otherwise.
extern ANodeProxyMng* TheNodeProxyMng;

// The world editor's hooks: "plugin" lists the registered classes (but the script
// commands), sorted; "blendmode" the blend modes. The light group's hook lists the
// classes of the plug-in "LightGroupPlugin".
class ANodeProxyEditorHook final : public EditorHook {
public:
    // Answers 0 for every property, listed or not.
    uint32_t ListStrings(const char* resourcePath, const char* propName, char** strings,
                         uint32_t* count, uint32_t maxCount, uint32_t maxLength) override;
    // Answers 0 and does nothing.
    uint32_t Dims(const char* resourcePath, const char* propName, const char* value,
                  EngineVector* dims, uint32_t flags) override;
};

class LightGroupEditorHook final : public EditorHook {
public:
    uint32_t ListStrings(const char* resourcePath, const char* propName, char** strings,
                         uint32_t* count, uint32_t maxCount, uint32_t maxLength) override;
};

// Editor hooks of the proxy classes, named by their class definitions.
EditorHook* CreateNodeProxyEditorHook();
EditorHook* CreateLightGroupEditorHook();
