/*
 * Shows a string looked up by its id in a text control and redraws it when the language changes.
 * Creation records the control's settings, and the first run records its font, draws and
 * subscribes. Before that first run, ids and formats are stored but not drawn. The TextEx helpers
 * find or add the component beside a text, set its format and id, and so end in the same redraw.
 */
#include "ui/framework/UILocalizedText.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "platform/NumberFormat.h"

namespace Tamri {

namespace {
// OnLanguage uses this to choose between the control's own settings and plain text.
bool InTable(const std::string& id) { return StringLocalizer::s_dicLocalStrings.count(id) != 0; }

// "{0}" in the format replaced by the argument (the only placeholder these texts use).
std::string FillFormat(const std::string& format, const std::string& arg) {
    std::string out;
    size_t i = 0;
    for (;;) {
        // Searches the format and not the output, so a "{0}" inside arg is copied as it is. For
        // "Lv {0}!" and "7" the match is at 3, the search goes on from 6, and the tail adds "!".
        const size_t at = format.find("{0}", i);
        if (at == std::string::npos) break;
        out.append(format, i, at - i);
        out += arg;
        i = at + 3;
    }
    out.append(format, i, std::string::npos);
    return out;
}
} // namespace

void UILocalizedText::OnCreate() {
    if (!m_txtLocalized) m_txtLocalized = gameObject().GetComponent<engine::ui::Text>();
    if (auto* t = m_txtLocalized.get()) {
        m_bRichTextOriginal = t->richText;
        m_iMaxCharactersOriginal = t->maxCharacters;
        // Text already in the control serves as the id when none is set; it has to be read before
        // OnLanguage overwrites it.
        if (m_textID.empty()) m_textID = t->text;
    }
}

void UILocalizedText::OnStart() {
    // Has to be set before the OnLanguage call below, which returns at once while it is false.
    m_isStarted = true;
    // Recorded before the first draw, which may replace the font with the language's own.
    if (auto* t = m_txtLocalized.get()) m_fontOriginal = t->font;
    OnLanguage(StringLocalizer::currentLanguage());
    StringLocalizer::onLanguage.Add(EventEx::Bind<&UILocalizedText::OnLanguage>(this));
}

void UILocalizedText::OnDestroyed() {
    StringLocalizer::onLanguage.Delete(EventEx::Bind<&UILocalizedText::OnLanguage>(this));
}

void UILocalizedText::SetTextID(const std::string& szTextID) {
    m_textID = szTextID;
    // OnLanguage ignores its argument and reads the stored id, so this call simply means redraw.
    OnLanguage(StringLocalizer::currentLanguage());
}

void UILocalizedText::Clear() {
    m_textID.clear();
    m_szFormat.clear();
    if (auto* t = m_txtLocalized.get()) t->text.clear();
}

void UILocalizedText::OnLanguage(StringLocalizer::LANGUAGE) {
    if (!m_isStarted) return;
    engine::ui::Text* t = m_txtLocalized.get();
    if (!t) return;
    std::string shown;
    bool fromTable = InTable(m_textID);
    if (m_szFormat.empty()) {
        shown = StringLocalizer::GetLocalizedString(m_textID);
    } else {
        // Both the id and the format must be in the table. A table format filled with an id that
        // has no entry therefore goes through SetPlainText.
        fromTable = fromTable && InTable(m_szFormat);
        shown =
            FillFormat(StringLocalizer::GetLocalizedString(m_szFormat), StringLocalizer::GetLocalizedString(m_textID));
    }
    if (m_bRemoveNewLine) {
        // Line breaks are dropped, not replaced by spaces: "a\r\nb" becomes "ab".
        shown.erase(std::remove(shown.begin(), shown.end(), '\n'), shown.end());
        shown.erase(std::remove(shown.begin(), shown.end(), '\r'), shown.end());
    }
    if (fromTable || shown.empty()) {
        // Puts back the settings recorded in OnCreate, since an earlier redraw may have gone
        // through SetPlainText.
        t->richText = m_bRichTextOriginal;
        t->maxCharacters = m_iMaxCharactersOriginal;
        t->text = std::move(shown);
    } else {
        t->SetPlainText(shown, MAX_PLAIN_TEXT_LENGTH);
    }
    // Without a font for the current language the recorded one returns, so a font set for an
    // earlier language does not stay behind.
    if (const auto& font = StringLocalizer::currentDefaultFont()) t->font = font;
    else if (t->font != m_fontOriginal) t->font = m_fontOriginal;
}

// ---------- TextEx ----------

UILocalizedText* TextEx::Get(engine::ui::Text* text) {
    if (!engine::IsAlive(text)) return nullptr;
    auto* lt = text->gameObject().GetComponent<UILocalizedText>();
    if (!lt) {
        // Until the new component's first run, SetTextID only stores the id, and OnStart draws it.
        lt = text->gameObject().AddComponent<UILocalizedText>();
        lt->m_txtLocalized = text;
    }
    return lt;
}

UILocalizedText* TextEx::SetLocalizedText(engine::ui::Text* text, const std::string& szTextID) {
    auto* lt = Get(text);
    if (!lt) return nullptr;
    // Drops a format left by SetLocalizedTextFormat, which would otherwise wrap the new id. It
    // comes before SetTextID because that call redraws.
    lt->m_szFormat.clear();
    lt->SetTextID(szTextID);
    return lt;
}

UILocalizedText* TextEx::SetLocalizedTextOneLine(engine::ui::Text* text, const std::string& szTextID) {
    auto* lt = Get(text);
    if (!lt) return nullptr;
    lt->m_szFormat.clear();
    lt->m_bRemoveNewLine = true;
    lt->SetTextID(szTextID);
    return lt;
}

UILocalizedText* TextEx::SetLocalizedTextFormat(engine::ui::Text* text, const std::string& szTextID,
                                                const std::string& szFormat) {
    auto* lt = Get(text);
    if (!lt) return nullptr;
    // Stored first, so the redraw in SetTextID already uses it.
    lt->m_szFormat = szFormat;
    lt->SetTextID(szTextID);
    return lt;
}

void TextEx::ClearText(engine::ui::Text* text) {
    if (!engine::IsAlive(text)) return;
    // Clearing through the component also forgets the id and format; with the text alone emptied,
    // the next language change would bring the string back.
    if (auto* lt = text->gameObject().GetComponent<UILocalizedText>()) lt->Clear();
    else text->text.clear();
}

std::string TextEx::GetTextID(engine::ui::Text* text) {
    if (!engine::IsAlive(text)) return {};
    auto* lt = text->gameObject().GetComponent<UILocalizedText>();
    return lt ? lt->m_textID : std::string();
}

} // namespace Tamri
