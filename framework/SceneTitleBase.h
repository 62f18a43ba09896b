#pragma once
// The abstract root of a title scene: it runs the start-up sequence of a networked game (build
// check, asset-bundle update with a download question, table loading, platform login, login
// progress) and publishes its step as a state value. Every failure is a state for the title
// screen to show; the sequence never raises.
//
// A subclass supplies the four routines and the two platform answers. The bundle step asks the
// player before a download unless the device is on a local-area network (or doNotAskDownload is
// set): it sets ASK_DOWNLOAD and waits until the title screen calls StartPredownload.
// Main thread only.
#include <string>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "framework/EventEx.h"

namespace Tamri {

enum class GAME_INIT_PROGRESS : int {
    NONE = 0,
    REQ_PLATFORM_LOGIN = 1,
    RPY_PLATFORM_LOGIN = 2,
    WAIT_LOGIN_ID = 3,
    PLATFORM_ERROR = 4,
    SERVER_INSPECTION_ERROR = 5,
    UPDATE_BUNDLE = 6,
    ASK_DOWNLOAD = 7,
    CHECK_BUILD_ERROR = 8,
    UPDATE_BUNDLE_ERROR = 9,
    ASSET_INFO_ERROR = 10,
    LOAD_TABLE = 11,
    LOAD_TABLE_ERROR = 12,
    FINISHED = 13,
    START_LOGIN_PROGRESS = 14,
};

class SceneTitleBase : public engine::Component {
public:
    using EventInitProgress = EventEx::On<GAME_INIT_PROGRESS>;
    static inline EventInitProgress onInitProgress;

    GAME_INIT_PROGRESS initProgress() const noexcept { return m_initProgress; }
    // A new value is stored and announced; an equal one does nothing.
    void initProgress(GAME_INIT_PROGRESS value);

    static SceneTitleBase* CurrentScene() { return s_titleScene.get(); }
    template<class T> static T* GetCurrentScene() { return dynamic_cast<T*>(s_titleScene.get()); }
    static GAME_INIT_PROGRESS currentInitProgress() {
        return s_titleScene ? s_titleScene->m_initProgress : GAME_INIT_PROGRESS::NONE;
    }

    bool isLogoFinished() const noexcept { return m_bLogoFinished; }
    void isLogoFinished(bool value) { m_bLogoFinished = value; }

    // The player's consent to download (or the automatic start on a local network).
    static void StartPredownload();
    static void OnPlatformLogin(const std::string& platformID);
    static void OnPlatformFailed(int reqCode, int errCode);

    void StartInitialize();

    // Scene values.
    bool doNotAskDownload = false;
    bool isWaitingLogo = false;

protected:
    virtual engine::Routine CoCheckBuild() = 0;
    virtual engine::Routine CoLoadTable() = 0;
    virtual engine::Routine CoPlatformLogin() = 0;
    virtual engine::Routine CoLoginProgress() = 0;
    virtual void PlatformLogin(const std::string& platformID) = 0;
    virtual void PlatformFailed(int reqCode, int errCode) = 0;

    void OnCreate() override;
    void OnDestroyed() override;
    void OnStart() override;

private:
    engine::Routine CoGameInitialize();
    engine::Routine CoUpdateBundle();

    static inline engine::Ref<SceneTitleBase> s_titleScene;
    GAME_INIT_PROGRESS m_initProgress = GAME_INIT_PROGRESS::NONE;
    bool m_bLogoFinished = false;
};

} // namespace Tamri
