/*
 * Keeps one process-wide input state that the Inject functions write and the getters read. Pointer
 * input is recorded twice, as state to poll and as an ordered event list, while keys, modifiers
 * and text are only polled. Presses and releases become one-frame edges that last until EndFrame,
 * so it must run after the frame's readers.
 */
#include "engine/Input.h"

#include <array>

namespace engine {

namespace {
constexpr int kButtons = 3;
constexpr size_t kKeys = static_cast<size_t>(Key::Count);

struct InputState {
    glm::vec2 pointer{0.f};
    std::array<bool, kButtons> held{}, down{}, up{};
    glm::vec2 scroll{0.f};
    std::array<bool, kKeys> keyHeld{}, keyDown{}, keyUp{};
    bool ctrl = false, shift = false;
    std::string text;
    std::vector<PointerEvent> events;
};
InputState g;

bool ValidButton(int b) { return b >= 0 && b < kButtons; }
size_t KeyIndex(Key k) { return static_cast<size_t>(k); }
// Key::Unknown is refused too, so slot 0 of the key arrays stays unused.
bool ValidKey(Key k) { return k > Key::Unknown && k < Key::Count; }
} // namespace

glm::vec2 Input::pointerPosition() { return g.pointer; }
bool Input::GetMouseButton(int b) { return ValidButton(b) && g.held[static_cast<size_t>(b)]; }
bool Input::GetMouseButtonDown(int b) { return ValidButton(b) && g.down[static_cast<size_t>(b)]; }
bool Input::GetMouseButtonUp(int b) { return ValidButton(b) && g.up[static_cast<size_t>(b)]; }
glm::vec2 Input::scrollDelta() { return g.scroll; }

bool Input::GetKey(Key k) { return ValidKey(k) && g.keyHeld[KeyIndex(k)]; }
bool Input::GetKeyDown(Key k) { return ValidKey(k) && g.keyDown[KeyIndex(k)]; }
bool Input::GetKeyUp(Key k) { return ValidKey(k) && g.keyUp[KeyIndex(k)]; }
bool Input::ctrlHeld() { return g.ctrl; }
bool Input::shiftHeld() { return g.shift; }
const std::string& Input::inputString() { return g.text; }
// The reference is to the live list: a later Inject call may reallocate it and EndFrame empties
// it.
const std::vector<PointerEvent>& Input::pointerEvents() { return g.events; }

void Input::InjectPointerMove(glm::vec2 p) {
    g.pointer = p;
    g.events.push_back({PointerEvent::Kind::Move, 0, p, {}});
}

void Input::InjectPointerButton(int button, bool down, glm::vec2 p) {
    g.pointer = p;
    if (ValidButton(button)) {
        const size_t i = static_cast<size_t>(button);
        if (down) {
            // Only a change from released to held counts as a press. Down then up within one frame
            // leaves down and up both true and held false.
            if (!g.held[i]) g.down[i] = true;
            g.held[i] = true;
        } else {
            if (g.held[i]) g.up[i] = true;
            g.held[i] = false;
        }
    }
    // Buttons outside 0 to 2 still reach the event list, though polling never shows them.
    g.events.push_back({down ? PointerEvent::Kind::Down : PointerEvent::Kind::Up, button, p, {}});
}

void Input::InjectScroll(glm::vec2 d) {
    // Deltas add up for polling, while each event keeps its own.
    g.scroll += d;
    g.events.push_back({PointerEvent::Kind::Scroll, 0, g.pointer, d});
}

void Input::InjectKey(Key k, bool down) {
    if (!ValidKey(k)) return;
    const size_t i = KeyIndex(k);
    if (down) {
        // A repeated down for a held key sets no new edge.
        if (!g.keyHeld[i]) g.keyDown[i] = true;
        g.keyHeld[i] = true;
    } else {
        if (g.keyHeld[i]) g.keyUp[i] = true;
        g.keyHeld[i] = false;
    }
}

void Input::InjectModifiers(bool ctrl, bool shift) {
    g.ctrl = ctrl;
    g.shift = shift;
}

void Input::InjectText(const std::string& utf8) { g.text += utf8; }

void Input::EndFrame() {
    // Held buttons, held keys, modifiers and the pointer position carry over into the next frame.
    g.down.fill(false);
    g.up.fill(false);
    g.keyDown.fill(false);
    g.keyUp.fill(false);
    g.scroll = {0.f, 0.f};
    g.text.clear();
    g.events.clear();
}

void Input::Reset() { g = InputState{}; }

} // namespace engine
