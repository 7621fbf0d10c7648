#pragma once
// The script properties every scriptable world object gives its script host:
// "BRANCH" (-1), the object's address "VISUAL", its placement and spot bound
// as "PosX" ... "OriZ", "SpotGroup", "SpotName", "SpotIndex", the record's
// "Name", "Replica", "Type", "Interface" (copied once), "Anchor" (bound,
// saved), the model part's floor and collision settings "fDropFac" ...
// "fCollision" (bound) and "Skin" (the chosen model variant, bound, saved).

class ScriptHost;
class WorldProxy;

// Binds and sets the common properties of the owner's host; an owner of null
// gives the host only "BRANCH".
void BindCommonProperties(ScriptHost& host, WorldProxy* owner);
