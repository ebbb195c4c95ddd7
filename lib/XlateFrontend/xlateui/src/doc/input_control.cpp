// The field keeps its text as code points; "value" is the same text in
// UTF-8 at every moment. The text on screen is a text child laid out with
// white-space pre, plus one space, so that an empty field keeps its line.
#include "xlateui/doc/input_control.h"

#include <cmath>
#include <vector>

#include "xlateui/doc/context.h"
#include "xlateui/doc/font.h"
#include "xlateui/doc/input.h"

namespace xlateui::doc {

using namespace input;

namespace {

// Runs a one-line text field with caret, selection, clipboard and password mask. HandleEvent
// passes keys to HandleKey; Insert and EraseSelection edit text_, and Changed then carries the
// edit to value_, the attribute, the shown text and the scroll position before it sends the change
// event. A value set from outside takes the opposite way, through OnAttributeChange. Caret and
// anchor are code point indices no greater than the text's length, with the selection between them
// in either order. Offsets turns such indices into pixels for drawing, scrolling and mouse hits.
Clipboard* g_clipboard = nullptr;

// More than a full field of four-byte sequences; a larger clipboard is read
// only that far.
constexpr size_t kMaxPasteBytes = 64 * 1024;

// One line of text: tabs and line breaks become a space (CR LF one), other
// control characters go.
std::u32string Sanitise(std::u32string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        const char32_t c = text[i];
        // The CR is skipped and the LF after it becomes the space, so "a\r\nb" turns into "a b",
        // while two line feeds give two spaces.
        if (c == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') {
            continue;
        }
        if (c == U'\t' || c == U'\n' || c == U'\r') {
            out += U' ';
        } else if (c >= 0x20 && c != 0x7F) {
            out += c;
        }
    }
    return out;
}

// Counts on the key codes of the letters following KI_A without a gap.
constexpr int LetterKey(char letter) {
    return KI_A + (letter - 'a');
}

bool Flag(const Event& event, std::string_view name) {
    return event.GetParameter<int>(name, 0) != 0;
}

// Keys that type text: what a field takes must not also reach the menus
// around it (the letter F is a menu action).
bool TypesText(int key) {
    return key == KI_SPACE || (key >= KI_0 && key <= KI_Z);
}

} // namespace

// Shared by all fields and not owned here. Null turns copying and pasting off, and the clipboard
// has to outlive its registration.
void SetClipboard(Clipboard* clipboard) {
    g_clipboard = clipboard;
}

Clipboard* GetClipboard() {
    return g_clipboard;
}

ElementFormControlInput::ElementFormControlInput(std::string tag) : Element(std::move(tag)) {
    SetProperty(PropertyId::WhiteSpace, Property::Keyword(style::WhiteSpace::Pre));
    SetProperty(PropertyId::OverflowX, Property::Keyword(style::Overflow::Hidden));
    SetProperty(PropertyId::OverflowY, Property::Keyword(style::Overflow::Hidden));
    for (const EventId id : {EventId::Keydown, EventId::Textinput, EventId::Mousedown, EventId::Mousemove,
                             EventId::Mouseup, EventId::Blur}) {
        AddEventListener(id, &listener_);
    }
    SyncShownText();
}

// The listener is a member and is gone before the Element base is torn down, so it is detached
// first. The event list must match the constructor's.
ElementFormControlInput::~ElementFormControlInput() {
    for (const EventId id : {EventId::Keydown, EventId::Textinput, EventId::Mousedown, EventId::Mousemove,
                             EventId::Mouseup, EventId::Blur}) {
        RemoveEventListener(id, &listener_);
    }
}

bool ElementFormControlInput::IsPassword() const {
    return GetAttribute("type", std::string()) == "password";
}

bool ElementFormControlInput::IsDisabled() const {
    return HasAttribute("disabled");
}

// The mask has one character per code point, not per byte, so indices into text_ also fit the
// shown text.
std::string ElementFormControlInput::GetDisplayText() const {
    if (!IsPassword()) {
        return value_;
    }
    std::string out;
    out.reserve(text_.size() * kMaskCharacter.size());
    for (size_t i = 0; i < text_.size(); i++) {
        out += kMaskCharacter;
    }
    return out;
}

void ElementFormControlInput::SetSelectionRange(size_t anchor, size_t caret) {
    anchor_ = std::min(anchor, text_.size());
    caret_ = std::min(caret, text_.size());
    KeepCaretVisible();
}

const ElementText* ElementFormControlInput::FindShownText() const {
    for (int i = 0; i < GetNumChildren(); i++) {
        if (const auto* text = dynamic_cast<const ElementText*>(GetChild(i))) {
            return text;
        }
    }
    return nullptr;
}

// Made again when something took it away (inner markup replaces children).
ElementText* ElementFormControlInput::ShownText() {
    if (const ElementText* text = FindShownText()) {
        return const_cast<ElementText*>(text);
    }
    return static_cast<ElementText*>(AppendChild(std::make_unique<ElementText>(" ")));
}

void ElementFormControlInput::SyncShownText() {
    ElementText* shown = ShownText();
    std::string text = GetDisplayText() + " ";
    // Leaves an unchanged text node alone; the field calls this after events that may not alter
    // what is shown, such as a new type.
    if (shown->GetText() != text) {
        shown->SetText(std::move(text));
    }
}

// Takes over a value set from outside: cleans and cuts it, then puts the caret at the end with
// nothing selected. It sends no change event, unlike an edit by the user.
void ElementFormControlInput::OnAttributeChange(const std::vector<std::string>& changed_attributes) {
    Element::OnAttributeChange(changed_attributes);
    for (const std::string& name : changed_attributes) {
        // While the field itself writes the attribute this branch is skipped; otherwise each typed
        // letter would send the caret to the end.
        if (name == "value" && !writing_value_) {
            const std::string set = GetAttribute("value", std::string());
            text_ = Sanitise(DecodeUtf8(set));
            // Insert subtracts the length from kMaxLength without a check, so the text must not
            // grow past it anywhere.
            if (text_.size() > kMaxLength) {
                text_.resize(kMaxLength);
            }
            value_ = EncodeUtf8(text_);
            if (value_ != set) {
                // Cut or cleaned: the attribute says what the field holds.
                writing_value_ = true;
                SetAttribute("value", value_);
                writing_value_ = false;
            }
            caret_ = anchor_ = text_.size();
            SyncShownText();
            KeepCaretVisible();
        } else if (name == "type") {
            SyncShownText();
        }
    }
}

void ElementFormControlInput::HandleEvent(Event& event) {
    if (event.GetTargetElement() != this) {
        return;
    }
    switch (event.GetId()) {
        case EventId::Keydown:
            HandleKey(event);
            break;
        case EventId::Textinput: {
            // Typed text stops here even when the field is disabled and ignores it.
            event.StopPropagation();
            if (!IsDisabled() && Insert(DecodeUtf8(event.GetParameter<std::string>("text", {})))) {
                Changed();
            }
            break;
        }
        case EventId::Mousedown:
            // A press without a button parameter reads as -1 and does nothing. The left button
            // drops the selection and sets the anchor from which a drag extends.
            if (event.GetParameter<int>("button", -1) == 0) {
                selecting_ = true;
                MoveCaret(IndexAt(event.GetParameter<float>("mouse_x", 0)), false);
            }
            break;
        case EventId::Mousemove:
            // The press may have ended outside the field.
            if (selecting_ && IsPseudoClassSet("active")) {
                MoveCaret(IndexAt(event.GetParameter<float>("mouse_x", 0)), true);
            } else {
                selecting_ = false;
            }
            break;
        case EventId::Mouseup:
        case EventId::Blur:
            selecting_ = false;
            break;
        default:
            break;
    }
}

// Keys the field acts on stop propagating at the end; a plain return lets a key travel on.
void ElementFormControlInput::HandleKey(Event& event) {
    const int key = event.GetParameter<int>("key_identifier", KI_UNKNOWN);
    const bool shift = Flag(event, "shift_key");
    const bool ctrl = Flag(event, "ctrl_key");
    const bool alt = Flag(event, "alt_key");
    bool changed = false;
    switch (key) {
        case KI_LEFT:
            // Without Shift an existing selection collapses to its edge instead of moving the
            // caret by one: with 2 to 5 selected, Left goes to 2 and Right to 5.
            if (!shift && caret_ != anchor_) {
                MoveCaret(GetSelectionStart(), false);
            } else {
                MoveCaret(caret_ > 0 ? caret_ - 1 : 0, shift);
            }
            break;
        case KI_RIGHT:
            if (!shift && caret_ != anchor_) {
                MoveCaret(GetSelectionEnd(), false);
            } else {
                MoveCaret(std::min(caret_ + 1, text_.size()), shift);
            }
            break;
        case KI_HOME:
            MoveCaret(0, shift);
            break;
        case KI_END:
            MoveCaret(text_.size(), shift);
            break;
        case KI_BACK:
        case KI_DELETE:
            if (IsDisabled()) {
                break;
            }
            // With nothing selected, the neighbouring code point is selected first, so
            // EraseSelection serves both cases. Backspace with the caret at 3 sets the anchor to 2
            // and removes one code point; at the start of the text nothing is selected and nothing
            // changes.
            if (caret_ == anchor_) {
                // The code point before (Backspace) or after (Delete) the caret.
                if (key == KI_BACK && caret_ > 0) {
                    anchor_ = caret_ - 1;
                } else if (key == KI_DELETE && caret_ < text_.size()) {
                    anchor_ = caret_ + 1;
                }
            }
            changed = EraseSelection();
            break;
        default:
            if (ctrl && !alt && key == LetterKey('a')) {
                anchor_ = 0;
                MoveCaret(text_.size(), true);
            } else if (ctrl && !alt && (key == LetterKey('c') || key == LetterKey('x'))) {
                Copy(key == LetterKey('x'));
                return; // a cut has sent its change
            } else if (ctrl && !alt && key == LetterKey('v')) {
                if (!IsDisabled() && GetClipboard()) {
                    std::string pasted = GetClipboard()->GetText();
                    if (pasted.size() > kMaxPasteBytes) {
                        pasted.resize(kMaxPasteBytes);
                    }
                    changed = Insert(DecodeUtf8(pasted));
                }
            } else if (TypesText(key) && !ctrl && !alt && !IsDisabled()) {
                // The text comes as textinput; the key itself stays here.
            } else {
                return; // Up, Down, Tab, Return and the rest go on
            }
            break;
    }
    event.StopPropagation();
    if (changed) {
        Changed();
    }
}

// Leaves the caret at the selection's start and tells whether text went away. Only text_ is
// edited, so the caller has to run Changed after a true result.
bool ElementFormControlInput::EraseSelection() {
    const size_t start = GetSelectionStart();
    const size_t end = GetSelectionEnd();
    caret_ = anchor_ = start;
    if (start == end) {
        return false;
    }
    text_.erase(start, end - start);
    return true;
}

// Replaces the selection. Room is counted after the erase, so a full field with three code points
// selected still takes three; what does not fit is cut off. True also when only the erase changed
// something. As with EraseSelection, Changed is left to the caller.
bool ElementFormControlInput::Insert(std::u32string_view text) {
    std::u32string clean = Sanitise(text);
    const bool erased = EraseSelection();
    const size_t room = kMaxLength - text_.size();
    if (clean.size() > room) {
        clean.resize(room);
    }
    text_.insert(caret_, clean);
    caret_ = anchor_ = caret_ + clean.size();
    return erased || !clean.empty();
}

// With extend the anchor stays and the selection grows or shrinks; without it the anchor follows
// and the selection is gone.
void ElementFormControlInput::MoveCaret(size_t to, bool extend) {
    caret_ = std::min(to, text_.size());
    if (!extend) {
        anchor_ = caret_;
    }
    KeepCaretVisible();
}

void ElementFormControlInput::Copy(bool cut) {
    // A password is neither copied nor cut out.
    if (IsPassword() || caret_ == anchor_ || !GetClipboard()) {
        return;
    }
    const size_t start = GetSelectionStart();
    GetClipboard()->SetText(EncodeUtf8(std::u32string_view(text_).substr(start, GetSelectionEnd() - start)));
    // Cutting in a disabled field still copies, but removes nothing.
    if (cut && !IsDisabled() && EraseSelection()) {
        Changed();
    }
}

void ElementFormControlInput::Changed() {
    // Comes before the rest: Offsets shapes the display text made from value_ but sizes its table
    // by text_, so KeepCaretVisible needs the two to agree.
    value_ = EncodeUtf8(text_);
    writing_value_ = true;
    SetAttribute("value", value_);
    writing_value_ = false;
    SyncShownText();
    KeepCaretVisible();
    // Last: a listener may destroy the field.
    DispatchEvent(EventId::Change, {{"value", value_}});
}

// Entry i is the left edge of code point i, and one extra entry marks the end of the text.
// Advances of 8, 6 and 7 give 0, 8, 14, 21. If one glyph of 12 covers two code points, the result
// is 0, 12, 12, so the boundary inside it falls on its right edge. Without a font the entries are
// zeros, but their number stays right for indexing.
std::vector<float> ElementFormControlInput::Offsets() const {
    std::vector<float> offsets(text_.size() + 1, 0.0f);
    const ComputedValues v = GetComputedValues();
    const FontHandle font =
        GetFontHandle(v.font_family, v.font_size, v.font_weight, v.font_style == style::FontStyle::Italic);
    if (font.face < 0 || text_.empty()) {
        return offsets;
    }
    // A glyph's advance belongs to the code point its cluster starts at;
    // the shown text has one code point per code point of the value.
    const ShapedRun& run = ShapeText(font, DecodeUtf8(GetDisplayText()));
    for (const ShapedGlyph& g : run.glyphs) {
        if (g.cluster < text_.size()) {
            offsets[g.cluster + 1] += g.advance + v.letter_spacing;
        }
    }
    for (size_t i = 1; i < offsets.size(); i++) {
        offsets[i] += offsets[i - 1];
    }
    return offsets;
}

float ElementFormControlInput::OffsetOf(size_t index) const {
    const std::vector<float> offsets = Offsets();
    return offsets[std::min(index, offsets.size() - 1)];
}

size_t ElementFormControlInput::IndexAt(float x) const {
    const ElementText* shown = FindShownText();
    if (!shown) {
        return text_.size();
    }
    const float along = x - shown->GetAbsoluteOffset(BoxArea::Border).x;
    const std::vector<float> offsets = Offsets();
    // The nearest boundary between code points.
    size_t best = 0;
    for (size_t i = 1; i < offsets.size(); i++) {
        // With boundaries at 0, 8 and 14, a click at 10 picks index 1, being 2 away rather than 4.
        // A tie stays with the lower index, and a click left of the text gives 0.
        if (std::fabs(along - offsets[i]) < std::fabs(along - offsets[best])) {
            best = i;
        }
    }
    return best;
}

// Scrolls by the least that brings the caret into view and keeps one pixel for the caret itself:
// at offset 120 in a field 100 wide the scroll becomes 21. Before layout the width is 0 and
// nothing moves.
void ElementFormControlInput::KeepCaretVisible() {
    const float width = GetBox().content.x;
    if (width <= 0) {
        return;
    }
    const float at = OffsetOf(caret_);
    float scroll = GetScrollLeft();
    if (at < scroll) {
        scroll = at;
    } else if (at + 1 > scroll + width) {
        scroll = at + 1 - width;
    }
    if (scroll != GetScrollLeft()) {
        SetScrollLeft(scroll);
    }
}

FieldRect ElementFormControlInput::GetCaretRect() const {
    const ElementText* shown = FindShownText();
    if (!shown) {
        return {};
    }
    const Context* context = GetContext();
    // Scales with the pixel ratio in whole pixels and never below one: a ratio of 1.5 gives 2. The
    // left edge is rounded as well, which keeps the caret sharp.
    const float width = std::max(1.0f, std::round(context ? context->GetDensityIndependentPixelRatio() : 1.0f));
    const Vector2f at = shown->GetAbsoluteOffset(BoxArea::Border);
    const float left = std::round(at.x + OffsetOf(caret_));
    return {left, at.y, left + width, at.y + shown->GetBox().Size(BoxArea::Border).y};
}

FieldRect ElementFormControlInput::GetSelectionRect() const {
    const ElementText* shown = FindShownText();
    if (!shown || caret_ == anchor_) {
        return {};
    }
    const Vector2f at = shown->GetAbsoluteOffset(BoxArea::Border);
    const std::vector<float> offsets = Offsets();
    // The start and end of the selection are ordered, so the rectangle is never inside out,
    // whichever way it was dragged. Selecting 1 to 3 with offsets 0, 8, 14, 21 covers 8 to 21.
    return {at.x + offsets[GetSelectionStart()], at.y, at.x + offsets[GetSelectionEnd()],
            at.y + shown->GetBox().Size(BoxArea::Border).y};
}

} // namespace xlateui::doc
