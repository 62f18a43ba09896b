#pragma once
// An immediate-mode GUI for small tool screens (a frame-rate label, sample screens): each frame a
// component lays out fixed rectangles of labels, text fields, buttons and toggles; a control
// returns its new content or whether it was pressed.
//
// A component takes part by implementing IGuiHandler; OnGUI runs for every active and enabled
// one once per drawn frame, after the canvases (so it is drawn on top of them), inside the
// toolkit's render hook. Call UISystem::EnsureInstalled() once when a scene has no canvas.
// Rectangles are window pixels with the origin at the top-left and y downwards.
#include "engine/ui/Color.h"
#include "engine/ui/Rect.h"
#include "engine/ui/TextLayout.h"
#include <string>
#include <string_view>

namespace engine::ui {

class DrawContext;

class IGuiHandler {
public:
    virtual ~IGuiHandler() = default;
    virtual void OnGUI() = 0;
};

struct GuiStyle {
    int fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    Color textColor = Color::White();
    bool wordWrap = false;
};

// Size of a control in the automatic layout.
struct GuiOption {
    float width = -1; // < 0: the content's width (rows) or the column's width (columns)
    float height = -1; // < 0: one line (TextArea: three)
};

class Gui {
public:
    // ----- fixed rectangles
    static void Label(const Rect& r, std::string_view text, const GuiStyle& style = GuiStyle());
    static void Box(const Rect& r, const Color& color);
    static bool Button(const Rect& r, std::string_view text);
    static bool Toggle(const Rect& r, bool value, std::string_view text);
    // Single line; maxLength in characters (0: none).
    static std::string TextField(const Rect& r, const std::string& text, int maxLength = 0);
    // Several lines (Return adds a line break).
    static std::string TextArea(const Rect& r, const std::string& text, int maxLength = 0);

    // ----- automatic layout: controls flow in rows and columns inside areas
    using Option = GuiOption;
    static void BeginArea(const Rect& r);
    static void EndArea();
    static void BeginHorizontal();
    static void EndHorizontal();
    static void BeginVertical();
    static void EndVertical();
    static void Label(std::string_view text, Option o = Option());
    static bool Button(std::string_view text, Option o = Option());
    static bool Toggle(bool value, std::string_view text, Option o = Option());
    static std::string TextField(const std::string& text, Option o = Option());
    static std::string TextArea(const std::string& text, Option o = Option());

    static constexpr float kLineHeight = 20.f;
    static constexpr float kSpacing = 4.f;

    // True while a text field has the keyboard.
    static bool hasKeyboardFocus();
    // Runs OnGUI of every handler and draws the result (the render hook calls it).
    static void RunPass(DrawContext& dc);
    // Forgets focus and cached texts (tests).
    static void Reset();
};

} // namespace engine::ui
