#pragma once
// What the model instances need of the motion controllers and the camera manager:
// the controller's attached flag and its four commands, and the current camera's
// scene node. Kept in one place so that the instances do not depend on how those
// are laid out.

#include <cstdint>

class WController;
class WNodeBase;

void SetControllerAttached(WController* controller, bool attached);
void StartModelController(WController* controller);
void PauseModelController(WController* controller);
void ResumeModelController(WController* controller);
void ResetModelController(WController* controller, int32_t value);

// The scene node of the camera manager's current camera; null when there is none.
WNodeBase* CurrentCameraNode();
