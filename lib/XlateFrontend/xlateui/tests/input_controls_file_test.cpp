// The controls file's form and load rules: the save against a golden file,
// the round trip, and one table of malformed and unusual files with what each
// leaves loaded.
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "input_controls_file_support.h"
#include "input_support.h"
#include "testsupport/build_path.h"
#include "testsupport/files.h"
#include "xlate/safe_file.h"

namespace xlateinput::test {

namespace {

namespace fs = std::filesystem;
using xlate::test::fresh_dir;
using xlate::test::read_text;
using xlate::test::write_text;

// Compared with the first save, or overwritten by it when XLATEUI_WRITE_GOLDENS is set.
const fs::path kGolden = fs::path(xlate::test::build_path("XLATEUI_INPUT_DATA_DIR")) / "controls_golden.json";

// Each call gives an equal identity, so a test can look up after a load what it stored before the
// save. The hash is computed from the four numbers and must come after them; the serial is not
// part of it.
ControllerIdentity pad_identity() {
    ControllerIdentity id;
    id.serial = "PAD-7";
    id.vendor = 0x2DC8;
    id.product = 0x3106;
    id.version = 0x0111;
    id.crc16 = 0xBEEF;
    id.hash = controller_identity_hash(id.vendor, id.product, id.version, id.crc16);
    return id;
}

// The single-player profiles with their defaults and a few changes, a custom
// keyboard profile and a controller's own profile with its list entry.
void make_known_profiles(Stores& s, const fs::path& missing) {
    // Loading a file that does not exist returns false but still creates the single-player
    // profiles with their defaults, which the changes below need. A failed assertion leaves only
    // this helper, not the calling test.
    ASSERT_FALSE(load_controls_file(missing, s.view()));
    s.profiles.set_binding(s.sp_keyboard(), GameInput::A, 1, key(SDL_SCANCODE_K));
    s.profiles.set_binding(s.sp_controller(), GameInput::DPAD_UP, 1, button(SDL_CONTROLLER_BUTTON_X));
    const int32_t custom = s.profiles.add_profile("custom_keys", "Left Hand", InputDevice::Keyboard, true);
    s.profiles.set_binding(custom, GameInput::START, 0, key(SDL_SCANCODE_TAB));
    const ControllerIdentity id = pad_identity();
    // The profile's key is the identity written as text, which is how the test finds it again
    // after loading.
    const int32_t own =
        s.profiles.add_profile(controller_identity_text(id), "Controller", InputDevice::Controller, false);
    s.profiles.set_binding(own, GameInput::X_AXIS_POS, 1, axis(axis_negative(SDL_CONTROLLER_AXIS_RIGHTX)));
    // The list entry ties the pad to the profile by index in memory, while the file names the
    // profile by its key.
    s.controllers.set_controller_profile(id, own);
}

// Saves twice to see the backup appear, then loads, saves elsewhere and loads again, comparing
// both the text and the documents built from the stores.
TEST(ControlsFile, SaveEqualsTheGoldenFileKeepsTheOldOneAsBackupAndReadsBack) {
    const fs::path dir = fresh_dir("controls-golden");
    const fs::path file = dir / kControlsFileName;
    Stores saved;
    make_known_profiles(saved, file);
    ASSERT_TRUE(save_controls_file(file, saved.view()));
    const std::string first = read_text(file);
    // The golden file is rewritten before the comparison, so a run with this variable set compares
    // the new text with itself.
    if (std::getenv("XLATEUI_WRITE_GOLDENS") != nullptr) {
        write_text(kGolden, first);
    }
    EXPECT_EQ(first, read_text(kGolden)) << "after a deliberate change, run with XLATEUI_WRITE_GOLDENS=1";
    EXPECT_EQ(first.find('\r'), std::string::npos);
    // Python's parser gives a second opinion on the syntax, independent of the library that wrote
    // the file; its exit status is 0 for valid JSON.
    EXPECT_EQ(std::system(("python3 -m json.tool " + file.string() + " > /dev/null").c_str()), 0);
    EXPECT_FALSE(fs::exists(xlate::temp_path_for(file)));

    // One changed binding makes the second save differ from the first, so the backup and the
    // current file can be told apart.
    saved.profiles.set_binding(saved.sp_keyboard(), GameInput::B, 1, key(SDL_SCANCODE_V));
    ASSERT_TRUE(save_controls_file(file, saved.view()));
    EXPECT_EQ(read_text(xlate::backup_path_for(file)), first);
    EXPECT_NE(read_text(file), first);
    EXPECT_FALSE(fs::exists(xlate::temp_path_for(file)));

    // Load, save, load: the same profiles, bindings and associations.
    Stores loaded;
    ASSERT_TRUE(load_controls_file(file, loaded.view()));
    EXPECT_EQ(controls_document(loaded.view()), controls_document(saved.view()));
    const int32_t own = loaded.profiles.find_profile(controller_identity_text(pad_identity()));
    EXPECT_GE(own, 0);
    // The entry has to lead to the index the profile has in the newly loaded list.
    EXPECT_EQ(loaded.controllers.get_entry(loaded.controllers.find_controller_entry(pad_identity()))->profile, own);
    const fs::path again = fresh_dir("controls-golden-again") / kControlsFileName;
    ASSERT_TRUE(save_controls_file(again, loaded.view()));
    Stores reloaded;
    ASSERT_TRUE(load_controls_file(again, reloaded.view()));
    // Saving what was loaded must reproduce the file byte for byte, so repeated starts and saves
    // do not alter it.
    EXPECT_EQ(read_text(again), read_text(file));
    EXPECT_EQ(controls_document(reloaded.view()), controls_document(saved.view()));
}

TEST(ControlsFile, JsonHelpersKeepTheirForms) {
    // The JSON library orders object keys alphabetically, so input_id comes before input_type.
    EXPECT_EQ(binding_to_json(button(7)).dump(), R"({"input_id":7,"input_type":3})");
    EXPECT_EQ(binding_to_json({}).dump(), R"({"input_id":0,"input_type":0})");
    EXPECT_EQ(device_to_json(InputDevice::Keyboard), "Keyboard");
    // Only Keyboard has a name of its own here; a missing device is written as Controller.
    EXPECT_EQ(device_to_json(InputDevice::NoDevice), "Controller");
    EXPECT_EQ(device_from_json("Keyboard"), InputDevice::Keyboard);
    // The match is exact and sensitive to case. Another spelling, a number and null all read as
    // Controller.
    for (const nlohmann::json& other : {nlohmann::json("keyboard"), nlohmann::json(1), nlohmann::json()}) {
        EXPECT_EQ(device_from_json(other), InputDevice::Controller) << other.dump();
    }
}

// ---- The table of files ------------------------------------------------------------

std::string current(const std::string& profiles, const std::string& controllers = "[]") {
    // Both sections are pasted in as raw JSON, so a case can pass the wrong kind of value, such as
    // {} where an array belongs.
    return R"({"version": 3, "profiles": )" + profiles + R"(, "controllers": )" + controllers + "}";
}

std::string profile(const std::string& key, const std::string& device, const std::string& mappings) {
    // Key and device are put in quotes here, but mappings is raw JSON.
    return R"({"key": ")" + key + R"(", "name": "N", "device": ")" + device + R"(", "mappings": )" + mappings + "}";
}

std::string slot(const std::string& type, const std::string& id) {
    // Type and id are raw JSON too: 1 becomes a number, while a string value has to bring its own
    // quotes.
    return R"({"input_type": )" + type + R"(, "input_id": )" + id + "}";
}

std::string guid(const std::string& vendor, int product, bool with_crc = true) {
    // The vendor is text so that a case can write 1.0 or 1.5. The product number tells the entries
    // of one list apart, and with_crc set to false leaves out the crc16 field.
    return R"({"serial": "", "vendor": )" + vendor + R"(, "product": )" + std::to_string(product) +
           R"(, "version": 1)" + (with_crc ? R"(, "crc16": 0})" : "}");
}

std::string entry(const std::string& guid_text, const std::string& profile_text) {
    // The profile is raw JSON, so a key needs its quotes and a bare 1 stands for a value of the
    // wrong kind.
    return R"({"guid": )" + guid_text + R"(, "profile": )" + profile_text + "}";
}

// One row of the table: what the file contains, what the load returns and what it must leave in
// the stores.
struct Case {
    const char* what;
    std::optional<std::string> text; // no file at all when missing
    bool result;
    std::function<void(Stores&)> check;
    // Runs on the stores before the load. Bindings placed here show whether a slot was kept, set
    // from the file or reset to its default.
    std::function<void(Stores&)> before = {};
};

void expect_both_defaults(Stores& s) {
    EXPECT_TRUE(s.has_defaults(s.sp_keyboard(), InputDevice::Keyboard));
    EXPECT_TRUE(s.has_defaults(s.sp_controller(), InputDevice::Controller));
}

// Looks a profile up by key, since its index depends on what was in the list before it.
int32_t only(Stores& s, const char* key) {
    const int32_t index = s.profiles.find_profile(key);
    EXPECT_GE(index, 0) << key;
    return index;
}

// Put into slots before a load, so that a slot the file could not change still shows it.
const InputBinding kSpace = key(SDL_SCANCODE_SPACE);

// A false result does not mean that nothing was loaded: a file without its controllers section
// returns false and still delivers its profiles. In each row the single-player profiles end up
// present, with defaults where the file supplies nothing.
std::vector<Case> cases() {
    return {
        {"no file", std::nullopt, false, expect_both_defaults},
        {"empty file", "", false, expect_both_defaults},
        {"not JSON", R"({"version": 3, "profiles": [)", false, expect_both_defaults},
        {"nested too deep", std::string(200, '[') + std::string(200, ']'), false, expect_both_defaults},
        {"larger than a load reads",
         current("[]").insert(1, R"("pad": ")" + std::string(kMaxControlsFileSize, 'x') + R"(", )"), false,
         expect_both_defaults},
        {"text after the value is not read", current("[]") + " trailing {", true, expect_both_defaults},
        {"empty sections give the single-player defaults", current("[]"), true, expect_both_defaults},
        {"no profiles", R"({"version": 3, "controllers": []})", false, expect_both_defaults},
        {"profiles not an array", current("{}"), false, expect_both_defaults},
        {"no controllers keeps the profiles",
         R"({"version": 3, "profiles": [)" + profile("keyboard_sp", "Keyboard", R"({"A": [)" + slot("1", "44") + "]}") +
             "]}",
         false,
         [](Stores& s) {
             // The file's binding is in place although the load returned false.
             EXPECT_EQ(s.bound(s.sp_keyboard(), GameInput::A, 0), key(44));
             EXPECT_TRUE(s.has_defaults(s.sp_controller(), InputDevice::Controller));
         }},
        {"earlier format, A empty", R"({"keyboard": {"A": []}})", true,
         [](Stores& s) {
             // In this format an empty array clears the input. In version 3 the same array leaves
             // both slots as they were.
             EXPECT_EQ(s.bound(s.sp_keyboard(), GameInput::A, 0), InputBinding{});
             EXPECT_EQ(s.bound(s.sp_keyboard(), GameInput::B, 0), key(SDL_SCANCODE_LSHIFT));
             EXPECT_TRUE(s.has_defaults(s.sp_controller(), InputDevice::Controller));
         }},
        {"earlier format, keyboard not an object", R"({"keyboard": 5, "controller": {"A": [)" + slot("3", "9") + "]}}",
         true,
         [](Stores& s) {
             // The unusable keyboard section costs only itself; the controller section beside it
             // is still read.
             EXPECT_TRUE(s.has_defaults(s.sp_keyboard(), InputDevice::Keyboard));
             EXPECT_EQ(s.bound(s.sp_controller(), GameInput::A, 0), button(9));
             // C_UP is not in the file, so it has its defaults, including the one in the second
             // slot.
             EXPECT_EQ(s.bound(s.sp_controller(), GameInput::C_UP, 1), button(SDL_CONTROLLER_BUTTON_RIGHTSTICK));
         }},
        {"top level not an object", "[1, 2]", true, expect_both_defaults},
        {"a Gamepad device is a controller profile", current("[" + profile("pad", "Gamepad", "{}") + "]"), true,
         [](Stores& s) {
             const int32_t pad = only(s, "pad");
             // Any device text other than Keyboard reads as a controller. Only an element without
             // a device is dropped, as the next case shows.
             EXPECT_EQ(s.profiles.get_profile(pad)->device, InputDevice::Controller);
             EXPECT_TRUE(s.has_defaults(pad, InputDevice::Controller));
         }},
        {"no device, skipped", current(R"([{"key": "nodev", "name": "N", "mappings": {}}])"), true,
         [](Stores& s) { EXPECT_EQ(s.profiles.find_profile("nodev"), -1); }},
        {"keyboard_sp named Other keeps its name",
         current(
             R"([{"key": "keyboard_sp", "name": "Other", "device": "Keyboard", "custom": true, "mappings": {"A": [)" +
             slot("1", "44") + "]}}]"),
         true,
         [](Stores& s) {
             const InputProfile& p = *s.profiles.get_profile(s.sp_keyboard());
             // The file says Other and custom true, but a single-player profile keeps its built-in
             // name and flag and takes only the mappings.
             EXPECT_EQ(p.name, "Keyboard (SP)");
             EXPECT_FALSE(p.custom);
             EXPECT_EQ(s.bound(s.sp_keyboard(), GameInput::A, 0), key(44));
             EXPECT_EQ(s.bound(s.sp_keyboard(), GameInput::B, 0), key(SDL_SCANCODE_LSHIFT)) << "missing: default";
             EXPECT_TRUE(s.has_defaults(s.sp_controller(), InputDevice::Controller)) << "not supplied";
         }},
        {"three slots use the first two, one sets slot 0 alone",
         current("[" +
                 profile("pads", "Controller",
                         R"({"A": [)" + slot("3", "1") + ", " + slot("3", "2") + ", " + slot("3", "3") +
                             R"(], "B": [)" + slot("3", "4") + R"(], "Z": []})") +
                 "]"),
         true,
         [](Stores& s) {
             const int32_t pads = only(s, "pads");
             // The third element of A, button 3, has no slot to go to and is ignored.
             EXPECT_EQ(s.bound(pads, GameInput::A, 0), button(1));
             EXPECT_EQ(s.bound(pads, GameInput::A, 1), button(2));
             EXPECT_EQ(s.bound(pads, GameInput::B, 0), button(4));
             EXPECT_EQ(s.bound(pads, GameInput::B, 1), button(9)) << "kept";
             EXPECT_EQ(s.bound(pads, GameInput::Z, 0), button(8)) << "[] keeps both";
             EXPECT_EQ(s.bound(pads, GameInput::Z, 1), button(9));
         },
         [](Stores& s) {
             // The profile exists before the load, so the file's element with the same key updates
             // it, and slots the file does not mention keep these values.
             const int32_t pads = s.profiles.add_profile("pads", "Pads", InputDevice::Controller, false);
             s.profiles.set_binding(pads, GameInput::B, 1, button(9));
             s.profiles.set_binding(pads, GameInput::Z, 0, button(8));
             s.profiles.set_binding(pads, GameInput::Z, 1, button(9));
         }},
        {"floats truncate, booleans are ids",
         current("[" +
                 profile("k", "Keyboard",
                         R"({"A": [)" + slot("3.9", "2.7") + ", " + slot("1", "true") + R"(], "B": [)" +
                             slot("1.0", "false") + ", " + slot("-0.5", "-2.9") + "]}") +
                 "]"),
         true,
         [](Stores& s) {
             const int32_t k = only(s, "k");
             // Type 3.9 becomes 3, a controller button, and id 2.7 becomes 2.
             EXPECT_EQ(s.bound(k, GameInput::A, 0), button(2));
             // The boolean true is read as id 1, and false in the next slot as 0.
             EXPECT_EQ(s.bound(k, GameInput::A, 1), key(1));
             EXPECT_EQ(s.bound(k, GameInput::B, 0), key(0));
             // Truncation goes toward zero: -0.5 becomes type 0, which is Empty, and -2.9 becomes
             // id -2.
             EXPECT_EQ(s.bound(k, GameInput::B, 1), (InputBinding{InputType::Empty, -2}));
         }},
        {"numbers out of range keep their slots",
         current("[" +
                 profile("k", "Keyboard",
                         R"({"A": [)" + slot("4294967296", "1") + ", " + slot("-1", "1") + R"(], "B": [)" +
                             slot("1e10", "1") + ", " + slot("1", "2147483648") + R"(], "Z": [)" +
                             slot("1", "-2147483649") + ", " + slot("1", "1e300") + R"(], "L": [)" +
                             slot("4294967295", "-2147483648") + "]}") +
                 "]"),
         true,
         [](Stores& s) {
             const int32_t k = only(s, "k");
             // Each of these six slots has one number that does not fit: a type must lie in 0 to
             // 4294967295 and an id in the range of a signed 32-bit integer. 2147483648 is one too
             // many, and the slot keeps its earlier binding.
             for (GameInput input : {GameInput::A, GameInput::B, GameInput::Z}) {
                 for (std::size_t i = 0; i < kBindingSlots; i++) {
                     EXPECT_EQ(s.bound(k, input, i), kSpace) << static_cast<int>(input) << " slot " << i;
                 }
             }
             // Both limits themselves are accepted. The type is checked for range only, not for
             // being a known InputType.
             EXPECT_EQ(s.bound(k, GameInput::L, 0), (InputBinding{static_cast<InputType>(4294967295u), INT32_MIN}));
         },
         [](Stores& s) {
             const int32_t k = s.profiles.add_profile("k", "K", InputDevice::Keyboard, false);
             for (GameInput input : {GameInput::A, GameInput::B, GameInput::Z}) {
                 s.profiles.set_binding(k, input, 0, kSpace);
                 s.profiles.set_binding(k, input, 1, kSpace);
             }
         }},
        {"unusable slots keep their bindings",
         current("[" +
                 profile("k", "Keyboard",
                         R"({"A": [5, {"input_type": 1}], "B": [)" + slot(R"("1")", "3") + ", " + slot("1", "null") +
                             R"(], "Z": [)" + slot("1", R"("7")") + ", " + slot("1", "8") + "]}") +
                 "]"),
         true,
         [](Stores& s) {
             const int32_t k = only(s, "k");
             // The number 5 is not an object, and the element after it has a type but no id.
             EXPECT_EQ(s.bound(k, GameInput::A, 0), kSpace);
             EXPECT_EQ(s.bound(k, GameInput::A, 1), kSpace);
             // A number in quotes is not converted, and a null id is no id. Either one leaves the
             // whole slot alone, not just the bad field.
             EXPECT_EQ(s.bound(k, GameInput::B, 0), kSpace);
             EXPECT_EQ(s.bound(k, GameInput::B, 1), kSpace);
             EXPECT_EQ(s.bound(k, GameInput::Z, 0), kSpace);
             EXPECT_EQ(s.bound(k, GameInput::Z, 1), key(8)) << "the next slot still loads";
         },
         [](Stores& s) {
             const int32_t k = s.profiles.add_profile("k", "K", InputDevice::Keyboard, false);
             for (GameInput input : {GameInput::A, GameInput::B, GameInput::Z}) {
                 s.profiles.set_binding(k, input, 0, kSpace);
                 s.profiles.set_binding(k, input, 1, kSpace);
             }
         }},
        {"inputs that are not arrays take the defaults that exist",
         current("[" + profile("c", "Controller", R"({"A": 5, "C_UP": {}, "Z": null})") + "]"), true,
         [](Stores& s) {
             const int32_t c = only(s, "c");
             // A value that is not an array counts as no list at all, so the input goes back to
             // its defaults.
             EXPECT_EQ(s.bound(c, GameInput::A, 0), button(SDL_CONTROLLER_BUTTON_A));
             EXPECT_EQ(s.bound(c, GameInput::A, 1), button(3)) << "no second default: kept";
             // C_UP has a second default, so slot 1 is set here, unlike slot 1 of A.
             EXPECT_EQ(s.bound(c, GameInput::C_UP, 1), button(SDL_CONTROLLER_BUTTON_RIGHTSTICK));
         },
         [](Stores& s) {
             const int32_t c = s.profiles.add_profile("c", "C", InputDevice::Controller, false);
             // Fills the slot for which A has no default, to show that resetting the input does
             // not empty it.
             s.profiles.set_binding(c, GameInput::A, 1, button(3));
         }},
        {"no mappings, or mappings not an object, give the kind's defaults",
         current(R"([{"key": "m1", "name": "N", "device": "Keyboard"},
                     {"key": "m2", "name": "N", "device": "Keyboard", "mappings": [1]}])"),
         true,
         [](Stores& s) {
             // The key is absent in m1 and an array in m2, with the same outcome for both.
             EXPECT_TRUE(s.has_defaults(only(s, "m1"), InputDevice::Keyboard));
             EXPECT_TRUE(s.has_defaults(only(s, "m2"), InputDevice::Keyboard));
         }},
        {"profile elements that cannot be read are skipped",
         current(R"([7, {"key": 5, "name": "N", "device": "Keyboard"},
                     {"key": "k1", "name": ["N"], "device": "Keyboard"},
                     {"key": "", "name": "N", "device": "Keyboard"},
                     {"key": "k2", "name": "", "device": "Keyboard"},
                     {"key": "good", "name": "Good", "device": "Keyboard", "custom": "yes", "mappings": {}}])"),
         true,
         [](Stores& s) {
             // The two single-player profiles and good. The others fail on not being an object, a
             // key or name that is not a string, or one that is empty.
             EXPECT_EQ(s.profiles.profile_count(), 3);
             EXPECT_FALSE(s.profiles.get_profile(only(s, "good"))->custom) << "a custom that is not a boolean";
             expect_both_defaults(s);
         }},
        {"controllers: only readable entries naming known profiles",
         current("[]", "[" + entry(guid("1.0", 1), R"("controller_sp")") + ", " +
                           entry(guid("1.5", 2), R"("controller_sp")") + ", " + entry(guid("1", 3), R"("nobody")") +
                           ", " + entry(guid("1", 4), "1") + ", " + entry(guid("1", 5, false), R"("controller_sp")") +
                           ", " + entry("[]", R"("controller_sp")") + ", " +
                           entry(guid("70000", 6), R"("keyboard_sp")") + R"(, 5, {"profile": "controller_sp"}])"),
         true,
         [](Stores& s) {
             // One of nine elements survives. A vendor of 1.0 is a whole number and accepted,
             // while 1.5 is not; a missing crc16 or an unknown profile key also drops the entry.
             ASSERT_EQ(s.controllers.entry_count(), 1);
             const ControllerEntry e = s.controllers.get_entry(0).value();
             EXPECT_EQ(e.identity.vendor, 1u);
             EXPECT_EQ(e.identity.product, 1u);
             // The file's guid has no hash; the load computes it from vendor 1, product 1, version
             // 1 and crc16 0.
             EXPECT_EQ(e.identity.hash, controller_identity_hash(1, 1, 1, 0));
             EXPECT_EQ(e.profile, s.sp_controller());
         }},
    };
}

TEST(ControlsFile, EachMalformedOrUnusualFileLoadsAsDecided) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so no backup or set-aside copy from the case before can be
        // picked up.
        const fs::path file = fresh_dir("controls-table") / kControlsFileName;
        // An empty string still writes a file of length zero; only a missing text leaves no file.
        if (c.text) {
            write_text(file, *c.text);
        }
        Stores s;
        if (c.before) {
            c.before(s);
        }
        EXPECT_EQ(load_controls_file(file, s.view()), c.result);
        // Profiles are numbered in the order they are added. With a before step the test's own
        // profile takes index 0 and the keyboard one moves to 1.
        EXPECT_EQ(s.sp_keyboard(), c.before ? 1 : 0) << "the single-player profiles come first";
        // Player 0 is given both single-player profiles in every case, including those where the
        // load returns false.
        EXPECT_EQ(s.profiles.get_player_profile_index(0, InputDevice::Keyboard), s.sp_keyboard());
        EXPECT_EQ(s.profiles.get_player_profile_index(0, InputDevice::Controller), s.sp_controller());
        c.check(s);
    }
}

TEST(ControlsFile, ReadsOneValueFromAStream) {
    std::istringstream good(R"({"a": [1, 2]} and then anything)");
    nlohmann::json out;
    // Reading stops after the first complete value, so the words behind it are no error.
    ASSERT_TRUE(read_json_stream(good, out));
    EXPECT_EQ(out, nlohmann::json::parse(R"({"a": [1, 2]})"));
    std::istringstream broken(R"({"a": )");
    nlohmann::json kept = 5;
    EXPECT_FALSE(read_json_stream(broken, kept));
    EXPECT_EQ(kept, 5) << "left alone on failure";
    // A stream that could not be opened fails in the same way as broken text, without an
    // exception.
    std::ifstream missing("/nonexistent/controls.json");
    EXPECT_FALSE(read_json_stream(missing, kept));
}

} // namespace

} // namespace xlateinput::test
