#pragma once
// Texts by text ID in the current language, and the static helpers that put an ID on any text.
//
//     TextEx::SetLocalizedText(m_txtTitle, "POPUP_TITLE_BACKUP");
//
// An ID without an entry in the localisation table shows unchanged, so a plain sentence may be
// passed. Such a text did not come from our table (a player's input, a downloaded message): it is
// shown with rich text off and at most MAX_PLAIN_TEXT_LENGTH characters, so tags in it show as
// typed and an overlong text cannot flood the screen. Table texts keep the text's own rich-text
// setting.
#include <memory>
#include <string>

#include "data/StringLocalizer.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/ui/Font.h"
#include "engine/ui/Text.h"

namespace Tamri {

class UILocalizedText : public engine::Component {
public:
    static constexpr int MAX_PLAIN_TEXT_LENGTH = 1000;

    std::string m_textID;
    engine::Ref<engine::ui::Text> m_txtLocalized;
    bool m_isStarted = false;
    std::shared_ptr<engine::ui::Font> m_fontOriginal;
    std::string m_szFormat;
    bool m_bRemoveNewLine = false;

    void SetTextID(const std::string& szTextID);
    void Clear();
    void OnLanguage(StringLocalizer::LANGUAGE language);

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDestroyed() override;

private:
    bool m_bRichTextOriginal = true;
    int m_iMaxCharactersOriginal = 0;
};

class TextEx {
public:
    static UILocalizedText* SetLocalizedText(engine::ui::Text* text, const std::string& szTextID);
    static UILocalizedText* SetLocalizedTextOneLine(engine::ui::Text* text, const std::string& szTextID);
    static UILocalizedText* SetLocalizedTextFormat(engine::ui::Text* text, const std::string& szTextID,
                                                   const std::string& szFormat);
    static void ClearText(engine::ui::Text* text);
    static std::string GetTextID(engine::ui::Text* text);

private:
    static UILocalizedText* Get(engine::ui::Text* text);
};

} // namespace Tamri
