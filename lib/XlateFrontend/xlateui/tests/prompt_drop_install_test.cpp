// Mod files dropped on the window, delivered as SDL drop events through the
// input layer's pump over real archives made by zip: the settings modal and
// the notice, the commit with its rescan, the overwrite question with its
// lines and both answers, the installer's errors, a failed move, a drop while
// the game runs, and a drop made before the UI's start-up.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "mod_system_support.h"
#include "testsupport/files.h"
#include "ui_state_support.h"
#include "xlate/mod_system.h"
#include "xlate/mods/installer.h"
#include "xlate/mods/mod_context_system.h"
#include "xlate/runtime.h"
#include "xlateui/button.h"
#include "xlateui/drop_install.h"
#include "xlateui/input.h"
#include "xlateui/label.h"
#include "xlateui/launcher.h"
#include "xlateui/mod_menu.h"
#include "xlateui/prompt.h"
#include "xlateui/settings_modal.h"

namespace xlateui::test {
namespace {

namespace fs = std::filesystem;
using xlate::mods::kModGameId;

// A copy of the prompt's state in plain strings, so it can be compared after the context is closed
// and the prompt has moved on.
struct PromptView {
    bool shown = false;
    std::string header;
    std::string text;
    std::vector<std::string> buttons; // the texts of the buttons shown
    bool cancel_focused_first = false;
};

// Records what the prompt showed while the installer staged a file.
class WatchingFileSystem : public xlate::mods::InstallFileSystem {
public:
    // Called from create(), in the middle of an installation and before the staged file exists; it
    // runs once for each file created.
    std::function<void()> on_stage;
    // Compared with the file name alone, so "fresh.xlm.new" is refused in whatever folder it lies.
    std::string refused_rename_source;
    void staging() {
        if (on_stage) {
            on_stage();
        }
    }
    bool create(const fs::path& path, platform::NewFile& file) override {
        staging();
        return InstallFileSystem::create(path, file);
    }
    // A refused name returns false without touching the disk, which leaves the staged file where
    // it was, like a move the system turned down.
    bool rename(const fs::path& from, const fs::path& to) override {
        return from.filename() != refused_rename_source && InstallFileSystem::rename(from, to);
    }
};

class DropInstall : public UiStateTest {
protected:
    // The folders come first, then the config path and the mod system that use them. The tab must
    // be registered and finalized before init_modal() builds the modal.
    void SetUp() override {
        UiStateTest::SetUp();
        dir = xlate::test::fresh_dir("drop_install");
        fs::create_directories(mods());
        fs::create_directories(dir / "drop");
        xlate::register_config_path(dir / "app");
        install_mod_system(system, dir / "app");
        register_settings();
        config::init_modal();
        xlate::mods::set_install_file_system(&file_system);
    }
    void TearDown() override {
        // The installer and the mod system hold pointers to members of this fixture, so both are
        // reset here, before the members are destroyed.
        xlate::mods::set_install_file_system(nullptr);
        config::reset_settings();
        UiStateTest::TearDown();
        xlate::mods::set_mod_system(nullptr);
        fs::remove_all(dir);
    }
    // Kept apart from SetUp because the last test registers the tab a second time after resetting
    // the settings.
    static void register_settings() {
        config::add_tab("Plain", "plain", {}, {}, {});
        config::finalize();
    }

    fs::path mods() const { return dir / "app" / "mods"; }

    // An archive "<dir>/drop/<file>" made by zip from a folder holding the
    // manifest.
    fs::path make_mod(const std::string& file, const std::string& id, const std::string& name,
                      const std::string& version) {
        const fs::path source = dir / "src" / file;
        // The same file name may be made twice in one test with another version, so the old source
        // folder is dropped first.
        fs::remove_all(source);
        fs::create_directories(source);
        // The inner braces around "A" make a one-element array. With enabled_by_default false, the
        // enabled mods the tests look for come from their own enable_mod() calls and not from the
        // manifest.
        nlohmann::json manifest = {{"game_id", kModGameId},      {"id", id},         {"display_name", name},
                                   {"version", version},         {"authors", {"A"}}, {"minimum_xlate_version", "0.1.0"},
                                   {"enabled_by_default", false}};
        xlate::test::write_text(source / "mod.json", manifest.dump());
        const fs::path archive = dir / "drop" / file;
        // zip updates an archive that already exists instead of starting a new one, so the old
        // file has to go first.
        fs::remove(archive);
        // Changing into the source folder makes the entries relative to it, which puts "mod.json"
        // at the root of the archive.
        const std::string command = "cd '" + source.string() + "' && zip -q -r '" + archive.string() + "' .";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return archive;
    }
    // Installs an archive as a mod already there at start-up.
    void install_at_start(const std::string& file, const std::string& id, const std::string& name,
                          const std::string& version) {
        // Copies past the installer straight into the mods folder, so the mod is opened only by a
        // later scan_mods(). The copy is independent: making the same file again for a drop leaves
        // the installed one alone.
        fs::copy_file(make_mod(file, id, name, version), mods() / file, fs::copy_options::overwrite_existing);
    }

    // A drop as SDL delivers it, taken by the input layer's pump.
    static void drop(const std::vector<fs::path>& files) {
        // One begin event, one event per file and one complete event, as for files dropped
        // together. The event is zeroed each time so that no field carries over from the one
        // before.
        SDL_Event event{};
        event.type = SDL_DROPBEGIN;
        xlateinput::test::push(event);
        for (const fs::path& file : files) {
            event = {};
            event.type = SDL_DROPFILE;
            // In SDL2 the receiver of a drop event frees its file name with SDL_free, so the name
            // has to be an SDL allocation of its own for each event.
            event.drop.file = SDL_strdup(file.string().c_str());
            xlateinput::test::push(event);
        }
        event = {};
        event.type = SDL_DROPCOMPLETE;
        xlateinput::test::push(event);
        // The pump takes the events on this thread, so the tests can look at the prompt and the
        // folder as soon as drop() returns.
        xlateinput::handle_sdl_events();
    }

    static PromptView prompt_view() {
        UiStateLock lock(ui_state_mutex());
        PromptView view;
        const ContextId prompt = get_prompt_context_id();
        // Read before the context is opened for inspection; opening it here gives access to its
        // elements and is closed again below, so taking a view does not show the prompt.
        view.shown = is_context_shown(prompt);
        prompt.open();
        prompt.process_updates();
        std::vector<Element*> labels;
        std::vector<Button*> buttons;
        collect(prompt.get_root_element(), labels, buttons);
        // Labels come in tree order, header first and text second. Labels inside buttons are not
        // among them, and with fewer than two both strings stay empty.
        if (labels.size() >= 2) {
            view.header = plain_text(labels[0]->get_base()->GetInnerRML());
            view.text = plain_text(labels[1]->get_base()->GetInnerRML());
        }
        // Hidden buttons remain in the tree, so the display value decides what counts as shown.
        // The notice thus gives an empty list and the error prompt just "OK".
        for (Button* b : buttons) {
            if (b->get_display() != Display::None) {
                view.buttons.push_back(b->get_label()->get_base()->GetInnerRML());
            }
        }
        // Counts hidden buttons too: the prompt has to hold exactly two, and the second, which is
        // Cancel in the overwrite question, must have the focus.
        view.cancel_focused_first = buttons.size() == 2 && prompt.get_autofocus_element() == buttons[1];
        prompt.close();
        return view;
    }
    // The prompt's label markup back as the text it was given.
    static std::string plain_text(std::string markup) {
        // The order matters. Line breaks go first, so an escaped "&lt;br/&gt;" stays text, and
        // "&amp;" goes last: "&amp;lt;" becomes "&lt;", where the reverse order would turn it into
        // "<".
        for (const auto& [from, to] :
             {std::pair<std::string, std::string>{"<br/>", "\n"}, {"&gt;", ">"}, {"&lt;", "<"}, {"&amp;", "&"}}) {
            // The search resumes behind the replacement, so "&amp;amp;" becomes "&amp;" and is not
            // unescaped twice.
            for (std::size_t at = markup.find(from); at != std::string::npos; at = markup.find(from, at + to.size())) {
                markup.replace(at, from.size(), to);
            }
        }
        return markup;
    }
    // Walks depth first in child order. It does not go into a button, which keeps the button's own
    // label out of the header and text positions.
    static void collect(Element* e, std::vector<Element*>& labels, std::vector<Button*>& buttons) {
        for (Element* child : e->get_children()) {
            if (child->get_type_name() == "Button") {
                buttons.push_back(static_cast<Button*>(child));
            } else {
                if (child->get_type_name() == "Label") {
                    labels.push_back(child);
                }
                collect(child, labels, buttons);
            }
        }
    }
    static bool modal_shown() { return is_context_shown(config::get_modal_context_id()); }
    // Every file left in the mods folder, by name.
    std::vector<std::string> mods_files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(mods())) {
            names.push_back(e.path().filename().string());
        }
        // A directory is listed in no fixed order. Staged ".new" files appear here as well, so an
        // exact match also shows that none were left behind.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Asks the mod system and not the folder, so it tells whether a file was really opened by a
    // scan and in which version.
    static std::string version_of(const std::string& id) {
        const auto details = xlate::mods::get_mod_details_by_id(id);
        return details ? details->version.to_string() : "not opened";
    }
    // The mod-config thread writes "mods.json" a second after the last change.
    void wait_for_mods_json(const std::vector<std::string>& order) {
        const fs::path file = dir / "app" / "mods.json";
        // 100 tries of 50 ms give about five seconds, well over the delay before the write.
        for (int i = 0; i < 100; i++) {
            if (fs::exists(file)) {
                // Parsing without exceptions turns a half-written file into a discarded document
                // and one more try. The order is compared as well, since an earlier write may have
                // left a file with another one.
                const nlohmann::json document = nlohmann::json::parse(xlate::test::read_text(file), nullptr, false);
                if (!document.is_discarded() && document.value("mod_order", std::vector<std::string>{}) == order) {
                    return;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        FAIL() << "mods.json was not written with the order";
    }

    fs::path dir;
    xlate::mods::ContextModSystem system;
    WatchingFileSystem file_system;
};

TEST_F(DropInstall, ANewModIsCommittedAtOnceWhileTheModalAndTheNoticeShow) {
    install_at_start("old.xlm", "old", "Old", "1.0.0");
    xlate::scan_mods();
    xlate::mods::enable_mod("old", true);
    wait_for_mods_json({"old"});
    const fs::path fresh = make_mod("fresh.xlm", "fresh", "Fresh", "1.0.0");
    std::vector<PromptView> while_staging;
    // The view is taken from inside the drop, the only moment the notice is up. One archive
    // creates one staged file, hence exactly one view.
    file_system.on_stage = [&] { while_staging.push_back(prompt_view()); };

    drop({fresh});

    EXPECT_TRUE(modal_shown());
    ASSERT_EQ(while_staging.size(), 1u);
    EXPECT_TRUE(while_staging[0].shown);
    EXPECT_EQ(while_staging[0].header, "Installing Mods");
    EXPECT_EQ(while_staging[0].text, "Please Wait");
    EXPECT_TRUE(while_staging[0].buttons.empty());
    EXPECT_FALSE(prompt_view().shown) << "no question follows a drop of new mods";
    EXPECT_EQ(mods_files(), (std::vector<std::string>{"fresh.xlm", "old.xlm"}));
    EXPECT_EQ(version_of("fresh"), "1.0.0") << "the new mod is opened by the rescan";
    EXPECT_TRUE(xlate::mods::is_mod_enabled("old")) << "the mods opened before stay enabled";
}

TEST_F(DropInstall, AnOpenModMenuListsTheInstalledModsAtItsNextUpdate) {
    set_mod_menu_game_id(kModGameId);
    const ContextId menu_context = create_context();
    ModMenu* menu = nullptr;
    {
        // The lock and the open context last only for this block, so drop() below runs with
        // neither held.
        UiStateLock lock(ui_state_mutex());
        menu_context.open();
        menu = menu_context.create_element<ModMenu>(menu_context.get_root_element());
        menu_context.close();
    }
    ASSERT_TRUE(menu->get_rows().empty());

    drop({make_mod("fresh.xlm", "fresh", "Fresh", "1.0.0")});
    {
        UiStateLock lock(ui_state_mutex());
        menu_context.open();
        menu_context.process_updates();
        menu_context.close();
    }
    ASSERT_EQ(menu->get_mod_list().size(), 1u);
    EXPECT_EQ(menu->get_mod_list()[0].mod_id, "fresh");
    forget_mod_config_modal();
}

TEST_F(DropInstall, TheOverwriteQuestionNamesEachReplacedModAndFocusesCancel) {
    // Each file tries one form of line: same name, changed name, and a target name held by a file
    // that is no mod, which shows as "?" with 0.0.0. The fourth, other.xlm, replaces nothing and
    // gets no line.
    install_at_start("same.xlm", "same", "Same", "1.0.0");
    install_at_start("renamed.xlm", "renamed", "Old Name", "1.0.0");
    xlate::test::write_text(mods() / "unclaimed.xlm", "not an archive");
    xlate::scan_mods();
    drop({make_mod("same.xlm", "same", "Same", "1.1.0"), make_mod("renamed.xlm", "renamed", "New Name", "2.0.0"),
          make_mod("unclaimed.xlm", "claimed", "Claimed", "1.0.0"), make_mod("other.xlm", "other", "Other", "1.0.0")});

    const PromptView view = prompt_view();
    EXPECT_TRUE(view.shown);
    EXPECT_EQ(view.header, "Overwrite Mods?");
    EXPECT_EQ(view.text, "Same (1.0.0 -> 1.1.0)\n"
                         "Old Name (1.0.0) -> New Name (2.0.0)\n"
                         "? (0.0.0) -> Claimed (1.0.0)");
    EXPECT_EQ(view.buttons, (std::vector<std::string>{"Overwrite", "Cancel"}));
    EXPECT_TRUE(view.cancel_focused_first);
    EXPECT_TRUE(fs::exists(mods() / "other.xlm.new")) << "nothing is committed before the answer";
    EXPECT_FALSE(fs::exists(mods() / "other.xlm"));
}

TEST_F(DropInstall, OverwriteCommitsKeepingTheEnabledSetAndOrderAndCancelRemovesTheStagedFiles) {
    // Both answers run in the same fixture, so each turn sets up the three mods anew and empties
    // the folder at its end.
    for (const bool overwrite : {true, false}) {
        SCOPED_TRACE(overwrite ? "Overwrite" : "Cancel");
        for (const char* id : {"a", "b", "c"}) {
            install_at_start(std::string(id) + ".xlm", id, id, "1.0.0");
        }
        xlate::scan_mods();
        xlate::mods::enable_mod("a", true);
        xlate::mods::enable_mod("b", false);
        xlate::mods::enable_mod("c", true);
        // Moves c to the front, so a, b, c becomes c, a, b. This differs from the alphabetical
        // order, so a rescan that lost the order would be noticed.
        xlate::mods::set_mod_index(kModGameId, "c", 0);
        const std::vector<std::string> order{"c", "a", "b"};
        wait_for_mods_json(order);

        // Only a replaces a mod, but the question holds back the whole drop: after Cancel the new
        // mod d must be absent too.
        drop({make_mod("a.xlm", "a", "a", "1.1.0"), make_mod("d.xlm", "d", "d", "1.0.0")});
        ASSERT_EQ(prompt_view().header, "Overwrite Mods?");
        overwrite ? on_prompt_confirm() : on_prompt_cancel();

        EXPECT_FALSE(prompt_view().shown);
        EXPECT_EQ(mods_files(), overwrite ? (std::vector<std::string>{"a.xlm", "b.xlm", "c.xlm", "d.xlm"})
                                          : (std::vector<std::string>{"a.xlm", "b.xlm", "c.xlm"}));
        EXPECT_EQ(version_of("a"), overwrite ? "1.1.0" : "1.0.0");
        EXPECT_TRUE(xlate::mods::is_mod_enabled("a"));
        EXPECT_FALSE(xlate::mods::is_mod_enabled("b"));
        EXPECT_TRUE(xlate::mods::is_mod_enabled("c"));
        // A mod "mods.json" does not list yet comes first.
        EXPECT_LT(xlate::mods::get_mod_order_index("c"), xlate::mods::get_mod_order_index("a"));
        // Relative order fits both answers: with d in front the indices of c, a and b each move up
        // by one, which fixed numbers would not allow.
        EXPECT_LT(xlate::mods::get_mod_order_index("a"), xlate::mods::get_mod_order_index("b"));
        EXPECT_EQ(version_of("d"), overwrite ? "1.0.0" : "not opened");
        for (const auto& e : fs::directory_iterator(mods())) {
            fs::remove_all(e.path());
        }
        // The next turn waits for the same order, and a file left from this one could satisfy that
        // wait before the new state was written.
        fs::remove(dir / "app" / "mods.json");
    }
}

TEST_F(DropInstall, InstallerErrorsShowJoinedAndInstallNothing) {
    fs::create_directories(dir / "drop" / "extracted_one" / "inner");
    fs::create_directories(dir / "drop" / "extracted_two");
    const std::vector<fs::path> paths{dir / "drop" / "extracted_one", make_mod("good.xlm", "good", "Good", "1.0.0"),
                                      dir / "drop" / "extracted_two"};
    // Runs the installer directly on the same paths to learn its messages, so the test does not
    // repeat their wording. Cancelling then discards the staged files, so the drop starts from an
    // empty mods folder.
    xlate::mods::ModInstallation expected;
    xlate::mods::start_mod_installation(paths, expected);
    std::vector<std::string> ignored;
    xlate::mods::cancel_mod_installation(expected, ignored);
    // Three paths but two errors: the two folders are refused, while the archive between them
    // raises none and must still not be installed.
    ASSERT_EQ(expected.errors.size(), 2u);

    drop(paths);

    const PromptView view = prompt_view();
    EXPECT_EQ(view.header, "Error Installing Mods");
    EXPECT_EQ(view.text, expected.errors[0] + "\n" + expected.errors[1]);
    EXPECT_EQ(view.buttons, std::vector<std::string>{"OK"});
    EXPECT_TRUE(mods_files().empty()) << "the valid archive is discarded as well";
}

TEST_F(DropInstall, AFailedMoveIntoPlaceIsShown) {
    // Files are staged as "<name>.new" and then renamed, so refusing this source makes the staging
    // succeed and the final move fail.
    file_system.refused_rename_source = "fresh.xlm.new";
    drop({make_mod("fresh.xlm", "fresh", "Fresh", "1.0.0")});

    const PromptView view = prompt_view();
    EXPECT_TRUE(view.shown);
    EXPECT_EQ(view.header, "Error Installing Mods");
    EXPECT_NE(view.text.find("fresh.xlm"), std::string::npos) << view.text;
    EXPECT_FALSE(fs::exists(mods() / "fresh.xlm"));
}

TEST_F(DropInstall, ADropWhileTheGameRunsDoesNothing) {
    runtime.started = true;
    drop({make_mod("fresh.xlm", "fresh", "Fresh", "1.0.0")});
    EXPECT_FALSE(modal_shown());
    EXPECT_FALSE(prompt_view().shown);
    // Covers staged files too, so the drop was turned away before the installer wrote anything.
    EXPECT_TRUE(mods_files().empty());
}

TEST_F(DropInstall, ADropBeforeTheUiStartsIsInstalledOnceTheModalExists) {
    // Undoes what SetUp brought up and registers the tab again, which leaves settings without a
    // modal, as before the UI starts.
    deinit_hook();
    config::reset_settings();
    register_settings();
    const fs::path fresh = make_mod("fresh.xlm", "fresh", "Fresh", "1.0.0");

    drop({fresh});
    EXPECT_TRUE(mods_files().empty()) << "held while the UI is not up";

    init_hook(nullptr, nullptr);
    // No new event is pushed here; this pump hands over the drop kept from before, now that
    // init_hook() has run.
    xlateinput::handle_sdl_events();
    EXPECT_TRUE(modal_shown());
    EXPECT_EQ(mods_files(), std::vector<std::string>{"fresh.xlm"});
    EXPECT_EQ(version_of("fresh"), "1.0.0");
    xlateinput::handle_sdl_events();
    EXPECT_EQ(mods_files(), std::vector<std::string>{"fresh.xlm"}) << "a held drop is handed over once";
}

} // namespace
} // namespace xlateui::test
