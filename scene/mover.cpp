/*
 * Moves a scene node along a list of key nodes, with all decisions taken on the server. AMoverNode
 * holds the settings of one key, and AMover lists the keys and drives its own node. Each server
 * frame goes from Step to Advance, which blends the pose between from_ and to_ by t_, then lets
 * AdvanceNode move index_ on once t_ reaches 1. PickNextNode derives from_ and to_ from index_ and
 * direction_, so it has to run after either changes. Clients only copy the engine object's
 * transform to their node.
 */
#include "scene/mover.h"

#include <cmath>
#include <limits>
#include <string_view>

#include "foundation/log.h"
#include "scene/scene_classes.h"
#include "shell/distribution_mng.h"
#include "shell/engine_interfaces.h"
#include "shell/engine_transform.h"
#include "shell/field_watch.h"
#include "shell/game_info.h"
#include "shell/message_plugins.h"
#include "shell/systems.h"
#include "shell/wmessage.h"
#include "shell/wnode.h"
#include "shell/wnode_mng.h"

namespace {

bool GameMode() {
    return GlobalGameInfo().IsServer();
}

// Identity for a null node as well as for one that is not a WNode, since the cast gives null for
// both.
Matrix4 WorldMatrixOf(const WNodeBase* node) {
    if (const WNode* framework = dynamic_cast<const WNode*>(node)) return framework->WorldMatrix();
    return IdentityMatrix();
}

Vec3 Lerp(const Vec3& a, const Vec3& b, float t) {
    return Vec3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

// 0.5 (2 p1 + (p2 - p0) t + (2 p0 - 5 p1 + 4 p2 - p3) t^2 + (-p0 + 3 p1 - 3 p2 + p3) t^3)
float CatmullRom(float p0, float p1, float p2, float p3, float t) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    return 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

void SetComponent(Vec4& q, int i, float value) {
    if (i == 0) {
        q.x = value;
    } else if (i == 1) {
        q.y = value;
    } else if (i == 2) {
        q.z = value;
    } else {
        q.w = value;
    }
}

}  // namespace

// Expects a rotation without scale. The result and its negation stand for the same rotation, so a
// round trip through MoverRotationOf may flip every sign yet gives the same matrix.
Vec4 MoverQuaternionOf(const Matrix4& m) {
    Vec4 q;
    const float trace = m.At(0, 0) + m.At(1, 1) + m.At(2, 2);
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f);
        q.w = s / 2.0f;
        s = 0.5f / s;
        q.x = (m.At(2, 1) - m.At(1, 2)) * s;
        q.y = (m.At(0, 2) - m.At(2, 0)) * s;
        q.z = (m.At(1, 0) - m.At(0, 1)) * s;
    } else {
        // With a trace of zero or less, w may be near zero and dividing by it would lose
        // precision. The largest diagonal element picks the component to take the root for, and
        // the others are divided by that one.
        int i = 0;
        if (m.At(1, 1) > m.At(0, 0)) i = 1;
        if (m.At(2, 2) > m.At(i, i)) i = 2;
        const int j = (i + 1) % 3;
        const int k = (j + 1) % 3;
        float s = std::sqrt(m.At(i, i) - (m.At(j, j) + m.At(k, k)) + 1.0f);
        SetComponent(q, i, s / 2.0f);
        s = 0.5f / s;
        q.w = (m.At(k, j) - m.At(j, k)) * s;
        SetComponent(q, j, (m.At(j, i) + m.At(i, j)) * s);
        SetComponent(q, k, (m.At(k, i) + m.At(i, k)) * s);
    }
    // The differences above are taken in the opposite order to the signs MoverRotationOf uses;
    // negating w makes the two functions agree. A matrix with At(0, 1) = 1, At(1, 0) = -1 and
    // At(2, 2) = 1 gives z and w both about -0.707, which turns back into that matrix.
    q.w = -q.w;
    return q;
}

// Inverse of MoverQuaternionOf. Only a unit quaternion gives a pure rotation, as the diagonal is
// not normalised; the translation row stays zero for the caller to fill.
Matrix4 MoverRotationOf(const Vec4& q) {
    const float x = q.x;
    const float y = q.y;
    const float z = q.z;
    const float w = q.w;
    Matrix4 m = IdentityMatrix();
    m.At(0, 0) = w * w + x * x - y * y - z * z;
    m.At(0, 1) = 2.0f * (x * y + w * z);
    m.At(0, 2) = 2.0f * (x * z - w * y);
    m.At(1, 0) = 2.0f * (x * y - w * z);
    m.At(1, 1) = w * w - x * x + y * y - z * z;
    m.At(1, 2) = 2.0f * (y * z + w * x);
    m.At(2, 0) = 2.0f * (x * z + w * y);
    m.At(2, 1) = 2.0f * (y * z - w * x);
    m.At(2, 2) = w * w - x * x - y * y + z * z;
    return m;
}

// ---- AMoverNode ----

int AMoverNode::Initialize() {
    if (const PropertyValue* time = FindProperty("time")) {
        const float seconds = time->GetFloat(0.0f);
        // No time (or a negative one) leaves the key at once; NaN counts as none.
        instant_ = seconds > 0.0f ? 0 : 1;
        // Speed is the share of a segment covered per second: a time of 2 gives 0.5. A time so
        // small that its inverse overflows is treated as instant below.
        speed_ = instant_ != 0 ? std::numeric_limits<float>::infinity() : 1.0f / seconds;
        if (!std::isfinite(speed_)) {
            instant_ = 1;
            speed_ = std::numeric_limits<float>::infinity();
        }
    }
    if (const PropertyValue* stop = FindProperty("stop")) stop_ = stop->GetInt(stop_);
    if (const PropertyValue* delay = FindProperty("delay")) delay_ = delay->GetFloat(delay_);
    if (const PropertyValue* direction = FindProperty("direction"))
        direction_ = direction->GetInt(direction_);
    // The value has the form "file:command~". The first colon splits file from command, and a '~'
    // in the command is cut off and sets unique_. Without a colon the whole value is the file.
    if (const PropertyValue* script = FindProperty("onnodescript")) {
        scriptFile_ = script->GetString("");
        const int colon = scriptFile_.FindChar(':');
        if (colon >= 0) {
            scriptCommand_.AssignMid(scriptFile_, colon + 1);
            scriptFile_.Delete(colon);
        }
        const int tilde = scriptCommand_.FindChar('~');
        if (tilde >= 0) {
            scriptCommand_.Delete(tilde);
            unique_ = 1;
        }
    }
    // The rotation is taken once here, while NodePosition reads the node anew at each call. A key
    // node that moves later therefore shifts the path but not the stored rotation.
    rotation_ = MoverQuaternionOf(WorldMatrixOf(Node()));
    return 0;
}

int AMoverNode::GetTypeCode() const {
    return kTypeMover;
}

Vec3 AMoverNode::NodePosition() const {
    if (Node() == nullptr) return Vec3();
    const Matrix4 world = WorldMatrixOf(Node());
    // The translation is in row 3 of the matrix, the same row Advance writes.
    return Vec3(world.At(3, 0), world.At(3, 1), world.At(3, 2));
}

// ---- AMover ----

AMover::AMover() {
    // Only the server's Initialize creates the engine object, while Advance on a client reads this
    // handle.
    RegisterField(kFieldHandle, &engineObject_, kDefaultRate);
    if (TheNodeMng != nullptr) TheNodeMng->AddToUpdate(this);
}

AMover::~AMover() {
    if (GameMode() && engineObject_ != 0 && FrameworkServer != nullptr)
        FrameworkServer->RemoveObject(engineObject_);
    engineObject_ = 0;
    // Undoes the constructor's AddToUpdate, so that the node manager does not keep a pointer to a
    // destroyed mover. The keys are objects of the nodes CollectKeys searched; only the list of
    // them is released here.
    if (TheNodeMng != nullptr) TheNodeMng->RemoveFromUpdate(this);
    keys_.Release();
}

int AMover::Initialize() {
    // This only records the wish to run. No keys are known yet, so moving_ is set later, when
    // Advance has read them and calls SetRunning.
    if (const PropertyValue* start = FindProperty("autostart")) running_ = start->GetInt(running_);
    if (const PropertyValue* nodes = FindProperty("nodes")) nodes_ = nodes->GetString("");
    if (const PropertyValue* loop = FindProperty("loop")) loop_ = loop->GetInt(loop_);
    if (const PropertyValue* curve = FindProperty("curve")) curve_ = curve->GetInt(curve_);
    // The test for a zero handle keeps a repeated call from creating a second object.
    if (GameMode() && engineObject_ == 0) {
        EngineCreateRecord record;
        record.Clear();
        record.objectType = kEngineObjectType;
        record.flags = kEngineObjectFlags;
        engineObject_ = CreateEngineObject(&record);
        record.ReleaseBuffers();
    }
    if (TheDistributionMng != nullptr) TheDistributionMng->AddObject(this);
    return 0;
}

int AMover::GetTypeCode() const {
    return kTypeMover;
}

void AMover::OnReceivePacket(int packetType, ANetMessage& message) {
    if (!GameMode()) return;
    NetReader reader(message);
    if (packetType == kPacketGoto) {
        const WString name = reader.String();
        // A name or direction is used only when the reader got it whole; a short message changes
        // nothing.
        if (!reader.Failed()) GotoNode(name.Text());
    } else if (packetType == kPacketReverse) {
        const int32_t direction = static_cast<int32_t>(reader.UInt32());
        if (!reader.Failed()) Reverse(direction);
    }
}

// On the server the node leads and the engine object follows; on a client Advance copies the other
// way.
void AMover::OnNodeMoved(int kind) {
    (void)kind;
    if (!GameMode() || engineObject_ == 0 || Node() == nullptr) return;
    SetEngineObjectTransform(engineObject_, WorldMatrixOf(Node()));
}

void AMover::Step(float frameTime) {
    (void)frameTime;
    // The game timer's frame time replaces the argument; without a timer the frame counts as zero
    // seconds.
    Advance(TheGameTimer != nullptr ? TheGameTimer->GetFrameTime() : 0.0f);
}

void AMover::ReceiveMessage(WMessage* message) {
    if (!GameMode() || message == nullptr || TheMessageMng == nullptr) return;
    const Symbol name = message->GetName();
    if (name == TheMessageMng->NameSymbol("onenter")) {
        // Entering again while running has no effect, whereas "start" always goes through
        // SetRunning, which also ends a wait at the current key.
        if (running_ == 0) SetRunning(1);
    } else if (name == TheMessageMng->NameSymbol("start")) {
        SetRunning(1);
    } else if (name == TheMessageMng->NameSymbol("stop")) {
        SetRunning(0);
    } else if (name == TheMessageMng->NameSymbol("stoponnextnode")) {
        // Only a request: the mover finishes its segment, and AdvanceNode stops it on arrival and
        // clears the flag.
        stopOnNext_ = 1;
    }
}

void AMover::Advance(float frameTime) {
    if (!GameMode()) {
        if (engineObject_ != 0 && Node() != nullptr) {
            Matrix4 transform;
            GetEngineObjectTransform(engineObject_, &transform);
            Node()->SetMatrix(transform, nullptr);
        }
        return;
    }
    // Tried again each frame until CollectKeys finds a key, so key nodes that appear later are
    // still picked up.
    if (keysFound_ == 0) {
        ReadNodes(nodes_.Text());
        if (keysFound_ != 0 && running_ != 0) SetRunning(1);
    }
    if (moving_ == 0 || from_ == nullptr || to_ == nullptr) return;
    // The timer counts up from the zero AdvanceNode sets on arrival. With a delay of 2 and frames
    // of 0.5 seconds, three frames return here and the fourth moves on. It is not reset during the
    // segment, so the wait does not recur.
    if (from_->Delay() != 0.0f) {
        from_->SetTimer(from_->Timer() + frameTime);
        if (from_->Timer() < from_->Delay()) return;
    }

    // Rotation: spherical interpolation from the from key to the to key.
    const Vec4& q0 = from_->Rotation();
    Vec4 q1 = to_->Rotation();
    float c = q0.x * q1.x + q0.y * q1.y + q0.z * q1.z + q0.w * q1.w;
    // A quaternion and its negation are the same rotation; flipping one when the dot product is
    // negative makes the turn take the shorter way.
    if (c < 0.0f) {
        q1 = Vec4(-q1.x, -q1.y, -q1.z, -q1.w);
        c = -c;
    }
    float w0 = 1.0f - t_;
    float w1 = t_;
    // For nearly equal rotations sinOmega approaches zero and the division would break down, so
    // the linear weights stay. At a right angle between the quaternions and t_ 0.5, both weights
    // are about 0.707.
    if (1.0f - c > 0.001f) {
        const float omega = std::acos(std::fmin(c, 1.0f));
        const float sinOmega = std::sin(omega);
        w0 = std::sin((1.0f - t_) * omega) / sinOmega;
        w1 = std::sin(t_ * omega) / sinOmega;
    }
    const Vec4 q(w0 * q0.x + w1 * q1.x, w0 * q0.y + w1 * q1.y, w0 * q0.z + w1 * q1.z,
                 w0 * q0.w + w1 * q1.w);
    Matrix4 world = MoverRotationOf(q);

    // Position: straight or on the Catmull-Rom curve through the neighbouring keys.
    Vec3 position;
    if (curve_ != 0) {
        const int count = keys_.Count();
        Vec3 p[4];
        for (int i = 0; i < 4; ++i) {
            // Adding count before the second remainder keeps the index from going negative. With
            // four keys and index_ 0 the points are keys 3, 0, 1 and 2; the wrap applies whether
            // or not loop_ is set.
            const int at = ((index_ - 1 + i) % count + count) % count;
            p[i] = keys_[at]->NodePosition();
        }
        position = Vec3(CatmullRom(p[0].x, p[1].x, p[2].x, p[3].x, t_),
                        CatmullRom(p[0].y, p[1].y, p[2].y, p[3].y, t_),
                        CatmullRom(p[0].z, p[1].z, p[2].z, p[3].z, t_));
    } else {
        position = Lerp(from_->NodePosition(), to_->NodePosition(), t_);
    }
    world.At(3, 0) = position.x;
    world.At(3, 1) = position.y;
    world.At(3, 2) = position.z;
    if (Node() != nullptr) Node()->SetMatrix(world, nullptr);

    // An instant key has infinite speed, and infinity times a zero frame time would make t_ NaN,
    // so t_ is set directly.
    if (from_->IsInstant()) {
        t_ = 1.0f;
    } else {
        t_ += frameTime * from_->Speed();
    }
    if (t_ >= 1.0f) {
        // The fraction is carried into the next segment, so 1.2 goes on from 0.2. However long the
        // frame, at most one key is passed.
        t_ -= std::floor(t_);
        if (AdvanceNode() == 0) SetRunning(0);
    }
}

bool AMover::CollectKeys(WNodeBase* node) {
    const WNode* framework = dynamic_cast<const WNode*>(node);
    if (framework == nullptr) return false;
    bool found = false;
    for (int i = 0; i < framework->GetObjectCount(); ++i) {
        WNodeObject* object = framework->GetObject(i);
        auto* key = dynamic_cast<AMoverNode*>(object);
        // The cast also accepts classes derived from AMoverNode; the name test leaves those out.
        if (key == nullptr || std::string_view(object->ClassNameText()) != "AMoverNode") continue;
        keys_.Add(key);
        keysFound_ = 1;
        found = true;
    }
    return found;
}

void AMover::ReadNodes(const char* text) {
    keys_.Clear();
    if (TheNodeMng == nullptr) return;
    WString list(text != nullptr ? text : "");
    list.Trim(' ');
    WString last;
    int start = 0;
    while (!list.IsEmpty()) {
        const int comma = list.FindChar(',', start);
        WString name;
        name.AssignMid(list, start, comma < 0 ? -1 : comma - start);
        name.Trim(' ');
        // After the loop this holds the final name of the list, which serves as the base for the
        // autonamed search.
        last = name;
        if (WNode* node = TheNodeMng->FindNodeByName(name.Text())) {
            CollectKeys(node);
        } else {
            ServerLog.Printf("AMover::ReadNodes(%s) warning: Mover node '%s' not found.\n",
                             NodeName(), name.Text());
        }
        if (comma < 0) break;
        start = comma + 1;
    }
    // Autonamed markers are only looked for when the listed names gave no key at all.
    if (!keys_.IsEmpty()) return;

    // Autonamed markers "<base>00" to "<base>99", gaps of fewer than five names bridged.
    int misses = 0;
    int lastNamed = -1;
    for (int i = 0; i < kAutoNames && misses < kAutoNameMisses; ++i) {
        const char suffix[3] = {static_cast<char>('0' + i / 10), static_cast<char>('0' + i % 10),
                                '\0'};
        const WString name = last + suffix;
        WNode* node = TheNodeMng->FindNodeByName(name.Text());
        if (node == nullptr) {
            ++misses;
            continue;
        }
        lastNamed = i;
        // Only a node with a key resets the count. A node without one neither adds a miss nor
        // clears those before it.
        if (CollectKeys(node)) misses = 0;
    }
    if (!keys_.IsEmpty()) {
        ServerLog.Printf("AMover::ReadNodes(%s) Found autonamed nodes '%s00'->'%s%02d'", NodeName(),
                         last.Text(), last.Text(), lastNamed);
    } else {
        ServerLog.Printf("AMover::ReadNodes(%s) warning: Autonamed mover nodes not found.",
                         NodeName());
    }
}

// Sets from_ and to_ for the segment leaving index_, without changing index_. Returns 0 when there
// is nowhere to go: no keys, the end of a list that does not loop, or a next key that is the same
// object.
int AMover::PickNextNode() {
    const int count = keys_.Count();
    if (count == 0 || index_ < 0 || index_ >= count) return 0;
    from_ = keys_[index_];
    // A key's direction is 0 for no change, 1 for forward and 2 for backward, one more than the
    // values of direction_. While forced_ is set, by GotoNode or Reverse, keys cannot turn the
    // mover.
    if (forced_ == 0 && from_->Direction() != 0) direction_ = from_->Direction() - 1;
    int next = 0;
    if (direction_ == 0) {
        if (index_ == count - 1 && loop_ == 0) {
            to_ = from_;
            return 0;
        }
        next = index_ + 1;
    } else {
        if (index_ == 0 && loop_ == 0) {
            to_ = from_;
            return 0;
        }
        next = index_ + count - 1;
    }
    to_ = keys_[next % count];
    return to_ != from_ ? 1 : 0;
}

// Called when a segment is complete. It moves index_ to the key just reached, and PickNextNode
// then makes that key from_, so the timer, script and stop below concern the arrival key.
// Returning 0 makes Advance stop the mover.
int AMover::AdvanceNode() {
    const int count = keys_.Count();
    if (count == 0 || index_ < 0 || index_ >= count) return 0;
    AMoverNode* current = keys_[index_];
    if (forced_ == 0 && current->Direction() != 0) direction_ = current->Direction() - 1;
    if (direction_ == 0) {
        if (index_ == count - 1 && loop_ == 0) return 0;
        index_ = (index_ + 1) % count;
    } else {
        if (index_ == 0 && loop_ == 0) return 0;
        index_ = (index_ + count - 1) % count;
    }
    const int result = PickNextNode();
    from_->SetTimer(0.0f);
    if ((!from_->ScriptFile().IsEmpty() || !from_->ScriptCommand().IsEmpty()) &&
        TheNetMessageSim != nullptr) {
        TheNetMessageSim->SendScriptMessage(from_->ScriptFile(), from_->ScriptCommand(),
                                            from_->Unique(), 0);
    }
    // The next segment is already picked here, even when stopping. A gotoTarget_ of -1 matches no
    // valid index_, so it means no target.
    if (from_->Stop() != 0 || stopOnNext_ != 0 || index_ == gotoTarget_) {
        stopOnNext_ = 0;
        t_ = 0.0f;
        return 0;
    }
    return result;
}

int AMover::SetRunning(int run) {
    // Both flags are cleared first, so a start that fails for lack of keys or of a next key leaves
    // the mover stopped. index_ and t_ are kept, and a later start resumes inside the segment.
    running_ = 0;
    moving_ = 0;
    if (run == 0) {
        gotoTarget_ = -1;
        forced_ = 0;
        return 0;
    }
    if (keys_.IsEmpty()) return 0;
    if (PickNextNode() == 0) return 0;
    running_ = 1;
    moving_ = 1;
    // Filling the timer lets a started mover leave at once; the delay applies only to keys it
    // arrives at.
    from_->SetTimer(from_->Delay());
    return 1;
}

// The neighbouring index in the given direction, wrapping with loop_ and clamped without. From
// index 3 of 4, forward gives 0 when looping and 3 otherwise. The early return also avoids a
// remainder by zero.
int AMover::StepIndex(int index, int32_t direction) const {
    const int count = keys_.Count();
    if (count == 0) return index;
    if (direction == 0) {
        if (loop_ != 0) return (index + 1) % count;
        return index + 1 < count ? index + 1 : count - 1;
    }
    if (loop_ != 0) return (index + count - 1) % count;
    return index > 0 ? index - 1 : 0;
}

void AMover::GotoNode(const char* name) {
    if (name == nullptr || name[0] == '\0') return;
    // The target is the position of the whole name in the list, so that "node1" is
    // not taken for the start of "node10".
    int target = -1;
    int position = 0;
    int start = 0;
    while (true) {
        const int comma = nodes_.FindChar(',', start);
        WString part;
        part.AssignMid(nodes_, start, comma < 0 ? -1 : comma - start);
        part.Trim(' ');
        if (part == name) {
            target = position;
            break;
        }
        if (comma < 0) break;
        start = comma + 1;
        ++position;
    }
    if (target < 0) {
        ServerLog.Printf("AMover::GotoNode(%s) warning: Mover node '%s' not found.\n", NodeName(),
                         name);
        return;
    }
    gotoTarget_ = target;
    // An earlier "stoponnextnode" request would otherwise halt the mover before it reaches the
    // target.
    stopOnNext_ = 0;
    if (moving_ == 0 && index_ == target && t_ == 0.0f) return;
    if (keys_.IsEmpty()) return;
    forced_ = 1;
    const bool behind = direction_ == 0 ? index_ > target : index_ < target;
    // Turning round swaps the ends of the segment and mirrors t_, so the place on it is kept.
    // Going from key 1 to 2 at t_ 0.25 with target 0 becomes key 2 to 1 at 0.75.
    if ((loop_ == 0 && behind) || index_ == target) {
        index_ = StepIndex(index_, direction_);
        direction_ = direction_ == 0 ? 1 : 0;
        if (t_ > 0.0f) t_ = 1.0f - t_;
    }
    if (moving_ == 0) {
        SetRunning(1);
    } else {
        // A moving mover needs only new segment ends; SetRunning would also refill the key's timer
        // and cut a wait short.
        PickNextNode();
    }
}

void AMover::Reverse(int direction) {
    forced_ = 1;
    // A direction of 1 means forward, and any other value backward.
    const int32_t wanted = direction == 1 ? 0 : 1;
    const int32_t current = direction_ == 0 ? 0 : 1;
    if (wanted == current || keys_.IsEmpty()) return;
    // StepIndex has to see the old direction_, as it finds the key ahead that becomes the new
    // start. In a loop of four, going from key 3 to 0 at t_ 0.4 becomes key 0 to 3 at 0.6. A
    // stopped mover is turned but not started.
    index_ = StepIndex(index_, direction_);
    t_ = 1.0f - t_;
    direction_ = wanted;
    PickNextNode();
}

AMoverNode* AMover::Key(int index) const {
    return index >= 0 && index < keys_.Count() ? keys_[index] : nullptr;
}

const char* AMover::NodeName() const {
    return Node() != nullptr ? Node()->NameText() : "";
}
