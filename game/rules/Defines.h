#pragma once
// The game's fixed values: user-facing Korean texts and their formatters, time constants, score
// thresholds, card numbers, counts and display sizes, the board width, the super-bet constants,
// animation parameter ids and the store link. Nothing here changes at run time.
#include <cstdint>
#include <glm/vec2.hpp>
#include <string>

namespace Pelmora {

class Defines {
public:
    Defines() = delete;

    struct Score {
        static constexpr int STOPPABLE = 7; // points from which go or stop may be called
        static constexpr int TAKE_SHIT = 1;
        // The money multiplier of go calls: 1 up to two, then 2 to the power (go - 2).
        static int64_t GoMultiplier(int goCount);
        // The money multiplier of shakes and bombs: 2 to the power of their count; 1 without any.
        static int64_t ShakeMultiplier(int shakeCount);
    };

    // The defaults of the house-rule options the rules read (the stored options start here).
    struct Option {
        static constexpr bool CONFIRM_SHAKE = true; // "CONFIRM_SHAKE": a shake asks first
        static constexpr int BONUS_CARD_COUNT = 3; // "BONUS_PEE_COUNT": bonus cards in the draw pile
        static constexpr bool OPEN_SHAKE_CARD = false; // "OPEN_SHAKE_CARD": a shake shows the cards
    };

    struct Time {
        static constexpr float CARD_MOVE_FAST_DURATION = 0.03f;
        static constexpr float CARD_MOVE_DURATION = 0.05f;
        static constexpr float CARD_MOVE_SLOW_DURATION = 0.1f;
        static constexpr float CARD_OPEN_CHECKING = 0.15f;
        static constexpr float CARD_LAND_CHECKING = 0.1f;
        static constexpr float CARD_EFFECT_CHECKING = 1.0f;
        static constexpr float TURN_END_DELAY = 0.3f;
        static constexpr float LAST_CARD_SLOW_RATIO = 0.2f; // game speed of the human's last throw and flip
        static constexpr int LOTTO_COOLTIME_SECONDS = 1;
        static constexpr int BUILDING_ACCEL_COOLTIME_SECONDS = 1800;
        static constexpr int SECONDS_PER_MINUTE = 60;
        static constexpr int MINUTES_PER_HOUR = 60;
        static constexpr int HOURS_PER_DAY = 24;
        static constexpr int SECONDS_PER_HOUR = 3600;
        static constexpr int SECONDS_PER_DAY = 86400;
    };

    struct Card {
        struct Number {
            static constexpr int JOKER = 15; // every bonus card
            static constexpr int BOMB = 20; // the bomb placeholder
        };
        struct Count {
            static constexpr int MAX_CARD_NUMBER = 12;
            static constexpr int MAX_CARD_IN_NUMBER = 4;
            static constexpr int OPEN_CARD = 8;
            static constexpr int MAX_CARD_IN_HAND = 10;
        };
        struct Size {
            enum class TYPE : int {
                XSMALL = 0,
                SMALL = 1,
                MEDIUM = 2,
                LARGE = 3,
                X_LARGE = 4,
                XX_SMALL = 5,
                XX_LARGE = 6
            };
            static constexpr float xxsmall = 60.f;
            static constexpr float xsmall = 72.f;
            static constexpr float small = 80.f;
            static constexpr float medium = 90.f;
            static constexpr float large = 102.857142f; // 720 / 7
            static constexpr float xlarge = 144.f;
            static constexpr float xxlarge = 240.f;
            // Widths indexed by TYPE (the enumeration's order, not the order of the names above).
            static constexpr float arrayWidth[7] = {xsmall, small, medium, large, xlarge, xxsmall, xxlarge};

            // The width of the type; 1 for a type outside 0..6.
            static float GetWidth(TYPE type);
            // The size scaled to the type's width with the same aspect.
            static glm::vec2 GetSize(TYPE type, glm::vec2 size);
            // The type's width divided by the current width; 1 when the current width is 0.
            static float GetScale(TYPE type, float currentWidth);
        };
    };

    struct Board {
        struct Size {
            static constexpr float width = 720.f;
        };
    };

    struct SuperBet {
        static constexpr int MAX_GAUGE = 5; // results kept for the super-bet offer
        static constexpr int MULTIPLIER = 10; // the video's extra factor
    };

    struct Animation {
        // Parameter ids of the animation controllers, from the parameter names.
        struct Hash {
            static int Show();
            static int isOpen();
            static int CardOpen();
            static int CardHide();
            // The id of any parameter name (stable across runs).
            static int StringToHash(const std::string& name);
        };
    };

    struct Store {
        // The store page link: the setting "MARKET_URL".
        static const std::string& MARKET_URL();
    };

    class Text {
    public:
        Text() = delete;

        static inline const std::string CURRENCY = "냥";
        static inline const std::string SCORE = "점";
        static inline const std::string GO = "고";
        static inline const std::string STOP = "스톱";
        static inline const std::string INCOME_INTERVAL = "초";
        static inline const std::string INCOME_HOUR_INTERVAL = "시간";
        static inline const std::string INCOME_DAY_INTERVAL = "일";
        static inline const std::string MULTIPLIER = "배";
        static inline const std::string DELIMETER_COMMA = ", ";
        static inline const std::string LEVEL_TO_STRING = "LEVEL 0";
        static inline const std::string BET_MONEY_TO_STRING = SCORE + " 0" + CURRENCY;
        static inline const std::string SCORE_TO_STRING = "0" + SCORE;
        static inline const std::string MONEY_TO_STRING = "0" + CURRENCY;
        static inline const std::string GO_BAK = "고박";
        static inline const std::string GO_BAK_DESCRIPTION = "고박(2배)";
        static inline const std::string ASK_GO_STOP = "{0}고 하시겠습니까?";
        static inline const std::string SCORE_MULTI_FORMAT = "{0}" + SCORE + "({1}" + SCORE + "X{2}배)";
        static inline const std::string DRAW_POPUP_TITLE = "나가리 입니다!";
        static inline const std::string DRAW_POPUP_MESSAGE_FORMAT = "다음 판에 점수가 {0}배로 적용됩니다.";
        static inline const std::string FIRST_SHIT_POPUP_TITLE = "첫뻑입니다!";
        static inline const std::string FIRST_SHIT_POPUP_MESSAGE = "획득금액";
        static inline const std::string THREE_SHIT_POPUP_TITLE = "쓰리뻑입니다!";
        static inline const std::string THREE_SHIT_POPUP_MESSAGE = "게임끝! 획득금액";
        static inline const std::string LEVEL_UP_MESSAGE = "레벨이 상승했습니다!";
        static inline const std::string BET_MONEY_MESSAGE_FORMAT = "판돈이 <color=#eea44b>{0}</color>으로 올랐습니다!";
        static inline const std::string PLAYER_DECK_DETAIL_TITLE = "내가 획득한 패";
        static inline const std::string ENEMY_DECK_DETAIL_TITLE = "상대가 획득한 패";
        static inline const std::string SHARE_WIN_RESULT_TITLE = "승리 소식 전하기";
        static inline const std::string SHARE_WIN_RESULT_SUBJECT = "#Kuvan";
        // Built at first use: it carries the store link (a setting) after a line break.
        static const std::string& SHARE_WIN_RESULT_MESSAGE_FORMAT();
        static inline const std::string SHARE_GAME_TITLE = "공유하기";
        static inline const std::string SHARE_GAME_SUBJECT = "#Kuvan";
        static inline const std::string SHARE_GAME_MESSAGE = "편하고 가볍게 무료 고스톱 같이해요~";
        static inline const std::string NOT_ENOUGH_USER_LEVEL = "레벨이 부족합니다.";
        static inline const std::string NEED_LEVEL_FORMAT = "[LEVEL {0}]이 되어야 합니다.";
        static inline const std::string NOT_ENOUGH_USER_MONEY = "현금이 부족합니다.";
        static inline const std::string NEED_MONEY_FORMAT = "[{0}" + CURRENCY + "]이 필요합니다.";
        static inline const std::string WITHDRAW_NO_BALANCE_TITLE = "부동산 임대 수입이 없습니다.";
        static inline const std::string WITHDRAW_SUCCESS_TITLE = "월세 수금";
        static inline const std::string WITHDRAW_SUCCESS_FORMAT =
            "세입자에게 임대료 <color=#FF0000>{0}</color>" + CURRENCY +
            "을 수금하였습니다,\n 현재 보유 현금은 <color=#0000FF>{1}</color>" + CURRENCY + "입니다.";
        static inline const std::string RV_UNAVAILABLE_TITLE = "광고를 시청할 수 없습니다.";
        static inline const std::string CHECK_NETWORK_CONNECTION_MESSAGE = "인터넷 연결을 확인해 주세요.";
        static inline const std::string RV_LOADING_MESSAGE =
            "광고가 아직 로딩되지 않았습니다.\n잠시 후에 다시 시도해 주세요.";
        static inline const std::string RV_DOUBLE_WIN_PRIZE_TITLE = "획득 금액 뻥튀기!";
        static inline const std::string RV_DOUBLE_WIN_PRIZE_MESSAGE = "추가로 현금을 획득하였습니다.";
        static inline const std::string RV_RESTORE_LOSS_TITLE = "개평 받기!";
        static inline const std::string RV_RESTORE_LOSS_MESSAGE = "잃은 금액의 절반을 개평으로 되돌려 받았습니다.";
        static inline const std::string BANKRUPTCY_MESSAGE_FORMAT =
            "광고를 시청하고 전액 복구 하시겠습니까?\n전액 복구 : <color=#ff0000>{0}</color>\n아니오 : "
            "<color=#ff0000>{1}</color>";
        static inline const std::string RV_RESTORE_BANKRUPTCY_TITLE = "전액 복구";
        static inline const std::string RV_RESTORE_BANKRUPTCY_MESSAGE = "잃은 금액 만큼 게임 머니가 지급되었습니다.";
        static inline const std::string CLOUD_BACKUP_TITLE = "백업";
        static inline const std::string CLOUD_BACKUP_MESSAGE = "데이터를 클라우드에 백업 하시겠습니까?";
        static inline const std::string CLOUD_LOAD_TITLE = "복구";
        static inline const std::string CLOUD_LOAD_MESSAGE = "클라우드의 데이터로 복구 하시겠습니까?";
        static inline const std::string CLOUD_BACKUP_FAILED_TITLE = "클라우드 백업 실패";
        static inline const std::string CLOUD_LOAD_FAILED_TITLE = "데이터 복구 실패";
        static inline const std::string CLOUD_NAME = "구글 플레이 서비스";
        static inline const std::string CLOUD_SIGNED_IN_RESULT_TITLE = CLOUD_NAME + " 로그인";
        static inline const std::string CLOUD_NOT_SIGNED_IN_TITLE = CLOUD_NAME + "에 로그인 해야 합니다";
        static inline const std::string CLOUD_NOT_SIGNED_IN_MESSAGE = CLOUD_NAME + "에 로그인 하시겠습니까?";
        static inline const std::string CLOUD_SUCCESS_SIGNED_IN_MESSAGE = CLOUD_NAME + " 로그인에 성공 했습니다.";
        static inline const std::string CLOUD_FAILED_SIGNED_IN_MESSAGE = CLOUD_NAME + " 로그인에 실패 했습니다.";
        static inline const std::string CLOUD_BACKUP_SUCCESS_TITLE = "클라우드 백업 성공";
        static inline const std::string CLOUD_BACKUP_SUCCESS_MESSAGE = "데이터를 클라우드로 백업 하였습니다.";
        static inline const std::string CLOUD_LOAD_SUCCESS_TITLE = "데이터 복구 성공";
        static inline const std::string CLOUD_LOAD_SUCCESS_MESSAGE = "클라우드의 데이터로 복구 되었습니다.";
        static inline const std::string PLAYER_MONEY_RESTORE_TITLE = "현금 복구";
        static inline const std::string PLAYER_MONEY_RESTORE_MESSAGE = "최소 현금으로 복구 되었습니다.";
        static inline const std::string REQUEST_REVIEW_TITLE = "게임이 마음에 드시나요?";
        static inline const std::string REQUEST_REVIEW_MESSAGE = "게임을 평가해 주세요";
        static inline const std::string APPLICATION_QUIT_TITLE = "게임 종료";
        static inline const std::string APPLICATION_QUIT_MESSAGE = "게임을 종료할까요?";
        static inline const std::string DATA_NOT_LOADED_TITLE = "데이터 로딩중입니다.";
        static inline const std::string DATA_NOT_LOADED_MESSAGE = "잠시 후에 다시 시도해 주세요.";
        static inline const std::string RESTART_SCENE_TITLE = "게임 재시작";
        static inline const std::string RESTART_SCENE_MESSAGE = "게임을 재시작 합니다. 잠시만 기다려 주세요.";
        static inline const std::string SUPERBET_APPLIED_TITLE = "초대박판!!";
        static inline const std::string SUPERBET_APPLIED_MESSAGE =
            "광고 시청으로 대박판에 10배가 더해져서 초대박판이 됬습니다!";

        // ---- formatters ----
        // The Korean unit form of the money + CURRENCY (10000: 1만냥).
        static std::string GetMoneyText(int64_t money);
        // "+"/"-" and the money text of the amount; "0냥" for 0.
        static std::string GetEarnMoney(int64_t money);
        // "점 100냥" for 100.
        static std::string GetBetMoney(int64_t bet);
        // "5점" below a multiplier of 2, else "10점(5점X2배)".
        static std::string GetScore(int score, int64_t multiplier);
        // Go, bomb, shake and ppeok parts joined by ", "; empty when there is none.
        static std::string GetExtraCombiDescription(int goCount, int shakeCount, int bombCount, int ppeokCount);
        // "나가리 {n}번({m}배)" and "대박판({s}배)" joined by ", "; empty when neither applies.
        static std::string GetBetMultiDescription(int nagariCount, int superBet);
        // "{0}승 {1}패".
        static std::string GetRecordText(int wins, int losses);
        // wins / (wins + losses) as "0.##%"; "0%" without a game.
        static std::string GetWinRate(int wins, int losses);
        // "연승 없음" below 2, else "3연승".
        static std::string GetWinStreakText(int streak);

        // ---- helpers shared by the game's texts ----
        // Replaces {0}, {1}, ... by the arguments; other braces stay as they are.
        static std::string Format(const std::string& format, std::initializer_list<std::string> args);
        // A custom numeric format of a whole number: each '0' is a digit place, '#' an optional
        // digit, any other character is copied ("0점" gives 5점, "LEVEL 0" gives LEVEL 12).
        static std::string FormatNumber(const std::string& pattern, int64_t value);
        // The Korean unit form: below 10000 the digits; else groups of four digits with 만, 억,
        // 조, 경, 해, all-zero groups left out (12345678 gives 1234만5678).
        static std::string ToKorean(int64_t value);
    };
};

} // namespace Pelmora
