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

// Values for the last word of a relocation record that say its target is an index into the imports
// or the events. A target inside the mod has 0x80000000 plus the section's index there instead.
constexpr uint32_t kTargetImport = 0xFFFFFFFE;
constexpr uint32_t kTargetEvent = 0xFFFFFFFD;
// The MIPS relocation types for a full word, a jump target, and the upper and lower halves of an
// address.
constexpr uint8_t kR32 = 2, kR26 = 4, kRHi16 = 5, kRLo16 = 6;

// One section of the mod as the symbol file describes it. rom is its place in the packed binary
// and vram its linked address; bss_size counts on from the end of size.
struct Section {
    std::size_t elf_index = 0;
    uint32_t flags = 0;
    uint32_t rom = 0;
    uint32_t vram = 0;
    uint32_t size = 0;
    uint32_t bss_size = 0;
    // Offset within the section and size in bytes.
    std::vector<std::array<uint32_t, 2>> functions;
    // Offset within the section, type, target offset or index, and target kind.
    std::vector<std::array<uint32_t, 4>> relocs;
};

// Collects the symbol file's bytes. Words go out lowest byte first, unlike the big-endian image
// they are taken from.
class Writer {
public:
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    }
    std::vector<uint8_t> bytes;
};

// Stores names end to end without terminators, so a reader needs the start and the length that add
// returns. Text added twice is stored once and gives the same start.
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

// Takes an unsigned JSON number of at most 32 bits, or a string of 0x and up to eight digits such
// as "0x80400000". Decimal strings and negative numbers are refused, and out is then left alone.
bool number(const nlohmann::json& value, uint32_t& out) {
    if (value.is_number_unsigned() && value.get<uint64_t>() <= UINT32_MAX) {
        out = static_cast<uint32_t>(value.get<uint64_t>());
        return true;
    }
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        // Ten characters at most means eight hex digits, so the parsed value fits 32 bits even
        // where unsigned long is wider.
        if (text.size() > 2 && text.size() <= 10 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
            char* end = nullptr;
            const unsigned long parsed = std::strtoul(text.c_str() + 2, &end, 16);
            // The parse must reach the end of the text, which refuses "0x12G4".
            if (end != nullptr && *end == '\0') {
                out = static_cast<uint32_t>(parsed);
                return true;
            }
        }
    }
    return false;
}

bool string_field(const nlohmann::json& object, const char* key, std::string& out, std::string& error) {
    // The order matters: indexing a const object with a key it lacks is not allowed, so contains
    // must come first.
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

// A missing key, or one that holds no array, reads as an empty list, so the side description may
// leave out tables it does not need. The empty array is static because a reference is returned.
const nlohmann::json& list(const nlohmann::json& side, const char* key) {
    static const nlohmann::json empty = nlohmann::json::array();
    return side.contains(key) && side[key].is_array() ? side[key] : empty;
}

// Reads the low half as signed, as the instruction that uses a LO16 does: 0x9000 becomes -0x7000.
int32_t sext16(uint32_t v) {
    return static_cast<int16_t>(v & 0xFFFF);
}

struct Named {
    std::string name;
    // Index into the dependency list.
    uint32_t dependency;
};

// The steps of one pack, in the order their errors are reported; each fills
// the tables the later ones read.
class Packer {
public:
    // Keeps references only, so all four arguments must outlive the Packer. The reader's checks on
    // image are relied on: symbol and section indexes in relocations are used without another
    // test.
    Packer(const ElfImage& image, const nlohmann::json& side, PackedMod& out, std::string& error)
        : image_(image), side_(side), out_(out), error_(error) {}

    bool place_sections();
    bool join_bss();
    bool place_functions();
    bool read_names();
    bool read_relocations();
    bool read_side_tables();
    void write_symbols();

private:
    bool function_index(const nlohmann::json& object, uint32_t& index);
    uint32_t dependency(const std::string& id);
    bool read_relocation(Section& section, const ElfRel& rel);
    bool relocation_target(const Section& section, const ElfRel& rel, uint32_t word, std::optional<uint32_t>& target);
    bool read_callbacks();
    bool placed_records(const char* key, const char* flag, std::vector<std::array<uint32_t, 4>>& records);
    void write_sections(Writer& w) const;

    const ElfImage& image_;
    const nlohmann::json& side_;
    PackedMod& out_;
    std::string& error_;
    // The position here is the section number used in relocation records and the order in which
    // sections are written.
    std::vector<Section> sections_;
    // From the image's section index to a position in sections_. Sections that were not packed are
    // absent.
    std::unordered_map<std::size_t, std::size_t> by_elf_index_;
    // Function numbers run on through all sections and do not restart in each.
    std::unordered_map<std::string, std::size_t> function_by_name_;
    std::vector<std::string> dependencies_;
    std::unordered_map<std::string, uint32_t> dependency_index_;
    std::vector<Named> imports_;
    std::unordered_map<std::string, uint32_t> import_index_;
    std::vector<std::string> events_;
    std::unordered_map<std::string, uint32_t> event_index_;
    std::vector<std::array<uint32_t, 2>> exports_; // function, name index into `export_names_`
    std::vector<std::string> export_names_;
    std::vector<Named> dependency_events_;
    // Keyed by dependency and name, so two mods may each offer an event of the same name.
    std::map<std::pair<uint32_t, std::string>, uint32_t> dependency_event_index_;
    // Dependency event index, function index.
    std::vector<std::array<uint32_t, 2>> callbacks_;
    // Function index, section_vrom, vram and a 0 or 1 flag; hooks_ has the same layout.
    std::vector<std::array<uint32_t, 4>> replacements_;
    std::vector<std::array<uint32_t, 4>> hooks_;
};

// Every allocated section with bytes, each at a 16-byte boundary of the binary.
bool Packer::place_sections() {
    for (std::size_t i = 0; i < image_.sections.size(); ++i) {
        const ElfSection& s = image_.sections[i];
        // Leaves out debug data, tables and other sections that are not loaded, and also empty
        // ones. Bss has no bytes and is handled by join_bss.
        if ((s.flags & kShfAlloc) == 0 || s.type != kShtProgbits || s.size == 0) {
            continue;
        }
        if (s.addr % 4 != 0) {
            error_ = "section " + s.name + " is not word aligned";
            return false;
        }
        Section section;
        section.elf_index = i;
        section.vram = s.addr;
        section.size = s.size;
        // Rounds up and fills the gap with zeros: after 0x34 bytes the next section starts at
        // 0x40.
        out_.binary.resize((out_.binary.size() + 15) / 16 * 16, 0);
        section.rom = static_cast<uint32_t>(out_.binary.size());
        out_.binary.insert(out_.binary.end(), s.bytes.begin(), s.bytes.end());
        // Taken before the push, when the size is still the index the new section will get.
        by_elf_index_.emplace(i, sections_.size());
        sections_.push_back(std::move(section));
    }
    return true;
}

// A bss section joins the section with bytes below it.
bool Packer::join_bss() {
    for (const ElfSection& s : image_.sections) {
        if ((s.flags & kShfAlloc) == 0 || s.type != kShtNobits || s.size == 0) {
            continue;
        }
        Section* below = nullptr;
        for (Section& section : sections_) {
            // Among the sections that end at or before the bss, the one with the highest address
            // is nearest.
            if (section.vram + uint64_t{section.size} <= s.addr && (below == nullptr || section.vram > below->vram)) {
                below = &section;
            }
        }
        if (below == nullptr) {
            error_ = "bss section " + s.name + " follows no section with bytes";
            return false;
        }
        // Measured from the end of the section's bytes, so a gap before the bss counts too. Bytes
        // at 0x80400000 of size 0x100 with bss at 0x80400110 of size 0x20 give 0x30.
        const uint64_t end = uint64_t{s.addr} + s.size - (uint64_t{below->vram} + below->size);
        // When several bss sections join the same section, the one that reaches furthest decides.
        below->bss_size = static_cast<uint32_t>(std::max<uint64_t>(below->bss_size, end));
    }
    return true;
}

// Functions in section order, then by address; aliases share one.
bool Packer::place_functions() {
    // The ordered map, keyed by section position and offset, gives the output order and brings
    // aliases at one address together.
    std::map<std::pair<std::size_t, uint32_t>, std::vector<const ElfSymbol*>> placed;
    for (const ElfSymbol& symbol : image_.symbols) {
        if (symbol.type != kSttFunc) {
            continue;
        }
        const auto found = by_elf_index_.find(symbol.section);
        // Functions that are undefined, absolute or in a section that was not packed get no
        // number. Imported functions are among these and are resolved by name in read_relocation.
        if (found == by_elf_index_.end()) {
            continue;
        }
        const Section& section = sections_[found->second];
        const uint64_t offset = uint64_t{symbol.value} - section.vram;
        // The subtraction above wraps when the symbol lies below the section, so the first test
        // has to catch that case.
        if (symbol.value < section.vram || offset + symbol.size > section.size) {
            error_ = "function " + symbol.name + " lies outside its section";
            return false;
        }
        if (offset % 4 != 0 || symbol.size % 4 != 0) {
            error_ = "function " + symbol.name + " is not made of whole words";
            return false;
        }
        placed[{found->second, static_cast<uint32_t>(offset)}].push_back(&symbol);
    }
    // Numbers are given in the order the functions are pushed, so a number can be turned back into
    // a function by counting through the sections as written.
    std::size_t index = 0;
    for (const auto& [where, symbols] : placed) {
        uint32_t size = 0;
        for (const ElfSymbol* symbol : symbols) {
            // Aliases may state different sizes; the largest is kept, so the shared entry covers
            // them all.
            size = std::max(size, symbol->size);
            // emplace does not overwrite, so a name met again at another address keeps its first
            // number.
            function_by_name_.emplace(symbol->name, index);
        }
        sections_[where.first].functions.push_back({where.second, size});
        ++index;
    }
    return true;
}

// Looks up the item's "function" text, so place_functions must have run. Both a missing field and
// an unknown name set error_.
bool Packer::function_index(const nlohmann::json& object, uint32_t& index) {
    std::string name;
    if (!string_field(object, "function", name, error_)) {
        return false;
    }
    const auto found = function_by_name_.find(name);
    if (found == function_by_name_.end()) {
        error_ = "no function " + name + " in the image";
        return false;
    }
    index = static_cast<uint32_t>(found->second);
    return true;
}

// Finds a dependency's index or adds it at the end. Indexes already handed out stay valid, because
// the list is only appended to.
uint32_t Packer::dependency(const std::string& id) {
    const auto found = dependency_index_.find(id);
    if (found != dependency_index_.end()) {
        return found->second;
    }
    const auto index = static_cast<uint32_t>(dependencies_.size());
    dependencies_.push_back(id);
    dependency_index_.emplace(id, index);
    return index;
}

// Dependencies as listed, then any named only by an import or callback; the
// imports and the events.
bool Packer::read_names() {
    // The listed ids go first, so they take the first indexes in the order given, and imports that
    // name them again find the same entry.
    for (const nlohmann::json& id : list(side_, "dependencies")) {
        if (!id.is_string()) {
            error_ = "a dependency is no mod id: " + id.dump();
            return false;
        }
        dependency(id.get<std::string>());
    }
    for (const nlohmann::json& import : list(side_, "imports")) {
        Named named;
        std::string dep;
        if (!string_field(import, "name", named.name, error_) || !string_field(import, "dependency", dep, error_)) {
            return false;
        }
        named.dependency = dependency(dep);
        // Relocations find an import by this name. If a name is listed twice the first index is
        // kept, though both entries are written.
        import_index_.emplace(named.name, static_cast<uint32_t>(imports_.size()));
        imports_.push_back(std::move(named));
    }
    for (const nlohmann::json& event : list(side_, "events")) {
        if (!event.is_string()) {
            error_ = "an event is no name: " + event.dump();
            return false;
        }
        event_index_.emplace(event.get<std::string>(), static_cast<uint32_t>(events_.size()));
        events_.push_back(event.get<std::string>());
    }
    return true;
}

// The address a relocation's linked word resolves to, left empty for a HI16
// or LO16 without its other half; false for a pair that leaves the section.
bool Packer::relocation_target(const Section& section, const ElfRel& rel, uint32_t word,
                               std::optional<uint32_t>& target) {
    if (rel.type == kR32) {
        // The linker has already stored the full address, addend included, in the word.
        target = word;
        return true;
    }
    if (rel.type == kR26) {
        // A jump holds 26 bits of a word address, and the top four bits come from the instruction
        // after it. The word 0x0C100040 at 0x80400000 resolves to 0x80400100.
        target = ((rel.offset + 4) & 0xF0000000u) | (word & 0x03FFFFFFu) << 2;
        return true;
    }
    // The pair's other half for the same symbol, by address: a HI16 with the
    // first LO16 after it, a LO16 with the last HI16 before it (the assembler
    // does not keep them in list order).
    const ElfSection& elf = image_.sections[section.elf_index];
    const bool hi = rel.type == kRHi16;
    std::optional<uint32_t> partner;
    for (const ElfRel& other : image_.relocations[section.elf_index]) {
        // A pair shares a symbol, so other symbols' halves lying in between are passed over.
        if (other.symbol != rel.symbol || other.type != (hi ? kRLo16 : kRHi16)) {
            continue;
        }
        const bool better = hi ? other.offset > rel.offset && (!partner || other.offset < *partner)
                               : other.offset <= rel.offset && (!partner || other.offset > *partner);
        if (better) {
            partner = other.offset;
        }
    }
    if (!partner) {
        // Succeeds with target left empty; read_relocation turns that into the error, where it has
        // the symbol's name at hand.
        return true;
    }
    // The partner comes straight from the relocation list and may not have been checked yet, so
    // its own range is tested before its word is read.
    const uint64_t other = uint64_t{*partner} - section.vram;
    if (*partner < section.vram || other + 4 > section.size) {
        error_ = "a relocation pair leaves " + elf.name;
        return false;
    }
    const uint32_t other_word = read_be32(elf.bytes, other);
    const uint32_t hi_word = hi ? word : other_word;
    const uint32_t lo_word = hi ? other_word : word;
    // The low half is signed, so the linker rounds the high half up when bit 15 is set. Halves
    // 0x8012 and 0x9000 give 0x80120000 - 0x7000 = 0x80119000; joining the two halves as they are
    // would be 0x10000 too high.
    target = ((hi_word & 0xFFFF) << 16) + static_cast<uint32_t>(sext16(lo_word));
    return true;
}

// Turns one linked relocation into a record of four words. Names are tried first, as events and
// then as imports, and just the rest are resolved to an address in the mod.
bool Packer::read_relocation(Section& section, const ElfRel& rel) {
    const ElfSection& elf = image_.sections[section.elf_index];
    const uint64_t offset = uint64_t{rel.offset} - section.vram;
    // The offset wraps when the relocation lies below the section, which the first test catches.
    // The four bytes of the word must all lie inside the section.
    if (rel.offset < section.vram || offset % 4 != 0 || offset + 4 > section.size) {
        error_ = "a relocation at " + std::to_string(rel.offset) + " lies outside " + elf.name;
        return false;
    }
    const ElfSymbol& symbol = image_.symbols[rel.symbol];
    const auto as_event = event_index_.find(symbol.name);
    const auto as_import = import_index_.find(symbol.name);
    // Has to come before anything that reads the linked word: link_symbols gives all imports and
    // events one shared address, so the name alone tells them apart. A name in both tables counts
    // as an event. Unnamed symbols, such as section symbols, skip both lookups.
    if (!symbol.name.empty() && as_event != event_index_.end()) {
        section.relocs.push_back({static_cast<uint32_t>(offset), rel.type, as_event->second, kTargetEvent});
        return true;
    }
    if (!symbol.name.empty() && as_import != import_index_.end()) {
        section.relocs.push_back({static_cast<uint32_t>(offset), rel.type, as_import->second, kTargetImport});
        return true;
    }
    // Such a symbol belongs to no section of the mod, so there is nothing for its address to be
    // relative to.
    if (symbol.section == kShnUndef || symbol.section == kShnAbs) {
        error_ = "symbol " + symbol.name + " is neither an import nor an event of the mod";
        return false;
    }
    std::optional<uint32_t> target;
    if (!relocation_target(section, rel, read_be32(elf.bytes, offset), target)) {
        return false;
    }
    if (!target) {
        error_ = "a HI16/LO16 relocation of " + symbol.name + " has no partner";
        return false;
    }
    // The holder is found from the resolved address and not from the symbol's section, since an
    // addend can move the target. Bss counts as part of a section, and the end is exclusive.
    std::optional<std::size_t> holder;
    for (std::size_t t = 0; t < sections_.size() && !holder; ++t) {
        const Section& candidate = sections_[t];
        if (*target >= candidate.vram &&
            uint64_t{*target} < uint64_t{candidate.vram} + candidate.size + candidate.bss_size) {
            holder = t;
        }
    }
    if (!holder) {
        error_ = "a relocation of " + symbol.name + " points outside the mod's sections";
        return false;
    }
    // The top bit marks a section of the mod. A target of 0x80400130 in section 2, linked at
    // 0x80400000, is stored as offset 0x130 and 0x80000002.
    section.relocs.push_back({static_cast<uint32_t>(offset), rel.type, *target - sections_[*holder].vram,
                              0x80000000u | static_cast<uint32_t>(*holder)});
    return true;
}

// Relocations of the kinds the system acts on.
bool Packer::read_relocations() {
    // Needs the final bss sizes and the import and event tables, so join_bss and read_names come
    // first.
    for (Section& section : sections_) {
        for (const ElfRel& rel : image_.relocations[section.elf_index]) {
            if (rel.type != kR32 && rel.type != kR26 && rel.type != kRHi16 && rel.type != kRLo16) {
                // Skipped kinds are counted in the result so that the caller can tell some were
                // left out; they are not an error.
                ++out_.dropped_relocations;
                continue;
            }
            if (!read_relocation(section, rel)) {
                return false;
            }
        }
    }
    return true;
}

// Several functions may listen to the same event of the same mod. They then share one dependency
// event entry, and each gets its own callback record pointing to it.
bool Packer::read_callbacks() {
    for (const nlohmann::json& item : list(side_, "callbacks")) {
        uint32_t index = 0;
        std::string dep;
        std::string event;
        if (!function_index(item, index) || !string_field(item, "dependency", dep, error_) ||
            !string_field(item, "event", event, error_)) {
            return false;
        }
        // May add a dependency that neither the list nor an import named, so the dependency table
        // is complete only after this step.
        const uint32_t dep_index = dependency(dep);
        const auto key = std::make_pair(dep_index, event);
        auto found = dependency_event_index_.find(key);
        if (found == dependency_event_index_.end()) {
            found = dependency_event_index_.emplace(key, static_cast<uint32_t>(dependency_events_.size())).first;
            dependency_events_.push_back({event, dep_index});
        }
        callbacks_.push_back({found->second, index});
    }
    return true;
}

// Reads replacements and hooks, which differ only in their key and the name of their flag. The
// function and both addresses are required; a flag that is missing or no boolean counts as 0.
bool Packer::placed_records(const char* key, const char* flag, std::vector<std::array<uint32_t, 4>>& records) {
    for (const nlohmann::json& item : list(side_, key)) {
        uint32_t index = 0;
        uint32_t vrom = 0;
        uint32_t vram = 0;
        if (!function_index(item, index) || !number_field(item, "section_vrom", vrom, error_) ||
            !number_field(item, "vram", vram, error_)) {
            return false;
        }
        const bool set = item.contains(flag) && item[flag].is_boolean() && item[flag].get<bool>();
        records.push_back({index, vrom, vram, set ? 1u : 0u});
    }
    return true;
}

// The side tables: exports, callbacks with their dependency events,
// replacements and hooks.
bool Packer::read_side_tables() {
    for (const nlohmann::json& item : list(side_, "exports")) {
        uint32_t index = 0;
        std::string name;
        if (!function_index(item, index) || !string_field(item, "name", name, error_)) {
            return false;
        }
        // The name's index is taken before the name is pushed. write_symbols uses it to find the
        // pooled copy.
        exports_.push_back({index, static_cast<uint32_t>(export_names_.size())});
        export_names_.push_back(std::move(name));
    }
    // Stops at the first table that fails, so error_ keeps that table's message.
    return read_callbacks() && placed_records("replacements", "force", replacements_) &&
           placed_records("hooks", "at_return", hooks_);
}

// Seven words for a section, followed at once by its functions and relocations. The counts among
// those words tell a reader where the next section starts: with 2 functions and 3 relocations it
// takes 28 + 16 + 48 = 92 bytes.
void Packer::write_sections(Writer& w) const {
    for (const Section& section : sections_) {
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
}

// The symbol file: header, pool, tables.
void Packer::write_symbols() {
    Pool pool;
    // Pools the names of one table and returns their places in the same order, so that entry i of
    // the result belongs to item i.
    const auto names = [&pool](const auto& items, const auto& name_of) {
        std::vector<std::pair<uint32_t, uint32_t>> starts;
        for (const auto& item : items) {
            starts.push_back(pool.add(name_of(item)));
        }
        return starts;
    };
    const auto itself = [](const std::string& name) -> const std::string& { return name; };
    const auto named = [](const Named& item) -> const std::string& { return item.name; };
    // All names are pooled before anything is written, because the pool and its size come ahead of
    // the tables that point into it.
    const auto dependency_names = names(dependencies_, itself);
    const auto import_names = names(imports_, named);
    const auto dependency_event_names = names(dependency_events_, named);
    const auto export_pool = names(export_names_, itself);
    const auto event_names = names(events_, itself);
    // Zeros round the pool up to whole words, so what follows starts on a multiple of 4: 13 bytes
    // become 16. Starts and lengths are not affected.
    pool.data.resize((pool.data.size() + 3) / 4 * 4, '\0');

    Writer w;
    for (char c : std::string("XLTRSYMS")) {
        w.bytes.push_back(static_cast<uint8_t>(c));
    }
    w.u32(1);
    // The counts stand in the same order as the tables below, and a reader needs them to find
    // where one table ends and the next begins. Changing one order means changing the other. With
    // the tag, the word 1 and the pool size they make a 52-byte header.
    for (std::size_t count :
         {sections_.size(), dependencies_.size(), imports_.size(), dependency_events_.size(), replacements_.size(),
          exports_.size(), callbacks_.size(), events_.size(), hooks_.size()}) {
        w.u32(static_cast<uint32_t>(count));
    }
    w.u32(static_cast<uint32_t>(pool.data.size()));
    w.bytes.insert(w.bytes.end(), pool.data.begin(), pool.data.end());
    write_sections(w);
    // Three words an entry, the first written as 0. The entry's position is the dependency index
    // that imports and dependency events refer to.
    for (const auto& [start, size] : dependency_names) {
        w.u32(0);
        w.u32(start);
        w.u32(size);
    }
    for (std::size_t i = 0; i < imports_.size(); ++i) {
        w.u32(import_names[i].first);
        w.u32(import_names[i].second);
        w.u32(imports_[i].dependency);
    }
    for (std::size_t i = 0; i < dependency_events_.size(); ++i) {
        w.u32(dependency_event_names[i].first);
        w.u32(dependency_event_names[i].second);
        w.u32(dependency_events_[i].dependency);
    }
    // For tables whose rows are already in file form; they are written word by word as collected.
    const auto records = [&w](const auto& table) {
        for (const auto& r : table) {
            for (uint32_t v : r) {
                w.u32(v);
            }
        }
    };
    records(replacements_);
    // An export row holds an index into the names and not a place in the pool, so it is replaced
    // here by start and length.
    for (const auto& e : exports_) {
        w.u32(e[0]);
        w.u32(export_pool[e[1]].first);
        w.u32(export_pool[e[1]].second);
    }
    records(callbacks_);
    for (const auto& [start, size] : event_names) {
        w.u32(start);
        w.u32(size);
    }
    records(hooks_);
    out_.symbols = std::move(w.bytes);
    // The manifest is passed on as indented JSON without looking at its contents; without one, an
    // empty object is written.
    out_.manifest = side_.contains("manifest") ? side_["manifest"].dump(4) + "\n" : std::string("{}\n");
}

} // namespace

// On failure out may hold part of the binary, but its symbols and manifest stay empty, since they
// are written after all the checks.
bool pack_mod(const ElfImage& image, const nlohmann::json& side, PackedMod& out, std::string& error) {
    out = PackedMod{};
    if (!side.is_object()) {
        error = "the side description is no JSON object";
        return false;
    }
    Packer packer(image, side, out, error);
    // The order is fixed by what the steps read: bss and functions need the placed sections,
    // relocations need bss sizes and names, and the side tables need the function numbers. The
    // chain stops at the first failure.
    if (!packer.place_sections() || !packer.join_bss() || !packer.place_functions() || !packer.read_names() ||
        !packer.read_relocations() || !packer.read_side_tables()) {
        return false;
    }
    packer.write_symbols();
    return true;
}

// Builds linker script assignments such as `name = 0x81000000;` so that the mod links although its
// imports and events are defined elsewhere. They all get the same address, as the packer goes by
// their names afterwards. On failure script keeps the lines made so far.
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

} // namespace modpack
