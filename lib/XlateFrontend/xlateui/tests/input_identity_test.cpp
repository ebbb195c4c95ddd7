// Controller identities of virtual pads, their texts and JSON form, and the
// controllers list.
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <xxhash.h>

#include "input_support.h"
#include "xlateui/input_identity.h"

namespace xlateinput::test {

namespace {

using nlohmann::json;
using xlateinput::ControllerIdentity;
using xlateinput::IdentityJsonError;

// The one-shot hash of the four numbers as little-endian 32-bit words.
uint64_t expected_hash(uint32_t vendor, uint32_t product, uint32_t version, uint32_t crc16) {
    uint8_t bytes[16];
    const uint32_t values[4] = {vendor, product, version, crc16};
    for (int i = 0; i < 4; i++) {
        for (int b = 0; b < 4; b++) {
            // Shifting fixes the byte order whatever the machine's own is: vendor 0x045E is stored
            // as 5E 04 00 00.
            bytes[i * 4 + b] = static_cast<uint8_t>(values[i] >> (8 * b));
        }
    }
    return XXH3_64bits(bytes, sizeof bytes);
}

// The serial is left out of the hash, so two identities that differ only in serial have equal
// hashes. The list tests below depend on that.
ControllerIdentity identity(const char* serial, uint32_t vendor, uint32_t product, uint32_t version, uint32_t crc16) {
    return {expected_hash(vendor, product, version, crc16), serial, vendor, product, version, crc16};
}

TEST(ControllerIdentity, VirtualPadIdentityComesFromItsGuid) {
    VirtualPad pad(0x045E, 0x028E, "Identity Pad");
    const ControllerIdentity id = xlateinput::make_controller_identity(pad.controller());
    // Virtual joysticks report no serial and no version; their GUID carries
    // the CRC-16 of the name.
    const uint16_t crc = SDL_crc16(0, pad.name().data(), pad.name().size());
    EXPECT_EQ(id.serial, "");
    EXPECT_EQ(id.vendor, 0x045Eu);
    EXPECT_EQ(id.product, 0x028Eu);
    EXPECT_EQ(id.version, 0u);
    EXPECT_EQ(id.crc16, crc);
    EXPECT_EQ(id.hash, expected_hash(0x045E, 0x028E, 0, crc));
    // The text uses decimal numbers: 0x045E appears as 1118 and 0x028E as 654.
    EXPECT_EQ(xlateinput::controller_identity_text(id),
              "SERIAL__VID_1118_PID_654_VERSION_0_CRC16_" + std::to_string(crc));
}

TEST(ControllerIdentity, PadsOfDifferentMakesDiffer) {
    // Both pads share a name and therefore a CRC-16, which leaves vendor and product as the only
    // source of the differing hash.
    VirtualPad one(0x045E, 0x028E, "Identity Pad");
    VirtualPad two(0x054C, 0x0CE6, "Identity Pad");
    const ControllerIdentity a = xlateinput::make_controller_identity(one.controller());
    const ControllerIdentity b = xlateinput::make_controller_identity(two.controller());
    EXPECT_EQ(a.crc16, b.crc16);
    EXPECT_NE(a.hash, b.hash);
}

TEST(ControllerIdentity, NoControllerGivesTheEmptyIdentity) {
    const ControllerIdentity id = xlateinput::make_controller_identity(nullptr);
    EXPECT_EQ(id.hash, 0u);
    EXPECT_EQ(id.serial, "");
    EXPECT_EQ(id.vendor + id.product + id.version + id.crc16, 0u);
}

TEST(ControllerIdentity, TextJoinsSerialAndDecimalNumbers) {
    // An empty serial keeps its place in the text, which is why two underscores follow SERIAL.
    EXPECT_EQ(xlateinput::controller_identity_text(identity("", 1, 2, 3, 0)), "SERIAL__VID_1_PID_2_VERSION_3_CRC16_0");
    EXPECT_EQ(xlateinput::controller_identity_text(identity("ab12", 65535, 10, 0, 4660)),
              "SERIAL_ab12_VID_65535_PID_10_VERSION_0_CRC16_4660");
}

TEST(ControllerIdentity, JsonHoldsEverythingButTheHashAndReadsBackToTheSameHash) {
    VirtualPad pad(0x2DC8, 0x6001, "Json Pad");
    const ControllerIdentity connected = xlateinput::make_controller_identity(pad.controller());
    const json written = xlateinput::controller_identity_to_json(connected);
    // Comparing the whole object also proves that no hash is written.
    EXPECT_EQ(written, (json{{"serial", ""},
                             {"vendor", 0x2DC8},
                             {"product", 0x6001},
                             {"version", 0},
                             {"crc16", connected.crc16}}));

    // As a later run reads it from the controls file.
    const json reread = json::parse(written.dump(4));
    ControllerIdentity loaded;
    ASSERT_EQ(xlateinput::controller_identity_from_json(reread, loaded), IdentityJsonError::Ok);
    // The hash was not in the JSON, so the reader must have worked it out again from the four
    // numbers. If it came out differently, a profile saved in one run would not be found in the
    // next.
    EXPECT_EQ(loaded.hash, connected.hash);
    EXPECT_EQ(xlateinput::controller_identity_text(loaded), xlateinput::controller_identity_text(connected));
}

TEST(ControllerIdentity, JsonWithoutAMemberOrOfTheWrongTypeIsRefused) {
    // Each altered case below changes one member of this valid object, so the expected error can
    // come only from that change.
    const json good = {{"serial", "s"}, {"vendor", 1}, {"product", 2}, {"version", 3}, {"crc16", 4}};
    struct Case {
        const char* what;
        json value;
        IdentityJsonError expected;
    };
    // Both helpers work on a copy, so good stays intact for the following cases.
    auto with = [&](const char* key, json value) {
        json j = good;
        j[key] = std::move(value);
        return j;
    };
    auto without = [&](const char* key) {
        json j = good;
        j.erase(key);
        return j;
    };
    // A missing member, a wrong type and a value out of range each have their own error. The
    // numbers must fit 0 to 65535, so -1 and 65536 sit just outside the two ends, and 2.5 is
    // refused instead of being rounded.
    const Case cases[] = {
        {"no crc16", without("crc16"), IdentityJsonError::MissingMember},
        {"no serial", without("serial"), IdentityJsonError::MissingMember},
        {"no vendor", without("vendor"), IdentityJsonError::MissingMember},
        {"serial number", with("serial", 5), IdentityJsonError::SerialNotText},
        {"vendor text", with("vendor", "1"), IdentityJsonError::NumberNotInteger},
        {"product float", with("product", 2.5), IdentityJsonError::NumberNotInteger},
        {"version null", with("version", nullptr), IdentityJsonError::NumberNotInteger},
        {"crc16 negative", with("crc16", -1), IdentityJsonError::NumberOutOfRange},
        {"vendor too large", with("vendor", 65536), IdentityJsonError::NumberOutOfRange},
        {"array", json::array({1, 2}), IdentityJsonError::NotAnObject},
        {"string", json("guid"), IdentityJsonError::NotAnObject},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts with recognisable values to show whether a refused read touched them.
        ControllerIdentity out = identity("kept", 9, 9, 9, 9);
        const IdentityJsonError error = xlateinput::controller_identity_from_json(c.value, out);
        EXPECT_EQ(error, c.expected);
        // A reader that filled the result member by member would fail here: with crc16 at -1 the
        // serial "s" is valid, yet "kept" must still stand.
        EXPECT_EQ(out.serial, "kept");
        EXPECT_STRNE(xlateinput::identity_json_error_text(error), "no error");
    }
    ControllerIdentity out;
    // The largest accepted value, one below the 65536 refused above.
    ASSERT_EQ(xlateinput::controller_identity_from_json(with("vendor", 65535), out), IdentityJsonError::Ok);
    EXPECT_EQ(out.hash, expected_hash(65535, 2, 3, 4));
    EXPECT_EQ(out.serial, "s");
}

TEST(ControllersList, SameModelWithAnotherSerialSharesTheEntry) {
    xlateinput::ControllerList list;
    const int32_t entry = list.set_controller_profile(identity("first", 1, 2, 3, 4), 5);
    // Entries are matched by hash, so another serial finds the same entry, while changing the last
    // number from 4 to 5 gives another hash and -1.
    EXPECT_EQ(list.find_controller_entry(identity("second", 1, 2, 3, 4)), entry);
    EXPECT_EQ(list.find_controller_entry(identity("first", 1, 2, 3, 5)), -1);
    // Setting a profile for a known model updates its entry, so the index and the count stay as
    // they were and only the profile goes from 5 to 8.
    EXPECT_EQ(list.set_controller_profile(identity("second", 1, 2, 3, 4), 8), entry);
    EXPECT_EQ(list.entry_count(), 1);
    EXPECT_EQ(list.get_entry(entry)->profile, 8);
    EXPECT_EQ(list.get_entry(entry)->identity.serial, "first") << "the first identity is kept";
    // With one entry only index 0 exists. The -1 of a failed search can be passed in as well and
    // gives an empty optional.
    EXPECT_FALSE(list.get_entry(1).has_value());
    EXPECT_FALSE(list.get_entry(-1).has_value());
}

TEST(ControllersList, ConnectedPadFindsTheProfileSavedForItsIdentity) {
    xlateinput::ControllerList list;
    VirtualPad pad(0x057E, 0x2009, "Listed Pad");
    // Same vendor, another product and name, so its hash differs and it must not pick up the saved
    // profile.
    VirtualPad other(0x057E, 0x200E, "Unlisted Pad");
    EXPECT_EQ(list.get_controller_profile_index(pad.controller()), -1);

    ControllerIdentity saved;
    // Passing the identity through JSON makes the list store a recomputed hash, which then has to
    // match the one taken from the live pad.
    const json stored = xlateinput::controller_identity_to_json(xlateinput::make_controller_identity(pad.controller()));
    ASSERT_EQ(xlateinput::controller_identity_from_json(stored, saved), IdentityJsonError::Ok);
    list.set_controller_profile(saved, 12);

    EXPECT_EQ(list.get_controller_profile_index(pad.controller()), 12);
    EXPECT_EQ(list.get_controller_profile_index(other.controller()), -1);
    EXPECT_EQ(list.get_controller_profile_index(nullptr), -1);
    EXPECT_EQ(list.entry_count(), 1) << "lookups create nothing";
}

TEST(ControllersList, EmptyIdentityNeverNamesAProfile) {
    // Hash 0 means "no controller", whatever the other fields hold.
    const ControllerIdentity empties[] = {ControllerIdentity{}, {0, "kept", 1, 2, 3, 4}};
    for (const ControllerIdentity& empty : empties) {
        SCOPED_TRACE(empty.serial);
        // A fresh list for each identity, so the count of 0 speaks for this one only.
        xlateinput::ControllerList list;
        EXPECT_EQ(list.set_controller_profile(empty, 3), -1);
        EXPECT_EQ(list.find_controller_entry(empty), -1);
        EXPECT_EQ(list.entry_count(), 0);
        // A null controller also yields hash 0. Had the empty identity been stored with profile 3,
        // this lookup would find it.
        EXPECT_EQ(list.get_controller_profile_index(nullptr), -1);
    }
}

} // namespace

} // namespace xlateinput::test
