#pragma once
// Pointer, keys and typed text. The SDL event pump feeds it (Engine::Run) and tests inject the
// same events; the UI toolkit routes the pointer events of the frame to its targets.
// Positions are window pixels, origin at the top left, y downwards.
// The state of one frame ("down this frame", typed text, the event list) is cleared at the end
// of each frame, so events injected before a Tick are seen during it.
#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace engine {

enum class Key {
    Unknown = 0,
    Escape,
    Return,
    Backspace,
    Tab,
    Space,
    Delete,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    PageUp,
    PageDown,
    A,
    C,
    V,
    X,
    Z, // editing shortcuts with Ctrl
    Count
};

struct PointerEvent {
    enum class Kind { Move, Down, Up, Scroll } kind = Kind::Move;
    int button = 0; // 0 left, 1 right, 2 middle
    glm::vec2 position{0.f};
    glm::vec2 scroll{0.f}; // for Scroll
};

class Input {
public:
    static glm::vec2 pointerPosition();
    static bool GetMouseButton(int button); // held now
    static bool GetMouseButtonDown(int button); // pressed during this frame
    static bool GetMouseButtonUp(int button); // released during this frame
    static glm::vec2 scrollDelta(); // this frame

    static bool GetKey(Key k);
    static bool GetKeyDown(Key k);
    static bool GetKeyUp(Key k);
    static bool ctrlHeld();
    static bool shiftHeld();
    static const std::string& inputString(); // UTF-8 text typed this frame

    // Pointer events of this frame in the order they happened.
    static const std::vector<PointerEvent>& pointerEvents();

    // ----- feeding (event pump and tests) -----
    static void InjectPointerMove(glm::vec2 position);
    static void InjectPointerButton(int button, bool down, glm::vec2 position);
    static void InjectScroll(glm::vec2 delta);
    static void InjectKey(Key k, bool down);
    static void InjectModifiers(bool ctrl, bool shift);
    static void InjectText(const std::string& utf8);
    // A press and release at one place (two frames apart when driven through Tick).
    static void InjectTap(glm::vec2 position) {
        InjectPointerButton(0, true, position);
        InjectPointerButton(0, false, position);
    }

    static void EndFrame(); // clears the state of the frame
    static void Reset(); // everything released and cleared
};

} // namespace engine
