// Any bytes must parse as a style sheet without a crash; every rule kept
// has a selector of whole compounds and declarations of defined ids, and
// every report names the source with a line inside the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "xlateui/doc/style_sheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace xlateui::doc;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    StyleSheetContainer sheet;
    const auto reports = sheet.LoadStyleSheet(text, "fuzz.rcss");
    const long lines = 1 + std::count(text.begin(), text.end(), '\n');
    for (const StyleSheetReport& r : reports) {
        if (r.source != "fuzz.rcss" || r.line < 1 || r.line > lines) {
            std::abort();
        }
    }
    for (const StyleRule& rule : sheet.GetRules()) {
        const ComplexSelector& s = rule.selector;
        if (s.compounds.empty() || s.combinators.size() + 1 != s.compounds.size()) {
            std::abort();
        }
        for (const Declaration& d : rule.declarations) {
            if (d.first == PropertyId::Invalid || d.first >= PropertyId::NumDefinedIds) {
                std::abort();
            }
        }
    }
    return 0;
}
