// The mod menu's tests: a mod system of the test's own that keeps a list of
// mods in load order, their enabled set (dependencies of enabled mods count
// as automatically enabled), a settings group per mod and what it was asked
// to change, and the fixture that builds the menu in a context of its own.
#pragma once

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core_support.h"
#include "testsupport/files.h"
#include "testsupport/null_mod_system.h"
#include "xlate/mod_system.h"
#include "xlate/runtime.h"
#include "xlateui/label.h"
#include "xlateui/launcher.h"
#include "xlateui/mod_menu.h"
#include "xlateui/theme.h"
#include "xlateui/ui_state.h"

namespace xlateui::test {

// One entry of the fake list. `with_options` decides whether the mod reports a settings schema,
// and an empty `thumbnail` stands for a mod without an image.
struct FakeMod {
    xlate::mods::ModDetails details;
    bool enabled = false;
    std::vector<char> thumbnail;
    bool with_options = false;
};

// Tests read and change the public fields directly, both to set up the next answer and to see what
// the menu asked for. `settings_mutex` covers the option values; the lists and the records have no
// lock and belong to the test's thread.
class FakeModSystem : public xlate::test::NullModSystem {
public:
    // A scan notes the folder, then swaps in `after_scan` if the test has set one, and reports no
    // failures. The replacement stays set, so later scans bring in the same list until the test
    // resets it.
    std::vector<xlate::mods::ModOpenFailure> scan_mod_folder(const std::filesystem::path& dir) override {
        scanned_dirs.push_back(dir);
        if (after_scan.has_value()) {
            set_mods(*after_scan);
        }
        return {};
    }

    void enable_mod(const std::string& id, bool on, bool) override {
        // Recorded as "a off" or "a on" before the lookup, so a request for an unknown id is seen
        // by the test as well.
        enabled_calls.push_back(id + (on ? " on" : " off"));
        if (FakeMod* m = find(id)) {
            m->enabled = on;
        }
    }
    bool is_mod_enabled(const std::string& id) override { return find(id) != nullptr && find(id)->enabled; }
    // A mod that is enabled itself does not count as automatic. Otherwise one enabled mod naming
    // it as a dependency is enough. The search goes one level deep: if enabled a needs c and c
    // needs d, then c is automatic but d is not, as c's own flag is off.
    bool is_mod_auto_enabled(const std::string& id) override {
        if (is_mod_enabled(id)) {
            return false;
        }
        return std::any_of(mods.begin(), mods.end(), [&](const FakeMod& m) {
            const auto& deps = m.details.dependencies;
            return m.enabled && std::find(deps.begin(), deps.end(), id) != deps.end();
        });
    }
    xlate::config::ConfigSchema get_mod_config_schema(const std::string& id) override {
        const FakeMod* m = find(id);
        // at() throws for a mod with options but no group. set_mods() creates the missing groups,
        // so a mod pushed straight into `mods` should have no options.
        return m != nullptr && m->with_options ? configs.at(id).get_schema() : xlate::config::ConfigSchema{};
    }
    xlate::config::Config* get_mod_config(const std::string& id) override {
        const auto it = configs.find(id);
        // Points into the map, whose entries keep their address while others are added. Erasing
        // the entry or clearing `configs` ends the pointer's life. The mod list is not consulted.
        return it != configs.end() ? &it->second : nullptr;
    }
    // Known mods sit in "mods" as archives named by their ids.
    std::filesystem::path get_mod_path_by_id(const std::string& id) override {
        return find(id) != nullptr ? std::filesystem::path("mods") / (id + ".xlm") : std::filesystem::path();
    }
    std::vector<char> get_mod_thumbnail(const std::string& id) override {
        const FakeMod* m = find(id);
        return m != nullptr ? m->thumbnail : std::vector<char>{};
    }
    std::vector<xlate::mods::ModDetails> get_mod_details(const std::string& game) override {
        // The game id is recorded but does not filter: whichever game is asked for, the whole list
        // comes back in load order.
        games_asked.push_back(game);
        std::vector<xlate::mods::ModDetails> out;
        for (const FakeMod& m : mods) {
            out.push_back(m.details);
        }
        return out;
    }
    void set_mod_index(const std::string& game, const std::string& id, std::size_t position) override {
        // The request is recorded even when the id is unknown or the position is past the end; the
        // list then stays as it is.
        moves.push_back(game + " " + id + " " + std::to_string(position));
        const auto it =
            std::find_if(mods.begin(), mods.end(), [&](const FakeMod& m) { return m.details.mod_id == id; });
        if (it == mods.end() || position >= mods.size()) {
            return;
        }
        // Copied first, because the erase ends the iterator. The position counts in the list
        // without the moved mod: a, b, c with a sent to 2 becomes b, c and then b, c, a. As
        // position is below the old size, the insert point is at most the new end.
        FakeMod moved = *it;
        mods.erase(it);
        mods.insert(mods.begin() + static_cast<std::ptrdiff_t>(position), moved);
    }
    // Game threads read option values under this lock, as the mod context's
    // settings mutex guards them.
    void write_mod_settings(const std::function<void()>& write) override {
        // Held for the whole callback, and the count is raised under it. The mutex is not
        // recursive, so `write` must not come back into this method.
        std::lock_guard lock(settings_mutex);
        ++guarded_writes;
        write();
    }

    // Groups are added but not replaced, so a mod keeps its values when the list is set again, and
    // a group that a test prepared beforehand is left alone.
    void set_mods(const std::vector<FakeMod>& list) {
        mods = list;
        for (const FakeMod& m : mods) {
            if (m.with_options && !configs.count(m.details.mod_id)) {
                configs[m.details.mod_id].add_bool_option("fast", "Fast", "Goes fast", false);
            }
        }
    }
    // The pointer reaches into the vector, so set_mods() and set_mod_index() can invalidate it.
    FakeMod* find(const std::string& id) {
        for (FakeMod& m : mods) {
            if (m.details.mod_id == id) {
                return &m;
            }
        }
        return nullptr;
    }

    std::vector<FakeMod> mods;
    // Unset and empty differ: unset means that a scan leaves the list alone, while a set but empty
    // list means that a scan finds no mods.
    std::optional<std::vector<FakeMod>> after_scan;
    std::map<std::string, xlate::config::Config> configs;
    std::vector<std::string> enabled_calls;
    std::vector<std::string> moves;
    std::vector<std::string> games_asked;
    std::vector<std::filesystem::path> scanned_dirs;
    std::mutex settings_mutex;
    int guarded_writes = 0;
};

inline FakeMod fake_mod(const std::string& id, bool enabled, std::vector<std::string> deps = {}) {
    FakeMod m;
    m.details.mod_id = id;
    m.details.display_name = "Mod " + id;
    m.details.short_description = "About " + id;
    m.details.description = "All about " + id;
    m.details.dependencies = std::move(deps);
    m.enabled = enabled;
    return m;
}

// Holds the fake system as a member and registers its address for the whole process, so TearDown
// has to take it out again before the fixture goes. The game status is also shared by the process
// and is put back to Idle there.
class ModMenuTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        theme::install();
        dir = xlate::test::fresh_dir("xlateui_mod_menu");
        xlate::register_config_path(dir);
        xlate::mods::set_mod_system(&mods);
        set_mod_menu_game_id("brx-mods");
        // As the draw hook holds it for a frame: the UI-state lock before
        // any context.
        ui_lock = std::unique_lock(ui_state_mutex());
        context = shown_context();
        context.open();
    }
    void TearDown() override {
        context.close();
        CoreTest::TearDown();
        // Let go after the contexts are done with, the reverse of SetUp, which takes this lock
        // ahead of any context.
        ui_lock.unlock();
        forget_mod_config_modal();
        xlate::mods::set_mod_system(nullptr);
        xlate::set_game_status(xlate::GameStatus::Idle);
    }
    ModMenu* build(const std::vector<FakeMod>& list) {
        // The list has to be in place before the menu is created, since the menu is expected to
        // show these mods after a single frame. The menu belongs to the context, so `menu` dangles
        // once a test destroys the element.
        mods.set_mods(list);
        menu = context.create_element<ModMenu>(context.get_root_element());
        frame();
        return menu;
    }
    // One frame: Updates, queued texts and the layout.
    void frame() {
        context.process_updates();
        layout();
    }
    std::string text_of(const Element* e) {
        context.process_updates();
        return e->get_base()->GetInnerRML();
    }
    std::vector<std::string> row_names() {
        std::vector<std::string> names;
        for (ModEntryButton* row : menu->get_rows()) {
            names.push_back(text_of(row->get_view()->get_name_label()));
        }
        return names;
    }
    // -1 stands for an opacity that is unset or not a number, a value no real opacity has.
    static float opacity(const Element& e) {
        const doc::Property* p = e.get_base()->GetLocalProperty(doc::PropertyId::Opacity);
        return p != nullptr ? p->GetFloat().value_or(-1) : -1;
    }
    // Looks at the element's own property only, so an element with no Display set answers false
    // for whichever display is asked about.
    static bool shown_as(const Element& e, Display display) {
        Style s;
        s.set_display(display);
        const doc::Property* p = e.get_base()->GetLocalProperty(doc::PropertyId::Display);
        return p != nullptr && *p == s.get_properties().at(doc::PropertyId::Display);
    }
    // `dy` is measured from the fixed starting height of 50, so a Start passes 0 and a later phase
    // passes the whole distance moved, not the step since the last event.
    void drag(unsigned row, DragPhase phase, float dy) {
        menu->get_rows().at(row)->process_event({EventType::Drag, EventDrag{10, 50 + dy, phase}});
    }

    // The mutex is recursive, so code under test may lock it again on this thread while the
    // fixture holds it.
    std::unique_lock<std::recursive_mutex> ui_lock;
    std::filesystem::path dir;
    FakeModSystem mods;
    ContextId context;
    ModMenu* menu = nullptr;
};

} // namespace xlateui::test
