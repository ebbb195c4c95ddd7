// The loaded-function table keeps a map's meaning: each address finds only
// what was set at it, across span edges, at odd addresses and at the top of
// the address space, until it is erased or the table cleared.
#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "xlate/function_lookup.h"

namespace xlate::test {

namespace {

void f_a(uint8_t*, xlate_context*) {}
void f_b(uint8_t*, xlate_context*) {}

TEST(LoadedFunctionTable, FindsOnlyWhatWasSetAtTheAddressUntilErasedOrCleared) {
    struct Case {
        uint32_t set;
        uint32_t neighbours[3]; // nothing registered at these
    };
    const Case cases[] = {
        {0x80000450, {0x80000454, 0x8000044C, 0x80010450}}, // same span, other span same offset
        {0x8000FFFC, {0x80010000, 0x8000FFF8, 0x8000FFFD}}, // last slot of a span
        {0x80010000, {0x8000FFFC, 0x80010004, 0x80010001}}, // first slot of the next
        {0x80000452, {0x80000450, 0x80000453, 0x80000454}}, // an odd address is its own entry
        {0xFFFFFFFC, {0x7FFFFFFC, 0x00000000, 0xFFFFFFFF}}, // the top of the address space
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.set);
        auto owned = std::make_unique<LoadedFunctionTable>(); // 512 KiB of span pointers
        LoadedFunctionTable& table = *owned;
        table.set(c.set, f_a);
        EXPECT_EQ(table.find(c.set), f_a);
        table.set(c.set, f_b);
        EXPECT_EQ(table.find(c.set), f_b);
        for (uint32_t other : c.neighbours) {
            EXPECT_EQ(table.find(other), nullptr) << std::hex << other;
        }
        table.erase(c.set);
        EXPECT_EQ(table.find(c.set), nullptr);
        table.set(c.set, f_a);
        table.clear();
        EXPECT_EQ(table.find(c.set), nullptr);
        table.set(c.set, f_b); // a cleared span comes back empty but usable
        EXPECT_EQ(table.find(c.set), f_b);
    }
}

} // namespace

} // namespace xlate::test
