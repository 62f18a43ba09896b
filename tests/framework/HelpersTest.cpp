/*
 * Checks small helpers with fixed inputs and worked results: the silent debug calls, string
 * joining, file names from addresses, byte packing and rectangles. The cases are independent of
 * each other, and only the world rectangle one uses the engine fixture, because it creates a scene
 * object.
 */
#include <gtest/gtest.h>

#include <string>

#include "FrameworkFixture.h"
#include "engine/GameObject.h"
#include "framework/Debug.h"
#include "framework/RectExtensions.h"
#include "framework/StringExtensions.h"
#include "framework/UtilBytes.h"

using namespace Tamri;

TEST(DebugFacadeTest, EveryCallIsSilent) {
    Debug::Log("message");
    Debug::LogErrorFormat("{0} and {1}", 1, std::string("two"));
    Debug::Assert(false, "ignored");
    Debug::DrawLine(glm::vec3(0.f), glm::vec3(1.f));
    // The setter has no effect: the getter below still answers false.
    Debug::developerConsoleVisible(true);
    EXPECT_FALSE(Debug::isDebugBuild());
    EXPECT_FALSE(Debug::developerConsoleVisible());
}

// The separator appears only between two non-empty parts, so joining in a loop leaves none at
// either end.
TEST(StringExtensionsTest, Attach) {
    EXPECT_EQ(StringExtensions::Attach("a", "b", ","), "a,b");
    EXPECT_EQ(StringExtensions::Attach("", "b", ","), "b");
    EXPECT_EQ(StringExtensions::Attach("a", "", ","), "a");
    EXPECT_EQ(StringExtensions::Attach("", "", ","), "");
}

TEST(StringExtensionsTest, FileNameFromUrl) {
    struct Case {
        const char* url;
        const char* name;
    };
    // Names are judged after percent-decoding, so %2E%2E is refused just like the plain dots, and
    // so are names in which %2F, %5C or %00 turn into a slash, a backslash or a zero byte. The
    // query and fragment are not part of the name.
    const Case cases[] = {
        {"https://cdn.example.test/promo/My%20Card.png", "My Card.png"},
        {"https://cdn.example.test/a/b.png?v=3#top", "b.png"},
        {"http://host", ""},
        {"https://host/dir/", ""},
        {"promo/card.png", ""}, // relative: not an address
        {"/promo/card.png", ""},
        {"", ""},
        // A name that would leave its folder once used as a file name.
        {"https://host/a/..", ""},
        {"https://host/a/%2E%2E", ""},
        {"https://host/a/.", ""},
        {"https://host/a/..%2F..%2Fsettings.json", ""},
        {"https://host/a/x%5C..%5Cy", ""},
        {"https://host/a/x%00.png", ""},
        {"https://host/a/..data", "..data"}, // only exact dot names are refused
    };
    for (const auto& c : cases) EXPECT_EQ(StringExtensions::GetFileNameFromUrl(c.url), c.name) << c.url;
}

TEST(UtilBytesTest, WordsAndBytes) {
    // The low word comes first and counts as 16 bare bits: 0xFFFF + 1 * 65536 = 131071.
    // Sign-extending the -1 would destroy the high word.
    EXPECT_EQ(UtilBytes::MakeLong(-1, 1), 131071);
    EXPECT_EQ(UtilBytes::HiWord(-65536), -1);
    EXPECT_EQ(UtilBytes::LoWord(65535), -1);
    EXPECT_EQ(UtilBytes::MakeWord(0x34, 0x12), 0x1234);
    EXPECT_EQ(UtilBytes::LoByte(0x1234), 0x34);
    // As 16 bits -2 is 0xFFFE; its high byte comes back unsigned, as 255 and not -1.
    EXPECT_EQ(UtilBytes::HiByte(static_cast<int16_t>(-2)), 0xFF);
}

TEST(RectExtensionsTest, GetRectAndExtends) {
    // The two corners may come in any order: the smaller coordinates become the origin and the
    // differences, 2 and 3, the size.
    auto r = RectExtensions::GetRect(glm::vec2(3, 1), glm::vec2(1, 4));
    EXPECT_FLOAT_EQ(r.x, 1);
    EXPECT_FLOAT_EQ(r.y, 1);
    EXPECT_FLOAT_EQ(r.w, 2);
    EXPECT_FLOAT_EQ(r.h, 3);

    auto grown = RectExtensions::Extends(RectExtensions::Rect{0, 0, 10, 10}, glm::vec2(1, 1));
    EXPECT_FLOAT_EQ(grown.x, -1);
    EXPECT_FLOAT_EQ(grown.y, -1);
    EXPECT_FLOAT_EQ(grown.w, 11);
    EXPECT_FLOAT_EQ(grown.h, 11);

    // The result encloses both: x runs from 0 to 6 and y from -1 to 2.
    auto both = RectExtensions::Extends(RectExtensions::Rect{0, 0, 2, 2}, RectExtensions::Rect{5, -1, 1, 1});
    EXPECT_FLOAT_EQ(both.x, 0);
    EXPECT_FLOAT_EQ(both.y, -1);
    EXPECT_FLOAT_EQ(both.w, 6);
    EXPECT_FLOAT_EQ(both.h, 3);

    // The point is the centre here, so the left edge is 1 - 4 / 2 = -1.
    auto square = RectExtensions::GetRect(glm::vec2(1, 1), 4.f);
    EXPECT_FLOAT_EQ(square.x, -1);
    EXPECT_FLOAT_EQ(square.w, 4);
}

using RectEngineTest = fwtest::EngineCase;

TEST_F(RectEngineTest, WorldRectFromTheCorners) {
    // A null transform gives a rectangle of zero width instead of failing.
    EXPECT_FLOAT_EQ(RectExtensions::GetWorldRect(nullptr).w, 0);
    auto* go = engine::GameObject::Create("r", true);
    auto* rt = go->rectTransform();
    ASSERT_NE(rt, nullptr);
    rt->sizeDelta = glm::vec2(40, 20);
    glm::vec3 c[4];
    rt->GetWorldCorners(c);
    auto r = RectExtensions::GetWorldRect(rt);
    EXPECT_FLOAT_EQ(r.x, c[0].x);
    EXPECT_FLOAT_EQ(r.y, c[0].y);
    EXPECT_FLOAT_EQ(r.w, 40);
    EXPECT_FLOAT_EQ(r.h, 20);
}
