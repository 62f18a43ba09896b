// Bundle manifests and records read in the text's order: big manifests, long dependency chains,
// repeated names and texts that are not records.
#include "platform/Bundle.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/FuzzInput.h"

namespace {

// Feeds manifest and record texts to the platform's parsers and checks that names come back in the
// order of the text, where the JSON library's default object would sort them. Name and
// ChainManifest build a large manifest numbered downwards, in which each bundle needs the next; a
// small one written by hand adds a cycle and an unlisted name. The table of records covers
// repeated and escaped names and texts that yield none.
std::string Name(int i) { return "b" + std::to_string(i); }

// A manifest of `count` bundles listed in an order unlike their names' order, each depending on
// the one listed after it.
std::string ChainManifest(int count, const std::string& hash) {
    std::string text = "{\"bundles\": {";
    // Counts down so that b0 comes last, with no dependency and no comma after it: a count of 3
    // gives b2, b1, b0, with b2 needing b1 and b1 needing b0.
    for (int i = count - 1; i >= 0; --i) {
        text += "\"" + Name(i) + "\": {\"hash\": \"" + hash + "\", \"size\": " + std::to_string(i);
        if (i > 0) text += ", \"dependencies\": [\"" + Name(i - 1) + "\"]";
        text += i > 0 ? "}, " : "}";
    }
    return text + "}}";
}

TEST(BundleManifest, BigManifestKeepsItsOrderAndChain) {
    constexpr int kCount = 100'000;
    const std::string hash = platform::Sha256Hex("x").substr(0, 32);
    std::string error;
    const auto m = platform::BundleManifest::Parse(ChainManifest(kCount, hash), &error);
    ASSERT_NE(m, nullptr) << error;
    const auto& names = m->GetAllAssetBundles();
    ASSERT_EQ(names.size(), static_cast<size_t>(kCount));
    EXPECT_EQ(names.front(), Name(kCount - 1));
    EXPECT_EQ(names[1], Name(kCount - 2));
    EXPECT_EQ(names.back(), Name(0));
    // The size written for each bundle is its own number, so a wrong entry shows.
    EXPECT_EQ(m->Get(Name(12345))->size, 12345);
    EXPECT_EQ(m->GetAssetBundleHash(Name(7)).ToString(), hash);
    EXPECT_EQ(m->GetDirectDependencies(Name(5)), std::vector<std::string>{Name(4)});

    // Every bundle down the chain, in manifest order, without recursing once per link.
    const auto all = m->GetAllDependencies(names.front());
    // Everything but the starting bundle: 99,999 names.
    ASSERT_EQ(all.size(), static_cast<size_t>(kCount - 1));
    EXPECT_EQ(all.front(), Name(kCount - 2));
    EXPECT_EQ(all.back(), Name(0));
    EXPECT_TRUE(m->GetAllDependencies(Name(0)).empty());
}

TEST(BundleManifest, DependenciesInManifestOrderWithCyclesCut) {
    const std::string hash = platform::Sha256Hex("x").substr(0, 32);
    const std::string text =
        "{\"bundles\": {"
        "\"z\": {\"hash\": \"" +
        hash +
        "\", \"dependencies\": [\"a\", \"gone\"]},"
        "\"a\": {\"hash\": \"" +
        hash +
        "\", \"dependencies\": [\"m\"]},"
        "\"m\": {\"hash\": \"" +
        hash + "\", \"dependencies\": [\"z\", \"a\"]}}}";
    const auto m = platform::BundleManifest::Parse(text);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetAllAssetBundles(), (std::vector<std::string>{"z", "a", "m"}));
    // Listed names in manifest order, then the names the manifest does not list.
    EXPECT_EQ(m->GetAllDependencies("z"), (std::vector<std::string>{"a", "m", "gone"}));
    // From m, z leads to "gone" and a leads back to m. The start is left out though the cycle
    // reaches it, and a, reached both directly and through z, is listed once.
    EXPECT_EQ(m->GetAllDependencies("m"), (std::vector<std::string>{"z", "a", "gone"}));
}

TEST(BundleRecords, MembersInTextOrder) {
    struct Case {
        const char* what;
        std::string text;
        // Empty for the root's own members, otherwise the root member whose members are listed.
        std::string member;
        std::vector<std::string> order;
        bool discarded;
    };
    const Case cases[] = {
        {"root members", R"({"c": 1, "a": {"x": 2}, "b": null})", "", {"c", "a", "b"}, false},
        {"a member's members", R"({"other": {"q": 1}, "list": {"z": [{"y": 1}], "k": {}}})", "list", {"z", "k"}, false},
        {"a repeated name keeps its first place", R"({"b": 1, "a": 2, "b": 3})", "", {"b", "a"}, false},
        {"only the last copy of the member counts",
         R"({"m": {"x": 1}, "m": {"y": 1, "x": 2}})",
         "m",
         {"x", "y"},
         false},
        {"escaped names", R"({"\u0041\"": 1})", "", {"A\""}, false},
        {"the member is not an object", R"({"m": [1]})", "m", {}, false},
        {"not an object", "[1, 2]", "", {}, false},
        {"malformed", R"({"a": 1,)", "", {}, true},
        {"too deeply nested", "{\"a\": " + fuzz::Nested(100) + "}", "", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts with an entry that must vanish, so a call that leaves the list untouched fails
        // even where no names are expected.
        std::vector<std::string> order{"stale"};
        const nlohmann::json j = platform::ParseRecordsInOrder(c.text, c.member, order);
        // Malformed text comes back as a discarded value, not an exception. Valid text that is not
        // an object is not discarded, yet its list is empty too.
        EXPECT_EQ(j.is_discarded(), c.discarded);
        EXPECT_EQ(order, c.order);
    }
}

} // namespace
