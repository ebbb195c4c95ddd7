// parse_manifest over arbitrary bytes, with and without a configuration to
// receive the settings schema: any input gives a result code, never a crash,
// a leak or unbounded work.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "xlate/config_store.h"
#include "xlate/mods/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::span<const char> bytes(reinterpret_cast<const char*>(data), size);
    std::string detail;
    {
        xlate::mods::ModManifest manifest;
        xlate::config::Config config;
        const xlate::mods::ModOpenError e = xlate::mods::parse_manifest(manifest, bytes, detail, &config);
        if (e == xlate::mods::ModOpenError::Good && config.get_schema().options.size() > size) {
            __builtin_trap(); // every option needs bytes of its own
        }
    }
    xlate::mods::ModManifest manifest;
    xlate::mods::parse_manifest(manifest, bytes, detail, nullptr);
    return 0;
}
