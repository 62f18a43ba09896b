/*
 * Computes the score multipliers, card scaling and animation ids, and builds the Korean display
 * texts from numbers. The text builders are layered: the summaries of a round call the multiplier
 * functions, put their pieces together through Format and chain the parts with Join, while money
 * texts go through ToKorean and end in the currency. Values that depend on a setting or a hash are
 * function-local statics, computed on the first call and kept from then on. Everything else works
 * on its arguments and constants alone.
 */
#include "game/rules/Defines.h"

#include <algorithm>

#include "data/TextFormat.h"
#include "framework/StringExtensions.h"
#include "game/rules/Saturate.h"
#include "platform/NumberFormat.h"
#include "platform/Settings.h"

namespace Pelmora {

// ---------------------------------------------------------------- multipliers

int64_t Defines::Score::GoMultiplier(int goCount) { return Saturate::Pow2(std::max(0, goCount - 2)); }

// Doubles once per shake or bomb, so 3 gives 8. Zero and negative counts return 1, which leaves a
// product unchanged.
int64_t Defines::Score::ShakeMultiplier(int shakeCount) {
    if (shakeCount <= 0) return 1;
    return Saturate::Pow2(shakeCount);
}

// ---------------------------------------------------------------- card sizes

float Defines::Card::Size::GetWidth(TYPE type) {
    const int i = static_cast<int>(type);
    // An enum variable can hold a number outside its named values, so the index is checked before
    // it reaches the seven-entry array.
    if (i < 0 || i >= 7) return 1.f;
    return arrayWidth[i];
}

// The height follows the ratio of new to old width: a 60 by 96 card as MEDIUM (90 wide) becomes 90
// by 144. With a zero width there is no ratio to apply, so the height is kept as given.
glm::vec2 Defines::Card::Size::GetSize(TYPE type, glm::vec2 size) {
    const float w = GetWidth(type);
    const float h = size.x != 0.f ? size.y * w / size.x : size.y;
    return {w, h};
}

// A factor for an object already currentWidth wide: 180 wide to MEDIUM gives 90 / 180 = 0.5.
float Defines::Card::Size::GetScale(TYPE type, float currentWidth) {
    if (currentWidth == 0.f) return 1.f;
    return GetWidth(type) / currentWidth;
}

// ---------------------------------------------------------------- animation ids

int Defines::Animation::Hash::StringToHash(const std::string& name) {
    uint32_t h = 2166136261u; // FNV-1a
    // Reading bytes as unsigned keeps values above 127, as in UTF-8 Korean, from being
    // sign-extended before the XOR. The unsigned 32-bit product wraps by definition, and the XOR
    // must come before the multiply or every id changes.
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    // Ids with the top bit set come out negative, so a negative id is a normal value and no error
    // mark.
    return static_cast<int>(h);
}

int Defines::Animation::Hash::Show() {
    static const int id = StringToHash("Show");
    return id;
}
int Defines::Animation::Hash::isOpen() {
    static const int id = StringToHash("isOpen");
    return id;
}
int Defines::Animation::Hash::CardOpen() {
    static const int id = StringToHash("CardOpen");
    return id;
}
int Defines::Animation::Hash::CardHide() {
    static const int id = StringToHash("CardHide");
    return id;
}

// ---------------------------------------------------------------- store link

const std::string& Defines::Store::MARKET_URL() {
    // The setting is read once, on the first call; changing it later does not alter the link
    // within the same run.
    static const std::string url = platform::Settings::GetString("MARKET_URL", "https://store.example/pelmora");
    return url;
}

// The result is still a pattern: {0} (points) and {1} (money) are left for the caller to fill.
const std::string& Defines::Text::SHARE_WIN_RESULT_MESSAGE_FORMAT() {
    static const std::string text =
        "대박 승리! 방금 고스톱으로 {0}점 나서, {1}냥 벌었음! 꿀잼 같이해요~\n" + Defines::Store::MARKET_URL();
    return text;
}

// ---------------------------------------------------------------- helpers

std::string Defines::Text::Format(const std::string& format, std::initializer_list<std::string> args) {
    // Only {n} items are used by the game's texts; the composite formatter fills them.
    switch (args.size()) {
    case 0: return platform::NumberFormat::Composite(format, {});
    case 1: return platform::NumberFormat::Composite(format, {args.begin()[0]});
    case 2: return platform::NumberFormat::Composite(format, {args.begin()[0], args.begin()[1]});
    case 3: return platform::NumberFormat::Composite(format, {args.begin()[0], args.begin()[1], args.begin()[2]});
    // Each argument count has its own braced list; this last case reads exactly four entries.
    default:
        return platform::NumberFormat::Composite(format,
                                                 {args.begin()[0], args.begin()[1], args.begin()[2], args.begin()[3]});
    }
}

std::string Defines::Text::FormatNumber(const std::string& pattern, int64_t value) {
    return platform::NumberFormat::Format(value, pattern);
}

std::string Defines::Text::ToKorean(int64_t value) { return Tamri::LongExtensions::ToStringKorean(value); }

// ---------------------------------------------------------------- formatters

std::string Defines::Text::GetMoneyText(int64_t money) { return ToKorean(money) + CURRENCY; }

std::string Defines::Text::GetEarnMoney(int64_t money) {
    if (money > 0) return "+" + GetMoneyText(money);
    // The sign is written separately, so the amount is turned positive first. Saturate::Neg is
    // used because the lowest 64-bit value has no positive counterpart.
    if (money < 0) return "-" + GetMoneyText(Saturate::Neg(money));
    return "0" + CURRENCY;
}

std::string Defines::Text::GetBetMoney(int64_t bet) { return Format("{0} {1}{2}", {SCORE, ToKorean(bet), CURRENCY}); }

std::string Defines::Text::GetScore(int score, int64_t multiplier) {
    // The 0 in this pattern is a digit place, whereas the multiplied form below uses numbered
    // items: product first, then base score, then multiplier.
    if (multiplier < 2) return FormatNumber(SCORE_TO_STRING, score);
    return Format(SCORE_MULTI_FORMAT, {std::to_string(Saturate::Mul(score, multiplier)), std::to_string(score),
                                       std::to_string(multiplier)});
}

namespace {
// Replaces out with the extended text. Callers begin with an empty string and add just the parts
// that apply, so the order of their calls is the order shown.
void Join(std::string& out, const std::string& part) {
    out = Tamri::StringExtensions::Attach(out, part, Defines::Text::DELIMETER_COMMA);
}
} // namespace

// Three go calls and one bomb give "3고(3점, 2배), 1폭탄(2배)". Bombs and shakes each show the
// multiplier of their own count, not a combined one, and bombs come first although the shake count
// is the earlier parameter.
std::string Defines::Text::GetExtraCombiDescription(int goCount, int shakeCount, int bombCount, int ppeokCount) {
    std::string out;
    // From the third go the multiplier exceeds 1 and is shown; one or two go calls show only their
    // points.
    if (goCount >= 3)
        Join(out,
             Format("{0}고({0}점, {1}배)", {std::to_string(goCount), std::to_string(Score::GoMultiplier(goCount))}));
    else if (goCount >= 1) Join(out, Format("{0}고({0}점)", {std::to_string(goCount)}));
    if (bombCount > 0)
        Join(out,
             Format("{0}폭탄({1}배)", {std::to_string(bombCount), std::to_string(Score::ShakeMultiplier(bombCount))}));
    if (shakeCount > 0)
        Join(out, Format("{0}흔듬({1}배)",
                         {std::to_string(shakeCount), std::to_string(Score::ShakeMultiplier(shakeCount))}));
    if (ppeokCount > 0) Join(out, Format("{0}뻑", {std::to_string(ppeokCount)}));
    return out;
}

std::string Defines::Text::GetBetMultiDescription(int nagariCount, int superBet) {
    std::string out;
    if (nagariCount > 0) {
        // Grows by 2 per draw instead of doubling: 3 draws give 6.
        const int64_t multiplier = std::max<int64_t>(1, Saturate::Mul(2, nagariCount));
        Join(out, Format("나가리 {0}번({1}배)", {std::to_string(nagariCount), std::to_string(multiplier)}));
    }
    if (superBet >= 2) Join(out, Format("대박판({0}배)", {std::to_string(superBet)}));
    return out;
}

std::string Defines::Text::GetRecordText(int wins, int losses) {
    return Format("{0}승 {1}패", {std::to_string(wins), std::to_string(losses)});
}

std::string Defines::Text::GetWinRate(int wins, int losses) {
    // Widened before adding, so two large int counts cannot overflow the sum.
    const int64_t total = static_cast<int64_t>(wins) + losses;
    float ratio = 0.f;
    // The ratio stays a fraction because the percent sign in the pattern scales it by 100: 3 wins
    // and 1 loss give 0.75, shown as 75%.
    if (total != 0) ratio = static_cast<float>(wins) / static_cast<float>(total);
    return platform::NumberFormat::Format(ratio, "0.##%");
}

std::string Defines::Text::GetWinStreakText(int streak) {
    if (streak < 2) return "연승 없음";
    return FormatNumber("0연승", streak);
}

} // namespace Pelmora
