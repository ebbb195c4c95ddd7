/*
 * Builds the style rules that documents share and adds them to documents as they load.
 * build_base_body_rule makes a text from a typography row, the primary font and the fixed sheet;
 * load_style_sheet parses it, merges the given file into it, keeps the result in g_base and
 * registers the plugin. From then on the plugin combines g_base with the sheet of a loading
 * document. release_style_sheet undoes both steps, and g_base is the only state they share.
 */
#include "xlateui/base_style.h"

#include <cstdio>

#include "xlateui/doc/element_document.h"
#include "xlateui/doc/font.h"
#include "xlateui/doc/plugin.h"
#include "xlateui/style.h"

namespace xlateui {

namespace {

// Text in the body rule and PrimaryL here are theme colours, not CSS names, so the parser from
// register_color_hack_parser has to be in place before this text is parsed.
constexpr const char* kBaseSheet =
    "*, *:before, *:after { box-sizing: border-box; }\n"
    "div, p, h1 { display: block; }\n"
    "em { font-style: italic; }\n"
    "strong { font-weight: bold; }\n"
    "select { text-align: left; }\n"
    "p { text-align: left; }\n"
    "input.text, input.password, select, textarea { height: auto; }\n"
    "input.radio { flex: 0; width: 0dp; nav-up: auto; nav-right: auto; nav-down: auto; nav-left: auto; "
    "tab-index: auto; focus: auto; }\n"
    "input.checkbox { width: 20dp; height: 20dp; nav-up: auto; nav-right: auto; nav-down: auto; nav-left: auto; "
    "tab-index: auto; focus: auto; }\n"
    "scrollbarvertical, scrollbarhorizontal { margin: 0; border: 0; }\n"
    "scrollbarvertical slidertrack, scrollbarhorizontal slidertrack { background: PrimaryL; opacity: 0.05; }\n"
    "scrollbarvertical sliderbar, scrollbarhorizontal sliderbar { border-radius: 5dp; background: PrimaryL; "
    "opacity: 0.1; }\n"
    "scrollbarvertical sliderbar:hover:not(:active), scrollbarhorizontal sliderbar:hover:not(:active) "
    "{ opacity: 0.2; }\n"
    "scrollbarvertical sliderbar:active, scrollbarhorizontal sliderbar:active { opacity: 0.3; }\n"
    "scrollbarvertical sliderarrowdec, scrollbarvertical sliderarrowinc, scrollbarhorizontal sliderarrowdec, "
    "scrollbarhorizontal sliderarrowinc { width: 0; height: 0; }\n"
    "scrollbarvertical { width: 12dp; }\n"
    "scrollbarvertical slidertrack { width: 12dp; }\n"
    "scrollbarvertical sliderbar { width: 12dp; }\n"
    "scrollbarhorizontal { height: 12dp; }\n"
    "scrollbarhorizontal slidertrack { height: 12dp; }\n"
    "scrollbarhorizontal sliderbar { height: 12dp; }\n";

// Null before load_style_sheet and after release_style_sheet; a document loaded while it is null
// keeps its own rules alone.
std::shared_ptr<doc::StyleSheetContainer> g_base;

// Puts the base rules after each new document's own.
class InitializeBaseRcssPlugin final : public doc::Plugin {
public:
    int GetEventClasses() override { return EVT_DOCUMENT; }
    void OnDocumentLoad(doc::ElementDocument* document) override {
        if (!g_base) {
            return;
        }
        // A document without a sheet of its own has a null container here; the empty one stands
        // in, so it still gets the base rules.
        const doc::StyleSheetContainerPtr& own = document->GetStyleSheetContainer();
        const doc::StyleSheetContainer empty;
        document->SetStyleSheetContainer((own ? *own : empty).CombineStyleSheetContainer(*g_base));
    }
};

InitializeBaseRcssPlugin g_plugin;

// Drops the fraction, towards zero: 16.8 gives "16" and 0.5 gives "0". std::to_string on the float
// itself would write "16.800000" style text.
std::string whole(float value) {
    return std::to_string(static_cast<int>(value));
}

} // namespace

const std::string& build_base_body_rule() {
    // Built once, on the first call: the typography row and the font family of that moment stay in
    // the text, so a font family set later does not reach it.
    static const std::string rule = [] {
        const TypographyRow& t = get_typography(Typography{7});
        return "body {\n  width: 100%;\n  height: 100%;\n  color: Text;\n  font-size: " + whole(t.font_size) +
               "dp;\n  letter-spacing: " + whole(t.letter_spacing) + "dp;\n  line-height: " + whole(t.line_height) +
               "dp;\n  font-style: " + (t.italic ? "italic" : "normal") +
               ";\n  font-weight: " + std::to_string(t.font_weight) + ";\n  font-family: \"" +
               get_primary_font_family() + "\";\n}\n" + "\n" + kBaseSheet;
    }();
    return rule;
}

doc::StyleSheetError load_style_sheet(const std::filesystem::path& rcss_file) {
    auto base = std::make_shared<doc::StyleSheetContainer>();
    base->LoadStyleSheet(build_base_body_rule(), "xlateui base styles");
    // Parsed into a container of its own, so a file that fails part of the way leaves nothing in
    // the base.
    doc::StyleSheetContainer file;
    const doc::StyleSheetError error = file.LoadStyleSheetFile(rcss_file);
    if (error != doc::StyleSheetError::None) {
        // The local string owns the UTF-8 bytes that the call below points into.
        const std::u8string name = rcss_file.u8string();
        std::fprintf(stderr, "[brx][ui] the style sheet %s is not read: %s\n",
                     reinterpret_cast<const char*>(name.c_str()),
                     std::string(doc::GetStyleSheetErrorText(error)).c_str());
    } else {
        base->MergeStyleSheetContainer(file);
    }
    // Set even when the file failed, so documents still get the built-in rules while the caller
    // receives the error. It comes before the registration so that the plugin finds it at its
    // first document.
    g_base = std::move(base);
    doc::RegisterPlugin(&g_plugin);
    return error;
}

void release_style_sheet() {
    doc::UnregisterPlugin(&g_plugin);
    g_base.reset();
}

std::shared_ptr<const doc::StyleSheetContainer> get_base_style_sheet() {
    return g_base;
}

} // namespace xlateui
