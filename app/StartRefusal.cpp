#include "app/StartRefusal.h"

#include <SDL.h>

#include <cstdlib>

namespace app {

namespace {
constexpr const char* kTitle = "펠모라 맞고";
} // namespace

StartRefusal DataDirLockRefusal(const std::string& dataDir, const std::string& error) {
    StartRefusal r;
    r.title = kTitle;
    if (error.find("in use") != std::string::npos)
        r.text =
            "다른 게임이 이 데이터 폴더를 쓰고 있어 시작할 수 없습니다.\n"
            "먼저 열려 있는 게임을 닫은 뒤 다시 시작해 주세요.\n\n"
            "폴더: " +
            dataDir;
    else
        r.text =
            "데이터 폴더를 잠글 수 없어 게임을 시작할 수 없습니다.\n\n폴더: " + dataDir + "\n자세한 내용: " + error;
    return r;
}

StartRefusal StoreKeyRefusal(const std::string& dataDir, const std::string& error) {
    return {kTitle,
            "저장된 진행 상황을 지금 설정된 키와 암호 벡터로 열 수 없어 게임을 시작할 수 없습니다.\n"
            "다른 키나 벡터로 만들어진 것 같습니다. 만들 때의 키와 벡터로 다시 시작해 주세요. 저장된 것은 그대로 "
            "두었습니다.\n\n"
            "폴더: " +
                dataDir + "\n자세한 내용: " + error};
}

StartRefusal StartUpRefusal(const std::string& error) {
    return {kTitle,
            "게임에 필요한 설정이나 파일을 읽을 수 없어 게임을 시작할 수 없습니다.\n"
            "게임을 다시 설치하거나 설정 파일을 확인해 주세요.\n\n자세한 내용: " +
                error};
}

bool ShowStartRefusal(const StartRefusal& refusal) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return false;
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, refusal.title.c_str(), refusal.text.c_str(), nullptr) == 0;
}

} // namespace app
