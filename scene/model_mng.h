#pragma once
// WModelMng: the model manager. It owns every model resource (model.h) and every
// model instance (model_instance.h) of the running world; one exists while the
// framework systems do (TheModelMng, scene_classes.h), and its per-frame step brings
// the instances' engine objects to their scene nodes.

#include <set>
#include <string>
#include <unordered_map>

#include "scene/list_removal.h"

class AModel;
class AModelInstance;

class WModelMng {
public:
    WModelMng() = default;
    // DeleteAll, then both lists freed.
    virtual ~WModelMng();
    WModelMng(const WModelMng&) = delete;
    WModelMng& operator=(const WModelMng&) = delete;

    // The model loaded from that model info file: the listed one of that name, else a
    // new one read from the file (null when the file does not open or the engine
    // refuses; the new resource stays listed, unnamed when its file did not open).
    virtual AModel* LoadModel(const char* fileName);
    // The model of that name, created empty (not loaded) when new; the caller fills
    // its model info and calls AModel::LoadFromMemory.
    virtual AModel* GetModel(const char* name);
    // A new instance of the class (plug-in "ModelPlugin") showing the model,
    // initialised; null when the class cannot be made or the engine refuses the
    // instance's object (the instance is then deleted).
    virtual AModelInstance* CreateInstance(AModel* model, const char* className);
    // The first model of that name, or the first instance whose scene node has that
    // name; null when none.
    virtual AModel* FindModel(const char* name) const;
    virtual AModelInstance* FindInstance(const char* name) const;
    // Appends the instance unless listed; its index.
    virtual int AddInstance(AModelInstance* instance);
    // Take the entry off (the last entry moves into its place); delete it when asked.
    virtual void RemoveInstance(AModelInstance* instance, bool deleteIt);
    virtual void RemoveModel(AModel* model, bool deleteIt);
    // Deletes every instance, then every model.
    virtual void DeleteAll();
    // The per-frame step: every instance's SyncTransform.
    virtual void SyncAll();
    // A name that no listed model has: the name itself, else the name followed by
    // "#" and the smallest number from 2 on that none has. Each name remembers
    // the numbers it has seen taken and which of them were freed since, so
    // neither making thousands of models of one name nor freeing and making
    // them again tries every number taken before (a freed number costs O(log n) in
    // its name's set).
    std::string UniqueName(const char* name);

    int GetModelCount() const { return models_.Count(); }
    AModel* GetModelAt(int index) const { return models_[index]; }
    int GetInstanceCount() const { return instances_.Count(); }
    AModelInstance* GetInstanceAt(int index) const { return instances_[index]; }

private:
    // Lists the model under its name for FindModel.
    void Index(AModel* model);
    // A model of that name leaves: when the name is "<name>#<number>", that
    // number of the name is free again for UniqueName.
    void NumberFreed(const char* name);

    PositionedList<AModel> models_;
    PositionedList<AModelInstance> instances_;
    // The models by the id of their name's symbol.
    std::unordered_map<int32_t, AModel*> byName_;
    // The numbers of one name: every number from 2 below `unseen` is taken by a
    // model named "<name>#<number>" or is among `freed`, the numbers whose
    // model left since (one may have been taken again by a model made under
    // its numbered name; UniqueName drops it when it comes to it).
    struct NameNumbers {
        int32_t unseen = 2;
        std::set<int32_t> freed;
    };
    // For each name UniqueName was asked for.
    // lists_bench UniqueNames/10000: 1.5 us a name against 635 us tried from 2;
    // UniqueNameChurn/40000: 0.69 us a cycle against 11.4 ms with one next number.
    std::unordered_map<std::string, NameNumbers> numbers_;
};
