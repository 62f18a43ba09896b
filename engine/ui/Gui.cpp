/*
 * Immediate-mode controls: a control is drawn, tested against the mouse and answered within one
 * call, and the caller keeps its value. RunPass sets up the shared state g, calls OnGUI on the
 * active handlers and cleans up after them. Controls are known only by their number in call order,
 * which ties a press or the keyboard focus to the same control in the next pass. The forms without
 * a rectangle get one from Next, which walks through a stack of row and column groups. Texts are
 * rasterized once and kept for as long as each pass uses them.
 */
#include "engine/ui/Gui.h"
#include "engine/Component.h"
#include "engine/Input.h"
#include "engine/Scene.h"
#include "engine/StaticReset.h"
#include "engine/Time.h"
#include "engine/ui/Draw.h"
#include "engine/ui/Texture.h"
#include "engine/ui/Utf8.h"
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace engine::ui {

namespace {
// One rasterized text. RunPass clears used before the handlers run, TextFor sets it, and entries
// still unset at the end are dropped.
struct CachedText {
    std::shared_ptr<Texture> texture;
    float width = 0, height = 0;
    bool used = false;
};
using TextKey = std::tuple<std::string, int, uint32_t, int, float>;

struct Group {
    Rect area; // y down
    bool horizontal = false;
    float cursor = 0; // next x (rows) or y (columns)
    float cross = 0; // tallest (rows) or widest (columns) so far
    bool clips = false;
};

// Between passes activeId, focusId and texts carry over; the rest is set up anew by RunPass. The
// ids are call numbers, so a control that appears or vanishes ahead of a held or focused one
// shifts that id to a neighbour.
struct State {
    DrawContext* dc = nullptr;
    float screenH = 0;
    int nextId = 0;
    int activeId = -1;
    int focusId = -1;
    bool focusClaimed = false;
    std::map<TextKey, CachedText> texts;
    std::vector<Group> groups;
} g;

// Layout has y downwards from the top, drawing has it upwards from the bottom. On a screen 600
// high, a box at y = 10 with height 20 starts at 570.
Rect ToScreen(const Rect& r) { return {r.x, g.screenH - r.y - r.height, r.width, r.height}; }

// The right and bottom edges do not count, so of two controls sharing an edge only one is hit.
bool MouseIn(const Rect& r) {
    const glm::vec2 p = Input::pointerPosition();
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

CachedText& TextFor(std::string_view text, const GuiStyle& st, float wrapWidth) {
    // The key holds what changes the picture. The wrap width enters as 0 when wrapping is off, so
    // resizing a control does not rasterize its text again.
    TextKey key{std::string(text), st.fontSize, st.textColor.ToARGB32(), static_cast<int>(st.alignment),
                st.wordWrap ? wrapWidth : 0.f};
    auto it = g.texts.find(key);
    if (it == g.texts.end()) {
        TextSettings s;
        s.pixelSize = st.fontSize;
        s.richText = false;
        s.color = st.textColor;
        s.alignment = st.alignment;
        s.maxWidth = st.wordWrap ? wrapWidth : 0.f;
        const TextLayout l = LayoutText(text, s);
        CachedText c;
        c.width = l.width;
        c.height = l.height;
        PixelBuffer pb = RasterizeText(l);
        // A text without pixels is stored without a texture but with its measured size, so it is
        // not laid out again while in use.
        if (!pb.empty()) c.texture = Texture::Create(std::move(pb));
        it = g.texts.emplace(std::move(key), std::move(c)).first;
    }
    it->second.used = true;
    return it->second;
}

void DrawBox(const Rect& r, const Color& c) {
    if (!g.dc) return;
    const Rect s = ToScreen(r);
    g.dc->Quad(nullptr,
               {glm::vec2{s.xMin(), s.yMin()}, {s.xMin(), s.yMax()}, {s.xMax(), s.yMax()}, {s.xMax(), s.yMin()}},
               {0, 0, 1, 1}, c);
}

void DrawText(const Rect& r, std::string_view text, const GuiStyle& st) {
    if (!g.dc || text.empty()) return;
    CachedText& c = TextFor(text, st, r.width);
    if (!c.texture) return;
    const int h = HorizontalOf(st.alignment), v = VerticalOf(st.alignment);
    // h and v scale half of the spare room: with 100 available and a text 40 wide, h = 1 moves it
    // by 30 and h = 2 by 60. Rounding keeps the texture on whole pixels.
    const float x = std::round(r.x + (r.width - c.width) * 0.5f * static_cast<float>(h));
    const float y = std::round(r.y + (r.height - c.height) * 0.5f * static_cast<float>(v));
    const Rect box{x, y, static_cast<float>(c.texture->width()), static_cast<float>(c.texture->height())};
    const Rect s = ToScreen(box);
    g.dc->PushClip(ToScreen(r));
    // Drawn in white because the text colour is already in the texture.
    g.dc->Quad(c.texture.get(),
               {glm::vec2{s.xMin(), s.yMin()}, {s.xMin(), s.yMax()}, {s.xMax(), s.yMax()}, {s.xMax(), s.yMin()}},
               {0, 0, 1, 1}, Color::White());
    g.dc->PopClip();
}

// Measuring goes through TextFor, so it also rasterizes the text and stores it for the pass.
float TextWidth(std::string_view text, int size) {
    GuiStyle st;
    st.fontSize = size;
    return TextFor(text, st, 0).width;
}

// Presses on the control (true once when released over it).
bool Pressable(int id, const Rect& r) {
    const bool inside = MouseIn(r);
    // The press has to begin on the control. Releasing elsewhere clears activeId without a click,
    // so a user can still drag off to cancel.
    if (Input::GetMouseButtonDown(0) && inside) g.activeId = id;
    bool clicked = false;
    if (Input::GetMouseButtonUp(0) && g.activeId == id) {
        clicked = inside;
        g.activeId = -1;
    }
    return clicked;
}

// Typed text goes to the end and the result is only returned: the caller has to store it and pass
// it back in the next pass, or the typing is lost.
std::string EditText(int id, const Rect& r, const std::string& text, int maxLength, bool multiLine) {
    if (Input::GetMouseButtonDown(0) && MouseIn(r)) {
        g.focusId = id;
        // Tells RunPass that this press hit a text control, so the focus is not taken away at the
        // end of the pass.
        g.focusClaimed = true;
    }
    std::string out = text;
    if (g.focusId == id) {
        std::string typed = utf8::Sanitize(Input::inputString(), multiLine);
        if (multiLine && Input::GetKeyDown(Key::Return)) typed += "\n";
        // Backspace acts before the new characters are added: "ab" with Backspace and "c" in the
        // same frame becomes "ac". Decoding first removes a whole code point and not just the last
        // byte of one.
        if (Input::GetKeyDown(Key::Backspace) && !out.empty()) {
            std::u32string cps = utf8::Decode(out);
            cps.pop_back();
            out = utf8::Encode(cps);
        }
        out += typed;
        // A maxLength of 0 or less means no limit.
        if (maxLength > 0) out = utf8::Truncate(out, static_cast<size_t>(maxLength));
    }
    DrawBox(r, g.focusId == id ? Color(0.1f, 0.1f, 0.1f, 0.9f) : Color(0.15f, 0.15f, 0.15f, 0.8f));
    GuiStyle st;
    st.wordWrap = multiLine;
    const Rect inner{r.x + 4, r.y + 2, std::max(0.f, r.width - 8), std::max(0.f, r.height - 4)};
    const bool caretOn = g.focusId == id && std::fmod(Time::unscaledTime(), 1.0) < 0.5;
    // The caret shows during the first half of each second and is added to the drawn text only,
    // not to the returned one.
    DrawText(inner, caretOn ? out + "|" : out, st);
    return out;
}

Group& Top() {
    // Gives layout calls a very large column when no pass has set up a base group, so back() has
    // something to return.
    if (g.groups.empty()) g.groups.push_back({Rect(0, 0, 1e6f, 1e6f), false, 0, 0, false});
    return g.groups.back();
}

// Hands out the next rectangle of the current group and moves its cursor on. A negative width
// means the rest of the row, or the full width of a column.
Rect Next(float w, float h) {
    Group& gr = Top();
    Rect r;
    if (gr.horizontal) {
        if (w < 0) w = std::max(0.f, gr.area.xMax() - gr.cursor);
        r = {gr.cursor, gr.area.y, w, h};
        gr.cursor += w + Gui::kSpacing;
        gr.cross = std::max(gr.cross, h);
    } else {
        if (w < 0) w = gr.area.width;
        r = {gr.area.x, gr.cursor, w, h};
        gr.cursor += h + Gui::kSpacing;
        gr.cross = std::max(gr.cross, w);
    }
    return r;
}

// The child gets the space the parent has left. The parent's cursor stays put until PopGroup, when
// the size of the child is known.
void PushGroup(bool horizontal) {
    Group& parent = Top();
    Group child;
    child.horizontal = horizontal;
    if (parent.horizontal)
        child.area = {parent.cursor, parent.area.y, std::max(0.f, parent.area.xMax() - parent.cursor),
                      parent.area.height};
    else
        child.area = {parent.area.x, parent.cursor, parent.area.width,
                      std::max(0.f, parent.area.yMax() - parent.cursor)};
    child.cursor = horizontal ? child.area.x : child.area.y;
    // Adding to the vector may move its elements, so parent must not be used after this.
    g.groups.push_back(child);
}

void PopGroup() {
    // The base group stays, so an End call too many does nothing.
    if (g.groups.size() <= 1) return;
    // Copied, because the element is gone after pop_back while its extent is still needed.
    const Group child = g.groups.back();
    g.groups.pop_back();
    Group& parent = Top();
    // Extent of the child along the parent's direction.
    const float along =
        child.horizontal == parent.horizontal
            ? std::max(0.f, child.cursor - (child.horizontal ? child.area.x : child.area.y) - Gui::kSpacing)
            : child.cross;
    const float across =
        child.horizontal == parent.horizontal
            ? child.cross
            : std::max(0.f, child.cursor - (child.horizontal ? child.area.x : child.area.y) - Gui::kSpacing);
    parent.cursor += along + Gui::kSpacing;
    parent.cross = std::max(parent.cross, across);
}
} // namespace

void Gui::Label(const Rect& r, std::string_view text, const GuiStyle& style) { DrawText(r, text, style); }

void Gui::Box(const Rect& r, const Color& color) { DrawBox(r, color); }

bool Gui::Button(const Rect& r, std::string_view text) {
    const int id = g.nextId++;
    const bool clicked = Pressable(id, r);
    // Read after Pressable, so the button already looks released in the pass that reports the
    // click.
    const bool held = g.activeId == id;
    DrawBox(r, held ? Color(0.25f, 0.25f, 0.3f, 0.95f)
                    : (MouseIn(r) ? Color(0.45f, 0.45f, 0.5f, 0.95f) : Color(0.35f, 0.35f, 0.4f, 0.95f)));
    GuiStyle st;
    st.alignment = TextAnchor::MiddleCenter;
    DrawText(r, text, st);
    return clicked;
}

bool Gui::Toggle(const Rect& r, bool value, std::string_view text) {
    const int id = g.nextId++;
    const bool clicked = Pressable(id, r);
    // The flipped value is drawn at once, but it lasts only if the caller stores the result.
    const bool now = clicked ? !value : value;
    const float box = std::min(r.height, 16.f);
    const Rect b{r.x, r.y + (r.height - box) * 0.5f, box, box};
    DrawBox(b, Color(0.8f, 0.8f, 0.8f, 1));
    if (now) DrawBox({b.x + 3, b.y + 3, b.width - 6, b.height - 6}, Color(0.1f, 0.5f, 0.1f, 1));
    GuiStyle st;
    st.alignment = TextAnchor::MiddleLeft;
    DrawText({r.x + box + 4, r.y, std::max(0.f, r.width - box - 4), r.height}, text, st);
    return now;
}

std::string Gui::TextField(const Rect& r, const std::string& text, int maxLength) {
    return EditText(g.nextId++, r, text, maxLength, false);
}

std::string Gui::TextArea(const Rect& r, const std::string& text, int maxLength) {
    return EditText(g.nextId++, r, text, maxLength, true);
}

// The rectangle is taken as a place on the screen, not within the current group, and the outer
// group's cursor does not move for it.
void Gui::BeginArea(const Rect& r) {
    Group gr;
    gr.area = r;
    gr.cursor = r.y;
    gr.clips = true;
    g.groups.push_back(gr);
    if (g.dc) g.dc->PushClip(ToScreen(r));
}

void Gui::EndArea() {
    if (g.groups.size() <= 1) return;
    const bool clips = g.groups.back().clips;
    g.groups.pop_back();
    // The clip is popped only for a group that pushed one, which keeps the clip calls in pairs.
    if (clips && g.dc) g.dc->PopClip();
}

void Gui::BeginHorizontal() { PushGroup(true); }
void Gui::EndHorizontal() { PopGroup(); }
void Gui::BeginVertical() { PushGroup(false); }
void Gui::EndVertical() { PopGroup(); }

void Gui::Label(std::string_view text, Option o) {
    // In a row the label is as wide as its text plus 4; in a column the -1 makes Next use the full
    // width.
    const float w = o.width >= 0 ? o.width : (Top().horizontal ? TextWidth(text, GuiStyle().fontSize) + 4 : -1);
    Label(Next(w, o.height >= 0 ? o.height : kLineHeight), text);
}

bool Gui::Button(std::string_view text, Option o) {
    const float w = o.width >= 0 ? o.width : (Top().horizontal ? TextWidth(text, GuiStyle().fontSize) + 16 : -1);
    return Button(Next(w, o.height >= 0 ? o.height : kLineHeight), text);
}

bool Gui::Toggle(bool value, std::string_view text, Option o) {
    // The 24 covers the tick box of up to 16 and the gap of 4 drawn by the other Toggle, with 4 to
    // spare.
    const float w = o.width >= 0 ? o.width : (Top().horizontal ? TextWidth(text, GuiStyle().fontSize) + 24 : -1);
    return Toggle(Next(w, o.height >= 0 ? o.height : kLineHeight), value, text);
}

std::string Gui::TextField(const std::string& text, Option o) {
    return TextField(Next(o.width, o.height >= 0 ? o.height : kLineHeight), text);
}

std::string Gui::TextArea(const std::string& text, Option o) {
    return TextArea(Next(o.width, o.height >= 0 ? o.height : 3 * kLineHeight), text);
}

// Ids start at 0, and -1 stands for no focus.
bool Gui::hasKeyboardFocus() { return g.focusId >= 0; }

void Gui::RunPass(DrawContext& dc) {
    std::vector<IGuiHandler*> handlers = SceneManager::FindObjectsOfType<IGuiHandler>();
    struct Detach { // no control draws outside the pass, also after a throwing handler
        ~Detach() {
            g.dc = nullptr;
            g.groups.clear();
        }
    } detach;
    g.dc = &dc;
    g.screenH = static_cast<float>(dc.screenHeight());
    g.nextId = 0;
    g.focusClaimed = false;
    g.groups.clear();
    g.groups.push_back({Rect(0, 0, static_cast<float>(dc.screenWidth()), g.screenH), false, 0, 0, false});
    for (auto& [k, v] : g.texts) v.used = false;
    for (IGuiHandler* h : handlers) {
        auto* c = dynamic_cast<Component*>(h);
        // Skipped handlers use up no ids, so switching one off lowers the ids of the controls
        // after it.
        if (!c || !c->isActiveAndEnabled() || c->isDestroying()) continue;
        Ref<Component> alive(c);
        const size_t depth = g.groups.size();
        h->OnGUI();
        if (!alive) continue;
        // Closes what the handler left open, clips included, so the next handler starts from the
        // base group.
        while (g.groups.size() > depth) { // Begin calls left open
            const bool clips = g.groups.back().clips;
            g.groups.pop_back();
            if (clips) dc.PopClip();
        }
    }
    // Has to wait until the handlers have run: only then is it known whether the press hit a text
    // control. A press anywhere else ends the focus.
    if (Input::GetMouseButtonDown(0) && !g.focusClaimed) g.focusId = -1;
    for (auto it = g.texts.begin(); it != g.texts.end();) it = it->second.used ? std::next(it) : g.texts.erase(it);
    dc.SetClip(nullptr);
}

// Replacing the whole state also lets go of the cached textures, the focus and a press in
// progress.
void Gui::Reset() { g = State(); }

const StaticReset kResetGui("Gui", &Gui::Reset, StaticReset::Stage::Engine, 2);

} // namespace engine::ui
