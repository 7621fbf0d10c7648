#include "scene/model_controller_link.h"

// Until the motion controllers and cameras exist, no controller can be held and
// there is no current camera.

void SetControllerAttached(WController* controller, bool attached) {
    (void)controller;
    (void)attached;
}

void StartModelController(WController* controller) {
    (void)controller;
}

void PauseModelController(WController* controller) {
    (void)controller;
}

void ResumeModelController(WController* controller) {
    (void)controller;
}

void ResetModelController(WController* controller, int32_t value) {
    (void)controller;
    (void)value;
}

WNodeBase* CurrentCameraNode() {
    return nullptr;
}
