// The frame of every settings page: a column of an optional header bar, a
// body split into a left and a right column, and an optional footer bar.
// The bars are also the modal's title bar. Only elements and styles; none
// handles events of its own.
#pragma once

#include <cstdint>

#include "xlateui/element.h"

namespace xlateui {

class Container;

// A bar with a left and a right group of controls; as a header a line under
// it, as a footer a line above it and rounded bottom corners.
class ConfigHeaderFooter : public Element {
public:
    ConfigHeaderFooter(ResourceId id, Element* parent, bool is_header);
    std::string_view get_type_name() const override { return "ConfigHeaderFooter"; }

    Container* left = nullptr;
    Container* right = nullptr;
};

class ConfigBody : public Element {
public:
    ConfigBody(ResourceId id, Element* parent);
    std::string_view get_type_name() const override { return "ConfigBody"; }

    Element* left = nullptr;
    Element* right = nullptr;
};

class ConfigPage : public Element {
public:
    // events is the element event mask, so a derived page picks what it
    // receives.
    ConfigPage(ResourceId id, Element* parent, uint32_t events);
    std::string_view get_type_name() const override { return "ConfigPage"; }

    // The bars exist from construction and are only shown and hidden.
    ConfigHeaderFooter* add_header();
    void remove_header();
    // The page's own bottom corners are square while the footer shows.
    ConfigHeaderFooter* add_footer();
    void remove_footer();

    ConfigHeaderFooter* header = nullptr;
    ConfigBody* body = nullptr;
    ConfigHeaderFooter* footer = nullptr;

private:
    void set_bottom_radius(float radius);
};

} // namespace xlateui
