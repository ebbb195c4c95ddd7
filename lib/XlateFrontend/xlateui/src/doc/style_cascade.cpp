// Selector matching and the cascade: every rule of the document's
// container is tried on an element; among the matching declarations of a
// property the highest specificity wins, then the later rule. Inline
// properties stay above all of them (Element::GetProperty).
#include <variant>

#include "xlateui/doc/element_document.h"
#include "xlateui/doc/style_sheet.h"

namespace xlateui::doc {

namespace {

// The bare [name] form asks only that the attribute exists. A value test compares exactly and
// needs a Variant that holds a std::string, so an attribute stored as another type passes [name]
// but not [name=value].
bool MatchesAttribute(const AttributeSelector& a, const Element& e) {
    const Variant* value = e.GetAttribute(a.name);
    if (!value) {
        return false;
    }
    if (!a.has_value) {
        return true;
    }
    const std::string* text = std::get_if<std::string>(value);
    return text && *text == a.value;
}

// Empty tag and id fields put no condition on the element. A compound with a pseudo-element
// matches no element, so a ::before rule is parsed and kept but styles nothing.
bool MatchesCompound(const CompoundSelector& c, const Element& e) {
    if (c.pseudo_element || (!c.tag.empty() && c.tag != e.GetTagName()) || (!c.id.empty() && c.id != e.GetId())) {
        return false;
    }
    for (const std::string& name : c.classes) {
        if (!e.IsClassSet(name)) {
            return false;
        }
    }
    for (const AttributeSelector& a : c.attributes) {
        if (!MatchesAttribute(a, e)) {
            return false;
        }
    }
    for (const std::string& name : c.pseudo_classes) {
        if (!e.IsPseudoClassSet(name)) {
            return false;
        }
    }
    // One matching negation is enough to refuse: :not(.a):not(.b) needs an element with neither
    // class.
    for (const CompoundSelector& n : c.negations) {
        if (MatchesCompound(n, e)) {
            return false;
        }
    }
    return true;
}

// Works from right to left: compounds[index] is tried on e and the rest on its ancestors.
// combinators[index - 1] joins compounds[index - 1] to compounds[index].
bool MatchesFrom(const ComplexSelector& s, size_t index, const Element& e) {
    if (!MatchesCompound(s.compounds[index], e)) {
        return false;
    }
    if (index == 0) {
        return true;
    }
    const Element* parent = e.GetParentNode();
    if (s.combinators[index - 1] == Combinator::Child) {
        return parent && MatchesFrom(s, index - 1, *parent);
    }
    // The nearest matching ancestor can still fail further left, so the search goes on upwards.
    // Take "a > b c" on a c inside b inside b inside a: the inner b has no a as its parent, the
    // outer one has.
    for (const Element* a = parent; a; a = a->GetParentNode()) {
        if (MatchesFrom(s, index - 1, *a)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool MatchesSelector(const ComplexSelector& selector, const Element& element) {
    // MatchesFrom indexes both lists unchecked, so n compounds must come with n - 1 combinators.
    if (selector.compounds.empty() || selector.combinators.size() + 1 != selector.compounds.size()) {
        return false;
    }
    return MatchesFrom(selector, selector.compounds.size() - 1, element);
}

class StyleEngine {
public:
    static void Update(ElementDocument& document) {
        if (!document.style_dirty_ && !document.style_child_dirty_) {
            return;
        }
        StyleEngine engine(document);
        engine.Visit(document, false);
    }

private:
    explicit StyleEngine(ElementDocument& document) : document_(document) {}

    // A stale element forces its whole subtree, since Child and Descendant selectors make a
    // descendant's match depend on its ancestors. style_child_dirty_ alone only leads the walk
    // downwards, so a stale element is reached only if each of its ancestors carries one of the
    // flags.
    void Visit(Element& e, bool force) {
        force = force || e.style_dirty_;
        if (force) {
            Cascade(e);
        }
        if (force || e.style_child_dirty_) {
            for (const ElementPtr& child : e.children_) {
                Visit(*child, force);
            }
            for (const ElementPtr& bar : e.scrollbars_) {
                if (bar) {
                    Visit(*bar, force);
                }
            }
        }
        e.style_dirty_ = false;
        e.style_child_dirty_ = false;
    }

    void Cascade(Element& e) {
        // Built from nothing each time, so a property whose rule no longer matches drops out.
        std::map<PropertyId, Property> next;
        const StyleSheetContainer* sheet = document_.style_sheet_.get();
        // Text runs take their style from their parent alone.
        if (sheet && e.GetTagName() != "#text") {
            for (const StyleRule& rule : sheet->GetRules()) {
                if (!MatchesSelector(rule.selector, e)) {
                    continue;
                }
                for (const auto& [id, property] : rule.declarations) {
                    auto it = next.find(id);
                    // The >= lets the later rule win a tie. With .a (1000) before div (1), the div
                    // value does not replace the first one; with .a before .b, the .b value does.
                    if (it == next.end() || rule.selector.specificity >= it->second.specificity) {
                        Property p = property;
                        p.specificity = rule.selector.specificity;
                        next.insert_or_assign(id, std::move(p));
                    }
                }
            }
        }
        // The comparison must come before the move, as it reads the old values and may also mark
        // the layout stale.
        if (!SameValues(e.sheet_properties_, next, e)) {
            e.sheet_properties_ = std::move(next);
        }
        document_.restyle_count_++;
    }

    // Compares the old and new sheet values; a difference in a property
    // that affects layout makes the layout stale.
    static bool SameValues(const std::map<PropertyId, Property>& old, const std::map<PropertyId, Property>& next,
                           Element& e) {
        // Equal sizes are not enough, so both maps are walked: the first loop finds new and
        // changed properties, the second those that went away.
        bool same = old.size() == next.size();
        bool layout = false;
        const auto differs = [&](PropertyId id) {
            same = false;
            layout = layout || PropertyAffectsLayout(id);
        };
        for (const auto& [id, p] : next) {
            const auto it = old.find(id);
            if (it == old.end() || !(it->second == p)) {
                differs(id);
            }
        }
        for (const auto& [id, p] : old) {
            if (!next.count(id)) {
                differs(id);
            }
        }
        if (layout) {
            e.DirtyLayout();
        }
        return same;
    }

    ElementDocument& document_;
};

void ElementDocument::UpdateStyle() {
    StyleEngine::Update(*this);
}

// A null container is accepted: Cascade then finds no rules and leaves the sheet properties empty.
void ElementDocument::SetStyleSheetContainer(StyleSheetContainerPtr container) {
    style_sheet_ = std::move(container);
    DirtyStyle();
}

} // namespace xlateui::doc
