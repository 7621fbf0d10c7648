#include "world/magic_proxy.h"

#include <cstdint>

namespace {

int32_t nameCounter = 0;

}  // namespace

void MagicProxy::ResetNameCounter() {
    nameCounter = 0;
}

SharedString MagicProxy::NextName() {
    SharedString name;
    SharedString::Format(name, "MAGIC_%i", nameCounter);
    // The names only need to be unique until the next reset.
    if (nameCounter < INT32_MAX) ++nameCounter;
    return name;
}

int32_t MagicProxy::NameCounter() {
    return nameCounter;
}
