// The packer proper. Relocation targets inside the mod are recomputed from
// the linked instructions (the linked image holds the resolved addresses;
// a HI16 is paired with the LO16 that follows it for the same symbol, a LO16
// with the HI16 before it), then expressed as (mod section, offset).
#include "mod_pack.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <unordered_map>

namespace modpack {

namespace {

constexpr uint32_t kTargetImport = 0xFFFFFFFE;
constexpr uint32_t kTargetEvent = 0xFFFFFFFD;
constexpr uint8_t kR32 = 2, kR26 = 4, kRHi16 = 5, kRLo16 = 6;

struct Section {
    std::size_t elf_index = 0;
    uint32_t flags = 0;
    uint32_t rom = 0;
    uint32_t vram = 0;
    uint32_t size = 0;
    uint32_t bss_size = 0;
    std::vector<std::array<uint32_t, 2>> functions;
    std::vector<std::array<uint32_t, 4>> relocs;
};

class Writer {
public:
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    }
    std::vector<uint8_t> bytes;
};

class Pool {
public:
    std::pair<uint32_t, uint32_t> add(const std::string& text) {
        const auto found = starts_.find(text);
        if (found != starts_.end()) {
            return {found->second, static_cast<uint32_t>(text.size())};
        }
        const auto start = static_cast<uint32_t>(data.size());
        data += text;
        starts_.emplace(text, start);
        return {start, static_cast<uint32_t>(text.size())};
    }
    std::string data;

private:
    std::unordered_map<std::string, uint32_t> starts_;
};

bool number(const nlohmann::json& value, uint32_t& out) {
    if (value.is_number_unsigned() && value.get<uint64_t>() <= UINT32_MAX) {
        out = static_cast<uint32_t>(value.get<uint64_t>());
        return true;
    }
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        if (text.size() > 2 && text.size() <= 10 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
            char* end = nullptr;
            const unsigned long parsed = std::strtoul(text.c_str() + 2, &end, 16);
            if (end != nullptr && *end == '\0') {
                out = static_cast<uint32_t>(parsed);
                return true;
            }
        }
    }
    return false;
}

bool string_field(const nlohmann::json& object, const char* key, std::string& out, std::string& error) {
    if (!object.is_object() || !object.contains(key) || !object[key].is_string()) {
        error = std::string("missing text \"") + key + "\" in " + object.dump();
        return false;
    }
    out = object[key].get<std::string>();
    return true;
}

bool number_field(const nlohmann::json& object, const char* key, uint32_t& out, std::string& error) {
    if (!object.is_object() || !object.contains(key) || !number(object[key], out)) {
        error = std::string("missing 32-bit number \"") + key + "\" in " + object.dump();
        return false;
    }
    return true;
}

const nlohmann::json& list(const nlohmann::json& side, const char* key) {
    static const nlohmann::json empty = nlohmann::json::array();
    return side.contains(key) && side[key].is_array() ? side[key] : empty;
}

int32_t sext16(uint32_t v) {
    return static_cast<int16_t>(v & 0xFFFF);
}

} // namespace

bool link_symbols(const nlohmann::json& side, uint32_t address, std::string& script, std::string& error) {
    script.clear();
    char line[160];
    for (const nlohmann::json& import : list(side, "imports")) {
        std::string name;
        if (!string_field(import, "name", name, error)) {
            return false;
        }
        std::snprintf(line, sizeof(line), "%s = 0x%08X;\n", name.c_str(), address);
        script += line;
    }
    for (const nlohmann::json& event : list(side, "events")) {
        if (!event.is_string()) {
            error = "an event is no name: " + event.dump();
            return false;
        }
        std::snprintf(line, sizeof(line), "%s = 0x%08X;\n", event.get<std::string>().c_str(), address);
        script += line;
    }
    return true;
}

bool pack_mod(const ElfImage& image, const nlohmann::json& side, PackedMod& out, std::string& error) {
    out = PackedMod{};
    if (!side.is_object()) {
        error = "the side description is no JSON object";
        return false;
    }

    // Sections: every allocated section with bytes; bss joins the one below it.
    std::vector<Section> sections;
    std::unordered_map<std::size_t, std::size_t> by_elf_index;
    for (std::size_t i = 0; i < image.sections.size(); ++i) {
        const ElfSection& s = image.sections[i];
        if ((s.flags & kShfAlloc) == 0 || s.type != kShtProgbits || s.size == 0) {
            continue;
        }
        if (s.addr % 4 != 0) {
            error = "section " + s.name + " is not word aligned";
            return false;
        }
        Section section;
        section.elf_index = i;
        section.vram = s.addr;
        section.size = s.size;
        out.binary.resize((out.binary.size() + 15) / 16 * 16, 0);
        section.rom = static_cast<uint32_t>(out.binary.size());
        out.binary.insert(out.binary.end(), s.bytes.begin(), s.bytes.end());
        by_elf_index.emplace(i, sections.size());
        sections.push_back(std::move(section));
    }
    for (const ElfSection& s : image.sections) {
        if ((s.flags & kShfAlloc) == 0 || s.type != kShtNobits || s.size == 0) {
            continue;
        }
        Section* below = nullptr;
        for (Section& section : sections) {
            if (section.vram + uint64_t{section.size} <= s.addr && (below == nullptr || section.vram > below->vram)) {
                below = &section;
            }
        }
        if (below == nullptr) {
            error = "bss section " + s.name + " follows no section with bytes";
            return false;
        }
        const uint64_t end = uint64_t{s.addr} + s.size - (uint64_t{below->vram} + below->size);
        below->bss_size = static_cast<uint32_t>(std::max<uint64_t>(below->bss_size, end));
    }

    // Functions in section order, then by address; aliases share one.
    std::unordered_map<std::string, std::size_t> function_by_name;
    {
        std::map<std::pair<std::size_t, uint32_t>, std::vector<const ElfSymbol*>> placed;
        for (const ElfSymbol& symbol : image.symbols) {
            if (symbol.type != kSttFunc) {
                continue;
            }
            const auto found = by_elf_index.find(symbol.section);
            if (found == by_elf_index.end()) {
                continue;
            }
            const Section& section = sections[found->second];
            const uint64_t offset = uint64_t{symbol.value} - section.vram;
            if (symbol.value < section.vram || offset + symbol.size > section.size) {
                error = "function " + symbol.name + " lies outside its section";
                return false;
            }
            if (offset % 4 != 0 || symbol.size % 4 != 0) {
                error = "function " + symbol.name + " is not made of whole words";
                return false;
            }
            placed[{found->second, static_cast<uint32_t>(offset)}].push_back(&symbol);
        }
        std::size_t index = 0;
        for (const auto& [where, symbols] : placed) {
            uint32_t size = 0;
            for (const ElfSymbol* symbol : symbols) {
                size = std::max(size, symbol->size);
                function_by_name.emplace(symbol->name, index);
            }
            sections[where.first].functions.push_back({where.second, size});
            ++index;
        }
    }
    const auto function_index = [&](const nlohmann::json& object, uint32_t& index) {
        std::string name;
        if (!string_field(object, "function", name, error)) {
            return false;
        }
        const auto found = function_by_name.find(name);
        if (found == function_by_name.end()) {
            error = "no function " + name + " in the image";
            return false;
        }
        index = static_cast<uint32_t>(found->second);
        return true;
    };

    // Dependencies as listed, then any named only by an import or callback.
    std::vector<std::string> dependencies;
    std::unordered_map<std::string, uint32_t> dependency_index;
    const auto dependency = [&](const std::string& id) {
        const auto found = dependency_index.find(id);
        if (found != dependency_index.end()) {
            return found->second;
        }
        const auto index = static_cast<uint32_t>(dependencies.size());
        dependencies.push_back(id);
        dependency_index.emplace(id, index);
        return index;
    };
    for (const nlohmann::json& id : list(side, "dependencies")) {
        if (!id.is_string()) {
            error = "a dependency is no mod id: " + id.dump();
            return false;
        }
        dependency(id.get<std::string>());
    }
    struct Named {
        std::string name;
        uint32_t dependency;
    };
    std::vector<Named> imports;
    std::unordered_map<std::string, uint32_t> import_index;
    for (const nlohmann::json& import : list(side, "imports")) {
        Named named;
        std::string dep;
        if (!string_field(import, "name", named.name, error) || !string_field(import, "dependency", dep, error)) {
            return false;
        }
        named.dependency = dependency(dep);
        import_index.emplace(named.name, static_cast<uint32_t>(imports.size()));
        imports.push_back(std::move(named));
    }
    std::vector<std::string> events;
    std::unordered_map<std::string, uint32_t> event_index;
    for (const nlohmann::json& event : list(side, "events")) {
        if (!event.is_string()) {
            error = "an event is no name: " + event.dump();
            return false;
        }
        event_index.emplace(event.get<std::string>(), static_cast<uint32_t>(events.size()));
        events.push_back(event.get<std::string>());
    }

    // Relocations of the kinds the system acts on.
    for (Section& section : sections) {
        const ElfSection& elf = image.sections[section.elf_index];
        const std::vector<ElfRel>& rels = image.relocations[section.elf_index];
        for (std::size_t r = 0; r < rels.size(); ++r) {
            const ElfRel& rel = rels[r];
            if (rel.type != kR32 && rel.type != kR26 && rel.type != kRHi16 && rel.type != kRLo16) {
                ++out.dropped_relocations;
                continue;
            }
            const uint64_t offset = uint64_t{rel.offset} - section.vram;
            if (rel.offset < section.vram || offset % 4 != 0 || offset + 4 > section.size) {
                error = "a relocation at " + std::to_string(rel.offset) + " lies outside " + elf.name;
                return false;
            }
            const ElfSymbol& symbol = image.symbols[rel.symbol];
            const auto as_event = event_index.find(symbol.name);
            const auto as_import = import_index.find(symbol.name);
            if (!symbol.name.empty() && as_event != event_index.end()) {
                section.relocs.push_back({static_cast<uint32_t>(offset), rel.type, as_event->second, kTargetEvent});
                continue;
            }
            if (!symbol.name.empty() && as_import != import_index.end()) {
                section.relocs.push_back({static_cast<uint32_t>(offset), rel.type, as_import->second, kTargetImport});
                continue;
            }
            if (symbol.section == kShnUndef || symbol.section == kShnAbs) {
                error = "symbol " + symbol.name + " is neither an import nor an event of the mod";
                return false;
            }
            const uint32_t word = read_be32(elf.bytes, offset);
            std::optional<uint32_t> target;
            if (rel.type == kR32) {
                target = word;
            } else if (rel.type == kR26) {
                target = ((rel.offset + 4) & 0xF0000000u) | (word & 0x03FFFFFFu) << 2;
            } else {
                // The pair's other half for the same symbol, by address: a
                // HI16 with the first LO16 after it, a LO16 with the last HI16
                // before it (the assembler does not keep them in list order).
                const bool hi = rel.type == kRHi16;
                std::optional<uint32_t> partner;
                for (const ElfRel& other : rels) {
                    if (other.symbol != rel.symbol || other.type != (hi ? kRLo16 : kRHi16)) {
                        continue;
                    }
                    const bool better = hi ? other.offset > rel.offset && (!partner || other.offset < *partner)
                                           : other.offset <= rel.offset && (!partner || other.offset > *partner);
                    if (better) {
                        partner = other.offset;
                    }
                }
                if (partner) {
                    const uint64_t other = uint64_t{*partner} - section.vram;
                    if (*partner < section.vram || other + 4 > section.size) {
                        error = "a relocation pair leaves " + elf.name;
                        return false;
                    }
                    const uint32_t other_word = read_be32(elf.bytes, other);
                    const uint32_t hi_word = hi ? word : other_word;
                    const uint32_t lo_word = hi ? other_word : word;
                    target = ((hi_word & 0xFFFF) << 16) + static_cast<uint32_t>(sext16(lo_word));
                }
            }
            if (!target) {
                error = "a HI16/LO16 relocation of " + symbol.name + " has no partner";
                return false;
            }
            std::optional<std::size_t> holder;
            for (std::size_t t = 0; t < sections.size() && !holder; ++t) {
                const Section& candidate = sections[t];
                if (*target >= candidate.vram &&
                    uint64_t{*target} < uint64_t{candidate.vram} + candidate.size + candidate.bss_size) {
                    holder = t;
                }
            }
            if (!holder) {
                error = "a relocation of " + symbol.name + " points outside the mod's sections";
                return false;
            }
            section.relocs.push_back({static_cast<uint32_t>(offset), rel.type, *target - sections[*holder].vram,
                                      0x80000000u | static_cast<uint32_t>(*holder)});
        }
    }

    // The side tables.
    std::vector<std::array<uint32_t, 2>> exports; // function, name index into `export_names`
    std::vector<std::string> export_names;
    for (const nlohmann::json& item : list(side, "exports")) {
        uint32_t index = 0;
        std::string name;
        if (!function_index(item, index) || !string_field(item, "name", name, error)) {
            return false;
        }
        exports.push_back({index, static_cast<uint32_t>(export_names.size())});
        export_names.push_back(std::move(name));
    }
    struct DependencyEvent {
        std::string name;
        uint32_t dependency;
    };
    std::vector<DependencyEvent> dependency_events;
    std::map<std::pair<uint32_t, std::string>, uint32_t> dependency_event_index;
    std::vector<std::array<uint32_t, 2>> callbacks;
    for (const nlohmann::json& item : list(side, "callbacks")) {
        uint32_t index = 0;
        std::string dep;
        std::string event;
        if (!function_index(item, index) || !string_field(item, "dependency", dep, error) ||
            !string_field(item, "event", event, error)) {
            return false;
        }
        const uint32_t dep_index = dependency(dep);
        const auto key = std::make_pair(dep_index, event);
        auto found = dependency_event_index.find(key);
        if (found == dependency_event_index.end()) {
            found = dependency_event_index.emplace(key, static_cast<uint32_t>(dependency_events.size())).first;
            dependency_events.push_back({event, dep_index});
        }
        callbacks.push_back({found->second, index});
    }
    const auto placed_records = [&](const char* key, const char* flag, std::vector<std::array<uint32_t, 4>>& records) {
        for (const nlohmann::json& item : list(side, key)) {
            uint32_t index = 0;
            uint32_t vrom = 0;
            uint32_t vram = 0;
            if (!function_index(item, index) || !number_field(item, "section_vrom", vrom, error) ||
                !number_field(item, "vram", vram, error)) {
                return false;
            }
            const bool set = item.contains(flag) && item[flag].is_boolean() && item[flag].get<bool>();
            records.push_back({index, vrom, vram, set ? 1u : 0u});
        }
        return true;
    };
    std::vector<std::array<uint32_t, 4>> replacements;
    std::vector<std::array<uint32_t, 4>> hooks;
    if (!placed_records("replacements", "force", replacements) || !placed_records("hooks", "at_return", hooks)) {
        return false;
    }

    // The symbol file: header, pool, tables.
    Pool pool;
    std::vector<std::pair<uint32_t, uint32_t>> dependency_names;
    for (const std::string& id : dependencies) {
        dependency_names.push_back(pool.add(id));
    }
    std::vector<std::pair<uint32_t, uint32_t>> import_names;
    for (const Named& import : imports) {
        import_names.push_back(pool.add(import.name));
    }
    std::vector<std::pair<uint32_t, uint32_t>> dependency_event_names;
    for (const DependencyEvent& event : dependency_events) {
        dependency_event_names.push_back(pool.add(event.name));
    }
    std::vector<std::pair<uint32_t, uint32_t>> export_pool;
    for (const std::string& name : export_names) {
        export_pool.push_back(pool.add(name));
    }
    std::vector<std::pair<uint32_t, uint32_t>> event_names;
    for (const std::string& name : events) {
        event_names.push_back(pool.add(name));
    }
    pool.data.resize((pool.data.size() + 3) / 4 * 4, '\0');

    Writer w;
    for (char c : std::string("XLTRSYMS")) {
        w.bytes.push_back(static_cast<uint8_t>(c));
    }
    w.u32(1);
    for (std::size_t count : {sections.size(), dependencies.size(), imports.size(), dependency_events.size(),
                              replacements.size(), exports.size(), callbacks.size(), events.size(), hooks.size()}) {
        w.u32(static_cast<uint32_t>(count));
    }
    w.u32(static_cast<uint32_t>(pool.data.size()));
    w.bytes.insert(w.bytes.end(), pool.data.begin(), pool.data.end());
    for (const Section& section : sections) {
        for (uint32_t v :
             {section.flags, section.rom, section.vram, section.size, section.bss_size,
              static_cast<uint32_t>(section.functions.size()), static_cast<uint32_t>(section.relocs.size())}) {
            w.u32(v);
        }
        for (const auto& f : section.functions) {
            w.u32(f[0]);
            w.u32(f[1]);
        }
        for (const auto& r : section.relocs) {
            for (uint32_t v : r) {
                w.u32(v);
            }
        }
    }
    for (const auto& [start, size] : dependency_names) {
        w.u32(0);
        w.u32(start);
        w.u32(size);
    }
    for (std::size_t i = 0; i < imports.size(); ++i) {
        w.u32(import_names[i].first);
        w.u32(import_names[i].second);
        w.u32(imports[i].dependency);
    }
    for (std::size_t i = 0; i < dependency_events.size(); ++i) {
        w.u32(dependency_event_names[i].first);
        w.u32(dependency_event_names[i].second);
        w.u32(dependency_events[i].dependency);
    }
    for (const auto& r : replacements) {
        for (uint32_t v : r) {
            w.u32(v);
        }
    }
    for (const auto& e : exports) {
        w.u32(e[0]);
        w.u32(export_pool[e[1]].first);
        w.u32(export_pool[e[1]].second);
    }
    for (const auto& c : callbacks) {
        w.u32(c[0]);
        w.u32(c[1]);
    }
    for (const auto& [start, size] : event_names) {
        w.u32(start);
        w.u32(size);
    }
    for (const auto& h : hooks) {
        for (uint32_t v : h) {
            w.u32(v);
        }
    }
    out.symbols = std::move(w.bytes);
    out.manifest = side.contains("manifest") ? side["manifest"].dump(4) + "\n" : std::string("{}\n");
    return true;
}

} // namespace modpack
