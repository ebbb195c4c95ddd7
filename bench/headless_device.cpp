/*
 * Builds both members once, in the initialiser of a function-local static, and asks for a device
 * only when the interface came back non-null.
 */
#include "headless_device.h"

HeadlessDevice& headlessDevice() {
    static HeadlessDevice shared = [] {
        HeadlessDevice d;
        strata::RenderInterfaceOptions options;
        options.headless = true;
        d.interface = strata::createVulkanInterface(options);
        if (d.interface != nullptr) {
            d.device = d.interface->createDevice("");
        }
        return d;
    }();
    return shared;
}
