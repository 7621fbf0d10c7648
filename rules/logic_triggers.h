#pragma once
// The triggers: the story's switches. A trigger turns true when fired, at once
// or after a delay counted in parts of the day, and false again when
// untriggered. Its state is three fields:
//
// | state   | IsTriggered | WaitTime                  | IsTrue | on ObjectsOnTime |
// | idle    | 0           | the delay for next firing | 0      | no               |
// | waiting | 1           | the due part-of-day count | 0      | yes              |
// | true    | 1           | 0                         | 1      | no               |
//
// The part-of-day count is the game's DaysSpent x 4 + Time. Every change of
// state invalidates the trigger and its dependents and writes one action line
// to the players ("triggered", "true", "untriggered").

class DbTrigger;

class TriggerRules {
public:
    // After create, load and world link (the logic base's step first): a
    // triggered trigger without a wait is true; one with a pending wait goes
    // back on the part-of-day list, so that a loaded game keeps waiting.
    static void OnCreated(DbTrigger& trigger);
    // Idle -> true (no delay) or waiting (the delay becomes the due count).
    // A waiting or true trigger is left as it is. Answers the value.
    static bool Fire(DbTrigger& trigger);
    // Waiting -> true when the due count is reached. Called again for the same
    // part of the day it finds no wait and does nothing.
    static void OnPartOfDay(DbTrigger& trigger);
    // Waiting or true -> idle; a pending wait keeps its remaining delay for
    // the next firing. An idle trigger is left as it is.
    static void Untrigger(DbTrigger& trigger);
};
