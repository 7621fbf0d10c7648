#pragma once
// The script properties every scriptable world object gives its script host:
// "BRANCH" (-1), the object's address "VISUAL", its placement and spot bound
// as "PosX" ... "OriZ", "SpotGroup", "SpotName", "SpotIndex", the record's
// "Name", "Replica", "Type", "Interface" (copied once), "Anchor" (bound,
// saved), the model part's floor and collision settings "fDropFac" ...
// "fCollision" (bound) and "Skin" (the chosen model variant, bound, saved).

class ScriptHost;
class ScriptVariableBatch;
class WorldProxy;

// Adds the common properties of the owner's host to a batch of the host's
// variables, for a world object that gives its own after them in the same
// batch (a fresh host takes a whole batch in one go); an owner of null gives
// the host only "BRANCH". `namedByAddress` says that the host's owner name is
// the owner's node address (a world object whose host is named by its
// record's printed handle and whose address is WorldProxy's): "VISUAL" is
// then that name's atom, without making the address again; the owner's
// record, when it has one, must be the record the host is named after.
void BindCommonProperties(ScriptVariableBatch& batch, ScriptHost& host, WorldProxy* owner,
                          bool namedByAddress = false);
// Binds and sets the common properties of the owner's host at once.
void BindCommonProperties(ScriptHost& host, WorldProxy* owner);
