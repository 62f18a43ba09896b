/*
 * Builds the game's user interface in code: the card table, its side panels and controls, the play
 * menu and the popups. The function at the end is the entry; it sets the card hooks, makes one
 * canvas for the table and one for the popups, fits the existing board into the first and runs the
 * builders in turn. A typical builder makes a holder that stays active, adds the component that
 * runs the screen, hands it the texts, images and buttons made for it, and leaves the visible part
 * hidden until it is needed. Sibling order decides what lies on top, so the order of the builder
 * calls matters. The board, its hands and its decks must exist beforehand, since their state is
 * what the panels and marks show.
 */
#include "ui/game/GameScreens.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/ChildMaker.h"
#include "engine/GameObject.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Build.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectUtil.h"
#include "game/PlayBoard.h"
#include "game/rules/CardDeck.h"
#include "game/rules/CardGroup.h"
#include "game/rules/CardOpenSpace.h"
#include "game/rules/Defines.h"
#include "game/rules/RulesData.h"
#include "game/rules/UserDeck.h"
#include "game/rules/UserHand.h"
#include "platform/AdNetwork.h"
#include "platform/Settings.h"
#include "services/CrossPromotion.h"
#include "services/PrizeManager.h"
#include "services/ServiceUtil.h"
#include "services/UIButtonLink.h"
#include "services/UIButtonOtherGame.h"
#include "services/UIButtonRV.h"
#include "services/UIButtonShare.h"
#include "ui/framework/UICanvasSafeArea.h"
#include "ui/framework/UICloudDialogs.h"
#include "ui/framework/UIPopupOk.h"
#include "ui/framework/UIPopupYesNo.h"
#include "ui/game/SideScreens.h"
#include "ui/game/UICardGuide.h"
#include "ui/game/UICardView.h"
#include "ui/game/UIDeckMarks.h"
#include "ui/game/UIGamePopups.h"
#include "ui/game/UIInGame.h"
#include "ui/game/UIPopups.h"
#include "ui/game/UIScreenEffect.h"
#include "ui/game/UIUserDeck.h"
#include "ui/game/UiKit.h"

namespace Pelmora {

namespace {

using engine::GameObject;
using engine::ui::Color;
using engine::ui::TextAnchor;
using Size = Defines::Card::Size;
using UiKit::Label;
using BC = UiArt::ButtonColor;

// The table is drawn at this share of its design size (cards of 90 x 144 become 54 x 86).
constexpr float kBoardScale = 0.6f;
// The design size of a card, a width to height ratio of 0.625. Cells for the hands and the
// captured rows are derived from it through Size::GetSize, and the hand's target rectangle takes
// it unchanged.
const glm::vec2 kCardDesign(90.f, 144.f);
const Color kGold = Color::Bytes(255, 214, 102);
const Color kCream = Color::Bytes(255, 244, 220);
// Rows of the table, in canvas units from the centre: the captured-card rows lie between each
// side's hand and the two rows of table piles.
constexpr float kEnemyHandY = 308.f, kEnemyCapturedY = 230.f, kPileTopY = 117.f, kPileBottomY = -67.f,
                kPlayerCapturedY = -160.f, kPlayerHandY = -284.f;

// Turns a canvas position into a local one under the scaled board. Dividing here cancels the
// board's scale: B(330, 117) gives (550, 195), which the scale of 0.6 draws at (330, 117) again.
// Use it for direct children of the board; nodes placed on the canvas itself take plain canvas
// units.
glm::vec3 B(float x, float y) { return {x / kBoardScale, y / kBoardScale, 0.f}; }

// Binds a member function to a component as a button handler. The lambda holds a reference and
// tests it at the moment of the call, so a handler whose target reads as null does nothing. T is
// deduced from both arguments and must come out the same, which is why callers cast a derived
// pointer before they pass an inherited function.
template<class T> std::function<void()> Call(T* target, void (T::*fn)()) {
    engine::Ref<T> ref(target);
    return [ref, fn] {
        if (T* t = ref.get()) (t->*fn)();
    };
}

// The same binding for events that deliver a flag, such as the close event of a video button. The
// flag is passed through unchanged.
template<class T> std::function<void(bool)> CallFlag(T* target, void (T::*fn)(bool)) {
    engine::Ref<T> ref(target);
    return [ref, fn](bool flag) {
        if (T* t = ref.get()) (t->*fn)(flag);
    };
}

// A rewarded-video button under a holder of the same name: the popup shows and hides the
// holder, the video button shows itself inside it.
Tamri::ADX::UIButtonRV* RvButton(GameObject* parent, const std::string& name, const std::string& label, glm::vec2 pos,
                                 glm::vec2 size, int fontSize, const std::string& logValue) {
    // The holder and the button inside it have the same size, and the button sits at the holder's
    // centre. Callers that need the holder, to show or hide the whole offer, reach it as the
    // parent of the returned component.
    GameObject* holder = UiKit::Node(parent, name, pos, size);
    // No press handler is given here; the video component added next receives the button and its
    // object through its handle. Callers attach their results to that component's events, not to
    // the button.
    engine::ui::Button* button = UiKit::Button(holder, "Button", label, {0.f, 0.f}, size, BC::Yellow, {}, fontSize);
    auto* rv = button->gameObject().AddComponent<Tamri::ADX::UIButtonRV>();
    rv->m_uiHandle.m_objButton = &button->gameObject();
    rv->m_uiHandle.m_btnReward = button;
    rv->m_szLogValue = logValue;
    return rv;
}

// The common frame of a popup: a full-size root with a dim, and a centred panel on top. It comes
// back inactive, so callers add texts and buttons to a hidden tree. The popup's component belongs
// on the holder above, which stays active while this root is switched on and off.
GameObject* PopupRoot(GameObject* holder, glm::vec2 size, UiArt::PanelStyle style = UiArt::PanelStyle::Window) {
    GameObject* root = UiKit::Stretched(holder, "Root");
    UiKit::Dim(root);
    UiKit::PanelImage(root, "Panel", style, {0.f, 0.f}, size);
    root->SetActive(false);
    return root;
}

GameObject* Holder(GameObject* parent, const std::string& name) { return UiKit::Stretched(parent, name); }

engine::ui::Text* Title(GameObject* root, const std::string& text, float y, int size = 34) {
    return Label(root, "Title", text, size, {0.f, y}, {560.f, 50.f}, TextAnchor::MiddleCenter, kGold, true, 2.f);
}

// Makes a centred row of card images, each 1.6 times as high as it is wide and with a gap of 16
// between neighbours. They begin with the card back as their picture. The popup that receives the
// list fills in the real cards.
std::vector<CardSelection> Slots(GameObject* root, int count, float y, bool buttons, float w = 96.f) {
    std::vector<CardSelection> slots;
    const float step = w + 16.f;
    for (int i = 0; i < count; ++i) {
        // The row is centred on zero for odd and even counts alike. Four cards of width 80 have a
        // step of 96 and stand at -144, -48, 48 and 144; a single card stands at 0.
        const float x = (static_cast<float>(i) - static_cast<float>(count - 1) * 0.5f) * step;
        CardSelection s;
        s.m_imgCard = UiKit::Image(root, "Slot" + std::to_string(i), UiKit::CardBack(), {x, y}, {w, w * 1.6f},
                                   Color::White(), buttons);
        // For slots that can be picked, the card image serves as the button's graphic, so the card
        // itself is the target. Without the flag m_btnCard keeps its default.
        if (buttons) {
            auto* b = s.m_imgCard->gameObject().AddComponent<engine::ui::Button>();
            b->targetGraphic = s.m_imgCard.get();
            s.m_btnCard = b;
        }
        slots.push_back(s);
    }
    return slots;
}

// ---------------------------------------------------------------- the table

void LayoutBoard(PlayBoard* board, GameObject* canvas) {
    // The board exists already with its piles, hands and decks; this function moves it under the
    // canvas and gives its parts their places and layouts. The board is scaled as a whole, so
    // lengths inside it are divided by kBoardScale, while badges and marks are hung on the canvas
    // in plain units.
    GameObject& root = board->gameObject();
    root.transform().SetParent(&canvas->transform(), false);
    // As last sibling the board comes after what the canvas holds so far, such as the glow behind
    // the draw pile.
    root.transform().SetAsLastSibling();
    root.transform().SetLocalPosition(glm::vec3(0.f));
    root.transform().localScale = glm::vec3(kBoardScale, kBoardScale, 1.f);

    // Table piles: two rows of six around the draw pile, the spare piles at the ends.
    std::vector<CardOpenSpace*> piles;
    // Only direct children of the board are collected, in child order. That order decides which
    // pile gets which place below, so reordering the children moves the piles on screen.
    for (engine::Transform* ch : root.transform().children())
        if (auto* s = ch->gameObject().GetComponent<CardOpenSpace>()) piles.push_back(s);
    const float xs[6] = {-330.f, -225.f, -120.f, 120.f, 225.f, 330.f};
    for (size_t i = 0; i < piles.size(); ++i) {
        glm::vec3 p;
        // The first twelve fill the two rows, column by i % 6: pile 7 takes column 1 of the lower
        // row, at canvas position (-225, -67). Columns leave the middle free for the draw pile.
        // Index 12 goes to the left end and later ones to the right end, at the draw pile's
        // height.
        if (i < 12) p = B(xs[i % 6], i < 6 ? kPileTopY : kPileBottomY);
        else p = B(i == 12 ? -400.f : 400.f, 25.f);
        piles[i]->transform().SetLocalPosition(p);
        piles[i]->stackOffset(glm::vec2(16.f, -5.f));
    }

    // The draw pile: under a holder at its place, so the pile itself stays at its origin.
    if (CardDeck* deck = board->cardDeck()) {
        GameObject* holder = GameObject::Create("DrawPile", &root.transform());
        holder->transform().SetLocalPosition(B(0.f, 25.f));
        deck->transform().SetParent(&holder->transform(), false);
        deck->transform().SetLocalPosition(glm::vec3(0.f));
        deck->m_posStackOffset = glm::vec3(0.25f, 0.45f, 0.f);
        // Deck cards get their guide from this factory, called with the card in question, instead
        // of from a stored template.
        deck->m_prefabCardGuide = [](Card& c) { return UICardGuide::MakeFor(c); };
        engine::Transform* open = deck->openTransform();
        // The opened card is raised by 10 board units, 6 on the canvas. The check for the deck's
        // own transform keeps the deck at its origin when it uses itself as the open place, since
        // the offset would otherwise move the whole pile.
        if (open && open != &deck->transform()) open->SetLocalPosition(glm::vec3(0.f, 10.f, 0.f));
    }

    // Hands: the human's along the bottom, the computer's backs along the top.
    auto setupHand = [&](UserHand* hand, const char* name, float y, Size::TYPE type, float hide) {
        // A board without this hand is left as it is, so the table can be built with either side
        // absent.
        if (!hand) return;
        hand->eType = type;
        // The home is an object of its own at the hand's place. The hand moves while it slides,
        // and the home stays behind as the fixed point it is measured from.
        GameObject* home = GameObject::Create(std::string(name) + "Home", &root.transform());
        home->transform().SetLocalPosition(B(0.f, y));
        hand->transform().SetLocalPosition(B(0.f, y));
        // The slide distance comes in canvas units and is converted for the scaled board: 12
        // becomes 20 board units. The sign gives the direction, down for the human and up for the
        // computer, so both move away from the table.
        hand->SetHomePosition(&home->transform(), glm::vec2(0.f, hide / kBoardScale));
        engine::Transform* cards = hand->transform().Find("Cards");
        // Without a "Cards" child the hand keeps its place and home but gets no grid and no
        // container.
        if (!cards) return;
        // A rectangle under a plain transform is placed in the root area: put it on its parent.
        cards->SetLocalPosition(glm::vec3(0.f));
        auto* grid = cards->gameObject().AddComponent<UIHandGrid>();
        // Converted like the other lengths, so that a gap of 4 remains on the canvas after
        // scaling.
        grid->m_fSpacing = 4.f / kBoardScale;
        grid->SetCellSize(Size::GetSize(type, kCardDesign));
        // The hand learns of its container only after the grid has its spacing and cell size, so
        // the first layout can work with final values.
        hand->SetContainer(cards, grid);
        if (engine::Transform* target = cards->Find("Target"))
            if (auto* rt = dynamic_cast<engine::RectTransform*>(target)) rt->sizeDelta = kCardDesign;
    };
    // Both hands stay wholly on the screen also when they slide aside for the other's turn.
    setupHand(board->playerHand(), "PlayerHand", kPlayerHandY, Size::TYPE::LARGE, -12.f);
    setupHand(board->enemyHand(), "EnemyHand", kEnemyHandY, Size::TYPE::XX_SMALL, 12.f);

    // Captured cards: each side's in one row between its hand and the table, in four fanned
    // groups from the left: bright, animal, ribbon, pee. Cards overlap more as a group fills, so
    // the most a hand can bring still fits; the pee group has the most room.
    struct Span {
        // Canvas units measured in the board's row: where a group starts and how wide it may grow.
        float x, width;
    };
    // Read as start and width, the groups cover -425 to -305, -272 to -122, -89 to 61 and 94 to
    // 544. That leaves 33 between neighbours, so a change to one width has to be balanced by the
    // starts of the groups after it.
    const Span spans[4] = {{-425.f, 120.f}, {-272.f, 150.f}, {-89.f, 150.f}, {94.f, 450.f}};
    const glm::vec2 capturedCell = Size::GetSize(Size::TYPE::XX_SMALL, kCardDesign);
    // Remembers the row made for each group, so the badges and warnings further down can find the
    // row by card type without searching the scene.
    std::unordered_map<const CardGroup*, engine::Ref<UICardRow>> rows;
    auto setupDeck = [&](UserDeck* deck, float y) {
        if (!deck) return;
        deck->transform().SetLocalPosition(B(0.f, y));
        size_t i = 0;
        for (const auto& g : deck->groups()) {
            CardGroup* group = g.get();
            if (!group) continue;
            // The index advances for existing groups only, so a missing group leaves no empty
            // span. Groups past the fourth would share the last span, because the index is capped
            // at 3.
            const Span span = spans[std::min<size_t>(i++, 3)];
            group->defaultSize(Size::TYPE::XX_SMALL);
            group->transform().SetLocalPosition(glm::vec3(span.x / kBoardScale, 0.f, 0.f));
            auto* layout = group->gameObject().AddComponent<UICardRow>();
            layout->m_cellSize = capturedCell;
            layout->m_fStep = 0.6f;
            // The limit is converted to board units, as the row lives inside the scaled board: the
            // pee group's 450 becomes 750.
            layout->m_fMaxWidth = span.width / kBoardScale;
            // An empty rectangle of one captured cell. The group takes it as the marker for its
            // next card; it is made under the group itself so that it shares the group's
            // coordinates.
            GameObject* marker = GameObject::Create("NextCard", &group->transform(), true);
            marker->rectTransform()->sizeDelta = layout->m_cellSize;
            group->SetNextCardMarker(&marker->transform());
            rows[group] = engine::Ref<UICardRow>(layout);
        }
    };
    setupDeck(board->enemyDeck(), kEnemyCapturedY);
    setupDeck(board->playerDeck(), kPlayerCapturedY);
    auto rowOf = [&](UserDeck* deck, Card::TYPE type) -> UICardRow* {
        // A missing deck gives a null group, and null is not a key in the map because null groups
        // were skipped when it was filled. The lookup therefore ends in null without a separate
        // check.
        CardGroup* g = deck ? deck->GetGroup(type) : nullptr;
        auto it = rows.find(g);
        return it == rows.end() ? nullptr : it->second.get();
    };

    // Badges after the last captured card of the animal, ribbon and pee groups: their count until
    // they score, then their score.
    auto counters = [&](UserDeck* deck, const std::string& side) {
        if (!deck) return;
        // The Korean names are keys into the rules data as well as parts of the object names. They
        // must match the names of the combinations exactly, or the badge is left out by the check
        // below.
        const std::pair<Card::TYPE, const char*> counted[] = {
            {Card::TYPE::MUNG, "멍"}, {Card::TYPE::DDEE, "띠"}, {Card::TYPE::PEE_A, "피"}};
        for (const auto& [type, name] : counted) {
            Calculator* calc = deck->GetCalculator(type);
            CombinationPtr combi = RulesData::GetCombination(name);
            if (!calc || !combi) continue;
            // The badge hangs on the canvas and not under the board, so its 26 by 22 is not
            // scaled. Its position here is provisional; the row tag added below takes care of the
            // place.
            GameObject* go = UiKit::Node(canvas, side + "Counter" + name, {0.f, 0.f}, {26.f, 22.f});
            auto* bg = go->AddComponent<engine::ui::Image>();
            bg->raycastTarget = false;
            auto* counter = go->AddComponent<UICardCounter>();
            // The counter gets both the side's calculator for the card type and the combination to
            // test it with, so it reads the score from the rules and keeps no count of its own.
            counter->m_calculator = calc;
            counter->m_combiToCheck = combi;
            counter->m_imgBackground = bg;
            counter->m_txtCounter =
                Label(go, "Count", "", 16, {0.f, 0.f}, {26.f, 22.f}, TextAnchor::MiddleCenter, Color::White(), true);
            // A deck without a row for this type still gets its badge, but without a tag to place
            // it.
            if (UICardRow* row = rowOf(deck, type)) {
                auto* tag = go->AddComponent<UIRowTag>();
                tag->m_row = row;
                tag->m_ePlace = UIRowTag::PLACE::AFTER_LAST;
            }
        }
    };
    counters(board->enemyDeck(), "Enemy");
    counters(board->playerDeck(), "Player");

    // Warnings for a side one card short of godori or of a ribbon set (the other side has not
    // taken the missing card): shown while the side is so, under the group's row.
    auto combiMarks = [&](UserDeck* deck, const std::string& side) {
        if (!deck) return;
        // The text of a warning is its lookup key at the same time. Rewording the label on screen
        // would also change which combination is looked up, and an unknown name drops the mark.
        const std::pair<Card::TYPE, const char*> marked[] = {{Card::TYPE::MUNG, "고도리 주의"},
                                                             {Card::TYPE::DDEE, "홍단 주의"},
                                                             {Card::TYPE::DDEE, "청단 주의"},
                                                             {Card::TYPE::DDEE, "초단 주의"}};
        // Plates made so far, by row. The three ribbon warnings share a row: the first gets an
        // empty list, the second a list with the first plate, the third a list with both.
        std::unordered_map<const UICardRow*, std::vector<engine::Ref<GameObject>>> shownBefore;
        for (const auto& [type, name] : marked) {
            Calculator* calc = deck->GetCalculator(type);
            CombinationPtr combi = RulesData::GetCombination(name);
            if (!calc || !combi) continue;
            // The mark watches from a holder that stays active; the tag inside it shows and goes
            // to the card that brought the side there. What it shows, its plate, stands under the
            // side's row of that kind, where it covers no card.
            GameObject* holder = UiKit::Node(canvas, side + "Combi" + name, {0.f, 0.f}, {0.f, 0.f});
            // The length is in bytes, and a Hangul syllable takes three in UTF-8. The first label
            // has five syllables and a space, 16 bytes, and gets 86; the ribbon labels have four
            // and a space, 13 bytes, and get 72.
            const float w = std::string(name).size() > 13 ? 86.f : 72.f;
            GameObject* tag = UiKit::Node(holder, "Tag", {0.f, 0.f}, {w, 20.f});
            GameObject* plate =
                &UiKit::PanelImage(tag, "Plate", UiArt::PanelStyle::Dark, {0.f, 0.f}, {w, 20.f}, false)->gameObject();
            Label(plate, "Text", name, 13, {0.f, 0.f}, {w - 4.f, 18.f}, TextAnchor::MiddleCenter, kGold, true);
            if (UICardRow* row = rowOf(deck, type)) {
                auto* place = plate->AddComponent<UIRowTag>();
                place->m_row = row;
                place->m_ePlace = UIRowTag::PLACE::BELOW;
                // The list is copied before this plate is added to it, so a plate does not find
                // itself among those that come before it.
                place->m_lstBefore = shownBefore[row];
                shownBefore[row].emplace_back(plate);
            }
            auto* mark = holder->AddComponent<UICombiMark>();
            mark->m_calculator = calc;
            mark->m_combiToCheck = combi;
            // The mark component stays on the active holder and switches the tag. If it sat on the
            // tag, hiding the tag would stop the component that has to show it again.
            mark->m_objMark = tag;
            tag->SetActive(false);
        }
    };
    combiMarks(board->enemyDeck(), "Enemy");
    combiMarks(board->playerDeck(), "Player");

    // Short card effects.
    auto* fx = GameObject::Create("CardEffects")->AddComponent<UICardEffectManager>();
    fx->m_prefabLanding = UICardEffectManager::MakeStamp("", 0xfffff3b0, true);
    fx->m_prefabKiss = UICardEffectManager::MakeStamp("쪽!", 0xffff4f8b);
    fx->m_prefabDouble = UICardEffectManager::MakeStamp("따닥!", 0xff3d8bff);
    fx->m_prefabShit = UICardEffectManager::MakeStamp("뻑!", 0xffff7a00);
    fx->m_prefabGetSelfShit = UICardEffectManager::MakeStamp("자뻑!", 0xff9c27b0);
    engine::Ref<UICardEffectManager> fxRef(fx);
    // The board stores a function and knows nothing of the manager's type. If the reference is
    // null an empty routine comes back. The effect kind travels as a plain integer, so the
    // numbering of CardEffectType has to agree with what PlayEffect expects.
    board->m_cardEffectManager = [fxRef](Card* card, CardEffectType type, float duration) -> engine::Routine {
        if (UICardEffectManager* m = fxRef.get()) return m->PlayEffect(card, static_cast<int>(type), duration);
        return {};
    };
}

// ---------------------------------------------------------------- panels of the table

UITextCounter* Counter(GameObject* parent, const std::string& name, const std::string& label, glm::vec2 pos) {
    // Caption above, number below, both centred in a box of 56 by 40. The number begins at "0" and
    // is the part handed to the component.
    GameObject* go = UiKit::Node(parent, name, pos, {56.f, 40.f});
    auto* c = go->AddComponent<UITextCounter>();
    Label(go, "Label", label, 15, {0.f, 11.f}, {56.f, 18.f}, TextAnchor::MiddleCenter, Color(1.f, 1.f, 1.f, 0.7f));
    c->m_txtCount =
        Label(go, "Count", "0", 20, {0.f, -9.f}, {56.f, 24.f}, TextAnchor::MiddleCenter, Color::White(), true);
    return c;
}

// Tags beside a side panel for the baks this side is in (it would pay them if the other side
// stopped now): each shown while this side's calculator holds that bak.
void BakTags(GameObject* canvas, PlayBoard* board, bool player, float y) {
    // Uses the side's own deck, because a bak is a property of the side that would pay. Without a
    // board or a deck no tags are made.
    UserDeck* own = board ? (player ? board->playerDeck() : board->enemyDeck()) : nullptr;
    if (!own) return;
    const std::pair<Card::TYPE, const char*> baks[] = {
        {Card::TYPE::GWANG, "광박"}, {Card::TYPE::MUNG, "멍박"}, {Card::TYPE::PEE_A, "피박"}};
    // Counts tags that were really made. A type skipped below does not advance it, so the
    // remaining tags close up without a hole.
    float row = 0.f;
    for (const auto& [type, name] : baks) {
        Calculator* calc = own->GetCalculator(type);
        CombinationPtr combi = RulesData::GetCombination(name);
        if (!calc || !combi) continue;
        // The mark watches from a holder that stays active; the tag inside it shows and hides.
        // Beside the left end of the side's hand, clear of the captured row: the computer's in a
        // line above its row, the player's in a column under its row.
        const glm::vec2 pos =
            player ? glm::vec2(-392.f, y + 32.f - 28.f * row) : glm::vec2(-392.f + 70.f * row, y + 40.f);
        GameObject* holder =
            UiKit::Node(canvas, std::string(player ? "Player" : "Enemy") + "Bak" + name, pos, {66.f, 26.f});
        GameObject* tag =
            &UiKit::PanelImage(holder, "Tag", UiArt::PanelStyle::Dark, {0.f, 0.f}, {66.f, 26.f}, false)->gameObject();
        Label(tag, "Text", name, 16, {0.f, 0.f}, {60.f, 22.f}, TextAnchor::MiddleCenter, Color::Bytes(255, 150, 120),
              true);
        auto* mark = holder->AddComponent<UIBakMark>();
        mark->m_calculator = calc;
        mark->m_combiToCheck = combi;
        mark->m_objMark = tag;
        // Hidden from the start, so nothing is shown before the mark on the holder has looked at
        // the calculator.
        tag->SetActive(false);
        row += 1.f;
    }
}

// One side's panel of money, score and counters; its detail button is among the board's controls.
UIUserDeck* SidePanel(GameObject* canvas, PlayBoard* board, bool player, float y) {
    // The panel is 190 wide around x -538 and so ends at -443, just left of the first captured
    // group at -425. Widening it would run into the cards.
    GameObject* panel = &UiKit::PanelImage(canvas, player ? "PlayerPanel" : "EnemyPanel", UiArt::PanelStyle::Dark,
                                           {-538.f, y}, {190.f, 170.f}, false)
                             ->gameObject();
    Label(panel, "Name", player ? "나" : "상대", 22, {0.f, 62.f}, {170.f, 30.f}, TextAnchor::MiddleCenter, kCream,
          true);
    // Null without a board, in which case the panel is still built and the view receives the null
    // deck.
    UserDeck* deck = board ? (player ? board->playerDeck() : board->enemyDeck()) : nullptr;
    auto* view = panel->AddComponent<UIUserDeck>();
    view->m_userDeck = deck;
    view->m_txtMoney =
        Label(panel, "Money", "0냥", 20, {0.f, 34.f}, {176.f, 28.f}, TextAnchor::MiddleCenter, kGold, true);
    view->m_txtScore = Label(panel, "Score", "0점", 40, {0.f, -6.f}, {176.f, 50.f}, TextAnchor::MiddleCenter,
                             Color::White(), true, 2.f);
    view->m_txtGo = Counter(panel, "Go", "고", {-58.f, -58.f});
    view->m_txtShake = Counter(panel, "Shake", "흔들", {0.f, -58.f});
    view->m_txtShit = Counter(panel, "Ppeok", "뻑", {58.f, -58.f});
    // Settings for the animated money text: its duration in seconds, its resting colour, and the
    // colours for a gain and a loss. The resting colour equals the label's own gold, so the text
    // returns to its normal look.
    view->m_delayMoney.m_fDuration = 0.8f;
    view->m_delayMoney.m_colDefault = kGold;
    view->m_delayMoney.m_colPositive = Color::Bytes(120, 255, 120);
    view->m_delayMoney.m_colNegative = Color::Bytes(255, 110, 110);
    return view;
}

// The detail button in the top-right corner of the side panel at height `y`.
void DetailButton(GameObject* controls, const std::string& name, UIUserDeck* view, float y) {
    // The view lives on the panel while the button lives on the controls node, so the two are
    // linked by a reference and not by their place in the tree. The button's right edge is at
    // -447, still inside the panel, which ends at -443.
    engine::Ref<UIUserDeck> ref(view);
    UiKit::Button(
        controls, name, "상세", {-538.f + 66.f, y + 62.f}, {50.f, 28.f}, BC::Gray,
        [ref] {
        if (UIUserDeck* v = ref.get()) v->OnClickDetail();
        },
        15);
}

// A gold ring round the panel of the side whose turn it is, with a tag on it.
void TurnMarks(GameObject* canvas) {
    // A holder of no size at the canvas centre, so the marks under it can use canvas coordinates
    // directly. The component on it stays active while the marks change.
    GameObject* holder = UiKit::Node(canvas, "TurnMarks", {0.f, 0.f}, {0.f, 0.f});
    auto* marker = holder->AddComponent<UITurnMarker>();
    auto mark = [&](const char* name, float y) {
        // Seven units larger than the side panel on each side, 204 by 184 against 190 by 170, so
        // the ring surrounds the panel without covering its text. The heights passed below must
        // equal those of the side panels.
        GameObject* go = UiKit::Node(holder, name, {-538.f, y}, {204.f, 184.f});
        engine::ui::Stretch(*UiKit::Outline(go, "Ring", 0xffffd60a, 5, {}, {})->rectTransform());
        GameObject* tag =
            &UiKit::Image(go, "Tag", UiKit::Badge(24, 0xffffd60a), {-62.f, 62.f}, {54.f, 24.f})->gameObject();
        Label(tag, "Text", "차례", 15, {0.f, 0.f}, {52.f, 22.f}, TextAnchor::MiddleCenter, Color::Bytes(40, 24, 0),
              true);
        go->SetActive(false);
        return go;
    };
    // Both marks start hidden, so neither side looks to be on turn before the marker decides.
    marker->m_objEnemy = mark("Enemy", 260.f);
    marker->m_objPlayer = mark("Player", -260.f);
}

// The middle panel on the left, between the two side panels: level, bet, record and the row of
// super-bet lamps. It holds a UIPlayBoard component, which receives the texts and the lamps and
// the animator that fades the whole panel.
void TableHeader(GameObject* canvas) {
    GameObject* panel =
        &UiKit::PanelImage(canvas, "BoardHeader", UiArt::PanelStyle::Header, {-538.f, 0.f}, {190.f, 150.f}, false)
             ->gameObject();
    auto* header = panel->AddComponent<UIPlayBoard>();
    // Shown on the board, faded out in the land view.
    panel->AddComponent<engine::ui::CanvasGroup>();
    using engine::ui::AnimationClip;
    // Makes a clip of a quarter second that runs the panel's alpha from one value to another. It
    // drives the CanvasGroup added above, so a clip without that component would have nothing to
    // change.
    auto fade = [](const char* name, float from, float to) {
        auto clip = std::make_shared<AnimationClip>();
        clip->name = name;
        clip->tracks.push_back(
            {"", engine::ui::AnimProperty::CanvasGroupAlpha, engine::ui::AnimationCurve::Linear(0.f, from, 0.25f, to)});
        return clip;
    };
    auto* animator = panel->AddComponent<engine::ui::Animator>();
    animator->SetController(
        engine::ui::AnimatorController::BoolSwitch("Show", fade("Show", 0.f, 1.f), fade("Hide", 1.f, 0.f), true));
    header->m_animator = animator;
    header->m_txtLevel = Label(panel, "Level", "LEVEL 1", 22, {0.f, 52.f}, {176.f, 28.f}, TextAnchor::MiddleCenter,
                               Color::White(), true);
    header->m_txtBetMoney = Label(panel, "Bet", "", 18, {0.f, 26.f}, {176.f, 26.f}, TextAnchor::MiddleCenter, kCream);
    header->m_txtPlayRecord =
        Label(panel, "Record", "", 17, {0.f, 2.f}, {176.f, 24.f}, TextAnchor::MiddleCenter, kCream);
    header->m_txtSuperBetMulti = Label(panel, "SuperBet", "", 20, {0.f, -52.f}, {176.f, 26.f}, TextAnchor::MiddleCenter,
                                       Color::Bytes(255, 120, 80), true);
    // Three images lie on the same spot for each step: the empty slot, the win lamp and the loss
    // lamp. The two lists grow together, so index i means the same lamp in both. Steps are 24
    // apart from -48, which is centred when there are five.
    for (int i = 0; i < Defines::SuperBet::MAX_GAUGE; ++i) {
        const glm::vec2 p(-48.f + 24.f * static_cast<float>(i), -26.f);
        UiKit::Image(panel, "Slot", UiKit::Badge(18, 0xff2b2b2b), p, {18.f, 18.f});
        header->m_arrSuperBetGauges.emplace_back(
            &UiKit::Image(panel, "Win", UiKit::Badge(18, 0xff43a047), p, {18.f, 18.f})->gameObject());
        header->m_arrSuperBetFails.emplace_back(
            &UiKit::Image(panel, "Loss", UiKit::Badge(18, 0xffe53935), p, {18.f, 18.f})->gameObject());
    }
}

void BoardButtons(GameObject* canvas) {
    // The button is made with an empty handler because the component that handles the press is
    // added to the button's own object and does not exist before it. The listener is attached
    // afterwards.
    GameObject* autoGo =
        &UiKit::Button(canvas, "AutoPlay", "자동", {-590.f, -112.f}, {84.f, 40.f}, BC::Green, {}, 18)->gameObject();
    auto* autoBtn = autoGo->AddComponent<UIButtonAuto>();
    // The outline reaches two units past the button on each side and marks the active state. The
    // component owns the decision when to show it.
    autoBtn->m_objActive = &UiKit::Outline(autoGo, "On", 0xffffd60a, 4, {}, {88.f, 44.f})->gameObject();
    engine::Ref<UIButtonAuto> a(autoBtn);
    autoGo->GetComponent<engine::ui::Button>()->onClick.AddPersistentListener([a] {
        if (a) a->OnClickAuto();
    });

    // The same construction as the button before it: button first, then component and outline,
    // then the listener through a tested reference.
    GameObject* propGo =
        &UiKit::Button(canvas, "CombiProp", "확률", {-488.f, -112.f}, {84.f, 40.f}, BC::Blue, {}, 18)->gameObject();
    auto* prop = propGo->AddComponent<UIButtonCombiProp>();
    prop->m_objActive = &UiKit::Outline(propGo, "On", 0xffffd60a, 4, {}, {88.f, 44.f})->gameObject();
    engine::Ref<UIButtonCombiProp> p(prop);
    propGo->GetComponent<engine::ui::Button>()->onClick.AddPersistentListener([p] {
        if (p) p->OnClickShowCombi();
    });
}

// The play speeds 1 to 5 after their caption, beside the table's header.
void PlaySpeedButtons(GameObject* canvas) {
    GameObject* caption =
        &UiKit::PanelImage(canvas, "SpeedCaption", UiArt::PanelStyle::Dark, {-614.f, 108.f}, {42.f, 30.f}, false)
             ->gameObject();
    Label(caption, "Text", "속도", 16, {0.f, 0.f}, {40.f, 28.f}, TextAnchor::MiddleCenter, kCream, true);
    const char* names[5] = {"1", "2", "3", "4", "5"};
    for (int i = 0; i < 5; ++i) {
        // The buttons stand at -574, -542, -510, -478 and -446. With a width of 29 in a step of 32
        // a gap of 3 is left between them.
        GameObject* go = &UiKit::Button(canvas, "Speed", names[i], {-574.f + 32.f * static_cast<float>(i), 108.f},
                                        {29.f, 30.f}, BC::Gray, {}, 16)
                              ->gameObject();
        auto* s = go->AddComponent<UIButtonPlaySpeed>();
        // The loop index becomes the speed value, so the button labelled "1" carries the value 0.
        // The order of the SPEED values must follow the order of the labels.
        s->m_eSpeed = static_cast<SPEED>(i);
        s->m_objOn = &UiKit::Outline(go, "On", 0xffffd60a, 3, {}, {35.f, 36.f})->gameObject();
        engine::Ref<UIButtonPlaySpeed> r(s);
        go->GetComponent<engine::ui::Button>()->onClick.AddPersistentListener([r] {
            if (r) r->OnClick();
        });
    }
}

// The table's buttons on a node of their own above the play menu, so that each one takes its tap
// on the title as it does during a hand (the menu's dim covers the rest of the table), and inside
// the safe area like the table. The popups and panels stay above them.
void BoardControls(GameObject* canvas, UIUserDeck* enemy, UIUserDeck* player) {
    GameObject* controls = UiKit::Stretched(canvas, "BoardControls");
    // The safe-area component has to be on the canvas before this runs, which the caller sees to.
    // If it is absent, the controls simply keep the full screen.
    if (auto* safeArea = canvas->GetComponent<Tamri::UICanvasSafeArea>())
        safeArea->m_arrRectTransforms.push_back(controls);
    // The heights repeat those of the side panels, since the buttons are placed over panels that
    // live in another branch of the tree.
    DetailButton(controls, "EnemyDetail", enemy, 260.f);
    DetailButton(controls, "PlayerDetail", player, -260.f);
    BoardButtons(controls);
    PlaySpeedButtons(controls);
}

// A line of the store build in the table's bottom-right corner, on a text of its own: the
// settings "STORE_TEXT_ANDROID", "STORE_TEXT_ONESTORE" and "STORE_TEXT_IOS" (this build shows the
// first), empty unless a build sets them.
void StoreText(GameObject* canvas) {
    engine::ui::Text* text =
        Label(canvas, "StoreText", "", 16, {548.f, -334.f}, {170.f, 24.f}, TextAnchor::MiddleRight, kCream, true, 1.5f);
    text->outlineColor = Color(0.f, 0.f, 0.f, 0.8f);
    auto* platforms = text->gameObject().AddComponent<UITextPlatforms>();
    // The component gets the text and the three candidate lines and does the choosing. A setting
    // that is absent gives an empty string, so the corner stays blank without special handling.
    platforms->Target = text;
    platforms->Text_Android = platform::Settings::GetString("STORE_TEXT_ANDROID", "");
    platforms->Text_Onestroe = platform::Settings::GetString("STORE_TEXT_ONESTORE", "");
    platforms->Text_IOS = platform::Settings::GetString("STORE_TEXT_IOS", "");
}

void PlayMenu(GameObject* canvas) {
    // The component that runs the game screen sits on the canvas and not on the menu. Hiding the
    // menu during play therefore does not switch it off.
    auto* inGame = canvas->AddComponent<UIInGame>();
    inGame->m_uiHandle.m_canvasScaler = canvas->GetComponent<engine::ui::CanvasScaler>();
    GameObject* menu = UiKit::Stretched(canvas, "PlayMenu");
    // A lighter dim than a popup's default would suit a title over a visible table, so the
    // strength is given explicitly here.
    UiKit::Dim(menu, 0.35f);
    UiKit::PanelImage(menu, "Panel", UiArt::PanelStyle::Window, {0.f, 0.f}, {460.f, 300.f});
    Label(menu, "Title", "펠모라 맞고", 46, {0.f, 106.f}, {420.f, 60.f}, TextAnchor::MiddleCenter, kGold, true, 3.f);
    inGame->m_uiHandle.m_txtLevel =
        Label(menu, "Level", "1", 22, {-80.f, 30.f}, {150.f, 30.f}, TextAnchor::MiddleCenter, kCream);
    inGame->m_uiHandle.m_txtMoney =
        Label(menu, "Money", "", 22, {80.f, 30.f}, {200.f, 30.f}, TextAnchor::MiddleCenter, kGold, true);
    Label(menu, "LevelWord", "레벨", 16, {-80.f, 54.f}, {150.f, 20.f}, TextAnchor::MiddleCenter,
          Color(1.f, 1.f, 1.f, 0.6f));
    Label(menu, "MoneyWord", "보유 금액", 16, {80.f, 54.f}, {200.f, 20.f}, TextAnchor::MiddleCenter,
          Color(1.f, 1.f, 1.f, 0.6f));
    UiKit::Button(menu, "Play", "게임 시작", {0.f, -60.f}, {240.f, 70.f}, BC::Red, Call(inGame, &UIInGame::OnClickPlay),
                  30);
    // The whole menu is handed over as one object, so that dim, panel, texts and services appear
    // and vanish together.
    inGame->m_uiHandle.m_objPlayMenu = menu;

    // The online services under the menu: a banner of another of our games, shown once the
    // services are up and its picture has loaded.
    GameObject* services = UiKit::Node(menu, "Firebase", {0.f, -200.f}, {320.f, 76.f});
    GameObject* banner = UiKit::Node(services, "OtherGame", {0.f, 0.f}, {300.f, 70.f});
    auto* picture = banner->AddComponent<engine::ui::RawImage>();
    auto* link = banner->AddComponent<engine::ui::Button>();
    // The picture doubles as the button's graphic, which makes the whole banner the link.
    link->targetGraphic = picture;
    auto* other = services->AddComponent<Tamri::UIButtonOtherGame>();
    other->m_objButton = banner;
    other->m_imgCrossGame = picture;
    other->m_btnCrossLink = link;
    other->m_szSelfItemName = Tamri::ServiceUtil::ProductName();
    banner->SetActive(false);
    inGame->m_uiHandle.m_objFirebase = services;

    // The age-rating badge in the top-right corner of the title: it fades away once play begins
    // (or another game's promotion opens) and stays away for the run.
    GameObject* badge =
        &UiKit::PanelImage(canvas, "RatingBadge", UiArt::PanelStyle::Dark, {566.f, 306.f}, {112.f, 70.f}, false)
             ->gameObject();
    Label(badge, "Rating", "전체", 26, {0.f, 10.f}, {104.f, 34.f}, TextAnchor::MiddleCenter, kGold, true);
    Label(badge, "Caption", "이용가", 16, {0.f, -18.f}, {104.f, 22.f}, TextAnchor::MiddleCenter, kCream);
    // The badge lets presses through to what lies under it. The same CanvasGroup carries the alpha
    // that the clip below fades.
    badge->AddComponent<engine::ui::CanvasGroup>()->blocksRaycasts = false;
    auto clip = std::make_shared<engine::ui::AnimationClip>();
    clip->name = "Hide";
    clip->tracks.push_back(
        {"", engine::ui::AnimProperty::CanvasGroupAlpha, engine::ui::AnimationCurve::Linear(0.f, 1.f, 0.6f, 0.f)});
    // The alpha reaches 0 at 0.6 seconds and the object is switched off at 0.61. The small delay
    // lets the last step of the fade happen before the object goes inactive, which would end its
    // animation.
    clip->tracks.push_back({"", engine::ui::AnimProperty::Active,
                            engine::ui::AnimationCurve::Keys({{0.f, 1.f}, {0.6f, 1.f}, {0.61f, 0.f}})});
    auto* fade = badge->AddComponent<engine::ui::Animator>();
    fade->SetController(engine::ui::AnimatorController::PlayOnEnable(clip));
    // The controller plays when the animator is enabled, so it is disabled here to keep the badge
    // visible. Enabling it later through m_aniGRAC starts the fade.
    fade->SetEnabled(false);
    inGame->m_uiHandle.m_aniGRAC = fade;
}

// The land view's way back, where the table's header was: above the play menu, so that it can be
// pressed both between hands and during them, and inside the safe area like the table.
void LandReturn(GameObject* canvas) {
    // The stretched view stays active and carries the component; the button under it is what
    // appears and disappears.
    GameObject* view = UiKit::Stretched(canvas, "LandView");
    if (auto* safeArea = canvas->GetComponent<Tamri::UICanvasSafeArea>()) safeArea->m_arrRectTransforms.push_back(view);
    auto* back = view->AddComponent<UIButtonLandReturn>();
    // The component is added before the button because its handler needs the pointer. The button
    // covers the place of the table's header, at the same centre.
    back->m_objButton = &UiKit::Button(view, "Return", "돌아가기", {-538.f, 0.f}, {170.f, 56.f}, BC::Blue,
                                       Call(back, &UIButtonLandReturn::OnClick), 22)
                             ->gameObject();
    back->m_objButton->SetActive(false);
}

// The cross-promotion popup: another of our games with its picture and a link to its store page.
void CrossPromotionPopup(GameObject* layer) {
    // Holder, component, then hidden root: the component stays alive to load its picture while
    // nothing of the popup is visible.
    GameObject* holder = Holder(layer, "CrossPromotion");
    auto* cross = holder->AddComponent<Tamri::CrossPromotion>();
    GameObject* root = PopupRoot(holder, {600.f, 480.f});
    cross->m_objPopup = root;
    GameObject* picture = UiKit::Node(root, "Picture", {0.f, 60.f}, {540.f, 270.f});
    auto* raw = picture->AddComponent<engine::ui::RawImage>();
    // The picture is switched off while it has nothing to show, so no blank rectangle appears in
    // its place. It is also the graphic of the link button added to the same object.
    raw->enabled(false);
    cross->ImgCrossGame = raw;
    auto* button = picture->AddComponent<engine::ui::Button>();
    button->targetGraphic = raw;
    cross->m_btnCrossLink = button;
    cross->m_txtCrossGame = Title(root, "", 210.f, 30);
    engine::Ref<Tamri::CrossPromotion> ref(cross);
    UiKit::Button(
        root, "Close", "닫기", {0.f, -180.f}, {200.f, 58.f}, BC::Gray,
        [ref] {
        if (ref) ref->OnClickClose();
        },
        22);
}

// ---------------------------------------------------------------- popups

template<class P> P* TextPopup(GameObject* layer, const std::string& name, bool yesNo, bool money) {
    // Builds any of the game's plain message popups. The flag `money` sets the layout and the type
    // P decides whether a money text exists, so both have to be chosen together: P with a money
    // text and `money` true. The name is used for the holder and stored in the component as well.
    GameObject* holder = Holder(layer, name);
    auto* p = holder->AddComponent<P>();
    GameObject* root = PopupRoot(holder, {520.f, money ? 330.f : 290.f});
    p->m_objRoot = root;
    p->m_szName = name;
    p->m_txtTitle = Title(root, "", money ? 120.f : 100.f);
    p->m_txtMessage =
        Label(root, "Message", "", 24, {0.f, money ? 45.f : 15.f}, {460.f, 110.f}, TextAnchor::MiddleCenter, kCream);
    // The test is made at compile time because m_txtMoney is a member of the money popups alone.
    // With an ordinary if, the assignment would have to compile for the other types too.
    if constexpr (std::is_base_of_v<UIPopupOkMoney, P>)
        p->m_txtMoney =
            Label(root, "Money", "", 40, {0.f, -30.f}, {460.f, 56.f}, TextAnchor::MiddleCenter, kGold, true, 2.f);
    engine::Ref<P> ref(p);
    if constexpr (std::is_base_of_v<UIPopupYesNo, P>) {
        // A yes/no type still gets the single OK button when the flag is false. The early return
        // keeps the two answers and the OK button from appearing together.
        if (yesNo) {
            UiKit::Button(root, "Yes", "예", {-100.f, -100.f}, {170.f, 58.f}, BC::Red, [ref] {
                if (ref) ref->OnClickOk();
            });
            UiKit::Button(root, "No", "아니오", {100.f, -100.f}, {170.f, 58.f}, BC::Gray, [ref] {
                if (ref) ref->OnClickNo();
            });
            return p;
        }
    }
    // The button moves down from -100 to -115 in the money layout, whose panel is 330 high instead
    // of 290.
    UiKit::Button(root, "Ok", "확인", {0.f, money ? -115.f : -100.f}, {200.f, 58.f}, BC::Red, [ref] {
        if (ref) ref->OnClickOk();
    });
    return p;
}

void GoStopPopup(GameObject* layer) {
    GameObject* holder = Holder(layer, "PopupGoStop");
    auto* p = holder->AddComponent<UIPopupGoStop>();
    // Built without PopupRoot, because this popup needs two levels: the root holds the frame and
    // the button that brings the frame back. Hiding the frame then reveals the table while the
    // question stays open.
    GameObject* root = UiKit::Stretched(holder, "Root");
    root->SetActive(false);
    p->m_objRoot = root;
    GameObject* frame = UiKit::Stretched(root, "InfoFrame");
    // The dim belongs to the frame and not to the root, so it goes away with the frame when the
    // player wants to look at the cards.
    UiKit::Dim(frame, 0.45f);
    UiKit::PanelImage(frame, "Panel", UiArt::PanelStyle::Window, {0.f, 0.f}, {520.f, 330.f});
    p->m_txtTitle = Title(frame, "고 하시겠습니까?", 120.f);
    // Text such as "1고" is a first value; the label is handed to the popup so that it can write
    // the count for the present question.
    p->m_txtGoCount = Label(frame, "GoCount", "1고", 52, {0.f, 62.f}, {300.f, 64.f}, TextAnchor::MiddleCenter,
                            Color::Bytes(255, 90, 70), true, 3.f);
    Label(frame, "MoneyWord", "지금 스톱하면", 18, {0.f, 18.f}, {300.f, 24.f}, TextAnchor::MiddleCenter,
          Color(1.f, 1.f, 1.f, 0.7f));
    p->m_txtMoney =
        Label(frame, "Money", "", 32, {0.f, -14.f}, {460.f, 44.f}, TextAnchor::MiddleCenter, kGold, true, 2.f);
    engine::Ref<UIPopupGoStop> ref(p);
    UiKit::Button(frame, "Go", "고", {-105.f, -82.f}, {180.f, 66.f}, BC::Red, Call(p, &UIPopupGoStop::OnClickGo), 34);
    UiKit::Button(frame, "Stop", "스톱", {105.f, -82.f}, {180.f, 66.f}, BC::Blue, Call(p, &UIPopupGoStop::OnClickStop),
                  34);
    // Rewarded-video peeks at the opponent's hand and the top of the draw pile.
    auto* seeEnemy =
        RvButton(frame, "SeeEnemy", "상대패 보기", {-130.f, -140.f}, {200.f, 36.f}, 17, "SeeThroughEnemyCards");
    // The effect is tied to the completed reward, and a video that cannot be played has a route of
    // its own. Closing the video is not listened to here.
    seeEnemy->m_eventOnRewardComplete.AddPersistentListener(Call(p, &UIPopupGoStop::OnAdWatchSeeThrough));
    seeEnemy->m_eventOnVideoUnavailable.AddPersistentListener(Call(p, &UIPopupGoStop::OnAdWatchUnavailable));
    // The popup receives the holder, not the button inside it. The video button controls its own
    // visibility within the holder, so the two can hide the offer independently.
    p->m_objSeeThroughEnemyCards = &seeEnemy->transform().parent()->gameObject();
    auto* seeDeck = RvButton(frame, "SeeDeck", "다음패 보기", {130.f, -140.f}, {200.f, 36.f}, 17, "SeeThroughDeckCard");
    seeDeck->m_eventOnRewardComplete.AddPersistentListener(Call(p, &UIPopupGoStop::OnAdWatchSeeThroughDeck));
    seeDeck->m_eventOnVideoUnavailable.AddPersistentListener(Call(p, &UIPopupGoStop::OnAdWatchUnavailable));
    p->m_objSeeThroughDeckCard = &seeDeck->transform().parent()->gameObject();
    UiKit::Button(frame, "Detail", "상세", {205.f, 125.f}, {70.f, 34.f}, BC::Gray,
                  Call(p, &UIPopupGoStop::OnClickDetail), 16);
    UiKit::Button(
        frame, "Hide", "숨기기", {-205.f, 125.f}, {80.f, 34.f}, BC::Gray,
        [ref] {
        // Hides the frame without answering. Neither go nor stop is chosen by it.
        if (ref) ref->OnClickShowInfo(false);
        },
        16);
    p->m_objInfoFrame = frame;
    // A child of the root and thus outside the frame, so it can be visible when the frame is not.
    // Its handler passes true to the function that the hide button calls with false.
    p->m_objShowButton = &UiKit::Button(
                              root, "Show", "고/스톱", {0.f, -190.f}, {180.f, 56.f}, BC::Red,
                              [ref] {
        if (ref) ref->OnClickShowInfo(true);
                              },
                              24)
                             ->gameObject();
}

void SuperBetPopups(GameObject* layer) {
    // Two popups are built here: the offer, with the choice between playing on and watching a
    // video, and the banner that announces a raised super bet.
    GameObject* holder = Holder(layer, "PopupSuperBet");
    auto* p = holder->AddComponent<UIPopupSuperBet>();
    GameObject* root = PopupRoot(holder, {520.f, 300.f});
    p->m_objRoot = root;
    Title(root, "대박판!", 105.f, 40);
    // The popup keeps lists of texts for the two multipliers, and this screen supplies one text
    // for each list.
    p->m_txtSuperBet.emplace_back(
        Label(root, "Multi", "", 52, {0.f, 40.f}, {300.f, 64.f}, TextAnchor::MiddleCenter, kGold, true, 3.f));
    Label(root, "VideoHint", "광고를 보면", 18, {0.f, -12.f}, {300.f, 24.f}, TextAnchor::MiddleCenter,
          Color(1.f, 1.f, 1.f, 0.7f));
    p->m_txtSuperBetMulti.emplace_back(
        Label(root, "Multi10", "", 26, {0.f, -40.f}, {300.f, 34.f}, TextAnchor::MiddleCenter, kCream, true));
    UiKit::Button(root, "Pass", "그냥 하기", {-100.f, -100.f}, {170.f, 56.f}, BC::Gray,
                  Call(p, &UIPopupSuperBet::OnClickPass), 22);
    auto* video = RvButton(root, "Video", "광고 보기", {100.f, -100.f}, {170.f, 56.f}, 22, "MultiSuperBet");
    // Listens to the close event and its flag, so the popup hears of a closed video with either
    // result. A video that is unavailable takes the separate route on the next line.
    video->m_eventOnClose.AddPersistentListener(CallFlag(p, &UIPopupSuperBet::OnWatchAd));
    video->m_eventOnVideoUnavailable.AddPersistentListener(Call(p, &UIPopupSuperBet::OnAdUnavailable));

    GameObject* bannerHolder = Holder(layer, "MultiSuperBet");
    auto* banner = bannerHolder->AddComponent<UIPopupMultiSuperBet>();
    // The banner has no button and no panel, just a lighter dim and two texts. Nothing on it can
    // be pressed to close it, so its end lies with the component.
    GameObject* broot = UiKit::Stretched(bannerHolder, "Root");
    UiKit::Dim(broot, 0.4f);
    Label(broot, "Text", Defines::Text::SUPERBET_APPLIED_TITLE, 72, {0.f, 20.f}, {900.f, 100.f},
          TextAnchor::MiddleCenter, kGold, true, 4.f)
        ->outlineColor = Color::Bytes(150, 30, 0);
    Label(broot, "Message", Defines::Text::SUPERBET_APPLIED_MESSAGE, 24, {0.f, -50.f}, {900.f, 40.f},
          TextAnchor::MiddleCenter, kCream);
    broot->SetActive(false);
    banner->m_objRoot = broot;
}

// The questions about particular cards, each in a block of its own so that the names holder, p and
// root can be reused. The blocks share one shape: component on the holder, hidden root, card
// slots, then the answers.
void ChoicePopups(GameObject* layer) {
    {
        GameObject* holder = Holder(layer, "PopupChongtong");
        auto* p = holder->AddComponent<UIPopupChongtong>();
        GameObject* root = PopupRoot(holder, {560.f, 360.f});
        p->m_objRoot = root;
        Title(root, "총통!", 140.f, 40);
        // Four slots of width 84 have a step of 100 and stand at -150, -50, 50 and 150, inside a
        // panel of 560.
        p->m_cards = Slots(root, 4, 40.f, false, 84.f);
        // This line and the next text occupy the same place. They are alternatives, handed over as
        // two objects so the popup can show the one that fits.
        p->m_objWin = &Label(root, "Win", "총통으로 이겼습니다. 스톱하시겠습니까?", 20, {0.f, -60.f}, {520.f, 30.f},
                             TextAnchor::MiddleCenter, kCream)
                           ->gameObject();
        p->m_objLose = &Label(root, "Lose", "상대가 총통입니다.", 20, {0.f, -60.f}, {520.f, 30.f},
                              TextAnchor::MiddleCenter, kCream)
                            ->gameObject();
        UiKit::Button(root, "Go", "계속", {-100.f, -125.f}, {170.f, 56.f}, BC::Red,
                      Call(p, &UIPopupChongtong::OnClickGo), 24);
        UiKit::Button(root, "Stop", "스톱", {100.f, -125.f}, {170.f, 56.f}, BC::Blue,
                      Call(p, &UIPopupChongtong::OnClickStop), 24);
    }
    {
        GameObject* holder = Holder(layer, "PopupShakeAsk");
        auto* p = holder->AddComponent<UIPopupShakeAsk>();
        GameObject* root = PopupRoot(holder, {520.f, 340.f});
        p->m_objRoot = root;
        Title(root, "흔드시겠습니까?", 130.f);
        // Slots without buttons, since the cards are shown for information and the answer is given
        // by the two buttons below.
        p->m_cards = Slots(root, 4, 30.f, false, 80.f);
        UiKit::Button(root, "Yes", "흔들기", {-100.f, -120.f}, {170.f, 56.f}, BC::Red,
                      Call(p, &UIPopupShakeAsk::OnClickYes), 24);
        UiKit::Button(root, "No", "그냥 내기", {100.f, -120.f}, {170.f, 56.f}, BC::Gray,
                      Call(p, &UIPopupShakeAsk::OnClickNo), 22);
    }
    {
        GameObject* holder = Holder(layer, "PopupShakeAlert");
        auto* p = holder->AddComponent<UIPopupShakeAlert>();
        // A notice and not a question: it is built without the dim of PopupRoot and without
        // buttons, so the table stays in view behind the panel.
        GameObject* root = UiKit::Stretched(holder, "Root");
        UiKit::PanelImage(root, "Panel", UiArt::PanelStyle::Dark, {0.f, 20.f}, {460.f, 240.f}, false);
        Title(root, "흔들기!", 110.f, 40);
        p->m_cards = Slots(root, 4, 10.f, false, 80.f);
        root->SetActive(false);
        p->m_objRoot = root;
    }
    {
        GameObject* holder = Holder(layer, "PopupCardChoice");
        auto* p = holder->AddComponent<UIPopupCardChoice>();
        GameObject* root = PopupRoot(holder, {420.f, 330.f});
        p->m_objRoot = root;
        Title(root, "가져올 패를 고르세요", 130.f, 28);
        // Here the cards themselves are the answer, so the slots are made with buttons and no
        // others are added. The two stand at -63 and 63, with a gap of 16 between them.
        p->m_cards = Slots(root, 2, -20.f, true, 110.f);
    }
    {
        GameObject* holder = Holder(layer, "PopupCardType");
        auto* p = holder->AddComponent<UIPopupCardTypeChoice>();
        GameObject* root = PopupRoot(holder, {440.f, 360.f});
        p->m_objRoot = root;
        Title(root, "어떻게 쓸까요?", 140.f, 28);
        // The helper returns a list, from which the single slot is copied within this statement,
        // before the temporary list is gone.
        p->m_card = Slots(root, 1, 20.f, false, 100.f)[0];
        UiKit::Button(root, "Mung", "열끗", {-95.f, -130.f}, {160.f, 54.f}, BC::Green,
                      Call(p, &UIPopupCardTypeChoice::OnClickMung), 24);
        UiKit::Button(root, "Pee", "쌍피", {95.f, -130.f}, {160.f, 54.f}, BC::Blue,
                      Call(p, &UIPopupCardTypeChoice::OnClickPee), 24);
    }
}

// Builds what a win and a loss have in common: title, score, bet, amount, and the OK and detail
// buttons. The caller gets the typed popup back and adds the parts that differ to its root, using
// the free band around height -70.
template<class R>
R* ResultPopup(GameObject* layer, const std::string& name, const std::string& title, Color titleColor) {
    GameObject* holder = Holder(layer, name);
    auto* p = holder->AddComponent<R>();
    GameObject* root = PopupRoot(holder, {560.f, 380.f});
    p->m_objRoot = root;
    auto* t = Title(root, title, 140.f, 56);
    t->color = titleColor;
    p->m_txtScore =
        Label(root, "Score", "", 30, {0.f, 70.f}, {500.f, 42.f}, TextAnchor::MiddleCenter, Color::White(), true);
    p->m_txtBetMoney = Label(root, "Bet", "", 20, {0.f, 34.f}, {500.f, 28.f}, TextAnchor::MiddleCenter, kCream);
    p->m_txtMoney =
        Label(root, "Money", "", 44, {0.f, -12.f}, {500.f, 60.f}, TextAnchor::MiddleCenter, kGold, true, 2.f);
    // The cast is needed for the deduction in Call: OnClickOk belongs to UIResult, so a pointer of
    // type R would give two different answers for T.
    UiKit::Button(root, "Ok", "확인", {0.f, -130.f}, {200.f, 58.f}, BC::Red,
                  Call(static_cast<UIResult*>(p), &UIResult::OnClickOk), 26);
    UiKit::Button(root, "Detail", "상세", {225.f, 150.f}, {70.f, 34.f}, BC::Gray,
                  Call(static_cast<UIResult*>(p), &UIResult::OnClickDetail), 16);
    return p;
}

void ResultPopups(GameObject* layer) {
    // The win popup comes first. Its own parts are added after the common ones, under the same
    // hidden root.
    auto* win = ResultPopup<UIResultWin>(layer, "ResultWin", "승리!", Color::Bytes(255, 214, 102));
    GameObject* root = win->m_objRoot.get();
    win->m_objEnemyBankruptcy = &Label(root, "EnemyBroke", "상대 파산!", 26, {-190.f, 140.f}, {160.f, 34.f},
                                       TextAnchor::MiddleCenter, Color::Bytes(255, 90, 70), true, 2.f)
                                     ->gameObject();
    win->m_objBestScore = &Label(root, "Best", "최고 점수!", 22, {190.f, 105.f}, {160.f, 30.f},
                                 TextAnchor::MiddleCenter, Color::Bytes(120, 255, 120), true)
                               ->gameObject();
    auto* winVideo = RvButton(root, "Video", "광고 보고 한번 더", {-170.f, -70.f}, {180.f, 40.f}, 17, "WinPrize");
    // The flag of the close event goes to the win popup itself, whereas the unavailable case is
    // handled by the common base, hence the cast on the next line.
    winVideo->m_eventOnClose.AddPersistentListener(CallFlag(win, &UIResultWin::OnWatchAd));
    winVideo->m_eventOnVideoUnavailable.AddPersistentListener(
        Call(static_cast<UIResult*>(win), &UIResult::OnAdUnavailable));
    win->m_objAdButton = &winVideo->transform().parent()->gameObject();
    // The button has an empty handler; the share component added to the same object is given to
    // the popup and told which value to log.
    GameObject* share =
        &UiKit::Button(root, "Share", "자랑하기", {170.f, -70.f}, {140.f, 40.f}, BC::Green, {}, 17)->gameObject();
    win->m_btnShare = share->AddComponent<Tamri::UIButtonShare>();
    win->m_btnShare->m_szLogValue = "WinResult";
    UiKit::Button(root, "Land", "둘러보기", {-215.f, -130.f}, {110.f, 44.f}, BC::Gray,
                  Call(win, &UIResultWin::OnClickLand), 17);

    auto* lose = ResultPopup<UIResultLose>(layer, "ResultLose", "패배", Color::Bytes(160, 190, 255));
    GameObject* lroot = lose->m_objRoot.get();
    // A loss reads as one: its amount (with its minus sign) in red, not in the gold of a win.
    if (engine::ui::Text* t = lose->m_txtMoney.get()) t->color = UIPopupOkMoney::LOSS_COLOR;
    // A plain line of text, although the field's name speaks of a button. It lies on the same spot
    // as the video button below, so the popup has to show one or the other.
    lose->m_objLottoButton = &Label(lroot, "Lotto", "다음 판에 만회하세요!", 18, {0.f, -70.f}, {400.f, 28.f},
                                    TextAnchor::MiddleCenter, kCream)
                                  ->gameObject();
    auto* recover = RvButton(lroot, "Recover", "광고 보고 개평 받기", {0.f, -70.f}, {230.f, 40.f}, 17, "RestoreLoss");
    // Watching the video on a loss leads to the restoring function, again with the flag that the
    // close event delivers.
    recover->m_eventOnClose.AddPersistentListener(CallFlag(lose, &UIResultLose::OnWatchAdRestore));
    recover->m_eventOnVideoUnavailable.AddPersistentListener(
        Call(static_cast<UIResult*>(lose), &UIResult::OnAdUnavailable));
    lose->m_objRecoverButton = &recover->transform().parent()->gameObject();

    // The win effect is a separate full-screen layer and not part of the result popup. Its object
    // is hidden here and started through the entry added to the list below.
    GameObject* fxHolder = Holder(layer, "WinEffect");
    auto* fx = fxHolder->AddComponent<UIWinEffect>();
    GameObject* fxRoot = UiKit::Stretched(fxHolder, "Effect");
    auto* glow = UiKit::Image(fxRoot, "Glow", UiKit::Glow(), {0.f, 20.f}, {900.f, 500.f}, Color::Bytes(90, 40, 0, 190));
    (void)glow;
    Label(fxRoot, "Text", "승리!", 110, {0.f, 40.f}, {800.f, 140.f}, TextAnchor::MiddleCenter,
          Color::Bytes(255, 230, 120), true, 6.f)
        ->outlineColor = Color::Bytes(160, 40, 0);
    auto* money = Label(fxRoot, "Money", "", 44, {0.f, -60.f}, {800.f, 60.f}, TextAnchor::MiddleCenter, Color::White(),
                        true, 3.f);
    fxRoot->SetActive(false);
    // One entry describes one effect: the score it applies from, how long it plays in seconds, the
    // object to show and the text for the amount. A stronger effect for higher scores would be a
    // further entry with its own object.
    UIWinEffect::EffectInfo info;
    info.m_iActiveScore = 1;
    info.m_fPlayTime = 1.5f;
    info.m_objEffect = fxRoot;
    info.m_txtMoney = money;
    fx->m_lstEffectInfos.push_back(info);
}

// The two popups around the player's standing: bankruptcy, with a video as the way to recover, and
// the rise to a new level.
void MoneyPopups(GameObject* layer) {
    {
        GameObject* holder = Holder(layer, "PopupBankruptcy");
        auto* p = holder->AddComponent<UIPopupBankruptcy>();
        GameObject* root = PopupRoot(holder, {540.f, 330.f});
        p->m_objRoot = root;
        Title(root, "파산!", 125.f, 44);
        p->m_txtMessage = Label(root, "Message", "", 22, {0.f, 30.f}, {480.f, 120.f}, TextAnchor::MiddleCenter, kCream);
        auto* video =
            RvButton(root, "Video", "광고 보고 복구", {-110.f, -110.f}, {190.f, 56.f}, 20, "RestoreBankruptcy");
        // Recovery is tied to the completed reward and not to the closing of the video, unlike the
        // offers in the result popups. The handler therefore takes no flag.
        video->m_eventOnRewardComplete.AddPersistentListener(Call(p, &UIPopupBankruptcy::OnWatchAdRestore));
        video->m_eventOnVideoUnavailable.AddPersistentListener(Call(p, &UIPopupBankruptcy::OnAdUnavailable));
        UiKit::Button(root, "No", "아니오", {110.f, -110.f}, {170.f, 56.f}, BC::Gray,
                      Call(p, &UIPopupBankruptcy::OnClickNo), 22);
    }
    {
        GameObject* holder = Holder(layer, "PopupLevelUp");
        auto* p = holder->AddComponent<UIPopupLevelUp>();
        GameObject* root = PopupRoot(holder, {520.f, 330.f});
        p->m_objRoot = root;
        Title(root, Defines::Text::LEVEL_UP_MESSAGE, 120.f, 32);
        // The heading is fixed text made by Title above. The popup gets no title reference, so it
        // has nothing to overwrite the heading with.
        p->m_txtTitle = nullptr;
        p->m_txtLevel =
            Label(root, "Level", "", 64, {0.f, 45.f}, {300.f, 80.f}, TextAnchor::MiddleCenter, kGold, true, 3.f);
        p->m_txtMessage = Label(root, "Message", "", 22, {0.f, -25.f}, {460.f, 50.f}, TextAnchor::MiddleCenter, kCream);
        p->m_txtMessage2 =
            Label(root, "Message2", "", 18, {0.f, -55.f}, {460.f, 30.f}, TextAnchor::MiddleCenter, kCream);
        engine::Ref<UIPopupLevelUp> ref(p);
        UiKit::Button(root, "Ok", "확인", {0.f, -115.f}, {200.f, 58.f}, BC::Red, [ref] {
            if (ref) ref->OnClickOk();
        });
    }
}

// A one-line entry on a light slot, with a grey hint while it is empty.
engine::ui::InputField* InputBox(GameObject* parent, const std::string& name, const std::string& hint, glm::vec2 pos,
                                 glm::vec2 size, engine::ui::InputField::ContentType type) {
    // The slot panel is both the background and the field's graphic, and the field component sits
    // on that same object. The whole slot, not just its text, therefore belongs to the entry.
    auto* back = UiKit::PanelImage(parent, name, UiArt::PanelStyle::Slot, pos, size, true);
    GameObject* go = &back->gameObject();
    auto* field = go->AddComponent<engine::ui::InputField>();
    field->targetGraphic = back;
    field->contentType = type;
    field->characterLimit = 64;
    // The text is inset by 10 on each side: a box of 420 by 44 leaves 400 by 36. The hint below
    // uses the same rectangle, so typing starts exactly where the hint stood.
    field->textComponent =
        Label(go, "Text", "", 20, {0.f, 0.f}, {size.x - 20.f, size.y - 8.f}, TextAnchor::MiddleLeft, Color::White());
    field->placeholder = Label(go, "Hint", hint, 20, {0.f, 0.f}, {size.x - 20.f, size.y - 8.f}, TextAnchor::MiddleLeft,
                               Color(1.f, 1.f, 1.f, 0.55f));
    return field;
}

// The prize draw's faces: its notice, the winner's form (name, phone, e-mail, the terms box and
// their link) and the entry toast. Without them the component would enter the player unseen.
void PrizePopups(GameObject* layer) {
    // The manager is an existing object found by name, and it is not created here. Without it no
    // prize screens are built, so it has to be in place before the screens are.
    engine::GameObject* managerObj = GameObject::Find("PrizeManager");
    auto* m = managerObj ? managerObj->GetComponent<Tamri::PrizeManager>() : nullptr;
    if (!m) return;
    engine::Ref<Tamri::PrizeManager> ref(m);
    // A local form of Call for one target: it takes just the member function and adds the
    // reference made above. The outer lambda builds a handler; the inner one runs on a press and
    // tests the reference then.
    auto call = [ref](void (Tamri::PrizeManager::*fn)()) {
        return [ref, fn] {
            if (Tamri::PrizeManager* p = ref.get()) (p->*fn)();
        };
    };
    {
        GameObject* holder = Holder(layer, "PrizeNotice");
        GameObject* root = PopupRoot(holder, {600.f, 520.f});
        m->NoticePopupObj = root;
        GameObject* picture = UiKit::Node(root, "Picture", {0.f, 110.f}, {520.f, 180.f});
        auto* raw = picture->AddComponent<engine::ui::RawImage>();
        // The picture takes no presses and is switched off until the manager has something to draw
        // on it.
        raw->raycastTarget = false;
        raw->enabled(false);
        m->ImgNotice = raw;
        m->NoticeTitleText = Title(root, "", 228.f, 30);
        m->NoticeMessageText =
            Label(root, "Message", "", 22, {0.f, -20.f}, {540.f, 60.f}, TextAnchor::MiddleCenter, kCream);
        m->NoticeExplanationText =
            Label(root, "Explanation", "", 17, {0.f, -90.f}, {540.f, 70.f}, TextAnchor::MiddleCenter, kCream);
        // The button's label is left empty, because its text depends on the notice. The manager
        // gets the label itself two steps further on and can write it.
        auto* go = UiKit::Button(root, "Event", "", {-110.f, -200.f}, {200.f, 56.f}, BC::Red,
                                 call(&Tamri::PrizeManager::OnClickEvent), 22);
        // The popup is hidden while it is built: its label is found among inactive children too.
        m->NoticeButtonText = go->gameObject().GetComponentInChildren<engine::ui::Text>(true);
        UiKit::Button(root, "Close", "닫기", {110.f, -200.f}, {170.f, 56.f}, BC::Gray,
                      call(&Tamri::PrizeManager::OnClickNoticeClose), 22);
    }
    {
        GameObject* holder = Holder(layer, "PrizeWinner");
        GameObject* root = PopupRoot(holder, {620.f, 600.f});
        m->WinnerPopupObj = root;
        GameObject* picture = UiKit::Node(root, "Picture", {0.f, 200.f}, {400.f, 110.f});
        auto* raw = picture->AddComponent<engine::ui::RawImage>();
        raw->raycastTarget = false;
        raw->enabled(false);
        m->ImgWinner = raw;
        m->WinnerTitleText = Title(root, "", 272.f, 28);
        m->WinnerMessageText =
            Label(root, "Message", "", 20, {0.f, 120.f}, {560.f, 40.f}, TextAnchor::MiddleCenter, kCream);
        m->WinnerExplanationText =
            Label(root, "Explanation", "", 16, {0.f, 80.f}, {560.f, 40.f}, TextAnchor::MiddleCenter, kCream);
        using CT = engine::ui::InputField::ContentType;
        // The content type matches what is asked for: free text for the name, digits for the phone
        // number, an address form for the e-mail. The fields are 52 apart, from 30 down to -74.
        m->NameInputField = InputBox(root, "Name", "이름", {0.f, 30.f}, {420.f, 44.f}, CT::Standard);
        m->PhoneNumberInputField = InputBox(root, "Phone", "전화번호", {0.f, -22.f}, {420.f, 44.f}, CT::IntegerNumber);
        m->EmailInputField = InputBox(root, "Email", "이메일", {0.f, -74.f}, {420.f, 44.f}, CT::EmailAddress);
        // The terms box: a press flips it; the link next to it opens the terms.
        auto* box = UiKit::Button(root, "Agree", "", {-190.f, -132.f}, {40.f, 40.f}, BC::Gray,
                                  call(&Tamri::PrizeManager::OnClickCheckBox_Agree), 18);
        GameObject* boxObj = &box->gameObject();
        // Both states of the box are drawn as children of one button: the outline for the empty
        // box and the filled badge for consent. Consent starts out hidden, so the player has to
        // give it.
        m->AgreeCheckBox_Empty = &UiKit::Outline(boxObj, "Empty", 0xffffffff, 3, {}, {30.f, 30.f})->gameObject();
        m->AgreeCheckBox_OK = &UiKit::Image(boxObj, "Ok", UiKit::Badge(26, 0xff43a047), {}, {26.f, 26.f})->gameObject();
        m->AgreeCheckBox_OK->SetActive(false);
        Label(root, "AgreeText", "개인정보 수집 및 이용에 동의합니다", 18, {20.f, -132.f}, {340.f, 34.f},
              TextAnchor::MiddleLeft, kCream);
        GameObject* link =
            &UiKit::Button(root, "Terms", "약관", {240.f, -132.f}, {80.f, 36.f}, BC::Blue, {}, 16)->gameObject();
        // The link component is added to a button with an empty handler and handed to the manager.
        m->ButtonLink_Agree = link->AddComponent<Tamri::UIButtonLink>();
        UiKit::Button(root, "Confirm", "보내기", {-110.f, -220.f}, {190.f, 58.f}, BC::Red,
                      call(&Tamri::PrizeManager::OnClickConfirmWinner), 22);
        UiKit::Button(root, "Reject", "받지 않기", {110.f, -220.f}, {190.f, 58.f}, BC::Gray,
                      call(&Tamri::PrizeManager::OnClickRejectWinner), 22);
    }
    {
        // The toast: at the top of the screen for three seconds, then it fades away.
        GameObject* toast =
            &UiKit::PanelImage(layer, "PrizeToast", UiArt::PanelStyle::Dark, {0.f, 300.f}, {720.f, 56.f}, false)
                 ->gameObject();
        auto* noti = toast->AddComponent<Tamri::PrizeNoti>();
        noti->Message = Label(toast, "Message", "", 20, {0.f, 0.f}, {690.f, 44.f}, TextAnchor::MiddleCenter, kCream);
        // Must be present for the alpha track of the clip, which fades the panel and its text as
        // one.
        toast->AddComponent<engine::ui::CanvasGroup>();
        auto clip = std::make_shared<engine::ui::AnimationClip>();
        clip->name = "Toast";
        // The toast fades in during 0.2 seconds, stands until 3 and is gone at 3.5.
        clip->tracks.push_back({"", engine::ui::AnimProperty::CanvasGroupAlpha,
                                engine::ui::AnimationCurve::Keys({{0.f, 0.f}, {0.2f, 1.f}, {3.f, 1.f}, {3.5f, 0.f}})});
        // The object switches itself off just after the fade, at 3.51. Together with a controller
        // that plays on enabling, this makes activating the object enough to show the toast again
        // from the start.
        clip->tracks.push_back({"", engine::ui::AnimProperty::Active,
                                engine::ui::AnimationCurve::Keys({{0.f, 1.f}, {3.5f, 1.f}, {3.51f, 0.f}})});
        toast->AddComponent<engine::ui::Animator>()->SetController(engine::ui::AnimatorController::PlayOnEnable(clip));
        // Hidden once it is complete, so it does not appear while the screens are being built.
        toast->SetActive(false);
        m->PrizeNoti = noti;
    }
}

// The pause on the clock's time-out during a hand: game time stands until the player goes on.
void PausePopup(GameObject* layer) {
    // The name stored in the component equals the holder's name. The one button closes the popup,
    // which is the way back into the game.
    GameObject* holder = Holder(layer, "PopupPause");
    auto* p = holder->AddComponent<UIPopupPauseGostop>();
    GameObject* root = PopupRoot(holder, {460.f, 250.f});
    p->m_objRoot = root;
    p->m_szName = "PopupPause";
    Title(root, "잠시 멈춤", 60.f, 36);
    engine::Ref<UIPopupPauseGostop> ref(p);
    UiKit::Button(
        root, "Resume", "계속하기", {0.f, -50.f}, {220.f, 62.f}, BC::Red,
        [ref] {
        if (ref) ref->Close();
        },
        26);
}

// Not enough money for something: opened by its request with the title (nothing in the game
// asks for it today).
void NotEnoughMoneyPopup(GameObject* layer) {
    GameObject* holder = Holder(layer, "PopupNotEnoughMoney");
    auto* p = holder->AddComponent<UIPopupNotEnoughMoney>();
    GameObject* root = PopupRoot(holder, {480.f, 250.f});
    p->m_objRoot = root;
    // The title is the popup's whole message and is filled in on opening; there is no separate
    // text below it.
    p->m_txtTitle = Title(root, "", 50.f, 30);
    engine::Ref<UIPopupNotEnoughMoney> ref(p);
    UiKit::Button(root, "Ok", "확인", {0.f, -60.f}, {200.f, 58.f}, BC::Red, [ref] {
        if (ref) ref->Close();
    });
}

// Explains a video refused by the cool-down, with the time left.
void RvLimitPopup(GameObject* layer) {
    // The heading is a fixed text, while the message and the remaining time are empty labels for
    // the component to fill. The time is set larger and in gold, since it is what changes.
    GameObject* holder = Holder(layer, "PopupRvLimit");
    auto* p = holder->AddComponent<Tamri::ADX::UIPopupRvLimit>();
    GameObject* root = PopupRoot(holder, {520.f, 290.f});
    p->m_objRoot = root;
    p->m_szName = "PopupRvLimit";
    Title(root, Defines::Text::RV_UNAVAILABLE_TITLE, 100.f, 28);
    p->m_txtLimitMessage = Label(root, "Message", "", 22, {0.f, 40.f}, {460.f, 40.f}, TextAnchor::MiddleCenter, kCream);
    p->m_txtRemainTime =
        Label(root, "RemainTime", "", 36, {0.f, -10.f}, {460.f, 50.f}, TextAnchor::MiddleCenter, kGold, true, 2.f);
    engine::Ref<Tamri::ADX::UIPopupRvLimit> ref(p);
    UiKit::Button(root, "Ok", "확인", {0.f, -100.f}, {200.f, 58.f}, BC::Red, [ref] {
        if (ref) ref->Close();
    });
}

// The framework's OK and Yes/No popups, opened by request (the cloud layer's sign-in and backup
// dialogs, the review prompt), in the look of the game's own.
void FrameworkPopups(GameObject* layer) {
    // The dialogs of the cloud layer are installed before the popups that show them are built.
    Tamri::UICloudDialogs::Install();
    {
        GameObject* holder = Holder(layer, "FrameworkPopupOk");
        GameObject* root = PopupRoot(holder, {560.f, 330.f});
        // The prefix matters: inside this namespace the bare name UIPopupOk means the game's own
        // popup, which is a different class with its own fields and handlers.
        auto* p = holder->AddComponent<Tamri::UIPopupOk>();
        p->m_objRoot = root;
        p->m_szName = "FrameworkPopupOk";
        p->m_txtTitle =
            Label(root, "Title", "", 26, {0.f, 112.f}, {500.f, 70.f}, TextAnchor::MiddleCenter, kGold, true, 2.f);
        p->m_txtMessage = Label(root, "Message", "", 22, {0.f, 20.f}, {500.f, 100.f}, TextAnchor::MiddleCenter, kCream);
        engine::Ref<Tamri::UIPopupOk> ref(p);
        UiKit::Button(root, "Ok", "확인", {0.f, -115.f}, {200.f, 58.f}, BC::Red, [ref] {
            if (ref) ref->Close();
        });
    }
    {
        GameObject* holder = Holder(layer, "FrameworkPopupYesNo");
        GameObject* root = PopupRoot(holder, {560.f, 330.f});
        auto* p = holder->AddComponent<Tamri::UIPopupYesNo>();
        p->m_objRoot = root;
        p->m_szName = "FrameworkPopupYesNo";
        p->m_txtTitle =
            Label(root, "Title", "", 26, {0.f, 112.f}, {500.f, 70.f}, TextAnchor::MiddleCenter, kGold, true, 2.f);
        p->m_txtMessage = Label(root, "Message", "", 22, {0.f, 20.f}, {500.f, 100.f}, TextAnchor::MiddleCenter, kCream);
        // The framework's popup has a function for yes and one for no, while the game's own yes/no
        // popup uses OnClickOk for its yes. The two are built separately for that reason.
        UiKit::Button(root, "Yes", "예", {-100.f, -115.f}, {170.f, 58.f}, BC::Red,
                      Call(p, &Tamri::UIPopupYesNo::OnClickYes));
        UiKit::Button(root, "No", "아니오", {100.f, -115.f}, {170.f, 58.f}, BC::Gray,
                      Call(p, &Tamri::UIPopupYesNo::OnClickNo));
    }
}

// One row of the detail panel: the text on the left, the group's cards in a row on the right,
// each one a copy of the row's card-image template, closer together when there are many.
CalculatorText DetailRow(GameObject* root, float y) {
    // Returns the row by value. The text, the grid and the template are all stored in it, so the
    // panel's component can fill the row later without knowing how it was made.
    CalculatorText row;
    row.m_txtDescription = Label(root, "Row", "", 22, {-80.f, y}, {200.f, 36.f}, TextAnchor::MiddleLeft, kCream);
    // A card 22 wide in the middle of a cell of 25: 3 between two cards; past ten cards a cell
    // every 9.5, so that a whole pee row (27 cards) stays inside the row's 270.
    constexpr float kWidth = 270.f, kCardW = 22.f, kCardH = 35.f, kGap = 3.f, kNarrowStep = 9.5f;
    // Moved left by half a gap, so that the first card's left edge stays where the row begins.
    GameObject* cards = UiKit::Node(root, "Cards", {155.f - kGap * 0.5f, y}, {kWidth, kCardH});
    auto* grid = cards->AddComponent<engine::ui::GridLayout>();
    grid->cellSize = {kCardW + kGap, kCardH};
    // One fixed row makes the grid grow sideways, so extra cards overlap and do not wrap onto a
    // second line over the row below.
    grid->constraint = engine::ui::GridLayout::Constraint::FixedRowCount;
    grid->constraintCount = 1;
    row.m_gridLayout = grid;
    // Up to ten cards keep the normal step of 25 and take 250 of the 270 available. Above that the
    // spacing on the next line applies.
    row.m_iLimitCardCount = 10;
    // A grid's spacing is added to the cell width, so a step narrower than a cell needs a negative
    // value: 9.5 - 22 - 3 = -15.5, and 25 - 15.5 = 9.5. For 27 cards the last one ends at 26 x 9.5
    // + 22 = 269.
    row.m_vecLimitGridSpacing = {kNarrowStep - kCardW - kGap, 0.f};
    auto image = std::make_shared<engine::Prefab>(
        "DetailCard",
        [] {
        GameObject* go = GameObject::Create("Card", true);
        auto* img = go->AddComponent<engine::ui::Image>();
        // Keeping the shape is what gives the 22 used above: a card of 90 by 144 drawn 35 high is
        // about 21.9 wide and stands centred in its cell of 25.
        img->preserveAspect = true;
        img->raycastTarget = false;
        return go;
        },
        engine::Prefab::Placement{});
    // The maker gets the container and takes over the template, so copies are placed under the
    // node that carries the grid and are arranged by it.
    row.m_childMaker = Tamri::ChildMaker::CreateChildMaker(cards, std::move(image));
    return row;
}

// Shows how one side's score comes about: a row for each of the four kinds of card, then extra
// combinations, baks and the total. It serves both sides, so the title is left empty for the
// component.
void DeckDetailPanel(GameObject* layer) {
    GameObject* holder = Holder(layer, "DeckDetail");
    auto* d = holder->AddComponent<UIDeckDetail>();
    GameObject* root = PopupRoot(holder, {620.f, 420.f});
    d->m_objRoot = root;
    // The back key and the close button run the same function, so there is one way of closing.
    UiKit::BackKeyCloses(root, Call(d, &UIDeckDetail::OnClickClose));
    d->m_txtTitle = Title(root, "", 170.f, 30);
    const char* names[4] = {"광", "열끗", "띠", "피"};
    // The two lists run in parallel: the name at an index labels the row at the same index. A
    // change of order has to be made in both.
    CalculatorText* rows[4] = {&d->m_calcTextGwang, &d->m_calcTextMung, &d->m_calcTextDdee, &d->m_calcTextPee};
    for (int i = 0; i < 4; ++i) {
        // The rows stand at 110, 68, 26 and -16, which leaves the texts from -70 downwards clear.
        const float y = 110.f - 42.f * static_cast<float>(i);
        Label(root, "Name", names[i], 22, {-230.f, y}, {90.f, 36.f}, TextAnchor::MiddleLeft, kGold, true);
        *rows[i] = DetailRow(root, y);
    }
    d->m_txtExtraCombi = Label(root, "Extra", "", 20, {0.f, -70.f}, {560.f, 30.f}, TextAnchor::MiddleCenter, kCream);
    d->m_txtEnemyBak =
        Label(root, "Bak", "", 20, {0.f, -102.f}, {560.f, 30.f}, TextAnchor::MiddleCenter, Color::Bytes(255, 150, 120));
    d->m_txtScore =
        Label(root, "Score", "", 30, {0.f, -140.f}, {560.f, 40.f}, TextAnchor::MiddleCenter, Color::White(), true);
    UiKit::Button(root, "Close", "닫기", {250.f, 170.f}, {80.f, 38.f}, BC::Gray, Call(d, &UIDeckDetail::OnClickClose),
                  18);
}

// The advertising consent question of the first start, as a popup of the game over everything.
GameObject* ConsentQuestion() {
    // A canvas of its own on the consent layer, independent of the popup canvas. It is visible as
    // soon as it is made and is handed back to the caller; it is built on request and not along
    // with the other screens.
    GameObject* canvas = UiKit::Canvas("ConsentQuestion", UiKit::Layer::kConsent);
    UiKit::Dim(canvas);
    // Only an answer ends the question: the back key does nothing while it shows.
    UiKit::BackKeyCloses(canvas, {});
    UiKit::PanelImage(canvas, "Panel", UiArt::PanelStyle::Window, {0.f, 0.f}, {540.f, 280.f});
    Label(canvas, "Message", platform::AdConsent::kQuestionText, 26, {0.f, 45.f}, {480.f, 110.f},
          TextAnchor::MiddleCenter, kCream);
    // Both answers have the same size and colour, so neither stands out. They report to the same
    // function with true or false.
    UiKit::Button(canvas, "Grant", platform::AdConsent::kGrantText, {-100.f, -75.f}, {170.f, 58.f}, BC::Blue,
                  [] { platform::AdConsent::Answer(true); });
    UiKit::Button(canvas, "Deny", platform::AdConsent::kDenyText, {100.f, -75.f}, {170.f, 58.f}, BC::Blue,
                  [] { platform::AdConsent::Answer(false); });
    return canvas;
}

} // namespace

// The entry point, to be run once the board and the prize manager exist. It sets the hooks, builds
// the table canvas from back to front, then the popup canvas, and leaves the side screens for the
// end.
void BuildGameScreens() {
    // The rules' cards know nothing of the interface; they call these two functions for their look
    // and their picture. Setting them first means that whatever is built below can already rely on
    // them.
    Card::onDecorate = [](GameObject& go) { UICardVisual::Decorate(go); };
    Card::onPicture = [](const Card& card) { return UiKit::CardFace(card.faceID(), card.peeScore()); };
    // Only the function is stored at this point. The question is built when the consent layer asks
    // for it.
    platform::AdConsent::SetQuestionMaker(ConsentQuestion);
    // Checks for a current event system and for an object of that name, so an existing one that is
    // not current yet does not get a second beside it.
    if (!engine::ui::EventSystem::current() && !GameObject::Find("EventSystem")) engine::ui::MakeEventSystem();

    GameObject* canvas = UiKit::Canvas("GameCanvas", UiKit::Layer::kTable);
    UiKit::Image(canvas, "Felt", UiKit::Felt(), {}, {}, Color::White(), false)->rectTransform();
    // Stretches the felt over the whole canvas. It is the first child, so the rest of the table
    // lies on top of it.
    if (auto* felt = canvas->transform().Find("Felt")) engine::ui::Stretch(*dynamic_cast<engine::RectTransform*>(felt));
    // The table's cards and controls keep inside the display's safe area (the device insets);
    // the felt and the full-screen play menu cover the whole screen.
    GameObject* table = UiKit::Stretched(canvas, "SafeArea");
    // The table node is registered first; the builders of the controls and the land view look up
    // this same component and add their own nodes to it.
    canvas->AddComponent<Tamri::UICanvasSafeArea>()->m_arrRectTransforms.push_back(table);
    UiKit::Image(table, "DeckGlow", UiKit::Glow(), {0.f, 25.f}, {260.f, 260.f}, Color(1.f, 1.f, 0.8f, 0.18f));

    // Stays null when there is no board object. The builders that take the board test for that, so
    // the menu and the popups can still be made.
    PlayBoard* board = nullptr;
    if (GameObject* go = GameObject::Find("PlayBoard")) board = go->GetComponent<PlayBoard>();
    if (board) LayoutBoard(board, table);

    // The two views are kept because the detail buttons, built later on another node, have to
    // point at them.
    UIUserDeck* enemyView = SidePanel(table, board, false, 260.f);
    UIUserDeck* playerView = SidePanel(table, board, true, -260.f);
    TurnMarks(table);
    BakTags(table, board, false, 260.f);
    BakTags(table, board, true, -260.f);
    TableHeader(table);
    StoreText(table);
    // Built on the canvas and not inside the safe-area node, and after the table, so that its dim
    // covers the whole of it.
    PlayMenu(canvas);
    // After the menu on purpose: as later siblings the controls lie above its dim and can be
    // pressed while the menu is shown.
    BoardControls(canvas, enemyView, playerView);
    LandReturn(canvas);

    GameObject* layer = UiKit::Canvas("PopupCanvas", UiKit::Layer::kPopups);
    auto* manager = layer->AddComponent<UIPopupManager>();
    // These builders add their popups to the same layer and reach their components through the
    // holders, so they need nothing back from one another.
    DeckDetailPanel(layer);
    ChoicePopups(layer);
    GoStopPopup(layer);
    SuperBetPopups(layer);
    ResultPopups(layer);
    MoneyPopups(layer);
    FrameworkPopups(layer);
    RvLimitPopup(layer);
    NotEnoughMoneyPopup(layer);
    PausePopup(layer);
    PrizePopups(layer);
    CrossPromotionPopup(layer);
    // The general message popups are the ones the manager holds directly. The two flags fit the
    // type in each line: money for the money popups, yes and no for the question.
    manager->m_uiPopupOk = TextPopup<UIPopupOk>(layer, "PopupOk", false, false);
    manager->m_uiPopupOkMoney = TextPopup<UIPopupOkMoney>(layer, "PopupOkMoney", false, true);
    manager->m_uiSpecialPopupOkMoney = TextPopup<UIPopupOkMoney>(layer, "PopupSpecialOkMoney", false, true);
    manager->m_uiPopupYesNo = TextPopup<UIPopupYesNo>(layer, "PopupYesNo", true, false);

    BuildSideScreens();
}

} // namespace Pelmora
