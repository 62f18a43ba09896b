// Typing into input fields: focus, the character limit, filters, Return and leaving the field.
#include "UiFixture.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

using namespace engine;
using namespace engine::ui;

namespace uitest {
namespace {

// Each test starts with one field, its label and a box elsewhere to tap. The listeners write down
// what the field reports, so a test can compare both the order and the number of calls.
class InputFieldTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        GameObject* canvas = Canvas1();
        Image* bg = Box(canvas, "Coupon", {360, 640}, {400, 60});
        field = bg->gameObject().AddComponent<InputField>();
        GameObject* label = MakeStretched("Text", &bg->gameObject(), {8, 4, 8, 4});
        text = label->AddComponent<Text>();
        text->fontSize = 28;
        text->raycastTarget = false;
        field->textComponent = text;
        // Return is sampled inside the callback because Key() has released it again by the time a
        // test looks. The entry tells an edit ended by Return from one ended by leaving.
        field->onEndEdit.AddListener([this](const std::string& s) {
            ended.push_back(s);
            endedWithReturn.push_back(Input::GetKeyDown(Key::Return));
        });
        field->onSubmit.AddListener([this](const std::string& s) { submitted.push_back(s); });
        Box(canvas, "Elsewhere", {360, 200}, {400, 100});
        Frame();
    }
    static void Type(const std::string& s) {
        Input::InjectText(s);
        Frame();
    }
    // Press and release get a frame each, so the next call can press the same key again. The
    // parameter is qualified because this method shares the type's name.
    static void Key(engine::Key k) {
        Input::InjectKey(k, true);
        Frame();
        Input::InjectKey(k, false);
        Frame();
    }
    InputField* field = nullptr;
    Text* text = nullptr;
    std::vector<std::string> ended, submitted;
    // Runs parallel to `ended`: entry i belongs to the same onEndEdit call.
    std::vector<bool> endedWithReturn;
};

TEST_F(InputFieldTest, TypingNeedsFocusAndReturnSubmits) {
    Type("lost");
    EXPECT_EQ(field->text(), "");
    Tap({360, 640});
    EXPECT_TRUE(field->isFocused());
    EXPECT_EQ(EventSystem::current()->currentSelectedGameObject(), &field->gameObject());
    // What was typed before the tap was dropped, not queued: only text that follows the focus
    // shows up.
    Type("GOSTOP");
    Type("2024");
    EXPECT_EQ(field->text(), "GOSTOP2024");
    EXPECT_EQ(text->text, "GOSTOP2024");
    Key(Key::Backspace);
    EXPECT_EQ(field->text(), "GOSTOP202");
    Key(Key::Return);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(submitted, (std::vector<std::string>{"GOSTOP202"}));
    EXPECT_EQ(ended, (std::vector<std::string>{"GOSTOP202"}));
    EXPECT_EQ(endedWithReturn, (std::vector<bool>{true}));
    EXPECT_EQ(EventSystem::current()->currentSelectedGameObject(), nullptr);
}

TEST_F(InputFieldTest, LeavingTheFieldEndsTheEditWithoutReturn) {
    Tap({360, 640});
    Type("abc");
    // y 200 lies in the Elsewhere box (150 to 250), clear of the field (610 to 670).
    Tap({360, 200});
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"abc"}));
    EXPECT_EQ(endedWithReturn, (std::vector<bool>{false}));
    EXPECT_TRUE(submitted.empty());
    Type("more");
    EXPECT_EQ(field->text(), "abc");
}

TEST_F(InputFieldTest, TypedTextIsPlainFilteredAndCapped) {
    field->characterLimit = 8;
    Tap({360, 640});
    Type("<color=#FF0000>");
    EXPECT_EQ(field->text(), "<color=#");
    EXPECT_FALSE(text->richText); // shown as typed
    Type("more"); // the limit holds
    EXPECT_EQ(field->text(), "<color=#");

    field->SetText("");
    field->characterLimit = 4;
    // Each of the six syllables takes three bytes in UTF-8, so the four kept are twelve bytes.
    field->SetText("가나다라마바"); // four characters, not four bytes
    EXPECT_EQ(field->text(), "가나다라");

    // Zero lifts the limit: the six characters kept next would not fit in four.
    field->characterLimit = 0;
    field->contentType = InputField::ContentType::Alphanumeric;
    field->SetText("AB-12 cd!");
    EXPECT_EQ(field->text(), "AB12cd");
    field->contentType = InputField::ContentType::IntegerNumber;
    // A minus counts only in front: the second one and the x are dropped.
    field->SetText("-12-3x4");
    EXPECT_EQ(field->text(), "-1234");
    field->contentType = InputField::ContentType::Standard;
    field->SetText("line\nbreak\ttab"); // one line: breaks and tabs become spaces
    EXPECT_EQ(field->text(), "line break tab");
}

} // namespace
} // namespace uitest
