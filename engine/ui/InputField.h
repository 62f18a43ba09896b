#pragma once
// A one- or multi-line text entry. A press on it selects and activates it; typing goes through
// SDL text input (engine::Input::inputString) while it is focused; the caret is drawn as a thin
// image over the text. Return ends the edit of a single-line field (onSubmit, then onEndEdit),
// as does a press elsewhere (onEndEdit only): a handler that wants "submitted with Return" checks
// engine::Input::GetKeyDown(Key::Return) in onEndEdit.
//
// What the player types is plain text: the field's text component always shows it with rich
// text off, control characters are dropped, and characterLimit (code points) caps it.
#include "engine/Object.h"
#include "engine/ui/Selectable.h"
#include <string>

namespace engine::ui {

class Text;
class Image;

class InputField : public Selectable,
                   public IPointerClickHandler,
                   public ISelectHandler,
                   public IDeselectHandler,
                   public IUpdateSelectedHandler {
public:
    enum class ContentType { Standard, Alphanumeric, IntegerNumber, DecimalNumber, EmailAddress, Password };
    enum class LineType { SingleLine, MultiLineSubmit, MultiLineNewline };

    Ref<Text> textComponent;
    Ref<Graphic> placeholder; // shown while the text is empty
    int characterLimit = 0; // 0: no limit (code points)
    ContentType contentType = ContentType::Standard;
    LineType lineType = LineType::SingleLine;
    bool readOnly = false;
    float caretBlinkRate = 0.85f; // blinks per second
    float caretWidth = 2.f;
    Color caretColor = Color::Bytes(50, 50, 50);
    char32_t asteriskChar = U'*';

    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;
    Event<const std::string&> onSubmit;

    const std::string& text() const { return m_text; }
    void SetText(const std::string& s); // filtered and capped; notifies onValueChanged
    void SetTextWithoutNotify(const std::string& s);
    bool isFocused() const { return m_focused; }
    size_t caretPosition() const { return m_caret; } // in code points
    void SetCaretPosition(size_t cp);

    void ActivateInputField();
    void DeactivateInputField();

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerClick(PointerEventData& e) override;
    void OnSelect(BaseEventData& e) override;
    void OnDeselect(BaseEventData& e) override;
    void OnUpdateSelected(BaseEventData& e) override;

    // Whether a character may be typed at `pos` of `text` (the content type's rule).
    bool IsValidChar(const std::u32string& text, size_t pos, char32_t c) const;

protected:
    void OnEnabled() override;
    void OnDisabled() override;
    void OnLateUpdate() override;

private:
    std::string Filter(const std::string& s) const;
    void Apply(const std::string& s, bool notify);
    void Insert(const std::string& utf8);
    void EndEdit(bool submit);
    void UpdateLabel();
    void UpdateCaret();

    std::string m_text;
    size_t m_caret = 0;
    bool m_focused = false;
    double m_blinkStart = 0;
    Ref<GameObject> m_caretObject;
    Ref<Image> m_caretImage;
};

} // namespace engine::ui
