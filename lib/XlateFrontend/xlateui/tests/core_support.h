// Fixtures of the toolkit-core tests: a library context "main" installed for
// the contexts, a recording error box, a test theme, and helpers that lay a
// context's document out and press keys on it.
#pragma once

#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "xlateui/doc/context.h"
#include "xlateui/document.h"
#include "xlateui/element.h"
#include "xlateui/program_config.h"
#include "xlateui/style.h"
#include "xlateui/theme.h"
#include "xlateui/ui_context.h"

namespace xlateui::test {

// A test theme: entry i is (i, 2i, 3i, 100 + i).
inline Color test_theme(ThemeColor c) {
    const int i = static_cast<int>(c);
    return {static_cast<uint8_t>(i), static_cast<uint8_t>(2 * i), static_cast<uint8_t>(3 * i),
            static_cast<uint8_t>(100 + i)};
}

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        program_config::set_program_name("Core Test");
        set_error_box_sink(
            [this](const std::string& title, const std::string& text) { boxes.push_back(title + ": " + text); });
        install_theme_colors(test_theme);
        install_library_context(&library);
    }
    void TearDown() override {
        destroy_all_contexts();
        install_library_context(nullptr);
        set_error_box_sink(nullptr);
    }

    // A context with its document shown and laid out at the library's size.
    ContextId shown_context() {
        const ContextId id = create_context();
        id.get_rml_document()->Show(doc::ModalFlag::None, doc::FocusFlag::Document);
        return id;
    }
    void layout() { library.Update(); }
    bool press(doc::input::KeyIdentifier key) { return library.ProcessKeyDown(key, 0); }

    doc::Context library{"main", {400, 300}};
    std::vector<std::string> boxes;
};

// The widgets' tests: the program's theme over the test theme, and a shown
// context kept open for the test, whose root is the widgets' parent.
class WidgetTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        theme::install();
        context = shown_context();
        context.open();
        root = context.get_root_element();
    }
    void TearDown() override {
        context.close();
        CoreTest::TearDown();
    }

    static doc::Property dp(float v) { return doc::Property(v, doc::Unit::Dp); }
    // A property in force on the library element (inline: base and active
    // state styles).
    static doc::Property local(const Element& e, doc::PropertyId id) {
        const doc::Property* p = e.get_base()->GetLocalProperty(id);
        return p ? *p : doc::Property();
    }
    // A theme colour as a property, with its own alpha or the one given.
    static doc::Property theme_colour(ThemeColor c, int alpha = -1) {
        const Color t = theme::get_theme_color(c);
        return doc::Property::Colour({t.r, t.g, t.b, static_cast<uint8_t>(alpha < 0 ? t.a : alpha)});
    }

    ContextId context;
    Element* root = nullptr;
};

// Sends standard output to standard error, where death tests read.
inline void stdout_to_stderr() {
    std::fflush(stdout);
    dup2(2, 1);
}

// A plain element with a fixed type name, as widgets give theirs.
class Label : public Element {
public:
    Label(ResourceId id, Element* parent, bool can_set_text = true) : Element(id, parent, 0, "div", can_set_text) {}
    std::string_view get_type_name() const override { return "Label"; }
};

// Records every event delivered to it.
class Probe : public Element {
public:
    Probe(ResourceId id, Element* parent, uint32_t mask, std::string tag = "div")
        : Element(id, parent, mask, std::move(tag), false) {}
    void process_event(const Event& event) override { seen.push_back(event); }
    std::vector<Event> seen;
};

} // namespace xlateui::test
