// "xlate-color": an inline run of text coloured by one of five accent
// attributes ("primary", "secondary", "warning", "danger", "success"), named
// without a value. The names are matched exactly; when one change names
// several, the last one's colour stays.
#pragma once

#include <string>
#include <vector>

#include "xlateui/doc/element.h"

namespace xlateui {

class ElementColor : public doc::Element {
public:
    explicit ElementColor(std::string tag);

protected:
    void OnAttributeChange(const std::vector<std::string>& changed_attributes) override;
};

// Registers ElementColor's instancer under "xlate-color" (UI start-up).
void register_element_color_instancer();

} // namespace xlateui
