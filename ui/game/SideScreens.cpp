/*
 * Creates the objects by code and fills in their components' fields and click handlers. The
 * options and the records each use an active holder that carries the component, with a hidden Root
 * child that holds the window, so the component stays reachable while its window is closed. The
 * screen effects instead sit under one manager, each on its own hidden root. BuildSideScreens sets
 * the order: frame-rate manager, effects, leaderboard tables, then options and records on a shared
 * canvas. Components must exist before the handlers that capture them, and click handlers keep an
 * engine::Ref that is checked again at each click.
 */
#include "ui/game/SideScreens.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/SoundManager.h"
#include "data/TextFormat.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/ui/Build.h"
#include "engine/ui/RectUtil.h"
#include "framework/FrameRateManager.h"
#include "game/rules/Defines.h"
#include "game/rules/RecordSave.h"
#include "game/rules/RulesData.h"
#include "services/UIButtonShare.h"
#include "ui/game/UIButtonShareGostop.h"
#include "ui/game/UIOptions.h"
#include "ui/game/UIRecords.h"
#include "ui/game/UIRuleToggles.h"
#include "ui/game/UIScreenEffectManager.h"
#include "ui/game/UiKit.h"

namespace Pelmora {

namespace {

using engine::GameObject;
using engine::ui::Color;
using engine::ui::TextAnchor;
using UiKit::Label;
using BC = UiArt::ButtonColor;

const Color kGold = Color::Bytes(255, 214, 102);
const Color kCream = Color::Bytes(255, 244, 220);
const Color kOffRed = Color::Bytes(255, 90, 70);
const Color kInk = Color::Bytes(255, 228, 170); // labels on the window panel

// Turns a member function into a click handler. The reference is looked up when the handler runs,
// so a click that arrives after the target is gone does nothing instead of calling through a dead
// pointer.
template<class T> std::function<void()> Call(T* target, void (T::*fn)()) {
    engine::Ref<T> ref(target);
    return [ref, fn] {
        if (T* t = ref.get()) (t->*fn)();
    };
}

// ---------------------------------------------------------------- screen effects

GameObject* EffectRoot(GameObject* parent, const std::string& name, Color glow) {
    GameObject* root = UiKit::Stretched(parent, name);
    // The glow is centred at y 20, close to the words at y 30, and is the root's first child, so
    // text added later is drawn over it.
    UiKit::Image(root, "Glow", UiKit::Glow(), {0.f, 20.f}, {980.f, 460.f}, glow);
    return root;
}

engine::ui::Text* BigText(GameObject* root, const std::string& name, const std::string& text, glm::vec2 pos,
                          glm::vec2 size, Color color, Color outline, int fontSize = 120) {
    auto* t = Label(root, name, text, fontSize, pos, size, TextAnchor::MiddleCenter, color, true, 6.f);
    // The Label call carries only the fill colour, so the outline colour is set on the text it
    // returns.
    t->outlineColor = outline;
    return t;
}

// Makes one effect: root with halo, optional words, then the component T that plays it. T must
// have m_fPlayTime. Multiplying by 0.15 keeps the hue but makes it nearly black: gold (255, 214,
// 102) becomes about (38, 32, 15), at full alpha.
template<class T>
T* Effect(GameObject* parent, const std::string& name, const std::string& text, Color color, Color outline,
          float playTime = 1.2f) {
    // A dark halo of the text's hue behind it, so the big words stand out from the table.
    GameObject* root = EffectRoot(parent, name, Color(color.r * 0.15f, color.g * 0.15f, color.b * 0.15f, 1.f));
    // An empty text adds no label. The Go effect relies on this, because it needs two separate
    // labels of its own.
    if (!text.empty()) BigText(root, "Text", text, {0.f, 30.f}, {1000.f, 160.f}, color, outline);
    auto* fx = root->AddComponent<T>();
    fx->m_fPlayTime = playTime;
    // The root is built hidden, so nothing shows until the effect is activated.
    root->SetActive(false);
    return fx;
}

// One row of the combination table. The name is the key for RulesData and also ends the object's
// name, so it must match the rules' spelling exactly; the text is only what the player reads. The
// cancels are keys of the same kind.
struct CombiEffectDef {
    const char* name;
    const char* text;
    std::vector<const char*> cancels;
};

void BuildScreenEffects(GameObject* canvas) {
    // All effects become children of the object that carries the manager.
    GameObject* holder = UiKit::Stretched(canvas, "ScreenEffects");
    auto* manager = holder->AddComponent<UIScreenEffectManager>();

    // A larger set of brights supersedes a smaller one that has not played yet.
    const std::vector<CombiEffectDef> combis = {
        {"오광", "오광!", {"사광", "비삼광", "삼광"}},
        {"사광", "사광!", {"비삼광", "삼광"}},
        {"비삼광", "비삼광!", {}},
        {"삼광", "삼광!", {}},
        {"고도리", "고도리!", {}},
        {"홍단", "홍단!", {}},
        {"청단", "청단!", {}},
        {"초단", "초단!", {}},
    };
    for (const CombiEffectDef& d : combis) {
        // A combination the rules don't know gives null and is skipped: it gets no effect object,
        // and the other rows are still built.
        CombinationPtr combi = RulesData::GetCombination(d.name);
        if (!combi) continue;
        auto* fx = Effect<UIScreenEffectCombi>(holder, std::string("Combi_") + d.name, d.text, kGold,
                                               Color::Bytes(150, 40, 0));
        fx->m_combiCheck = combi;
        // The names are resolved to the rules' own combination pointers here, and unknown ones are
        // left out, so the list holds no nulls. For "오광" it can hold up to three entries: "사광",
        // "비삼광" and "삼광".
        for (const char* c : d.cancels)
            if (CombinationPtr cancel = RulesData::GetCombination(c)) fx->m_combiCancel.push_back(cancel);
    }

    // The count is a label apart from the word, so the number can change without touching "고!".
    // They sit side by side, the count centred at x -70 and the word at x 80, and the "1" is only
    // a starting text.
    auto* go = Effect<UIScreenEffectGo>(holder, "Go", "", Color::Bytes(255, 90, 70), Color::White());
    GameObject& goRoot = go->gameObject();
    go->m_txtGoCount.emplace_back(
        BigText(&goRoot, "Count", "1", {-70.f, 30.f}, {200.f, 180.f}, Color::Bytes(255, 90, 70), Color::White(), 150));
    BigText(&goRoot, "Word", "고!", {80.f, 30.f}, {260.f, 180.f}, Color::Bytes(255, 90, 70), Color::White(), 130);
    // The clip is stored only when it was found, so the list never gets a null entry from here.
    if (auto clip = Tamri::SoundManager::GetAudioClip("sounds/go")) go->m_audioClips.push_back(clip);

    Effect<UIScreenEffectStop>(holder, "Stop", "스톱!", Color::Bytes(150, 200, 255), Color::Bytes(10, 30, 90));

    // The cleaned table: a plain effect that only the manager reserves.
    manager->m_effectCleanBoard =
        Effect<UIScreenEffect>(holder, "CleanBoard", "싹쓸이!", Color::Bytes(120, 255, 150), Color::Bytes(0, 70, 30));
}

// ---------------------------------------------------------------- options

// A switch's button: its name on the left and its state on the right in words and colour, "켬"
// on green while it is on, "끔" on red (and the button shaded) while it is off. The off look is
// the marker object its component shows and hides; the on look follows it.
GameObject* SwitchButton(GameObject* parent, const std::string& name, const std::string& label, glm::vec2 pos,
                         glm::vec2 size, BC color, GameObject** offMarker) {
    // The button is made without a click handler; the caller adds one to the returned object once
    // the component that answers the click exists.
    engine::ui::Button* button = UiKit::Button(parent, name, label, pos, size, color, {}, 19);
    GameObject* go = &button->gameObject();
    // Narrows the name so it ends before the pill. On a 190 wide button the right edge is at 95:
    // the name stops at 95 - 52 = 43, and the pill, centred at 67 and 44 wide, runs from 45 to 89.
    // Change the inset and the pill together. Without a "Text" child the name keeps its default
    // layout.
    if (engine::Transform* t = go->transform().Find("Text"))
        if (auto* rt = dynamic_cast<engine::RectTransform*>(t))
            engine::ui::Stretch(*rt, glm::vec4(8.f, 0.f, 52.f, 0.f));
    const glm::vec2 pill(size.x * 0.5f - 28.f, 0.f);
    // Builds one of the two looks as a node of the button's full size, so both place their pill at
    // the same spot and swapping them moves nothing.
    auto state = [&](const char* objName, const char* word, uint32_t argb) {
        GameObject* m = UiKit::Node(go, objName, {0.f, 0.f}, size);
        UiKit::Image(m, "Pill", UiKit::Badge(34, argb), pill, {44.f, 30.f});
        Label(m, "State", word, 17, pill, {44.f, 28.f}, TextAnchor::MiddleCenter, Color::White(), true);
        return m;
    };
    GameObject* on = state("On", "켬", 0xff1b7a3a);
    GameObject* off = state("Off", "끔", 0xffb3261e);
    // The shade is made last but moved to the front of its siblings, otherwise it would darken the
    // pill and its word as well.
    UiKit::Image(off, "Shade", nullptr, {0.f, 0.f}, size, Color(0.f, 0.f, 0.f, 0.28f))->transform().SetAsFirstSibling();
    // Both looks lie under the name, so the shade darkens the face behind it, not the name.
    off->transform().SetAsFirstSibling();
    on->transform().SetAsFirstSibling();
    // The button starts in its on look until the component that owns the marker says otherwise.
    off->SetActive(false);
    auto* look = go->AddComponent<UiKit::UISwitchLook>();
    look->m_objOn = on;
    look->m_objOff = off;
    *offMarker = off;
    return go;
}

// Makes a rule switch. T needs an m_objOn field and an OnClick method. What goes into m_objOn is
// the marker from SwitchButton, that is the red "끔" look, so keep that in mind when changing how a
// rule component shows it.
template<class T>
void RuleButton(GameObject* parent, const std::string& name, const std::string& label, glm::vec2 pos) {
    GameObject* marker = nullptr;
    GameObject* go = SwitchButton(parent, name, label, pos, {270.f, 44.f}, BC::Blue, &marker);
    auto* rule = go->AddComponent<T>();
    rule->m_objOn = marker;
    engine::Ref<T> ref(rule);
    // The handler is added afterwards because the component it calls lives on the button itself
    // and so can't exist before it.
    go->GetComponent<engine::ui::Button>()->onClick.AddPersistentListener([ref] {
        if (T* r = ref.get()) r->OnClick();
    });
}

// Builds the options window and the button that opens it, and hands the component its object
// references. The window's children are placed from its centre, with half sizes of 330 by 300.
UIOption* BuildOptions(GameObject* canvas) {
    GameObject* holder = UiKit::Stretched(canvas, "Option");
    auto* option = holder->AddComponent<UIOption>();

    // The opening button hangs on the holder, not on Root, so it doesn't vanish together with the
    // closed window. The component also gets it as m_objButton.
    GameObject* openButton = &UiKit::Button(holder, "OpenOption", "설정", {-538.f, 150.f}, {120.f, 36.f}, BC::Gray,
                                            Call(option, &UIOption::Open), 18)
                                  ->gameObject();
    option->m_objButton = openButton;

    GameObject* root = UiKit::Stretched(holder, "Root");
    // The order of creation is the drawing order: first the dimming over the screen, then the
    // panel, then the contents on top.
    UiKit::Dim(root, 0.5f);
    UiKit::PanelImage(root, "Panel", UiArt::PanelStyle::Window, {0.f, 0.f}, {660.f, 600.f});
    GameObject* contents = UiKit::Node(root, "Contents", {0.f, 0.f}, {660.f, 600.f});
    option->m_rtContents = contents;
    option->m_objRoot = root;
    // The back key and the "닫기" button both go through UIOption::Close, so there is a single way
    // of closing to maintain.
    UiKit::BackKeyCloses(root, Call(option, &UIOption::Close));

    Label(contents, "Title", "설정", 34, {0.f, 262.f}, {400.f, 46.f}, TextAnchor::MiddleCenter, kGold, true, 2.f);
    UiKit::Button(contents, "Close", "닫기", {270.f, 262.f}, {80.f, 36.f}, BC::Gray, Call(option, &UIOption::Close),
                  17);

    // This variable is shared by the two switches below, and every SwitchButton call overwrites
    // it. Store it in its option field before the next call, or both fields would point at the
    // music marker.
    GameObject* marker = nullptr;
    GameObject* b = SwitchButton(contents, "Sound", "효과음", {-205.f, 195.f}, {190.f, 50.f}, BC::Green, &marker);
    b->GetComponent<engine::ui::Button>()->onClick.AddPersistentListener(Call(option, &UIOption::OnClickSound));
    option->m_objSoundOff = marker;
    b = SwitchButton(contents, "Music", "배경음", {0.f, 195.f}, {190.f, 50.f}, BC::Green, &marker);
    b->GetComponent<engine::ui::Button>()->onClick.AddPersistentListener(Call(option, &UIOption::OnClickMusic));
    option->m_objMusicOff = marker;
    // The frame rate: its name, and the current rate in a pill that turns orange below the high one.
    {
        // This button shows a number instead of on and off, so it is put together here rather than
        // by SwitchButton.
        engine::ui::Button* rate =
            UiKit::Button(contents, "FrameRate", "화면", {205.f, 195.f}, {190.f, 50.f}, BC::Green, {}, 19);
        GameObject* go = &rate->gameObject();
        // The wider pill needs a larger inset: it is centred at 55 and 68 wide, so it begins at
        // 21, exactly where the name ends (95 - 74 = 21).
        if (engine::Transform* t = go->transform().Find("Text"))
            if (auto* rt = dynamic_cast<engine::RectTransform*>(t))
                engine::ui::Stretch(*rt, glm::vec4(8.f, 0.f, 74.f, 0.f));
        const glm::vec2 pill(95.f - 40.f, 0.f);
        UiKit::Image(go, "Pill", UiKit::Badge(34, 0xff1f2f24), pill, {68.f, 30.f});
        // The orange pill covers the dark one at the same place and size. The number is created
        // after both, so it stays readable whichever is showing.
        GameObject* down = UiKit::Node(go, "Down", {0.f, 0.f}, {190.f, 50.f});
        UiKit::Image(down, "Pill", UiKit::Badge(34, 0xffa04400), pill, {68.f, 30.f});
        down->SetActive(false);
        option->m_txtFrameRate =
            Label(go, "Rate", "60", 17, pill, {66.f, 28.f}, TextAnchor::MiddleCenter, Color::White(), true);
        rate->onClick.AddPersistentListener(Call(option, &UIOption::OnClickFrameRate));
        option->m_objFrameRateDown = down;
    }

    UiKit::Button(contents, "Save", "백업", {-205.f, 130.f}, {190.f, 50.f}, BC::Yellow,
                  Call(option, &UIOption::OnClickSave), 20);
    UiKit::Button(contents, "Load", "복구", {0.f, 130.f}, {190.f, 50.f}, BC::Yellow,
                  Call(option, &UIOption::OnClickLoad), 20);
    UiKit::Button(contents, "Record", "전적", {205.f, 130.f}, {190.f, 50.f}, BC::Yellow,
                  Call(option, &UIOption::onClickRecord), 20);

    // The rule buttons form two columns and three rows. Each is 270 wide and centred at x -145 or
    // 145, which leaves 20 between the columns; the rows are 52 apart for a height of 44, which
    // leaves 8.
    Label(contents, "Rules", "규칙", 24, {0.f, 78.f}, {400.f, 32.f}, TextAnchor::MiddleCenter, kInk, true);
    RuleButton<UIButtonShakeRule>(contents, "ShakeOpen", "흔든 패 보여주기", {-145.f, 35.f});
    RuleButton<UIButtonShakeConfirm>(contents, "ShakeConfirm", "흔들기 묻기", {145.f, 35.f});
    RuleButton<UIButtonJokerRule>(contents, "StealOnBonusPee", "보너스피 피 뺏기", {-145.f, -17.f});
    RuleButton<UIButtonKissRule>(contents, "StealOnKiss", "쪽 피 뺏기", {145.f, -17.f});
    RuleButton<UIButtonDoubleRule>(contents, "StealOnDouble", "따닥 피 뺏기", {-145.f, -69.f});
    RuleButton<UIButtonCleanRule>(contents, "StealOnClean", "싹쓸이 피 뺏기", {145.f, -69.f});

    Label(contents, "BonusCount", "보너스피", 20, {-215.f, -130.f}, {150.f, 40.f}, TextAnchor::MiddleCenter, kInk,
          true);
    // Four buttons offer 0 to 3 bonus cards. Their centres are 95 apart, at x -85, 10, 105 and
    // 200, so the 84 wide buttons keep a gap of 11.
    for (int count = 0; count <= 3; ++count) {
        const glm::vec2 pos(-85.f + 95.f * static_cast<float>(count), -130.f);
        GameObject* go = &UiKit::Button(contents, "BonusCount" + std::to_string(count), std::to_string(count) + "장",
                                        pos, {84.f, 44.f}, BC::Gray, {}, 19)
                              ->gameObject();
        auto* c = go->AddComponent<UIButtonJokerCount>();
        // Each button carries the count it stands for; the shared OnClick has nothing else to tell
        // the four apart.
        c->m_iBonusPeeCount = count;
        // The yellow ring marks the chosen count. At 90 by 50 it reaches 3 past the button on
        // every side, and it starts hidden on all four, so no choice is shown until the component
        // sets one.
        GameObject* on = &UiKit::Outline(go, "On", 0xffffd60a, 4, {}, {90.f, 50.f})->gameObject();
        on->SetActive(false);
        c->m_objOn = on;
        engine::Ref<UIButtonJokerCount> ref(c);
        go->GetComponent<engine::ui::Button>()->onClick.AddPersistentListener([ref] {
            if (UIButtonJokerCount* r = ref.get()) r->OnClick();
        });
    }

    // The ways out of the game: the leaderboards (signing in first when needed), the share
    // sheet, and the makers' page. That page's address is a setting: without one the button
    // would open nothing, so it is not shown, and the other two share the row.
    GameObject* leaderboard =
        &UiKit::Button(contents, "Leaderboard", "순위표", {-205.f, -215.f}, {190.f, 50.f}, BC::Blue, {}, 20)
             ->gameObject();
    // Unlike the rule buttons, this button and the next two get no listener here; the component
    // put on each is what makes it work.
    leaderboard->AddComponent<Tamri::UIButtonLeaderboard>();
    GameObject* share =
        &UiKit::Button(contents, "Share", "공유하기", {0.f, -215.f}, {190.f, 50.f}, BC::Red, {}, 20)->gameObject();
    share->AddComponent<UIButtonShareGostop>();
    GameObject* social =
        &UiKit::Button(contents, "Social", "공식 페이지", {205.f, -215.f}, {190.f, 50.f}, BC::Green, {}, 20)
             ->gameObject();
    // The link is asked for once, while the panel is being built. A setting that changes later
    // won't bring the button back through this code.
    if (!social->AddComponent<Tamri::UIButtonSocial>()->hasLink()) {
        social->SetActive(false);
        leaderboard->rectTransform()->anchoredPosition.Set(0, -102.5f);
        share->rectTransform()->anchoredPosition.Set(0, 102.5f);
    }

    // Hidden only after everything is in place, so the window starts closed while the holder and
    // the opening button stay active.
    root->SetActive(false);
    return option;
}

// ---------------------------------------------------------------- leaderboards

// The boards the game submits to, under their titles, and the overlay in the game's look.
void SetUpLeaderboards() {
    using Board = Tamri::UIButtonLeaderboard::Board;
    // Makes a formatter that puts a unit after the number, so number("승") turns 12 into "12승". The
    // unit is captured by copy because the formatter is stored and outlives this call.
    auto number = [](const std::string& unit) { return [unit](int64_t v) { return std::to_string(v) + unit; }; };
    // The list is static and replaced as a whole, so building the scene again doesn't add the
    // boards twice. Each board pairs a RecordSave key with its title and the function that writes
    // its value.
    Tamri::UIButtonLeaderboard::s_boards = {
        Board{RecordSave::TOP_LEVEL, "최고 레벨", [](int64_t v) { return "LEVEL " + std::to_string(v); }},
        Board{RecordSave::TOP_WIN_COUNT, "총 승리", number("승")},
        Board{RecordSave::BEST_WIN_STREAK, "최고 연승", number("연승")},
        Board{RecordSave::BEST_SCORE, "최고 점수", number(Defines::Text::SCORE)},
        Board{RecordSave::BEST_PRIZE, "최고 획득",
              [](int64_t v) { return Tamri::LongExtensions::ToStringKorean(v) + Defines::Text::CURRENCY; }},
    };
    // The look is filled in locally and assigned in one go at the end; a field not set here keeps
    // the default of Look.
    Tamri::UIButtonLeaderboard::Look look;
    look.panel = UiKit::Panel(UiArt::PanelStyle::Window);
    look.row = UiKit::Panel(UiArt::PanelStyle::Dark);
    look.button = UiKit::ButtonFace(BC::Gray, 36);
    look.title = kGold;
    look.name = kGold;
    look.value = kInk;
    Tamri::UIButtonLeaderboard::s_look = look;
}

// ---------------------------------------------------------------- records

void BuildRecords(GameObject* canvas) {
    // Laid out like the options: the holder carries UIRecord and stays active, while Root is the
    // window that is shown and hidden.
    GameObject* holder = UiKit::Stretched(canvas, "Record");
    auto* record = holder->AddComponent<UIRecord>();
    GameObject* root = UiKit::Stretched(holder, "Root");
    UiKit::Dim(root, 0.5f);
    UiKit::PanelImage(root, "Panel", UiArt::PanelStyle::Window, {0.f, 0.f}, {560.f, 560.f});
    record->m_objRoot = root;
    UiKit::BackKeyCloses(root, Call(record, &UIRecord::OnClickClose));
    Label(root, "Title", "전적", 34, {0.f, 240.f}, {400.f, 46.f}, TextAnchor::MiddleCenter, kGold, true, 2.f);
    UiKit::Button(root, "Close", "닫기", {220.f, 240.f}, {80.f, 36.f}, BC::Gray, Call(record, &UIRecord::OnClickClose),
                  17);

    // Pairs each caption with the address of the field that is to receive its value label, so a
    // new record needs just one more row here. The addresses point into the component and are used
    // only within this function.
    const std::vector<std::pair<const char*, engine::Ref<engine::ui::Text>*>> rows = {
        {"레벨", &record->m_txtLevel},
        {"전적", &record->m_txtTotalWinLose},
        {"승률", &record->m_txtTotalWinRate},
        {"총 획득", &record->m_txtTotalEarns},
        {"총 손실", &record->m_txtTotalLoss},
        {"최고 획득", &record->m_txtTopEarn},
        {"최고 점수", &record->m_txtTopScore},
        {"최고 고", &record->m_txtTopGo},
        {"최고 연승", &record->m_txtTopWinStreak},
        {"현재 연승", &record->m_txtCurWinStreak},
        {"고 횟수", &record->m_txtTotalGoCount},
        {"스톱 횟수", &record->m_txtTotalStopCount},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        // Rows are 35 apart from y 185 downwards, so the twelfth ends up at 185 - 35 * 11 = -200,
        // inside the window's half height of 280. Further rows have to fit in what is left below.
        const float y = 185.f - 35.f * static_cast<float>(i);
        // The name covers x -220 to -20 and the value -10 to 230, so a long value has 240 to fill
        // before it meets its caption. The "-" stands there until UIRecord writes a value.
        Label(root, std::string("Name") + std::to_string(i), rows[i].first, 20, {-120.f, y}, {200.f, 32.f},
              TextAnchor::MiddleLeft, kGold, true);
        *rows[i].second = Label(root, std::string("Value") + std::to_string(i), "-", 20, {110.f, y}, {240.f, 32.f},
                                TextAnchor::MiddleRight, kInk, true);
    }
    root->SetActive(false);
}

} // namespace

// Running this needs the rules' combination data to be ready, since effects are made only for
// combinations that can be looked up. A frame-rate manager already present is kept, so there is no
// second one.
void BuildSideScreens() {
    // The options' frame-rate switch starts from the frame-rate manager's target rate.
    if (!engine::SceneManager::FindObjectOfType<Tamri::FrameRateManager>())
        GameObject::Create("FrameRateManager")->AddComponent<Tamri::FrameRateManager>();

    GameObject* effects = UiKit::Canvas("EffectCanvas", UiKit::Layer::kEffects);
    BuildScreenEffects(effects);

    // Only fills static tables, and does so before the options create the leaderboard button that
    // uses them.
    SetUpLeaderboards();
    // Both windows share this canvas. The records are built second, so they are drawn over the
    // options panel if both are open.
    GameObject* options = UiKit::Canvas("OptionCanvas", UiKit::Layer::kOptions);
    BuildOptions(options);
    BuildRecords(options);
}

} // namespace Pelmora
