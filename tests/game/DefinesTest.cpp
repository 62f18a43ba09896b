// The game's Korean texts and their formatters, and the card sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "game/rules/Defines.h"

namespace {

using Pelmora::Defines;
using Text = Pelmora::Defines::Text;

// One amount with both texts expected for it. They are kept apart because the two formatters
// differ on sign and, below zero, on grouping.
struct MoneyCase {
    int64_t money;
    const char* moneyText;
    const char* earnText;
};

TEST(DefinesText, MoneyTexts) {
    // Digits are grouped by four under 만, 억, 조 and 경. A group of zero is left out and a group's
    // leading zeros are dropped, so 100000001 reads 1억1냥 and the group 0368 reads 368억. Zero takes
    // no sign. For -15000 the plain text stays ungrouped, while the earn text groups it as
    // -1만5000냥.
    const MoneyCase cases[] = {
        {0, "0냥", "0냥"},
        {9999, "9999냥", "+9999냥"},
        {10000, "1만냥", "+1만냥"},
        {15000, "1만5000냥", "+1만5000냥"},
        {-15000, "-15000냥", "-1만5000냥"},
        {12345678, "1234만5678냥", "+1234만5678냥"},
        {100000000, "1억냥", "+1억냥"},
        {100000001, "1억1냥", "+1억1냥"},
        {1000000000000, "1조냥", "+1조냥"},
        {std::numeric_limits<int64_t>::max(), "922경3372조368억5477만5807냥", "+922경3372조368억5477만5807냥"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text::GetMoneyText(c.money), c.moneyText) << c.money;
        EXPECT_EQ(Text::GetEarnMoney(c.money), c.earnText) << c.money;
    }
    // The smallest long has no positive counterpart: it reads as the largest loss, never as a gain.
    EXPECT_EQ(Text::GetEarnMoney(std::numeric_limits<int64_t>::min()), "-922경3372조368억5477만5807냥");
}

TEST(DefinesText, BetAndScore) {
    EXPECT_EQ(Text::GetBetMoney(100), "점 100냥");
    EXPECT_EQ(Text::GetBetMoney(20000), "점 2만냥");
    const struct {
        // A multiplier of 0 or 1 gives the bare score. From 2 on, the product comes first with its
        // factors in brackets, even when the score is 0. The last row's product would overflow, so
        // it stays at the largest int64_t.
        int score;
        int64_t multiplier;
        const char* text;
    } scores[] = {
        {7, 1, "7점"},
        {7, 0, "7점"},
        {5, 2, "10점(5점X2배)"},
        {7, 4, "28점(7점X4배)"},
        {0, 3, "0점(0점X3배)"},
        {2, std::numeric_limits<int64_t>::max(), "9223372036854775807점(2점X9223372036854775807배)"},
    };
    for (const auto& s : scores)
        EXPECT_EQ(Text::GetScore(s.score, s.multiplier), s.text) << s.score << "x" << s.multiplier;
}

TEST(DefinesText, ExtraCombiDescription) {
    const struct {
        // The arguments run go, shake, bomb, ppeok, but the text puts bombs before shakes. Each go
        // is a point, and from the third on the multiplier doubles: 3 gives 2배, 5 gives 8배. Shakes
        // double too, so 2 give 4배, while ppeok carries no multiplier.
        int go, shake, bomb, ppeok;
        const char* text;
    } cases[] = {
        {0, 0, 0, 0, ""},
        {1, 0, 0, 0, "1고(1점)"},
        {2, 1, 0, 1, "2고(2점), 1흔듬(2배), 1뻑"},
        {3, 0, 0, 0, "3고(3점, 2배)"},
        {5, 0, 0, 0, "5고(5점, 8배)"},
        {0, 2, 1, 0, "1폭탄(2배), 2흔듬(4배)"},
        {0, 0, 0, 3, "3뻑"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text::GetExtraCombiDescription(c.go, c.shake, c.bomb, c.ppeok), c.text)
            << c.go << c.shake << c.bomb << c.ppeok;
}

TEST(DefinesText, BetMultiDescription) {
    EXPECT_EQ(Text::GetBetMultiDescription(0, 1), "");
    EXPECT_EQ(Text::GetBetMultiDescription(0, 0), "");
    EXPECT_EQ(Text::GetBetMultiDescription(1, 1), "나가리 1번(2배)");
    // Draws add rather than double: three give 3 x 2 = 6배, not 8배.
    EXPECT_EQ(Text::GetBetMultiDescription(3, 1), "나가리 3번(6배)");
    EXPECT_EQ(Text::GetBetMultiDescription(0, 2), "대박판(2배)");
    // The two multipliers are listed side by side and not multiplied together. A second argument
    // of 0 or 1 adds no part.
    EXPECT_EQ(Text::GetBetMultiDescription(1, 10), "나가리 1번(2배), 대박판(10배)");
}

TEST(DefinesText, RecordTexts) {
    EXPECT_EQ(Text::GetRecordText(3, 1), "3승 1패");
    // The rate is wins over all hands, rounded to two decimals with trailing zeros dropped: 1 of 8
    // is 12.5%. No hands at all gives 0% instead of a division by zero.
    const struct {
        int wins, losses;
        const char* rate;
    } rates[] = {
        {0, 0, "0%"}, {1, 2, "33.33%"}, {2, 1, "66.67%"}, {1, 1, "50%"}, {1, 0, "100%"}, {0, 5, "0%"}, {1, 7, "12.5%"},
    };
    for (const auto& r : rates) EXPECT_EQ(Text::GetWinRate(r.wins, r.losses), r.rate) << r.wins << "/" << r.losses;
    EXPECT_EQ(Text::GetWinStreakText(0), "연승 없음");
    // A single win is not yet a streak; the count shows from 2.
    EXPECT_EQ(Text::GetWinStreakText(1), "연승 없음");
    EXPECT_EQ(Text::GetWinStreakText(2), "2연승");
    EXPECT_EQ(Text::GetWinStreakText(3), "3연승");
}

TEST(DefinesText, NumberFormatsAndComposedTexts) {
    EXPECT_EQ(Text::FormatNumber(Text::LEVEL_TO_STRING, 12), "LEVEL 12");
    EXPECT_EQ(Text::FormatNumber(Text::SCORE_TO_STRING, 5), "5점");
    EXPECT_EQ(Text::BET_MONEY_TO_STRING, "점 0냥");
    EXPECT_EQ(Text::MONEY_TO_STRING, "0냥");
    // The placeholders take the product, the score and the multiplier, in that order.
    EXPECT_EQ(Text::SCORE_MULTI_FORMAT, "{0}점({1}점X{2}배)");
    EXPECT_EQ(Text::NEED_MONEY_FORMAT, "[{0}냥]이 필요합니다.");
    EXPECT_EQ(Text::CLOUD_SIGNED_IN_RESULT_TITLE, "구글 플레이 서비스 로그인");
    EXPECT_EQ(Text::RV_LOADING_MESSAGE, "광고가 아직 로딩되지 않았습니다.\n잠시 후에 다시 시도해 주세요.");
    const std::string& share = Text::SHARE_WIN_RESULT_MESSAGE_FORMAT();
    // Searching backwards from position 0 can only match at the start, so this is a prefix check.
    EXPECT_EQ(share.rfind("대박 승리! 방금 고스톱으로 {0}점 나서, {1}냥 벌었음! 꿀잼 같이해요~\n", 0), 0u);
    EXPECT_EQ(share.substr(share.find('\n') + 1), Defines::Store::MARKET_URL());
}

TEST(DefinesCard, Sizes) {
    using Size = Defines::Card::Size;
    const struct {
        // Held as a plain int so that the table can also try 7 and -1, which name no size and give
        // width 1.
        int type;
        float width;
    } widths[] = {{0, 72.f}, {1, 80.f},  {2, 90.f}, {3, 102.857142f}, {4, 144.f},
                  {5, 60.f}, {6, 240.f}, {7, 1.f},  {-1, 1.f}};
    for (const auto& w : widths) EXPECT_FLOAT_EQ(Size::GetWidth(static_cast<Size::TYPE>(w.type)), w.width) << w.type;
    // The height follows the width's scale: 90 / 60 = 1.5, and 96 x 1.5 = 144.
    const glm::vec2 s = Size::GetSize(Size::TYPE::MEDIUM, {60.f, 96.f});
    EXPECT_FLOAT_EQ(s.x, 90.f);
    EXPECT_FLOAT_EQ(s.y, 144.f);
    EXPECT_FLOAT_EQ(Size::GetScale(Size::TYPE::X_LARGE, 72.f), 2.f);
    // A source width of 0 gives scale 1, since there is nothing to divide by.
    EXPECT_FLOAT_EQ(Size::GetScale(Size::TYPE::X_LARGE, 0.f), 1.f);
    EXPECT_NE(Defines::Animation::Hash::isOpen(), Defines::Animation::Hash::Show());
    EXPECT_EQ(Defines::Animation::Hash::isOpen(), Defines::Animation::Hash::StringToHash("isOpen"));
    // The two parameters the game does not drive are hashed the same way.
    EXPECT_EQ(Defines::Animation::Hash::CardOpen(), Defines::Animation::Hash::StringToHash("CardOpen"));
    EXPECT_EQ(Defines::Animation::Hash::CardHide(), Defines::Animation::Hash::StringToHash("CardHide"));
    EXPECT_NE(Defines::Animation::Hash::CardOpen(), Defines::Animation::Hash::CardHide());
}

} // namespace
