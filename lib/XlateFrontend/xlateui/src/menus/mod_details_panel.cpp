// The mod details panel: its layout and how the mod menu fills it.
#include "xlateui/mod_details_panel.h"

#include "xlateui/button.h"
#include "xlateui/label.h"
#include "xlateui/launcher.h"
#include "xlateui/toggle.h"

namespace xlateui {

namespace {

// Builds a plain flex container, registered for no events, in the context that is open now, so a
// context must be open when this runs.
Element* make_column(Element* parent) {
    Element* column = get_current_context_id().create_element<Element>(parent, 0u, std::string("div"), false);
    column->set_display(Display::Flex);
    column->set_flex_direction(FlexDirection::Column);
    return column;
}

// Takes a column and overrides only its direction and cross-axis alignment, so what make_column
// sets later also reaches rows.
Element* make_row(Element* parent) {
    Element* row = make_column(parent);
    row->set_flex_direction(FlexDirection::Row);
    row->set_align_items(AlignItems::Center);
    return row;
}

// The separator goes in front of each name, so none trails: "A" and "B" give "Authors: A, B", and
// an empty list gives just "Authors:".
std::string authors_line(const std::vector<std::string>& authors) {
    std::string line = "Authors:";
    for (std::size_t i = 0; i < authors.size(); ++i) {
        line += i == 0 ? " " : ", ";
        line += authors[i];
    }
    return line;
}

} // namespace

// Reason 0 means that no block reason applies. A mod can still be locked then, because
// ModMenu::mod_selected also locks mods that were enabled automatically; that is the case the
// fixed sentence covers.
std::string mod_locked_text(uint32_t block_reason) {
    if (block_reason == 0) {
        return "A currently enabled mod requires this mod";
    }
    return xlate::mods::get_mod_block_reason_text(static_cast<xlate::mods::ModBlockReason>(block_reason));
}

ModDetailsPanel::ModDetailsPanel(ResourceId id, Element* parent) : Element(id, parent, 0, "div", false) {
    const ContextId context = get_current_context_id();
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Column);
    set_width(100, Unit::Percent);
    set_height(100, Unit::Percent);
    set_padding(16, Unit::Dp);
    set_gap(16, Unit::Dp);
    set_color(ThemeColor::Text);

    Element* header = make_row(this);
    header->set_gap(16, Unit::Dp);
    thumbnail_ = context.create_element<Image>(header, "");
    thumbnail_->set_width(100, Unit::Dp);
    thumbnail_->set_height(100, Unit::Dp);
    // The minimum size stops the flex row from squeezing the image when the title beside it is
    // long.
    thumbnail_->set_min_width(100, Unit::Dp);
    thumbnail_->set_min_height(100, Unit::Dp);
    thumbnail_->set_background_color(ThemeColor::BGOverlay);
    Element* names = make_column(header);
    names->set_gap(4, Unit::Dp);
    title_label_ = context.create_element<Label>(names, LabelStyle::Large);
    version_label_ = context.create_element<Label>(names, LabelStyle::Normal);
    version_label_->set_color(ThemeColor::TextDim);
    authors_label_ = context.create_element<Label>(names, LabelStyle::Normal);
    authors_label_->set_color(ThemeColor::TextDim);

    description_label_ = context.create_element<Label>(this, LabelStyle::Normal);
    // The description takes the height that the header and the controls leave, which keeps the
    // controls at the bottom. A longer text scrolls inside its own box.
    description_label_->set_flex_grow(1);
    description_label_->set_overflow_y(Overflow::Auto);
    description_label_->set_white_space(WhiteSpace::Prewrap);

    Element* controls = make_row(this);
    controls->set_gap(16, Unit::Dp);
    enable_toggle_ = context.create_element<Toggle>(controls, false);
    // The callback is looked up at each press, not now: the menu sets it only after this
    // constructor has returned.
    enable_toggle_->add_checked_callback([this](bool checked) {
        if (mod_toggled_callback_) {
            mod_toggled_callback_(checked);
        }
    });
    locked_label_ = context.create_element<Label>(controls, LabelStyle::Small);
    locked_label_->set_color(ThemeColor::TextDim);
    // When shown, the label takes the spare width and so pushes the configure button to the far
    // end of the row.
    locked_label_->set_flex_grow(1);
    locked_label_->set_display(Display::None);
    configure_button_ = context.create_element<Button>(controls, "Configure", ButtonStyle::Secondary, 48);
    configure_button_->add_pressed_callback([this] {
        if (mod_configure_callback_) {
            mod_configure_callback_();
        }
    });
}

// Only displays what the caller worked out; the rules that tie enabled, locked and toggle_allowed
// together are in ModMenu::mod_selected.
void ModDetailsPanel::set_mod_details(const xlate::mods::ModDetails& details, const std::string& thumbnail,
                                      bool enabled, bool toggle_allowed, bool locked, bool configurable,
                                      uint32_t block_reason) {
    mod_details_ = details;
    thumbnail_->set_src(thumbnail);
    title_label_->set_text(details.display_name);
    version_label_->set_text(details.version.to_string());
    authors_label_->set_text(authors_line(details.authors));
    description_label_->set_text(details.description);
    enable_toggle_->set_checked(enabled);
    enable_toggle_->set_enabled(toggle_allowed);
    configure_button_->set_enabled(configurable);
    locked_label_->set_display(locked ? Display::Block : Display::None);
    // The text is set only for a locked mod, since reason 0 would otherwise claim that another mod
    // requires this one. An unlocked mod keeps the old text in the hidden label.
    if (locked) {
        locked_label_->set_text(mod_locked_text(block_reason));
    }
}

} // namespace xlateui
