// The context's operations on their own: repeated names, indices past the
// stored lists, and moves.
#include <gtest/gtest.h>

#include "xlate/xlator/context.h"

namespace Xlator::test {

// Exercises the Context's add operations directly, without a translator or any files. The tests
// pin down which lists accept repeats, which index a name leads to afterwards and which calls are
// refused. Dependencies come first in the order of calls, because imports and dependency events
// refer to them by index.
TEST(XlatorContext, FreshContextIsEmptyWithItsInitialFlags) {
    const Context context;
    EXPECT_TRUE(context.sections.empty());
    EXPECT_TRUE(context.functions.empty());
    EXPECT_TRUE(context.symbols_by_name.empty());
    EXPECT_TRUE(context.dependencies.empty());
    EXPECT_FALSE(context.all_base_sections_relocatable);
    EXPECT_TRUE(context.skip_symbol_validation);
    EXPECT_FALSE(context.lookup_all_calls);
    EXPECT_FALSE(context.trace);
}

TEST(XlatorContext, DependenciesAreStoredOnceAndGrowTheirMaps) {
    Context context;
    EXPECT_TRUE(context.add_dependency("*"));
    EXPECT_TRUE(context.add_dependency("other.mod"));
    // A repeat is reported as false and leaves the list alone, so "other.mod" keeps index 1.
    EXPECT_FALSE(context.add_dependency("*"));
    EXPECT_EQ(context.dependencies, (std::vector<std::string>{"*", "other.mod"}));
    EXPECT_EQ(context.dependencies_by_name.at("other.mod"), 1u);
    // One map per stored dependency, not per call: three calls, two maps.
    EXPECT_EQ(context.dependency_events_by_name.size(), 2u);
    EXPECT_EQ(context.dependency_imports_by_name.size(), 2u);
}

TEST(XlatorContext, ImportsAndDependencyEventsNeedAStoredDependency) {
    Context context;
    context.add_dependency("*");
    EXPECT_TRUE(context.add_import("xlate_alloc", 0));
    EXPECT_TRUE(context.add_import("xlate_alloc", 0));
    // Only index 0 exists here, so index 1 is refused and the list stays at two imports.
    EXPECT_FALSE(context.add_import("xlate_free", 1));
    ASSERT_EQ(context.imports.size(), 2u);
    EXPECT_EQ(context.dependency_imports_by_name[0].at("xlate_alloc"), 1u) << "the last import of a name";
    EXPECT_EQ(context.imports[0].section_index, kSectionImport);
    EXPECT_TRUE(context.imports[0].is_function);

    // 99 is no valid result here, so an output left untouched can be told from one set to 0.
    std::size_t first = 99;
    std::size_t again = 99;
    std::size_t refused = 99;
    EXPECT_TRUE(context.add_dependency_event("on_frame", 0, first));
    // Unlike imports, a repeated event of the same dependency yields the existing index and adds
    // no entry.
    EXPECT_TRUE(context.add_dependency_event("on_frame", 0, again));
    EXPECT_FALSE(context.add_dependency_event("on_frame", 1, refused));
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(again, 0u);
    EXPECT_EQ(refused, 99u);
    EXPECT_EQ(context.dependency_events.size(), 1u);
}

TEST(XlatorContext, EventsEnterTheSymbolMapAndMovesCarryEverything) {
    Context context;
    context.add_event("first");
    context.add_event("second");
    // Stored again as a third event; the symbol map then points at index 2, the latest one.
    context.add_event("first");
    ASSERT_EQ(context.events.size(), 3u);
    EXPECT_EQ(context.symbols_by_name.at("first").symbol_index, 2u);
    EXPECT_EQ(context.symbols_by_name.at("first").section_index, kSectionEvent);
    // Accepted although no dependency event or function has been added: the two indices are stored
    // as given, event first, function second.
    EXPECT_TRUE(context.add_callback(1, 7));
    EXPECT_EQ(context.callbacks[0].function_index, 7u);
    EXPECT_EQ(context.callbacks[0].dependency_event_index, 1u);

    Context moved = std::move(context);
    EXPECT_EQ(moved.events.size(), 3u);
    // A moved-from container has an unspecified content, so a fresh Context is assigned before the
    // emptiness is checked.
    context = Context{};
    EXPECT_TRUE(context.events.empty());
    EXPECT_TRUE(context.symbols_by_name.empty());
}

} // namespace Xlator::test
