// A minimal plug-in module for the class registry's module-loading tests.

extern "C" __attribute__((visibility("default"))) int TestPluginAnswer() {
    return 42;
}
