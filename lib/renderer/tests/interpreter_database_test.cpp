// The generated microcode database: its builds, the order of its tables and
// the rows each build sits in.
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "interpreter/ucode_database.h"

namespace Glint::test {

namespace {

// The insert reports false for a name already in the set, which catches duplicates that the count
// alone would miss. The NoN flag is checked both ways, present exactly when the name has it; the
// LX flag is required just for names with the two prefixes.
TEST(UCodeDatabase, HoldsEveryBuildOnce) {
    EXPECT_EQ(ucodeDescriptors().size(), 110u);
    std::set<std::string> names;
    for (const GBIDescriptor& d : ucodeDescriptors()) {
        EXPECT_TRUE(names.insert(d.name).second) << d.name;
        EXPECT_NE(d.family, GBIFamily::RDPOnly) << d.name;
        const std::string name = d.name;
        EXPECT_EQ(d.flags[GBIDescriptor::NoN] == 1, name.find(".NoN") != std::string::npos) << name;
        if (name.starts_with("F3DLX") || name.starts_with("F3DLP")) {
            EXPECT_EQ(d.flags[GBIDescriptor::LX], 1) << name;
        }
    }
}

TEST(UCodeDatabase, TablesAreSortedBySize) {
    for (auto rows : {ucodeTextRows(), ucodeDataRows()}) {
        for (std::size_t i = 1; i < rows.size(); i++) {
            // Equal neighbours are allowed, as several rows can have the same size.
            EXPECT_LE(rows[i - 1].size, rows[i].size) << "row " << i;
        }
    }
}

TEST(UCodeDatabase, EveryF3DEXBuildSitsInOneTextAndOneDataRow) {
    // Keyed by address, not by name: the candidates in the rows must point at the very descriptors
    // that ucodeDescriptors() returns. The loop over them below takes references for that reason,
    // since the address of a copy would not be found.
    std::map<const GBIDescriptor*, int> textCount, dataCount;
    for (const UCodeHashRow& row : ucodeTextRows()) {
        for (const GBIDescriptor* d : row.candidates) {
            textCount[d]++;
        }
    }
    for (const UCodeHashRow& row : ucodeDataRows()) {
        for (const GBIDescriptor* d : row.candidates) {
            dataCount[d]++;
        }
    }
    int f3dex = 0;
    for (const GBIDescriptor& d : ucodeDescriptors()) {
        if (d.family == GBIFamily::F3DEX) {
            f3dex++;
            EXPECT_EQ(textCount[&d], 1) << d.name;
            EXPECT_EQ(dataCount[&d], 1) << d.name;
        }
    }
    // Keeps the checks above from passing on an empty or shortened family.
    EXPECT_EQ(f3dex, 30);
    // A null candidate in a row would have been counted under the null key.
    EXPECT_EQ(textCount[nullptr] + dataCount[nullptr], 0);
}

TEST(UCodeDatabase, RowSizesLieInTheirFamilysPrefixRange) {
    std::map<GBIFamily, UCodePrefixSizes> ranges;
    for (const UCodePrefixSizes& p : ucodePrefixSizes()) {
        ranges[p.family] = p;
    }
    for (bool text : {true, false}) {
        for (const UCodeHashRow& row : text ? ucodeTextRows() : ucodeDataRows()) {
            for (const GBIDescriptor* d : row.candidates) {
                // Must come before the lookup below, where operator[] would quietly add an empty
                // range for an unknown family.
                ASSERT_TRUE(ranges.contains(d->family)) << d->name;
                const UCodePrefixSizes& p = ranges[d->family];
                EXPECT_GE(row.size, text ? p.textLeast : p.dataLeast) << d->name;
                EXPECT_LE(row.size, text ? p.textMost : p.dataMost) << d->name;
            }
        }
    }
}

} // namespace

} // namespace Glint::test
