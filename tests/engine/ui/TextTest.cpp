// Rich text, font fallback, measurement and wrapping, plain texts for outside input, and the
// cached picture of a text.
#include <SDL_ttf.h>

#include "UiFixture.h"
#include "engine/ui/Font.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/Utf8.h"

using namespace engine;
using namespace engine::ui;

namespace uitest {
namespace {

std::string Plain(const std::vector<StyledChar>& cs) {
    std::u32string s;
    for (const auto& c : cs) s.push_back(c.cp);
    return utf8::Encode(s);
}

struct RichCase {
    const char* in;
    const char* shown;
};
void PrintTo(const RichCase& c, std::ostream* os) { *os << '"' << c.in << '"'; }

class RichTextCases : public ::testing::TestWithParam<RichCase> {};

// Well-formed tags disappear; anything malformed, unknown or unbalanced shows as written.
INSTANTIATE_TEST_SUITE_P(
    Tags, RichTextCases,
    ::testing::Values(RichCase{"<color=#FF0000>7</color>점", "7점"},
                      RichCase{"a<color=#00FF0080>b<color=#0000FF>c</color></color>d", "abcd"},
                      RichCase{"<b>고</b>", "고"}, RichCase{"<color=red>x</color>", "<color=red>x</color>"},
                      RichCase{"<color=#12345>x</color>", "<color=#12345>x</color>"}, RichCase{"<b>open", "<b>open"},
                      RichCase{"close</color>", "close</color>"},
                      RichCase{"<b><color=#FFFFFF>x</b></color>", "<b>x</b>"}, // crossed: only the inner pair holds
                      RichCase{"1 < 2 > 0", "1 < 2 > 0"}));

TEST_P(RichTextCases, ShowsWhatAReaderSees) {
    EXPECT_EQ(Plain(ParseRichText(GetParam().in, true)), GetParam().shown);
    EXPECT_EQ(Plain(ParseRichText(GetParam().in, false)), GetParam().in);
}

TEST(RichText, CarriesColoursAndBold) {
    const auto cs = ParseRichText("a<color=#00FF0080>b<color=#0000FF>c</color></color><b>d</b>", true);
    ASSERT_EQ(cs.size(), 4u);
    EXPECT_FALSE(cs[0].color.has_value());
    ASSERT_TRUE(cs[1].color.has_value());
    EXPECT_EQ(*cs[1].color, Color::Bytes(0, 255, 0, 128));
    EXPECT_EQ(*cs[2].color, Color::Bytes(0, 0, 255));
    EXPECT_TRUE(cs[3].bold);
    EXPECT_FALSE(cs[2].bold);
}

TEST(TextLayout, MeasuresKoreanAndFallsBackPerGlyph) {
    ASSERT_TRUE(Font::Default() && Font::Default()->available()) << "fonts-nanum is not installed";
    TextSettings s;
    s.pixelSize = 28;
    const glm::vec2 one = MeasureText("승리", s);
    const glm::vec2 two = MeasureText("승리승리", s);
    EXPECT_GT(one.x, 20.f);
    EXPECT_NEAR(two.x, 2 * one.x, 2.f);
    EXPECT_GT(one.y, 20.f);
    // The check mark is not in the Korean font: it is drawn from DejaVu Sans, not as a box.
    TTF_Font* nanum = Font::Default()->Face(false, 28);
    ASSERT_NE(nanum, nullptr);
    EXPECT_FALSE(TTF_GlyphIsProvided32(nanum, U'✓'));
    const TextLayout l = LayoutText("✓확정", s);
    ASSERT_EQ(l.lines.size(), 1u);
    ASSERT_EQ(l.lines[0].runs.size(), 2u);
    EXPECT_NE(l.lines[0].runs[0].face, l.lines[0].runs[1].face);
    EXPECT_EQ(l.lines[0].runs[1].face, nanum);
    const PixelBuffer pb = RasterizeText(l);
    EXPECT_EQ(pb.width, static_cast<int>(std::ceil(l.width)));
    int inked = 0;
    for (uint32_t p : pb.pixels) inked += (p >> 24) > 128;
    EXPECT_GT(inked, 50);
}

TEST(TextLayout, WrapsAtSpacesBreaksLongWordsAndKeepsLineBreaks) {
    TextSettings s;
    s.pixelSize = 24;
    s.maxWidth = 200;
    const TextLayout l = LayoutText("고도리 홍단 청단 초단 삼광 비삼광 사광 오광", s);
    ASSERT_GT(l.lines.size(), 1u);
    for (const auto& line : l.lines) EXPECT_LE(line.width, 200.f);
    // No word is cut when words fit: every line ends before a space.
    std::string joined;
    for (const auto& line : l.lines) {
        std::string text;
        for (const auto& r : line.runs) text += r.utf8;
        EXPECT_NE(text.back(), ' ');
        joined += text + " ";
    }
    EXPECT_EQ(joined, "고도리 홍단 청단 초단 삼광 비삼광 사광 오광 ");

    const TextLayout longWord = LayoutText(std::string(40, 'W'), s);
    EXPECT_GT(longWord.lines.size(), 1u);
    for (const auto& line : longWord.lines) EXPECT_LE(line.width, 200.f);

    s.maxWidth = 0;
    const TextLayout breaks = LayoutText("한 줄\n두 줄\n\n넷", s);
    EXPECT_EQ(breaks.lines.size(), 4u);
    EXPECT_NEAR(breaks.height, 3 * breaks.lineHeight + breaks.fontHeight, 1e-3f);
    EXPECT_EQ(LayoutText("", s).lines.size(), 0u);
}

TEST_F(UiTest, PlayerTextShowsTagsLiterallyAndIsCapped) {
    GameObject* canvas = Canvas1();
    Text* t = MakeText(canvas, "Name", "", 28, {0, 0}, {600, 60});
    const std::string typed = "<color=#FF0000>관리자</color>\x07";
    t->text = typed;
    const float richWidth = t->preferredWidth();
    t->SetPlainText(typed, 0);
    EXPECT_FALSE(t->richText);
    EXPECT_EQ(t->text, "<color=#FF0000>관리자</color>"); // the bell is gone, the tags stay
    EXPECT_GT(t->preferredWidth(), richWidth * 2);

    // A cap counts characters, never cutting one in half.
    t->SetPlainText("가나다라마바사아자차카타파하", 5);
    EXPECT_EQ(t->text, "가나다라마");
    t->richText = true;
    t->text = "가나다라마바사";
    t->maxCharacters = 3;
    EXPECT_EQ(t->displayedText(), "가나다");
    EXPECT_EQ(utf8::Truncate("a\xF0\x9F\x98\x80"
                             "b",
                             2),
              "a\xF0\x9F\x98\x80");
    EXPECT_EQ(utf8::Length("\xFF\xFE"
                           "ok"),
              4u); // invalid bytes count one each
}

TEST_F(UiTest, TextFitsItsRectangleAndKeepsItsPicture) {
    UseRenderer();
    GameObject* canvas = Canvas1();
    Text* t = MakeText(canvas, "Msg", "한 판 더 하시겠습니까? 이번에는 꼭 이겨 보세요!", 40, {0, 0}, {300, 100});
    t->verticalOverflow = Text::VerticalWrapMode::Truncate;
    Draw();
    EXPECT_GE(t->lineCount(), 1);
    const float lineH = t->GetPreferredSize(300).y;
    EXPECT_GT(lineH, 100.f); // it would need more room than it has
    EXPECT_LE(t->lineCount(), 2); // so the lines that do not fit are dropped
    Texture* first = t->mainTexture();
    ASSERT_NE(first, nullptr);
    Draw();
    EXPECT_EQ(t->mainTexture(), first); // nothing changed: the same picture
    t->color = Color(1, 1, 1, 0.5f); // alpha alone: still the same picture
    Draw();
    EXPECT_EQ(t->mainTexture(), first);

    t->resizeTextForBestFit = true;
    t->resizeTextMinSize = 10;
    t->resizeTextMaxSize = 40;
    Draw();
    EXPECT_LT(t->fontSizeUsed(), 40);
    EXPECT_GE(t->fontSizeUsed(), 10);
    t->resizeTextForBestFit = false;
    t->verticalOverflow = Text::VerticalWrapMode::Overflow;
    Draw();
    EXPECT_GT(t->lineCount(), 2);
}

} // namespace
} // namespace uitest
