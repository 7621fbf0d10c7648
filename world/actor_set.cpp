/*
 * Turns the blocks of an "Actor" document into groups and actions, and a chosen action into
 * channel descriptions for the model. Loading works on copies: ActorLoader gathers blocks in
 * builders, then replaces the actor's arrays, after which LoadDocument makes one base animation
 * per group and starts "DEFAULT". For playing, Select stores an action pointer and a request, and
 * PlayAnimation, ApplySpeed and the Selected queries read that pair, so they give nothing or zeros
 * until a selection succeeds. An animation refers to its group by index into groups_, and that
 * group's name leads the link to the model channel.
 */
#include "world/actor_set.h"

#include <array>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "database/storage.h"
#include "foundation/log.h"
#include "foundation/text_document.h"
#include "foundation/text_document_tokenizer.h"
#include "world/actor_branch_link.h"
#include "world/anim_channel.h"
#include "world/shared_from_vector.h"

namespace {

using world::ToShared;

// The old elements followed by the collected ones, sized once.
template <typename T, int G>
SharedArray<T, G> Concat(const SharedArray<T, G>& old, std::vector<T>& added) {
    // With nothing to add, the old array itself is handed on. Otherwise the collected elements are
    // moved from, so the caller's vector must not be read afterwards.
    if (added.empty()) return old;
    std::vector<T> all;
    all.reserve(static_cast<size_t>(old.Count()) + added.size());
    for (const T& item : old)
        all.push_back(item);
    for (T& item : added)
        all.push_back(std::move(item));
    return ToShared<T, G>(all);
}

// A word or time of a message text: runs of bytes 0..32 made one blank, the
// ends trimmed.
SharedString Collapsed(const SharedString& text) {
    SharedString copy(text.CStr());
    copy.CollapseBlanks();
    return copy;
}

// The blank-separated words of a text as atoms; words that are blank only
// give none.
AtomArray Words(const SharedString& text) {
    const SharedStringArray words = SharedString::Tokenize(text, nullptr, " ");
    std::vector<Atom> atoms;
    atoms.reserve(static_cast<size_t>(words.Count()));
    for (const SharedString& word : words) {
        const SharedString trimmed = Collapsed(word);
        // Neighbouring blanks can leave a word with no text; it is dropped here so that no empty
        // atom gets into a command list.
        if (trimmed.CStr()[0] != '\0') atoms.push_back(AtomTable::Intern(trimmed.CStr()));
    }
    return ToShared<Atom, 16>(atoms);
}

// One action while a document is read, with the animations and bone limits
// its blocks add.
struct ActionBuilder {
    ActorAction action;
    std::vector<ActorAnimation> animations;
    std::vector<BoneLimit> boneLimits;
};

// Keeps references to the actor's own arrays and writes them only at the end of Run. An instance
// is meant for one Run: the index maps and builders are filled there and not cleared.
class ActorLoader {
public:
    ActorLoader(TextDocument& document, SharedArray<AnimGroup, 1>& groups,
                SharedArray<ActorAction, 1>& actions)
        : document_(document), groups_(groups), actions_(actions) {}

    void Run() {
        // Both indexes are filled from what the actor already has, so blocks of this document find
        // existing groups and actions instead of doubling them. emplace keeps the first entry of a
        // repeated name, as FindAction answers the first match.
        for (int32_t i = 0; i < groups_.Count(); ++i)
            groupIndex_.emplace(groups_[i].name.Value(), i);
        builders_.reserve(static_cast<size_t>(actions_.Count()));
        for (const ActorAction& action : actions_) {
            actionIndex_.emplace(action.name.Value(), static_cast<int32_t>(builders_.size()));
            builders_.push_back(ActionBuilder{action, {}, {}});
        }
        ReadBlocks();
        std::vector<ActorAction> actions;
        actions.reserve(builders_.size());
        for (ActionBuilder& builder : builders_) {
            // Animations and bone limits of the document are appended to those the action had;
            // they do not replace them. An action with 2 animations that gets 3 more blocks of one
            // group each ends with 5, the old ones keeping indices 0 and 1.
            builder.action.animations =
                Concat<ActorAnimation, 1>(builder.action.animations, builder.animations);
            builder.action.boneLimits =
                Concat<BoneLimit, 1>(builder.action.boneLimits, builder.boneLimits);
            actions.push_back(std::move(builder.action));
        }
        actions_ = ToShared<ActorAction, 1>(actions);
        // New groups go behind the old ones in the order they were numbered, so the group indices
        // already stored in the animations stay right.
        if (!newGroups_.empty()) {
            std::vector<AnimGroup> all;
            all.reserve(static_cast<size_t>(groups_.Count()) + newGroups_.size());
            for (const AnimGroup& group : groups_)
                all.push_back(group);
            for (const AnimGroup& group : newGroups_)
                all.push_back(group);
            groups_ = ToShared<AnimGroup, 1>(all);
        }
        if (droppedGroups_ > 0)
            MainLog.Printf("actor: %d animation groups dropped beyond the %d that trackers carry",
                           static_cast<int>(droppedGroups_),
                           static_cast<int>(t3dActor::kMaxGroups));
    }

private:
    int32_t Entry(const char* key) const { return document_.FindEntry(AtomTable::Intern(key)); }
    bool Has(int32_t entry) const { return entry >= 0; }

    // Counts old and new groups together, which is also the index the next new group will get.
    int32_t GroupTotal() const { return groups_.Count() + static_cast<int32_t>(newGroups_.size()); }

    // Reads the two lists as one while groups_ is still unchanged: with 1 old and 2 new groups,
    // index 2 is newGroups_[1]. The caller keeps the index below GroupTotal().
    AnimGroup GroupAtIndex(int32_t index) const {
        if (index < groups_.Count()) return groups_[index];
        return newGroups_[static_cast<size_t>(index - groups_.Count())];
    }

    // Goes through the document once, in block order. That order matters for groups: an animation
    // block sees only the groups listed by "actor" blocks before it, both when it names groups and
    // when it stands for every group.
    void ReadBlocks() {
        const Atom actorKind = AtomOf<"actor">();
        const Atom actionKind = AtomOf<"action">();
        const Atom propsKind = AtomOf<"props">();
        const Atom animationKind = AtomOf<"animation">();
        const Atom spineKind = AtomOf<"spine">();
        document_.Rewind();
        Atom kind;
        Atom name;
        while (document_.NextBlockHeader(kind, name)) {
            if (kind.Equals(actorKind)) {
                ReadGroups();
                continue;
            }
            // Blocks of different kinds with the same name build the same action. The first of
            // them creates it, whichever kind it is, so "animation" or "props" may come before
            // "action".
            auto found = actionIndex_.find(name.Value());
            size_t at = 0;
            if (found == actionIndex_.end()) {
                at = builders_.size();
                actionIndex_.emplace(name.Value(), static_cast<int32_t>(at));
                ActionBuilder builder;
                builder.action.name = name;
                builders_.push_back(std::move(builder));
            } else {
                at = static_cast<size_t>(found->second);
            }
            // The reference is taken only after a possible push_back, which could move the
            // builders. The read methods below add to the builder's own vectors, so it stays valid
            // for this block.
            ActionBuilder& builder = builders_[at];
            if (kind.Equals(actionKind))
                ReadAction(builder.action);
            else if (kind.Equals(propsKind))
                builder.action.props = document_.FormatBlock(kind, name);
            else if (kind.Equals(animationKind))
                ReadAnimation(builder);
            else if (kind.Equals(spineKind))
                ReadSpine(builder);
        }
        document_.Rewind();
    }

    void ReadGroups() {
        const AtomArray names = document_.GetAtomList(Entry("Groups"));
        for (const Atom name : names) {
            // A name already known keeps its index, so repeating "ALL" or a group of an earlier
            // block adds nothing.
            if (groupIndex_.count(name.Value()) != 0) continue;
            // A dropped group gets no index, so an animation that names it ends up on group 0 like
            // one with an unknown name.
            if (GroupTotal() >= t3dActor::kMaxGroups) {
                ++droppedGroups_;
                continue;
            }
            // The index is taken before the push_back: with only "ALL" present, the first new
            // group becomes 1 and the next 2.
            groupIndex_.emplace(name.Value(), GroupTotal());
            newGroups_.push_back(AnimGroup{name, -1, -1, 0});
        }
    }

    // Keys that are missing mostly keep the action's present value, which lets a later block
    // override just a part. MoveGroup, TurnGroup and Branch are different: without their key they
    // become empty.
    void ReadAction(ActorAction& a) {
        a.moveGroup = document_.GetAtom(Entry("MoveGroup"), Atom());
        a.turnGroup = document_.GetAtom(Entry("TurnGroup"), Atom());
        a.rangeMin = ReadVec3("RangeMin", a.rangeMin);
        a.rangeMax = ReadVec3("RangeMax", a.rangeMax);
        a.angleMin = document_.GetFloat(Entry("AngleMin"), a.angleMin);
        // Must follow AngleMin, because the fallback mirrors it: AngleMin -30 without AngleMax
        // gives the range -30 to 30, whatever the maximum was before.
        a.angleMax = document_.GetFloat(Entry("AngleMax"), -a.angleMin);
        a.speed = document_.GetFloat(Entry("Speed"), a.speed);
        a.branch = document_.GetAtomList(Entry("Branch"));
        a.spineLimitMin = ReadVec3("SpineLimitMin", a.spineLimitMin);
        a.spineLimitMax = ReadVec3("SpineLimitMax", a.spineLimitMax);
        a.spineReset = ReadVec3("SpineReset", a.spineReset);
        const int32_t move = Entry("MoveSpeed");
        if (Has(move)) a.moveSpeed = document_.GetVector3(move, 0.0f, 0.0f, 0.0f);
        const int32_t turn = Entry("TurnSpeed");
        if (Has(turn)) {
            a.turnSpeed = document_.GetVector3(turn, 0.0f, 0.0f, 0.0f);
            // Turning without a group to carry it is given to the body itself; ApplyRestLimits
            // uses this flag. TurnGroup must therefore be read before this point.
            if (!a.turnGroup.IsValid()) a.flags |= ActorAction::kTurnBody;
        }
    }

    // One block becomes one animation per named group, or per group known so far when "Group" is
    // missing. The shared values are read once into a record and copied for each.
    void ReadAnimation(ActionBuilder& builder) {
        const AtomArray names = document_.GetAtomList(Entry("Group"));
        ActorAnimation record;
        record.si = document_.GetAtom(Entry("SI"), Atom());
        record.vital = document_.GetInt(Entry("Vital"), 1) != 0 ? 1 : 0;
        record.loops = document_.GetInt(Entry("Loops"), 0);
        const SharedString messages = document_.GetText(Entry("Messages"), "");
        const std::array<float, 2> clipStart = document_.GetVector2(Entry("ClipStart"), 0.0f, 0.0f);
        const std::array<float, 2> clipEnd = document_.GetVector2(Entry("ClipEnd"), 0.0f, 0.0f);
        // By default the termination window is the range in which the clip can end. ClipEnd 10 20
        // means 10 to 20 percent cut from the end, so the window becomes 80 to 90.
        const std::array<float, 2> termination =
            document_.GetVector2(Entry("Termination"), 100.0f - clipEnd[1], 100.0f - clipEnd[0]);
        const AtomArray weightSets = document_.GetAtomList(Entry("WeightSets"));
        record.blendIn = document_.GetFloat(Entry("BlendIn"), 0.3f);
        record.blendOut = document_.GetFloat(Entry("BlendOut"), 0.25f);
        const SharedString cancel = document_.GetText(Entry("MessagesCancel"), "");
        for (int k = 0; k < 2; ++k) {
            record.clipStart[k] = clipStart[static_cast<size_t>(k)];
            record.clipEnd[k] = clipEnd[static_cast<size_t>(k)];
            record.termination[k] = termination[static_cast<size_t>(k)];
        }

        const bool everyGroup = names.Count() == 0;
        const int32_t count = everyGroup ? GroupTotal() : names.Count();
        builder.animations.reserve(builder.animations.size() + static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            ActorAnimation animation = record;
            const Atom groupName = everyGroup ? GroupAtIndex(i).name : names[i];
            const auto group = groupIndex_.find(groupName.Value());
            // A name that is no known group falls to group 0, "ALL".
            animation.group = group == groupIndex_.end() ? 0 : group->second;
            // Weight sets pair with the groups by position; groups beyond the end of that list use
            // the weight set of their own name.
            animation.weightSet = i < weightSets.Count() ? weightSets[i] : groupName;
            // Only the block's first animation carries the messages. Each group plays on its own
            // link, so giving them to all would send every message once per group.
            if (i == 0) {
                ParseActorMessages(messages, animation.messageTimes, animation.messages);
                animation.cancelMessages = ParseActorCancelMessages(cancel);
            }
            builder.animations.push_back(std::move(animation));
        }
    }

    // Missing keys take the values given here, which differ from BoneLimit's initialisers.
    // LimitMax falls back to LimitMin, so a block with neither allows no range at all: both limits
    // are zero.
    void ReadSpine(ActionBuilder& builder) {
        BoneLimit limit;
        limit.limitMin = ReadVec3("LimitMin", Vec3(0.0f, 0.0f, 0.0f));
        limit.limitMax = ReadVec3("LimitMax", limit.limitMin);
        limit.speed = ReadVec3("Speed", Vec3(1000.0f, 1000.0f, 1000.0f));
        limit.weight = document_.GetFloat(Entry("Weight"), 1.0f);
        limit.bone = document_.GetAtom(Entry("Name"), AtomOf<"pelvis">());
        builder.boneLimits.push_back(limit);
    }

    Vec3 ReadVec3(const char* key, const Vec3& fallback) const {
        return document_.GetVector3(Entry(key), fallback.x, fallback.y, fallback.z);
    }

    TextDocument& document_;
    SharedArray<AnimGroup, 1>& groups_;
    SharedArray<ActorAction, 1>& actions_;
    std::vector<AnimGroup> newGroups_;
    // Atom value to index, counted through groups_ and then newGroups_.
    std::unordered_map<int32_t, int32_t> groupIndex_;
    std::vector<ActionBuilder> builders_;
    std::unordered_map<int32_t, int32_t> actionIndex_;
    int32_t droppedGroups_ = 0;
};

}  // namespace

// Times and lists are filled in pairs, so entry i of one belongs to entry i of the other. "20:
// step left, 80: act hit" gives times 20 and 80 with the lists (step, left) and (act, hit).
// Nothing is sorted here.
void ParseActorMessages(const SharedString& text, FloatArray& times, AtomListArray& messages) {
    std::vector<float> timeList;
    std::vector<AtomArray> lists;
    const SharedStringArray items = SharedString::Tokenize(text, nullptr, ",");
    for (const SharedString& item : items) {
        const SharedStringArray parts = SharedString::Tokenize(item, nullptr, ":");
        // Skipping the whole item, before either push_back, keeps the two arrays the same length.
        if (parts.Count() < 2) continue;
        timeList.push_back(TextToFloat(Collapsed(parts[0]).CStr()));
        lists.push_back(Words(parts[1]));
    }
    times = ToShared<float, 16>(timeList);
    messages = ToShared<AtomArray, 1>(lists);
}

AtomListArray ParseActorCancelMessages(const SharedString& text) {
    std::vector<AtomArray> lists;
    const SharedStringArray items = SharedString::Tokenize(text, nullptr, ",");
    for (const SharedString& item : items)
        lists.push_back(Words(item));
    return ToShared<AtomArray, 1>(lists);
}

t3dActor::t3dActor(ActorModel* model) : model_(model) {
    groups_.ResetSize(1);
    groups_[0] = AnimGroup{AtomOf<"ALL">(), -1, -1, 0};
}

// The groups are reset before the lookup, so without a document the actor is left with "ALL"
// alone, and neither the base action nor the base layer is touched.
void t3dActor::Load(Atom actorName) {
    groups_.ResetSize(1);
    groups_[0] = AnimGroup{AtomOf<"ALL">(), -1, -1, 0};
    TextDocument* document = StorageFindBlock(AtomOf<"Actor">(), actorName);
    if (!document) return;
    LoadDocument(*document);
}

void t3dActor::LoadDocument(TextDocument& document) {
    // The action list may be rebuilt: a selection must not point into the old one.
    if (selected_ != &base_) selected_ = nullptr;
    ActorLoader(document, groups_, actions_).Run();

    // The base action needs one vital animation for each group, and the groups are final only
    // after Run. The animation name stays empty until FindAction fills it in.
    std::vector<ActorAnimation> base;
    base.reserve(static_cast<size_t>(groups_.Count()));
    for (int32_t i = 0; i < groups_.Count(); ++i) {
        ActorAnimation animation;
        animation.group = i;
        animation.vital = 1;
        base.push_back(std::move(animation));
    }
    base_.animations = ToShared<ActorAnimation, 1>(base);

    // The result is not used: without an action or model animation called "DEFAULT", loading still
    // counts as done and the base layer is left as it was.
    PlayRequest request;
    request.action = AtomOf<"DEFAULT">();
    StartBase(request);
}

// A named action wins over a model animation of the same name. The pointer leads into actions_ or
// to base_, so one into actions_ must not be kept across LoadDocument.
ActorAction* t3dActor::FindAction(Atom name, bool allowModel) {
    for (ActorAction& action : actions_)
        if (action.name.Equals(name)) return &action;
    if (!allowModel || !model_ || !name.IsValid() || !model_->HasAnimation(name)) return nullptr;
    // All fallbacks share the one base_, so a call for another model animation also changes what
    // an earlier result, or a selection of base_, would play.
    for (ActorAnimation& animation : base_.animations)
        animation.si = name;
    return &base_;
}

bool t3dActor::Select(const PlayRequest& request) {
    ActorAction* action = FindAction(request.action, true);
    if (!action) return false;
    selected_ = action;
    selection_ = request;
    // selection_ was just copied from the request, so the factor is applied once per Select:
    // request speed 2 with action speed 0.5 gives 1.
    selection_.speed *= action->speed;
    auto clamp = [](float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); };
    selection_.clipEndChoice = clamp(selection_.clipEndChoice);
    selection_.clipStartChoice = clamp(selection_.clipStartChoice);
    return true;
}

// The calls on the link have a fixed order: Reset drops the old messages and branch, so the
// setters follow it, and Start comes last because it passes over messages before the start point.
void t3dActor::PlayAnimation(int32_t index, BranchLink& link) {
    if (!model_ || !model_->HasObject() || !selected_) return;
    const ActorAction& action = *selected_;
    if (index < 0 || index >= action.animations.Count()) return;
    const ActorAnimation& animation = action.animations[index];
    // Actions stay over a Load while the groups start again from "ALL", so a stored group index
    // can lie past the present list; such an animation is not played.
    if (animation.group < 0 || animation.group >= groups_.Count()) return;
    const AnimGroup group = groups_[animation.group];
    link.Reset(this, group);
    link.SetMessages(animation.messageTimes, animation.messages, animation.cancelMessages);
    link.SetBranch(selection_.branch);
    link.SetTermination(animation.termination[0], animation.termination[1]);

    AnimChannelDescription description;
    description.animation = animation.si;
    description.weightSet = animation.weightSet;
    // The choice moves the start within the clip range: clipStart 10 to 30 with choice 0.5 starts
    // at 20 percent.
    description.start.kind = AnimTimeValue::kPercent;
    description.start.percent =
        animation.clipStart[0] +
        (animation.clipStart[1] - animation.clipStart[0]) * selection_.clipStartChoice;
    // clipEnd counts back from the end: 0 to 20 gives an end at 100 percent for choice 0 and at 80
    // for choice 1.
    description.end.kind = AnimTimeValue::kPercent;
    description.end.percent =
        100.0f - (animation.clipEnd[0] +
                  (animation.clipEnd[1] - animation.clipEnd[0]) * selection_.clipEndChoice);
    description.speed = selection_.speed;
    description.looping = animation.loops != 0 ? 1 : 0;
    description.flag = 0;
    description.blendIn = animation.blendIn;
    description.blendOut = animation.blendOut;
    // Of all the action's animations, only those on the move or turn group carry the speeds, so
    // the movement is not handed over once per group.
    if (group.name.Equals(action.moveGroup)) description.move = action.moveSpeed;
    if (group.name.Equals(action.turnGroup)) description.turn = action.turnSpeed;
    link.Start(description.animation, description.speed, &description);
}

bool t3dActor::StartBase(const PlayRequest& request) {
    if (!Select(request)) return false;
    const ActorAction& action = *selected_;
    if (action.animations.Count() == 0) return false;
    // The base action's bone limits and turning become the tracking's rest.
    ApplyRestLimits();
    AnimChannelDescription description;
    description.animation = action.animations[0].si;
    // The action's own speed is used, not selection_.speed, so a speed in the request does not
    // reach the base layer. Looping is likewise fixed to on, whatever the animation's loops value.
    description.speed = action.speed;
    description.looping = 1;
    description.flag = 0;
    description.weightSet = Atom();
    description.blendIn = 0.3f;
    description.blendOut = 0.25f;
    if (model_) model_->SetBaseLayer(description);
    return true;
}

void t3dActor::ApplySpeed(BranchLink& link) {
    if (!model_ || !model_->HasObject() || !selected_) return;
    // Only the speed is filled in; the description's other fields keep their defaults.
    AnimChannelDescription description;
    description.speed = selection_.speed;
    link.UpdateParams(description.speed, &description);
}

// Compares bytes, so case counts: "Walk" matches "Walk" and "WalkFast" but not "walk". An empty
// text matches every action.
int32_t t3dActor::CountActionsWithPrefix(Atom name) const {
    const char* prefix = name.Text();
    const size_t length = std::strlen(prefix);
    int32_t count = 0;
    for (const ActorAction& action : actions_)
        if (std::strncmp(action.name.Text(), prefix, length) == 0) ++count;
    return count;
}

// Keeps the order of the animations, and a group used by two of them appears twice. Not const
// because the lookup may rewrite the base action's animation name.
IntArray t3dActor::GroupTracks(Atom actionName, bool all) {
    const ActorAction* action = FindAction(actionName, true);
    std::vector<int32_t> tracks;
    if (action) {
        for (const ActorAnimation& animation : action->animations)
            if (all || (animation.vital & 1) != 0) tracks.push_back(animation.group);
    }
    return ToShared<int32_t, 16>(tracks);
}

bool t3dActor::IsAnimationVital(int32_t index) const {
    if (!selected_ || index < 0 || index >= selected_->animations.Count()) return false;
    return (selected_->animations[index].vital & 1) != 0;
}

void t3dActor::SelectedRanges(Vec3& rangeMin, Vec3& rangeMax) const {
    rangeMin = selected_ ? selected_->rangeMin : Vec3(0.0f, 0.0f, 0.0f);
    rangeMax = selected_ ? selected_->rangeMax : Vec3(0.0f, 0.0f, 0.0f);
}

// The two angles are turns about one axis only, so they go into y and the other components stay
// zero.
void t3dActor::SelectedAngles(Vec3& angleMin, Vec3& angleMax) const {
    angleMin = Vec3(0.0f, selected_ ? selected_->angleMin : 0.0f, 0.0f);
    angleMax = Vec3(0.0f, selected_ ? selected_->angleMax : 0.0f, 0.0f);
}

// selection_.speed already contains the action's own Speed, so it must not be multiplied in again.
// The channel description in PlayAnimation differs: it takes the unscaled vector and the speed
// separately.
Vec3 t3dActor::SelectedMoveSpeed() const {
    if (!selected_) return Vec3(0.0f, 0.0f, 0.0f);
    const Vec3& v = selected_->moveSpeed;
    const float s = selection_.speed;
    return Vec3(v.x * s, v.y * s, v.z * s);
}

Vec3 t3dActor::SelectedTurnSpeed() const {
    if (!selected_) return Vec3(0.0f, 0.0f, 0.0f);
    const Vec3& v = selected_->turnSpeed;
    const float s = selection_.speed;
    return Vec3(v.x * s, v.y * s, v.z * s);
}

void t3dActor::SelectedProps(TextDocument& target) const {
    if (!selected_ || selected_->props.Count() == 0) return;
    target.Parse(selected_->props, kCombineDuplicate);
}
