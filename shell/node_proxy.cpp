/*
 * Turns objects placed in a world file into nodes and components, in two phases. On the create
 * message a proxy reads its world properties through EngineServer, makes a node and often a
 * separate component, and joins a list of TheNodeProxyMng. Later the manager links the nodes of a
 * whole list under their parents and only then starts the components, since a parent may be
 * created after its child. Light groups skip the manager and run both phases from their own
 * messages. The editor hooks at the end supply the value lists for the proxies' properties.
 */
#include "shell/node_proxy.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "foundation/plugin_mng.h"
#include "shell/anode.h"
#include "shell/editor_hooks.h"
#include "shell/engine_interfaces.h"
#include "shell/engine_transform.h"
#include "shell/game_info.h"
#include "shell/module_entry.h"
#include "shell/scene_hooks.h"
#include "shell/wnode_mng.h"

ANodeProxyMng* TheNodeProxyMng = nullptr;

namespace {

constexpr int kStringSize = 256;
constexpr int kComponentsSize = 4096;
// 1/255, for colours read as 0..255: 255 becomes 1.0 and 51 becomes 0.2.
constexpr float kByteToUnit = 0.003921569f;
// CreateNode compares an object's plug-in name with this: on a match the object is itself the node
// and there is no separate component.
constexpr const char* kNodePlugin = "NodePlugin";

// ---- property helpers ----

bool ReadString(const char* name, char* buffer, uint32_t size) {
    // Emptied first, so that a caller which ignores the result, as LightGroupProxyObject::Create
    // does for "Name", does not start from uninitialised memory. The buffer must hold at least one
    // character.
    buffer[0] = '\0';
    return EngineServer != nullptr && EngineServer->GetPropString(name, buffer, size) == kEngineOk;
}

// None of the four Add helpers looks for an existing property of the same name;
// AddPluginComponents does so itself before it calls them.
void AddInt(WObject* object, const char* name, int32_t value) {
    PropertyValue property;
    property.SetInt(value);
    object->AddProperty(name, property);
}

void AddFloat(WObject* object, const char* name, float value) {
    PropertyValue property;
    property.SetFloat(value);
    object->AddProperty(name, property);
}

void AddString(WObject* object, const char* name, const char* value) {
    PropertyValue property;
    property.SetString(value);
    object->AddProperty(name, property);
}

void AddVector(WObject* object, const char* name, const Vec4& value) {
    PropertyValue property;
    property.SetVector4(value);
    object->AddProperty(name, property);
}

// Line feeds, tabs and carriage returns become blanks.
std::string Flatten(const char* text) {
    // A null text counts as empty; building a std::string from null would be undefined.
    std::string out = text != nullptr ? text : "";
    for (char& c : out) {
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    }
    return out;
}

// Only blanks are cut, so text that may hold tabs or line ends has to pass through Flatten first.
// A text of nothing but blanks gives an empty string.
std::string TrimBlanks(const std::string& text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && text[first] == ' ')
        ++first;
    while (last > first && text[last - 1] == ' ')
        --last;
    return text.substr(first, last - first);
}

// Up to four numbers separated by blanks; the ones missing take `fill`.
Vec4 ParseVector(const std::string& text, float fill) {
    // Filled beforehand, so stopping early leaves the fill in place: "2 3" gives (2, 3, 0, 0) with
    // fill 0 and (2, 3, 1, 1) with fill 1.
    float values[4] = {fill, fill, fill, fill};
    const char* cursor = text.c_str();
    for (float& value : values) {
        char* end = nullptr;
        const float number = std::strtof(cursor, &end);
        // strtof leaves end at cursor when it finds no number there, at the end of the text or at
        // a character such as a comma: "1,2,3" yields only the 1.
        if (end == cursor) break;
        value = number;
        cursor = end;
    }
    return Vec4(values[0], values[1], values[2], values[3]);
}

// Engine transforms carry 1 in the fourth column of the rotation rows; a node keeps
// a rigid matrix.
void MakeRigid(Matrix4& m) {
    for (int row = 0; row < 3; ++row)
        m.At(row, 3) = 0.0f;
    m.At(3, 3) = 1.0f;
}

// ---- blend modes ----

struct BlendMode {
    // Matched without regard to case by ReadBlendMode, and offered as it stands to the world
    // editor.
    const char* name;
    // Combined by OR into the create record's flags2; 0 leaves it unchanged.
    uint32_t bits;
    // Null for a mode that is chosen without a log line.
    const char* log;
};

// The editor lists the modes in this order. "Chromakey" differs from "None" only by its log line,
// and the last two set the same bit.
constexpr BlendMode kBlendModes[] = {
    {"None", 0, nullptr},
    {"Chromakey", 0, "bm:chromakey!\n"},
    {"Additive", 0x42, "bm:additive!\n"},
    {"Translucent", 0x40, "bm:translucent!\n"},
    {"Transparent", 0x40, "bm:transparent!\n"},
};

// ---- editor hooks ----

constexpr const char* kScriptCommandPlugin = "ScriptCommandPlugin";
constexpr const char* kLightGroupPlugin = "LightGroupPlugin";

// The class names offered for "plugin", built once per module run.
const std::vector<std::string>& PluginListCache() {
    // Filled at the first call and then kept, so a class registered after that call does not show
    // up in the list.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        APluginMng& registry = GlobalPluginMng();
        for (int i = 0; i < registry.GetPluginCount(); ++i) {
            PluginFactory* factory = registry.GetPlugin(i);
            if (factory == nullptr) continue;
            if (std::strcmp(factory->GetPluginName()->Text(), kScriptCommandPlugin) == 0) continue;
            list.emplace_back(factory->GetClassName()->Text());
        }
        // Ascending byte order.
        for (std::size_t pass = 0; pass + 1 < list.size(); ++pass) {
            // After each pass the greatest remaining name stands at the end, so the next pass
            // stops one entry earlier: three names take two comparisons, then one. The bounds add
            // 1 to the index instead of subtracting 1 from the size, which would wrap around for
            // an empty list.
            for (std::size_t i = 0; i + 1 < list.size() - pass; ++i) {
                if (std::strcmp(list[i].c_str(), list[i + 1].c_str()) > 0) {
                    std::swap(list[i], list[i + 1]);
                }
            }
        }
        return list;
    }();
    return names;
}

}  // namespace

// Each call makes a new hook; nothing here keeps or deletes it.
EditorHook* CreateNodeProxyEditorHook() {
    return new ANodeProxyEditorHook();
}
EditorHook* CreateLightGroupEditorHook() {
    return new LightGroupEditorHook();
}

// ---- NodeProxyObject ----

NodeProxyObject::NodeProxyObject() : NodeProxyObject(kTypeNode) {}

// BrushProxyObject comes through here with kTypeBrush, so its log line reads "[type=2]".
NodeProxyObject::NodeProxyObject(int32_t type) : type_(type) {
    if (type == kTypeNode) {
        ServerLog.Printf("ANodeProxy!\n");
    } else {
        ServerLog.Printf("ANodeProxy [type=%d]!\n", type);
    }
}

// For a brush this runs after ~BrushProxyObject. Forget takes the address off all the manager's
// lists, so that no later link or start pass meets a destroyed proxy. A proxy can outlive the
// manager, hence the null test.
NodeProxyObject::~NodeProxyObject() {
    ServerLog.Printf("~ANodeProxy!\n");
    // The node and a started component belong to the node tree; a component that
    // never started belongs to whatever list it joined when it was made.
    if (TheNodeProxyMng != nullptr) TheNodeProxyMng->Forget(this);
}

uint32_t NodeProxyObject::OnEngineMessage(uint32_t id, void* data, float value) {
    if (id != kEngineMsgCreate) return ANodeProxy::OnEngineMessage(id, data, value);
    // The base class handles the message first; the record fields set below are therefore the last
    // word on what it may have written there.
    const uint32_t result = ANodeProxy::OnEngineMessage(id, data, value);
    auto* record = static_cast<EngineCreateRecord*>(data);
    if (value == kCreateFromWorld && record != nullptr) {
        record->objectType = 0;
        record->flags = 1;
        ReadBlendMode(record);
    }
    // The result is not needed: a proxy without a node joins the list all the same, and LinkNode,
    // StartComponent and FindProxyByNodeName each test for a null node.
    CreateNode(record);
    if (TheNodeProxyMng != nullptr) TheNodeProxyMng->AddProxy(this);
    return result;
}

// "Name", "Plugin" and "Components" must all be readable, though "Components" may be empty;
// "Components2" is optional. node_ and component_ are set only after the last early return, so a
// failed call leaves both null.
int NodeProxyObject::CreateNode(EngineCreateRecord* record) {
    (void)record;
    char name[kStringSize];
    if (!ReadString("Name", name, sizeof(name))) return 1;
    name_ = name;
    char plugin[kStringSize];
    if (!ReadString("Plugin", plugin, sizeof(plugin))) return 1;
    plugin_ = TrimBlanks(Flatten(plugin)).c_str();
    std::vector<char> components(kComponentsSize);
    if (!ReadString("Components", components.data(), kComponentsSize)) return 1;

    PluginObject* created = GlobalPluginMng().CreateByClass(plugin);
    if (created == nullptr) return 1;
    WObject* object = dynamic_cast<WObject*>(created);
    // Outside the server the new object is deleted at once, so proxies there have neither node nor
    // component. The same holds for an object without a name, which no other proxy could name as
    // its parent.
    if (object == nullptr || name_.IsEmpty() || !GlobalGameInfo().IsServer()) {
        delete created;
        return 1;
    }
    const bool isNode = std::strcmp(object->PluginNameText(), kNodePlugin) == 0;
    ANode* node = nullptr;
    if (isNode) {
        node = dynamic_cast<ANode*>(object);
    } else if (dynamic_cast<WNodeObject*>(object) != nullptr) {
        // A component that can be placed gets a plain node of its own under the proxy's name;
        // StartComponent attaches the two later.
        node = ANodeMng::MakeNode(name_.Text(), nullptr);
    } else {
        ServerLog.Printf("ANodeProxy::CreateNode(): '%s' is not a placed class.\n", plugin);
    }
    if (node == nullptr) {
        delete object;
        return 1;
    }
    // For a node class both members point to the same object for now, so that the property code
    // below, which writes to component_, fills the node's own list.
    node_ = node;
    component_ = object;

    // The order decides which value wins, because AddPluginComponents skips names already present:
    // world properties first, then "Components", then "Components2". With a world "Radius" of 0,
    // the entry "radius,f=5" is still skipped.
    ReadNodeProperties();
    AddPluginComponents(component_, components.data());
    if (ReadString("Components2", components.data(), kComponentsSize)) {
        AddPluginComponents(component_, components.data());
    }
    if (isNode) {
        // A node class is initialised here, after its properties are in place, and not in the
        // second phase. Clearing component_ makes StartComponent return at once, so it is not
        // initialised a second time.
        node->Initialize();
        node->SetName(name_.Text());
        component_ = nullptr;
    }
    return 0;
}

void NodeProxyObject::ReadNodeProperties() {
    ILTServer* server = EngineServer;
    if (server == nullptr || component_ == nullptr) return;
    char text[kStringSize];
    // Kept in the proxy for LinkNode and not passed to the component: the parent's node may not
    // exist yet.
    if (ReadString("Parent", text, sizeof(text))) parentName_ = text;
    if (ReadString("Target", text, sizeof(text)) && text[0] != '\0') {
        AddString(component_, "target", text);
    }
    float radius = 0.0f;
    // Unlike the properties below, "radius" is added even when the world has none, with the value
    // 0.
    if (server->GetPropReal("Radius", &radius) != kEngineOk) radius = 0.0f;
    AddFloat(component_, "radius", radius);
    // "Dims", "Color" and "Scale" are given only when the world has them: the
    // component keeps its own defaults otherwise.
    EngineVector vector;
    if (server->GetPropVector("Dims", &vector) == kEngineOk) {
        // One world vector becomes three separate floats: "Dims" 10 20 30 gives sizex 10, sizey 20
        // and sizez 30.
        AddFloat(component_, "sizex", vector.x);
        AddFloat(component_, "sizey", vector.y);
        AddFloat(component_, "sizez", vector.z);
    }
    if (server->GetPropColor("Color", &vector) == kEngineOk) {
        // The colour stays in the 0..255 range, so the fourth number is 255 and not 1.
        AddVector(component_, "color", Vec4(vector.x, vector.y, vector.z, 255.0f));
    }
    if (server->GetPropVector("Scale", &vector) == kEngineOk) {
        AddVector(component_, "scale", Vec4(vector.x, vector.y, vector.z, 1.0f));
    }
}

void NodeProxyObject::AddPluginComponents(WObject* component, const char* text) {
    if (component == nullptr || text == nullptr) return;
    // The added ';' closes the last entry, so the loop needs no special case for it. Each round
    // cuts one entry off the front, and the loop ends once no ';' is left. Empty entries, as in
    // "a,i=1;;b,i=2", are passed over.
    std::string rest = Flatten(text) + ";";
    for (std::size_t end = rest.find(';'); end != std::string::npos; end = rest.find(';')) {
        const std::string entry = TrimBlanks(rest.substr(0, end));
        rest.erase(0, end + 1);
        if (entry.empty() || strncasecmp(entry.c_str(), "func_", 5) == 0) continue;
        // "<name>,<type>=<value>"; an entry without both marks names nothing usable.
        const std::size_t comma = entry.find(',');
        // Searched from the comma on, so an '=' inside the name is not taken for the mark before
        // the value.
        const std::size_t equals = comma == std::string::npos ? comma : entry.find('=', comma);
        if (comma == std::string::npos || equals == std::string::npos) continue;
        const std::string name = TrimBlanks(entry.substr(0, comma));
        // For "speed, F = 2.5" the comma is at 5 and the '=' at 9, so three characters, " F ", are
        // cut out and trimmed, and lowered to "f" below.
        std::string type = TrimBlanks(entry.substr(comma + 1, equals - comma - 1));
        // Not trimmed at the front: the number parsers skip leading blanks, but a string value
        // keeps a blank that follows the '='.
        const std::string value = entry.substr(equals + 1);
        if (name.empty()) continue;
        for (char& c : type)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Also catches a name that occurs twice in the same text: the first entry stays.
        if (component->FindProperty(name.c_str()) != nullptr) {
            ServerLog.Printf(
                "ANodeProxy::AddPluginComponents(): '%s' already in the component list. Skipping.",
                name.c_str());
            continue;
        }
        // A type other than these four adds nothing and is not logged. A number that cannot be
        // parsed becomes 0.
        if (type == "s") {
            AddString(component, name.c_str(), value.c_str());
        } else if (type == "i") {
            AddInt(component, name.c_str(), std::atoi(value.c_str()));
        } else if (type == "f") {
            AddFloat(component, name.c_str(), static_cast<float>(std::atof(value.c_str())));
        } else if (type == "v") {
            // A scale left short should not flatten the object: "scale,v=2 2 2" gives (2, 2, 2,
            // 1).
            const float fill = strcasecmp(name.c_str(), "scale") == 0 ? 1.0f : 0.0f;
            AddVector(component, name.c_str(), ParseVector(value, fill));
        }
    }
}

int NodeProxyObject::ReadBlendMode(EngineCreateRecord* record) {
    char mode[kStringSize];
    if (record == nullptr || !ReadString("BlendMode", mode, sizeof(mode)) || mode[0] == '\0') {
        return 0;
    }
    for (const BlendMode& blend : kBlendModes) {
        if (strcasecmp(mode, blend.name) != 0) continue;
        // Added to the bits already there. A name that matches no mode leaves the record as it
        // was.
        record->flags2 |= blend.bits;
        if (blend.log != nullptr) CurrentLog->Printf("%s", blend.log);
        break;
    }
    return 0;
}

int NodeProxyObject::LinkNode() {
    if (linked_ != 0) return 0;
    // Set before the parent is linked below, so two proxies that name each other as parent end the
    // recursion: A links B, B finds A already marked and goes on without calling it again.
    linked_ = 1;
    if (node_ == nullptr) return 0;
    // Added now because the component's Initialize runs only in the later start pass, when the
    // property is already in its list.
    if (component_ != nullptr) AddInt(component_, "proxyhandle", static_cast<int32_t>(Handle()));
    Matrix4 transform;
    GetEngineObjectTransform(Handle(), &transform);
    MakeRigid(transform);
    // The node has no parent from this proxy yet, so it is first put at the engine object's own
    // place.
    node_->SetMatrix(transform, nullptr);
    if (parentName_.IsEmpty()) return 0;

    // The parent node and the parent's proxy are looked up separately: a parent made by other
    // means has no proxy, and one whose list has been emptied is no longer found, but its node can
    // still take children.
    WNode* parent =
        TheNodeMng != nullptr ? TheNodeMng->FindNodeByName(parentName_.Text()) : nullptr;
    NodeProxyObject* parentProxy = TheNodeProxyMng != nullptr
                                       ? TheNodeProxyMng->FindProxyByNodeName(parentName_.Text())
                                       : nullptr;
    // The parent gets its final place before the child joins it. For C under B under A, linking C
    // first links B, which first links A, whatever order the list has.
    if (parentProxy != nullptr && !parentProxy->IsLinked()) parentProxy->LinkNode();
    if (parent != nullptr) {
        // Taken before AddChild and set again after it, so that the node keeps its place in the
        // world under its new parent.
        const Matrix4 world = node_->WorldMatrix();
        parent->AddChild(node_);
        node_->SetMatrix(world, nullptr);
        ServerLog.Printf("%s linked to %s\n", node_->NameText(), parent->NameText());
    }
    return 0;
}

int NodeProxyObject::StartComponent() {
    if (component_ == nullptr || node_ == nullptr || started_) return 0;
    WNodeObject* placed = dynamic_cast<WNodeObject*>(component_);
    // Only a WNodeObject can hang on a node; started_ stays false for any other component.
    if (placed == nullptr) return 0;
    started_ = true;
    // Attached before Initialize, so that the component already has its node when it starts.
    node_->AttachObject(placed);
    component_->Initialize();
    return 0;
}

// ---- BrushProxyObject ----

BrushProxyObject::BrushProxyObject() : NodeProxyObject(kTypeBrush) {}

// The check has to run here and not in the base destructor, where the brush part, with its created
// flag, is already gone.
BrushProxyObject::~BrushProxyObject() {
    if (TheNodeProxyMng != nullptr) TheNodeProxyMng->CheckBrush(this);
}

uint32_t BrushProxyObject::OnEngineMessage(uint32_t id, void* data, float value) {
    // Each brush gets this message for itself; the manager counts them and acts on the last one.
    // Only the server counts, but the flag is set everywhere, since CheckBrush reports a brush
    // without it.
    if (id == kEngineMsgAllObjectsCreated) {
        if (GlobalGameInfo().IsServer() && TheNodeProxyMng != nullptr) {
            TheNodeProxyMng->NodeBrushCreated(this);
        }
        brushCreated_ = 1;
        return ANodeProxy::OnEngineMessage(id, data, value);
    }
    // The calls go to ANodeProxy and pass over NodeProxyObject, whose handling would make a node
    // as well and put the brush on the pending list.
    if (id != kEngineMsgCreate) return ANodeProxy::OnEngineMessage(id, data, value);
    const uint32_t result = ANodeProxy::OnEngineMessage(id, data, value);
    auto* record = static_cast<EngineCreateRecord*>(data);
    if (value == kCreateFromWorld && record != nullptr) {
        // Added to the flags present, where a node proxy replaces them.
        record->flags |= 0x1110100;
        record->rotation = EngineRotation{};
        char name[EngineCreateRecord::kNameSize];
        if (ReadString("Name", name, sizeof(name))) {
            // The engine object takes its name from the same property that CreateNode uses for the
            // node.
            CopyBounded(record->name, EngineCreateRecord::kNameSize, name);
        }
        ReadBlendMode(record);
    }
    CreateNode(record);
    if (TheNodeProxyMng != nullptr) TheNodeProxyMng->AddBrush(this);
    return result;
}

// ---- LightGroupProxyObject ----

uint32_t LightGroupProxyObject::OnEngineMessage(uint32_t id, void* data, float value) {
    // Create makes node and component; the placing and starting wait until all objects exist. Each
    // message goes on to the base class afterwards, whether it was handled here or not.
    if (id == kEngineMsgCreate) {
        Create(static_cast<EngineCreateRecord*>(data));
    } else if (id == kEngineMsgFirstUpdate) {
        if (EngineServer != nullptr) EngineServer->SetNextUpdate(Handle(), 0.1f);
    } else if (id == kEngineMsgAllObjectsCreated) {
        WNodeObject* placed = dynamic_cast<WNodeObject*>(component_);
        // Null when Create found no usable class, and then nothing is left to place.
        if (placed != nullptr) {
            Matrix4 transform;
            GetEngineObjectTransform(Handle(), &transform);
            MakeRigid(transform);
            placed->SetMatrix(transform, nullptr);
            // Last, so the component starts with its matrix set and with the properties that
            // Create added.
            placed->Initialize();
        }
    }
    return LightGroup::OnEngineMessage(id, data, value);
}

void LightGroupProxyObject::Create(EngineCreateRecord* record) {
    ILTServer* server = EngineServer;
    if (server == nullptr) return;
    bool startOn = true;
    // Without the property startOn_ keeps its default of 1.
    if (server->GetPropBool("StartOn", &startOn) == kEngineOk) startOn_ = startOn ? 1 : 0;
    EngineVector color;
    if (server->GetPropColor("Color", &color) == kEngineOk) {
        color_[0] = color.x * kByteToUnit;
        color_[1] = color.y * kByteToUnit;
        color_[2] = color.z * kByteToUnit;
    }
    char name[EngineCreateRecord::kNameSize];
    ReadString("Name", name, sizeof(name));
    // An unreadable "Name" gives the record an empty name, as ReadString clears the buffer.
    if (record != nullptr) CopyBounded(record->name, EngineCreateRecord::kNameSize, name);
    // The engine has no lookup of light groups by name here: the id stays -1.
    char plugin[kStringSize];
    if (!ReadString("Plugin", plugin, sizeof(plugin)))
        CopyBounded(plugin, sizeof(plugin), "ALightGroup");
    if (record != nullptr) record->flags |= 0x1000000;

    ANode* node = ANodeMng::MakeNode(name, nullptr);
    PluginObject* created = GlobalPluginMng().CreateByClass(plugin);
    WNodeObject* placed = dynamic_cast<WNodeObject*>(created);
    if (placed == nullptr || node == nullptr) {
        // Deleting null does nothing, so this covers an unknown class as well as one that is not a
        // WNodeObject. component_ stays null.
        delete created;
        return;
    }
    node->AttachObject(placed);
    component_ = placed;
    // Hands on the switch and the colour read above, so it must follow them.
    GetSceneHooks().setLightGroup(placed, lightGroupId_, startOn_, color_);
    std::vector<char> components(kComponentsSize);
    if (ReadString("Components", components.data(), kComponentsSize)) {
        // The same text format as for node proxies, but without ReadNodeProperties: only the
        // component text fills the list here.
        NodeProxyObject::AddPluginComponents(placed, components.data());
    }
}

// ---- GlobalLightProxyObject ----

uint32_t GlobalLightProxyObject::OnEngineMessage(uint32_t id, void* data, float value) {
    ILTServer* server = EngineServer;
    if (id == kEngineMsgCreate) {
        auto* record = static_cast<EngineCreateRecord*>(data);
        if (record != nullptr) record->objectType = 0;
        // Set first, so an object that is not created from a world file has usable colours and a
        // brightness of 1.
        innerColor_ = EngineVector{255.0f, 255.0f, 255.0f};
        outerColor_ = EngineVector{0.0f, 0.0f, 0.0f};
        brightScale_ = 1.0f;
        if (value == kCreateFromWorld && server != nullptr) {
            server->GetPropColor("InnerColor", &innerColor_);
            server->GetPropColor("OuterColor", &outerColor_);
            server->GetPropReal("BrightScale", &brightScale_);
        }
    } else if (id == kEngineMsgFirstUpdate) {
        // Asks for an update almost at once; the object removes itself in that update, so it
        // exists only briefly after its first one.
        if (server != nullptr) server->SetNextUpdate(Handle(), 0.001f);
    } else if (id == kEngineMsgUpdate) {
        if (server != nullptr) server->RemoveObject(Handle());
    }
    return AGlobalLightProxy::OnEngineMessage(id, data, value);
}

// ---- ANodeProxyMng ----

void ANodeProxyMng::AddProxy(NodeProxyObject* proxy) {
    if (proxy != nullptr) pending_.Add(proxy);
}

void ANodeProxyMng::AddBrush(BrushProxyObject* brush) {
    if (brush != nullptr) brushes_.Add(brush);
}

void ANodeProxyMng::CheckBrush(BrushProxyObject* brush) {
    if (brush == nullptr) return;
    // Asked before the brush leaves the list. The node pointer is compared with null and not
    // followed.
    if (!brush->IsBrushCreated()) {
        // The node carries the proxy's name.
        ServerLog.Printf(
            "\n///////////\nERROR: BRUSH '%s' WAS NOT CREATED AND IT'S AN EMPTY BRUSH "
            "OBJECT!!!\n///////////\n",
            brush->Node() != nullptr ? brush->NameText().Text() : "");
    }
    const int index = brushes_.IndexOf(brush);
    if (index >= 0) brushes_.RemoveAt(index);
}

void ANodeProxyMng::NodeBrushCreated(BrushProxyObject* brush) {
    // A brush reported twice counts once.
    if (brush == nullptr || created_.IndexOf(brush) >= 0) return;
    created_.Add(brush);
    // With three brushes listed, the first two reports return here and the third goes on. This
    // relies on every brush having joined the list, at its creation, before the first report.
    if (created_.Count() != brushes_.Count()) return;
    ServerLog.Printf("ANodeProxyMng::NodeBrushCreated()\n");
    // All are linked before any is started, so a component's Initialize finds the nodes of the
    // other brushes already in place.
    for (int i = 0; i < brushes_.Count(); ++i)
        brushes_[i]->LinkNode();
    for (int i = 0; i < brushes_.Count(); ++i)
        brushes_[i]->StartComponent();
    // Drops the pointers only. The brushes can no longer be found as parents' proxies, which no
    // longer matters once they are linked.
    brushes_.Release();
}

void ANodeProxyMng::Initialize() {
    ServerLog.Printf("ANodeProxyMng::Initialize()\n");
    if (GlobalGameInfo().IsServer()) {
        // Two passes, as for brushes. A pending proxy whose parent is a brush links that brush
        // early; the brush's own pass then finds it marked and skips it.
        for (int i = 0; i < pending_.Count(); ++i)
            pending_[i]->LinkNode();
        for (int i = 0; i < pending_.Count(); ++i)
            pending_[i]->StartComponent();
    }
    // Must come after both passes, because LinkNode finds parents' proxies through this list.
    pending_.Release();
}

NodeProxyObject* ANodeProxyMng::FindProxyByNodeName(const char* name) const {
    if (name == nullptr || name[0] == '\0') return nullptr;
    // The name becomes a Symbol once, and each node's name is compared with that.
    const Symbol symbol(name);
    for (NodeProxyObject* proxy : pending_) {
        if (proxy->Node() != nullptr && proxy->Node()->Name() == symbol) return proxy;
    }
    for (BrushProxyObject* brush : brushes_) {
        if (brush->Node() != nullptr && brush->Node()->Name() == symbol) return brush;
    }
    return nullptr;
}

void ANodeProxyMng::Forget(NodeProxyObject* proxy) {
    if (proxy == nullptr) return;
    // Compared by address: the proxy may be part way through its destruction.
    const void* address = proxy;
    // Runs backwards, so that removing an entry does not make the loop skip the one that moves
    // into its place. Duplicates go too.
    auto drop = [address](auto& list) {
        for (int i = list.Count() - 1; i >= 0; --i) {
            if (static_cast<const void*>(list[i]) == address) list.RemoveAt(i);
        }
    };
    drop(pending_);
    drop(brushes_);
    drop(created_);
}

// ---- editor hooks ----

uint32_t ANodeProxyEditorHook::ListStrings(const char* resourcePath, const char* propName,
                                           char** strings, uint32_t* count, uint32_t maxCount,
                                           uint32_t maxLength) {
    (void)resourcePath;
    // A property without a list gets the same answer as one with a list; only the strings and the
    // count differ.
    if (propName == nullptr) return kEngineOk;
    if (strcasecmp(propName, "plugin") == 0) {
        for (const std::string& name : PluginListCache()) {
            AddListString(strings, count, maxCount, maxLength, name.c_str());
        }
    } else if (strcasecmp(propName, "blendmode") == 0) {
        for (const BlendMode& blend : kBlendModes) {
            AddListString(strings, count, maxCount, maxLength, blend.name);
        }
    }
    return kEngineOk;
}

uint32_t ANodeProxyEditorHook::Dims(const char* resourcePath, const char* propName,
                                    const char* value, EngineVector* dims, uint32_t flags) {
    (void)resourcePath, (void)propName, (void)value, (void)dims, (void)flags;
    return kEngineOk;
}

uint32_t LightGroupEditorHook::ListStrings(const char* resourcePath, const char* propName,
                                           char** strings, uint32_t* count, uint32_t maxCount,
                                           uint32_t maxLength) {
    (void)resourcePath;
    // Reads the registry at each call, unlike PluginListCache, and keeps the registration order.
    if (propName == nullptr || strcasecmp(propName, "plugin") != 0) return kEngineOk;
    APluginMng& registry = GlobalPluginMng();
    for (int i = 0; i < registry.GetPluginCount(); ++i) {
        PluginFactory* factory = registry.GetPlugin(i);
        if (factory == nullptr) continue;
        if (std::strcmp(factory->GetPluginName()->Text(), kLightGroupPlugin) != 0) continue;
        AddListString(strings, count, maxCount, maxLength, factory->GetClassName()->Text());
    }
    return kEngineOk;
}
