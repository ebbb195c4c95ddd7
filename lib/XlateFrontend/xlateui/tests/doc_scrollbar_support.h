// The base sheet's scrollbar rules (the theme's PrimaryL spelled as a
// plain colour) and a document styled by them.
#pragma once

#include <memory>
#include <string>

#include "doc_paint_support.h"
#include "xlateui/doc/style_sheet.h"

namespace xlateui::doc::test {

// Builds a parsed sheet for tests that need styled scrollbars: the rules made here are joined with
// a caller's own, loaded as one sheet and set on the document. The sliderbar's opacity goes from
// 0.1 at rest to 0.2 hovered and 0.3 pressed, and :not(:active) keeps the hover rule out while
// both states hold. The arrows have zero size, so they take nothing from the bar's length.
inline std::string ScrollbarRules() {
    return "scrollbarvertical, scrollbarhorizontal { margin: 0; border: 0; }\n"
           "scrollbarvertical slidertrack, scrollbarhorizontal slidertrack { background: #cad4ff; opacity: 0.05; }\n"
           "scrollbarvertical sliderbar, scrollbarhorizontal sliderbar { border-radius: 5dp; background: #cad4ff; "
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
}

// Extra rules come after the shared ones in the same text, so at equal specificity they win. A
// report fails the test but does not stop it: the sheet is set all the same.
inline void UseSheet(ElementDocument* document, const std::string& extra = {}) {
    auto sheet = std::make_shared<StyleSheetContainer>();
    const std::vector<StyleSheetReport> reports = sheet->LoadStyleSheet(ScrollbarRules() + extra, "test sheet");
    EXPECT_TRUE(reports.empty()) << (reports.empty() ? "" : FormatStyleSheetReport(reports[0]));
    document->SetStyleSheetContainer(sheet);
}

} // namespace xlateui::doc::test
