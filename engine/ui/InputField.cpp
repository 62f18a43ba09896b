/*
 * Turns keyboard input and assigned strings into a filtered UTF-8 text with a caret counted in
 * code points, and mirrors both into a text component and a thin caret image. Typed or pasted
 * characters go through Insert and assigned text through Filter; both put each character to
 * IsValidChar and end in Apply, which stores the result and, if asked to, raises onValueChanged.
 * Focus begins in ActivateInputField and ends either in EndEdit, which raises events, or silently
 * in DeactivateInputField. Because a handler may destroy the field, EndEdit and OnUpdateSelected
 * test a Ref to it before going on.
 */
#include "engine/ui/InputField.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Time.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectUtil.h"
#include "engine/ui/Text.h"
#include "engine/ui/Utf8.h"
#include <SDL.h>
#include <algorithm>
#include <cmath>

namespace engine::ui {

namespace {
bool IsAsciiAlnum(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
} // namespace

// The answer depends on the text around pos as well as on c: a number takes a minus only at the
// front, and nothing may go before that minus. With "-5", a '3' is refused at position 0 but
// accepted at position 1, giving "-35".
bool InputField::IsValidChar(const std::u32string& t, size_t pos, char32_t c) const {
    if (c == '\n') return lineType == LineType::MultiLineNewline;
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return false;
    switch (contentType) {
    case ContentType::Standard:
    case ContentType::Password: return true;
    case ContentType::Alphanumeric: return IsAsciiAlnum(c);
    case ContentType::IntegerNumber:
        if (IsDigit(c)) return !(pos == 0 && !t.empty() && t[0] == '-');
        return c == '-' && pos == 0 && (t.empty() || t[0] != '-');
    case ContentType::DecimalNumber:
        if (IsDigit(c)) return !(pos == 0 && !t.empty() && t[0] == '-');
        if (c == '-') return pos == 0 && (t.empty() || t[0] != '-');
        if (c == '.') return t.find(U'.') == std::u32string::npos && !(pos == 0 && !t.empty() && t[0] == '-');
        return false;
    case ContentType::EmailAddress: {
        if (IsAsciiAlnum(c)) return true;
        static const std::u32string allowed = U"!#$%&'*+-/=?^_`{|}~.@";
        if (c == '@') return t.find(U'@') == std::u32string::npos;
        return allowed.find(c) != std::u32string::npos;
    }
    }
    return false;
}

// Each character is tested against the output built so far, not against the input, so a refused
// one does not affect the rules for those after it. For IntegerNumber, "1-2a" becomes "12" and
// "--5" becomes "-5".
std::string InputField::Filter(const std::string& s) const {
    const std::u32string in = utf8::Decode(utf8::Sanitize(s, lineType == LineType::MultiLineNewline));
    std::u32string out;
    for (char32_t c : in) {
        if (characterLimit > 0 && out.size() >= static_cast<size_t>(characterLimit)) break;
        if (IsValidChar(out, out.size(), c)) out.push_back(c);
    }
    return utf8::Encode(out);
}

// Unchanged text raises no event, so a handler that sets the same text again does not loop. The
// caret is clamped because the new text may be shorter: a caret at 5 moves to 3 for "abc". The
// text is stored before the event, so handlers already read the new value.
void InputField::Apply(const std::string& s, bool notify) {
    if (s == m_text) {
        UpdateLabel();
        return;
    }
    m_text = s;
    m_caret = std::min(m_caret, utf8::Length(m_text));
    UpdateLabel();
    if (notify) onValueChanged.Invoke(m_text);
}

void InputField::SetText(const std::string& s) { Apply(Filter(s), true); }

void InputField::SetTextWithoutNotify(const std::string& s) { Apply(Filter(s), false); }

void InputField::SetCaretPosition(size_t cp) {
    m_caret = std::min(cp, utf8::Length(m_text));
    m_blinkStart = Time::unscaledTime();
}

void InputField::OnEnabled() {
    Selectable::OnEnabled();
    UpdateLabel();
}

void InputField::OnDisabled() {
    DeactivateInputField();
    if (m_caretObject) m_caretObject->SetActive(false);
    Selectable::OnDisabled();
}

void InputField::ActivateInputField() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    if (EventSystem* es = EventSystem::current(); es && es->currentSelectedGameObject() != &gameObject()) {
        es->SetSelectedGameObject(&gameObject()); // its OnSelect comes back here
        if (m_focused) return;
    }
    // Without this test, pressing a field that is already focused would throw the caret to the end
    // of the text.
    if (m_focused) return;
    m_focused = true;
    m_caret = utf8::Length(m_text);
    m_blinkStart = Time::unscaledTime();
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StartTextInput();
    UpdateCaret();
}

// Raises neither onSubmit nor onEndEdit and leaves the event system's selection as it is.
void InputField::DeactivateInputField() {
    if (!m_focused) return;
    m_focused = false;
    UpdateCaret();
}

void InputField::EndEdit(bool submit) {
    if (!m_focused) return;
    // Cleared before any event is raised: dropping the selection below can lead through OnDeselect
    // back into EndEdit, where the focus test then prevents a second onEndEdit.
    m_focused = false;
    UpdateCaret();
    Ref<InputField> self(this);
    if (submit) onSubmit.Invoke(m_text);
    if (!self) return;
    onEndEdit.Invoke(m_text);
    if (!self) return;
    if (EventSystem* es = EventSystem::current(); es && es->currentSelectedGameObject() == &gameObject())
        es->SetSelectedGameObject(nullptr);
}

void InputField::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (e.button != PointerEventData::InputButton::Left || !IsInteractable()) return;
    ActivateInputField();
}

void InputField::OnPointerClick(PointerEventData&) {}

void InputField::OnSelect(BaseEventData&) { ActivateInputField(); }

void InputField::OnDeselect(BaseEventData&) { EndEdit(false); }

void InputField::Insert(const std::string& s) {
    if (readOnly || s.empty()) return;
    std::u32string t = utf8::Decode(m_text);
    const std::u32string in = utf8::Decode(utf8::Sanitize(s, lineType == LineType::MultiLineNewline));
    size_t caret = std::min(m_caret, t.size());
    // Refused characters are skipped, while reaching the limit ends the loop. With a limit of 5,
    // pasting "xyz" at caret 1 of "abcd" gives "axbcd".
    for (char32_t c : in) {
        if (characterLimit > 0 && t.size() >= static_cast<size_t>(characterLimit)) break;
        if (!IsValidChar(t, caret, c)) continue;
        t.insert(t.begin() + static_cast<std::ptrdiff_t>(caret), c);
        ++caret;
    }
    // Set before Apply, which clamps it against the new text and then runs handlers that may read
    // it.
    m_caret = caret;
    Apply(utf8::Encode(t), true);
}

void InputField::OnUpdateSelected(BaseEventData&) {
    if (!m_focused) return;
    Ref<InputField> self(this);
    const size_t before = m_caret;
    // While Ctrl is held, typed text is not inserted, so the letter of a shortcut does not end up
    // in the field.
    if (Input::ctrlHeld()) {
        if (Input::GetKeyDown(Key::V) && SDL_WasInit(SDL_INIT_VIDEO)) {
            if (char* clip = SDL_GetClipboardText()) {
                Insert(clip);
                SDL_free(clip);
            }
        }
        if (Input::GetKeyDown(Key::C) && contentType != ContentType::Password && SDL_WasInit(SDL_INIT_VIDEO))
            SDL_SetClipboardText(m_text.c_str());
    } else {
        Insert(Input::inputString());
    }
    if (!self) return;
    std::u32string t = utf8::Decode(m_text);
    if (!readOnly && Input::GetKeyDown(Key::Backspace) && m_caret > 0 && m_caret <= t.size()) {
        t.erase(m_caret - 1, 1);
        --m_caret;
        Apply(utf8::Encode(t), true);
    }
    if (!self) return;
    // Decoded again because a handler of the Backspace change may have replaced the text or moved
    // the caret.
    t = utf8::Decode(m_text);
    if (!readOnly && Input::GetKeyDown(Key::Delete) && m_caret < t.size()) {
        t.erase(m_caret, 1);
        Apply(utf8::Encode(t), true);
    }
    if (!self) return;
    const size_t len = utf8::Length(m_text);
    if (Input::GetKeyDown(Key::Left) && m_caret > 0) --m_caret;
    if (Input::GetKeyDown(Key::Right) && m_caret < len) ++m_caret;
    if (Input::GetKeyDown(Key::Home)) m_caret = 0;
    if (Input::GetKeyDown(Key::End)) m_caret = len;
    if (m_caret != before) m_blinkStart = Time::unscaledTime();
    if (Input::GetKeyDown(Key::Return)) {
        if (lineType == LineType::MultiLineNewline) Insert("\n");
        else EndEdit(true);
    }
}

void InputField::UpdateLabel() {
    Text* t = textComponent.get();
    if (t) {
        t->richText = false;
        t->maxCharacters = 0;
        if (contentType == ContentType::Password) {
            // One mask character per code point keeps m_caret a valid index into the masked text
            // too.
            std::string stars;
            for (size_t i = 0, n = utf8::Length(m_text); i < n; ++i) utf8::Append(stars, asteriskChar);
            t->text = stars;
        } else {
            t->text = m_text;
        }
    }
    if (Graphic* p = placeholder.get()) p->SetEnabled(m_text.empty());
}

void InputField::UpdateCaret() {
    Text* t = textComponent.get();
    if (!m_focused || !t) {
        if (m_caretObject && m_caretObject->activeSelf()) m_caretObject->SetActive(false);
        return;
    }
    if (!m_caretObject) {
        GameObject* go = GameObject::Create("Caret", &t->transform(), true);
        m_caretObject = go;
        m_caretImage = go->AddComponent<Image>();
        m_caretImage->raycastTarget = false;
    }
    GameObject* go = m_caretObject.get();
    RectTransform* rt = go->rectTransform();
    const RectTransform* trt = t->rectTransform();
    if (!rt || !trt) return;
    float lineHeight = 0;
    const glm::vec2 p = t->CaretPosition(m_caret, &lineHeight);
    rt->anchorMin = rt->anchorMax = trt->pivot; // the text's local origin
    rt->pivot = {0.f, 1.f};
    rt->anchoredPosition = p;
    rt->sizeDelta = {caretWidth, lineHeight > 0 ? lineHeight : static_cast<float>(t->fontSize)};
    // At 0.85 blinks per second the period is about 1.18 s, and the caret shows for the first half
    // of it, about 0.59 s. Moving the caret resets m_blinkStart, so it is visible right after a
    // move. A rate of zero or less keeps it on.
    const double period = caretBlinkRate > 0 ? 1.0 / caretBlinkRate : 0.0;
    const bool on = period <= 0 || std::fmod(Time::unscaledTime() - m_blinkStart, period) < period * 0.5;
    if (m_caretImage) m_caretImage->color = caretColor;
    if (go->activeSelf() != on) go->SetActive(on);
}

// Refreshing here lets direct writes to public fields such as contentType or caretColor take
// effect without a setter.
void InputField::OnLateUpdate() {
    UpdateLabel();
    UpdateCaret();
}

} // namespace engine::ui
