// The "input" field: key sequences pushed through SDL's queue into the
// text, caret, selection and "change" events; the clipboard, masking,
// values set from code, which keys go on to the document, and markup.
#include <cstring>

#include "doc_support.h"
#include "xlateui/doc/font.h"
#include "xlateui/doc/input_control.h"
#include "xlateui/doc/markup.h"

namespace xlateui::doc::test {
namespace {

// Fixture with one focused input field in a document. Tests push SDL events or set attributes,
// then compare the field's text, caret and selection with what the change listener has recorded.
class InputControlTest : public SdlQueue {
protected:
    void SetUp() override {
        SdlQueue::SetUp();
        SetClipboard(nullptr); // the glue installs SDL's at the first event
        // The cast is unchecked, so it relies on the "input" tag creating an
        // ElementFormControlInput.
        field = static_cast<ElementFormControlInput*>(
            fixture.document->AppendChild(fixture.document->CreateElement("input")));
        field->AddEventListener(EventId::Change, &changes);
        fixture.context.Update();
        // Key and text events name no target element, so the tests depend on the field holding
        // focus before the first one is pumped.
        ASSERT_TRUE(field->Focus());
    }

    // Builds a text event from UTF-8. The event starts zeroed and the copy stops one byte short of
    // SDL's fixed buffer, so the text stays terminated; longer input would be cut, possibly inside
    // a code point.
    static SDL_Event Text(const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::strncpy(e.text.text, text, sizeof e.text.text - 1);
        return e;
    }

    // Returns the recorded values and empties the record, so a call covers just the events since
    // the previous call. Calling it and ignoring the result discards what came before.
    std::vector<std::string> ChangeValues() {
        std::vector<std::string> out;
        for (const std::string& v : changes.values) {
            out.push_back(v);
        }
        changes.values.clear();
        return out;
    }

    // Stores the value carried by a change event. The "?" default keeps a missing parameter or
    // attribute distinct from an empty string, which is a legitimate value here.
    struct ChangeRecorder final : EventListener {
        void ProcessEvent(Event& event) override {
            values.push_back(event.GetParameter<std::string>("value", "?"));
            // The attribute says the same at the moment of the event.
            EXPECT_EQ(event.GetTargetElement()->GetAttribute("value", std::string("?")), values.back());
        }
        std::vector<std::string> values;
    };

    // Outlives the document it listens to.
    ChangeRecorder changes;
    // Must stay declared after the recorder: members are destroyed in reverse order, so the
    // document goes first.
    DocFixture fixture;
    // Points into the document's tree; set again by SetUp for each test.
    ElementFormControlInput* field = nullptr;
};

constexpr Uint16 kShift = KMOD_LSHIFT;
constexpr Uint16 kCtrl = KMOD_LCTRL;

// Rows run in order on the same field, and setting the value puts the caret at its end. For
// "hello", two lefts move the caret from 5 to 3, two shifted lefts select 1 to 3, and typing X
// replaces "el", giving "hXlo" with the caret at 2.
TEST_F(InputControlTest, KeySequencesEditTheTextAndSendAChangePerEdit) {
    // Has to be longer than kMaxLength for the cut to show, and has to outlive the rows, which
    // keep its c_str() pointer.
    const std::string long_clipboard(2000, 'x');
    struct Row {
        const char* name;
        const char* value;     // set from code first
        const char* clipboard; // null leaves it alone
        std::vector<SDL_Event> events;
        std::string text;
        // Counted in code points, not bytes: "h\xC3\xA9!" is four bytes but ends at 3. Equal
        // values mean a bare caret.
        size_t selection_start, selection_end;
        // The whole text after each edit, in order. Keys that only move the caret or select add
        // nothing.
        std::vector<std::string> changes;
    };
    // The clipboard carries over between rows, so a row with null must fill it itself before
    // pasting, as the cut and copy rows do. In the line break row "\r\n" becomes one space, the
    // tab another, and the \x01 is dropped.
    const Row rows[] = {
        {"typing", "", nullptr, {Text("a"), Text("b"), Text("c")}, "abc", 3, 3, {"a", "ab", "abc"}},
        {"typing several at once and UTF-8",
         "",
         nullptr,
         {Text("h\xC3\xA9"), Text("!")},
         "h\xC3\xA9!",
         3,
         3,
         {"h\xC3\xA9", "h\xC3\xA9!"}},
        {"shift+left selects, typing replaces",
         "hello",
         nullptr,
         {Key(SDLK_LEFT), Key(SDLK_LEFT), Key(SDLK_LEFT, kShift), Key(SDLK_LEFT, kShift), Text("X")},
         "hXlo",
         2,
         2,
         {"hXlo"}},
        {"left without shift collapses to the selection's start",
         "hello",
         nullptr,
         {Key(SDLK_LEFT, kShift), Key(SDLK_LEFT, kShift), Key(SDLK_LEFT)},
         "hello",
         3,
         3,
         {}},
        {"right stops at the end", "ab", nullptr, {Key(SDLK_RIGHT), Key(SDLK_RIGHT)}, "ab", 2, 2, {}},
        {"home and end",
         "hello",
         nullptr,
         {Key(SDLK_HOME), Text("A"), Key(SDLK_END), Text("Z")},
         "AhelloZ",
         7,
         7,
         {"Ahello", "AhelloZ"}},
        {"shift+home selects to the start",
         "hello",
         nullptr,
         {Key(SDLK_LEFT), Key(SDLK_HOME, kShift)},
         "hello",
         0,
         4,
         {}},
        {"shift+end from the start",
         "hello",
         nullptr,
         {Key(SDLK_HOME), Key(SDLK_END, kShift), Key(SDLK_BACKSPACE)},
         "",
         0,
         0,
         {""}},
        {"backspace at the start, delete there",
         "abc",
         nullptr,
         {Key(SDLK_HOME), Key(SDLK_BACKSPACE), Key(SDLK_DELETE)},
         "bc",
         0,
         0,
         {"bc"}},
        {"delete at the end, backspace there",
         "abc",
         nullptr,
         {Key(SDLK_DELETE), Key(SDLK_BACKSPACE)},
         "ab",
         2,
         2,
         {"ab"}},
        {"backspace removes one code point", "a\xE2\x82\xAC", nullptr, {Key(SDLK_BACKSPACE)}, "a", 1, 1, {"a"}},
        {"a long paste is cut at the field's length",
         "",
         long_clipboard.c_str(),
         {Key(SDLK_v, kCtrl)},
         std::string(ElementFormControlInput::kMaxLength, 'x'),
         ElementFormControlInput::kMaxLength,
         ElementFormControlInput::kMaxLength,
         {std::string(ElementFormControlInput::kMaxLength, 'x')}},
        {"a full field takes no more",
         "",
         long_clipboard.c_str(),
         {Key(SDLK_v, kCtrl), Text("y")},
         std::string(ElementFormControlInput::kMaxLength, 'x'),
         ElementFormControlInput::kMaxLength,
         ElementFormControlInput::kMaxLength,
         {std::string(ElementFormControlInput::kMaxLength, 'x')}},
        {"invalid UTF-8 pastes as U+FFFD",
         "",
         "a\xFF"
         "b\xC3",
         {Key(SDLK_v, kCtrl)},
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD",
         4,
         4,
         {"a\xEF\xBF\xBD"
          "b\xEF\xBF\xBD"}},
        {"line breaks paste as spaces", "", "c\r\nd\te\x01", {Key(SDLK_v, kCtrl)}, "c d e", 5, 5, {"c d e"}},
        {"an empty clipboard changes nothing", "ab", "", {Key(SDLK_v, kCtrl)}, "ab", 2, 2, {}},
        {"cut, then paste twice",
         "hello",
         nullptr,
         {Key(SDLK_a, kCtrl), Key(SDLK_x, kCtrl), Key(SDLK_v, kCtrl), Key(SDLK_v, kCtrl)},
         "hellohello",
         10,
         10,
         {"", "hello", "hellohello"}},
        {"copy keeps the text, paste replaces the selection",
         "abc",
         nullptr,
         {Key(SDLK_LEFT, kShift), Key(SDLK_c, kCtrl), Key(SDLK_HOME), Key(SDLK_v, kCtrl)},
         "cabc",
         1,
         1,
         {"cabc"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        field->SetAttribute("value", row.value);
        // Tests the pointer and not the length, because an empty string is a real setting: it
        // empties the clipboard.
        if (row.clipboard) {
            SDL_SetClipboardText(row.clipboard);
        }
        // Drops anything recorded while the row was being set up, so the comparison below sees
        // only its key events.
        ChangeValues();
        for (const SDL_Event& e : row.events) {
            Pump(fixture.context, e);
        }
        EXPECT_EQ(field->GetValue(), row.text);
        EXPECT_EQ(field->GetAttribute("value", std::string("?")), row.text);
        EXPECT_EQ(field->GetSelectionStart(), row.selection_start);
        EXPECT_EQ(field->GetSelectionEnd(), row.selection_end);
        // Comparing whole vectors also checks the count: {""} is one change to empty text, while
        // {} is no change.
        EXPECT_EQ(ChangeValues(), row.changes);
    }
}

// Text set through the attribute gets the same cleaning as pasted text, and the attribute reads
// back the cleaned form. In the invalid row the two bad bytes become one U+FFFD each.
TEST_F(InputControlTest, ValuesFromCodeAreCleanedCutAndSendNoChange) {
    const struct {
        std::string set;
        std::string value;
    } rows[] = {
        {"plain", "plain"},
        {"two\nlines", "two lines"},
        {"bad \xC0\xAF bytes", "bad \xEF\xBF\xBD\xEF\xBF\xBD bytes"},
        {std::string(3000, 'q'), std::string(ElementFormControlInput::kMaxLength, 'q')},
    };
    for (const auto& row : rows) {
        field->SetAttribute("value", row.set);
        EXPECT_EQ(field->GetValue(), row.value);
        EXPECT_EQ(field->GetAttribute("value", std::string()), row.value);
        // The caret lands after the last code point: 12 for the row with bad bytes, although its
        // cleaned text is 16 bytes long.
        EXPECT_EQ(field->GetCaret(), DecodeUtf8(row.value).size());
    }
    field->RemoveAttribute("value");
    EXPECT_EQ(field->GetValue(), "");
    // Nothing empties the record earlier in this test, so this covers every row and the removal.
    EXPECT_TRUE(ChangeValues().empty());
}

TEST_F(InputControlTest, PasswordsShowMasksAndAreNeitherCopiedNorCut) {
    field->SetAttribute("type", "password");
    // The literal is split because a hex escape takes in following hex digits, and "c" is one.
    field->SetAttribute("value", "s\xC3\xA9"
                                 "cret");
    EXPECT_TRUE(field->IsPassword());
    std::string masked;
    // One mask per code point: the value has six, in seven bytes.
    for (int i = 0; i < 6; i++) {
        masked += ElementFormControlInput::kMaskCharacter;
    }
    EXPECT_EQ(field->GetDisplayText(), masked);
    // A known text in the clipboard makes a copy or cut that got through visible.
    SDL_SetClipboardText("kept");
    Pump(fixture.context, Key(SDLK_a, kCtrl));
    Pump(fixture.context, Key(SDLK_c, kCtrl));
    Pump(fixture.context, Key(SDLK_x, kCtrl));
    char* clipboard = SDL_GetClipboardText();
    EXPECT_STREQ(clipboard, "kept");
    // SDL hands out a copy of the clipboard text that the caller has to free.
    SDL_free(clipboard);
    EXPECT_EQ(field->GetValue(), "s\xC3\xA9"
                                 "cret");
    // Without the type the real text shows again, so masking affects the display and not the
    // stored value.
    field->RemoveAttribute("type");
    EXPECT_EQ(field->GetDisplayText(), "s\xC3\xA9"
                                       "cret");
}

TEST_F(InputControlTest, DisabledFieldsTakeNoEditsButMoveTheCaret) {
    field->SetAttribute("value", "abc");
    field->SetAttribute("disabled", true);
    // Gives the paste something to insert, so an unchanged value means the paste was refused.
    SDL_SetClipboardText("zz");
    // Home comes last: the caret starts at 3 after the value is set and must reach 0 although the
    // field is disabled.
    for (const SDL_Event& e : {Text("x"), Key(SDLK_BACKSPACE), Key(SDLK_v, kCtrl), Key(SDLK_HOME)}) {
        Pump(fixture.context, e);
    }
    EXPECT_EQ(field->GetValue(), "abc");
    EXPECT_EQ(field->GetCaret(), 0u);
    EXPECT_TRUE(ChangeValues().empty());
}

// A listener on the document tells whether a key press went past the field. Plain F counts as
// typing and stays, Ctrl+V is an editing shortcut and stays, but Ctrl+F means nothing to the field
// and goes on.
TEST_F(InputControlTest, CaretAndTypingKeysStayInTheFieldOthersGoOn) {
    Recorder document_keys;
    fixture.document->AddEventListener(EventId::Keydown, &document_keys);
    const struct {
        SDL_Keycode key;
        Uint16 mod;
        bool goes_on;
    } rows[] = {
        {SDLK_LEFT, 0, false},   {SDLK_RIGHT, 0, false}, {SDLK_HOME, 0, false},  {SDLK_END, 0, false},
        {SDLK_DELETE, 0, false}, {SDLK_f, 0, false},     {SDLK_SPACE, 0, false}, {SDLK_v, kCtrl, false},
        {SDLK_UP, 0, true},      {SDLK_DOWN, 0, true},   {SDLK_ESCAPE, 0, true}, {SDLK_RETURN, 0, true},
        {SDLK_F15, 0, true},     {SDLK_f, kCtrl, true},
    };
    for (const auto& row : rows) {
        document_keys.seen.clear();
        Pump(fixture.context, Key(row.key, row.mod));
        EXPECT_EQ(!document_keys.seen.empty(), row.goes_on) << SDL_GetKeyName(row.key);
    }
    // The rows depend on this too: had a key such as Down or Escape moved the focus, later ones
    // would not have reached the field.
    EXPECT_EQ(fixture.context.GetFocusElement(), field);
    // The recorder is local while the document lives until the fixture is destroyed, so it has to
    // be detached before returning.
    fixture.document->RemoveEventListener(EventId::Keydown, &document_keys);
}

TEST_F(InputControlTest, TheFieldIsAVoidElementInMarkup) {
    Element* host = fixture.Add(fixture.document, "host");
    host->SetInnerRML("<input type=password value=\"a&amp;b\">tail</input>");
    // The field takes no content, so "tail" becomes its sibling, and the stray closing tag joins
    // that same text node.
    ASSERT_EQ(host->GetNumChildren(), 2);
    auto* parsed = dynamic_cast<ElementFormControlInput*>(host->GetChild(0));
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(parsed->GetValue(), "a&b");
    const std::string canonical = host->GetInnerRML();
    EXPECT_EQ(canonical, "<input type=\"password\" value=\"a&amp;b\"/>tail&lt;/input&gt;");
    // Parsing the written form again must reproduce it exactly. This also replaces the host's
    // children, so the field has to be fetched again afterwards.
    host->SetInnerRML(canonical);
    EXPECT_EQ(host->GetInnerRML(), canonical);
    // Inner markup set on a field itself leaves it a field that still shows its value.
    parsed = static_cast<ElementFormControlInput*>(host->GetChild(0));
    parsed->SetInnerRML("<b>x</b>");
    parsed->SetAttribute("value", "again");
    EXPECT_EQ(parsed->GetValue(), "again");
}

} // namespace
} // namespace xlateui::doc::test
