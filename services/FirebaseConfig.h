#pragma once
// The front of the remote configuration: installs the built-in defaults, fetches the remote
// values at most once every 5 s of real time, activates a successful fetch, announces readiness
// when the first fetch ends (whatever its result) and offers getters that never fail: before
// the configuration is ready, or when a value cannot be read, a getter gives the caller's
// default.
//
// The state is static; the scene's one component drains, once per frame, the completions that
// the fetch hands over from its worker thread, so every completion runs on the main thread.
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "data/AesEncryptor.h"
#include "engine/Component.h"
#include "engine/HandOverQueue.h"
#include "engine/Json.h"
#include "framework/Debug.h"
#include "framework/EventEx.h"
#include "framework/TypeName.h"
#include "platform/RemoteConfig.h"
#include "services/FirebaseNoticeBoard.h"

namespace Tamri {

class FirebaseConfig : public engine::Component {
public:
    FirebaseConfig() = default;

    static inline EventEx::Value<bool> isInitialized{false};
    static inline EventEx::Type<> onInvalidClientVersion;
    static constexpr float MIN_FETCH_INTERVAL = 5.0f;
    static constexpr const char* VALID_CLIENT_VERSION = "VALID_CLIENT_VERSION";
    static constexpr char CLIENT_VERSION_DELIMETER = '.';

    // Editor value: check the client version after a successful first fetch.
    bool m_bAutoClientVersionCheck = false;

    static void Initialize(const std::map<std::string, std::string>& defaultConfigs);
    // False (and onFinished never runs) while the throttle refuses.
    static bool FetchAsync(EventEx::On<bool> onFinished);

    static std::string GetString(const std::string& key, const std::string& defaultValue);
    static int64_t GetLong(const std::string& key, int64_t defaultValue);
    static int32_t GetInt(const std::string& key, int32_t defaultValue);
    static double GetDouble(const std::string& key, double defaultValue);
    static float GetFloat(const std::string& key, float defaultValue);

    // The key's text read as JSON onto a new T (fields by name); the default on any error.
    template<class T> static T GetValue(const std::string& key, const T& defaultValue) {
        if (!isInitialized.value()) return defaultValue;
        try {
            const std::string text = platform::RemoteConfig::GetString(key);
            Debug::LogFormat("FirebaseConfig.GetValue<{0}>({1}) = {2}", TypeName<T>(), key, text);
            T value{};
            if (!engine::json::WithinDepth(text)) throw std::invalid_argument("nested too deeply");
            nlohmann::json::parse(text).get_to(value);
            return value;
        } catch (const std::exception& e) {
            Debug::LogErrorFormat("FirebaseConfig.GetValue<{3}>({0}) is failed!{1}{2}", key, "\n", e.what(),
                                  TypeName<T>());
            return defaultValue;
        }
    }

    // As GetValue, the key's text first deciphered with the settings cipher (Base64, a leading
    // 16-byte vector). A text that is not a valid cipher text gives the default. The deciphered
    // text may be a secret: the log shows the key only.
    template<class T> static T GetEncryptedValue(const std::string& key, const T& defaultValue) {
        if (!isInitialized.value()) return defaultValue;
        try {
            const std::string text = AesEncryptor::DecryptString(platform::RemoteConfig::GetString(key));
            Debug::LogFormat("FirebaseConfig.GetEncryptedValue<{0}>({1})", TypeName<T>(), key);
            const nlohmann::json json = engine::json::Parse(text);
            if (json.is_discarded()) throw std::runtime_error("not a JSON text");
            T value{};
            json.get_to(value);
            return value;
        } catch (const std::exception& e) {
            Debug::LogErrorFormat("FirebaseConfig.GetValue<{3}>({0}) is failed!{1}{2}", key, "\n", e.what(),
                                  TypeName<T>());
            return defaultValue;
        }
    }

    // Every part that both versions have must be at least the required one.
    static bool CheckClientVersion();
    // The running application's version text (the setting "APP_VERSION", default "1.0.0").
    static std::string applicationVersion();

    // ---- the notice board (kept by FirebaseNoticeBoard) ----
    // "NOTICE_ID_LIST" names the notices in force; each is a record under "NOTICE_ID_" + its id.
    static constexpr const char* KEY_NOTICE_ID_PREFIX = FirebaseNoticeBoard::KEY_NOTICE_ID_PREFIX;
    static constexpr const char* KEY_NOTICE_ID_LIST = FirebaseNoticeBoard::KEY_NOTICE_ID_LIST;
    static constexpr const char (&DELIMETER_NOTICE_ID_LIST)[1] = FirebaseNoticeBoard::DELIMETER_NOTICE_ID_LIST;
    // The board after a rebuild; none after a failed fetch.
    static inline auto& onFirebaseNoticeList = FirebaseNoticeBoard::onFirebaseNoticeList;
    // Fetches and rebuilds the board (see FirebaseNoticeBoard).
    static void RefreshNoticeBoard();
    // The next notice to show, confirming the one handed out before; none at the end.
    static std::optional<FirebaseNoticeData> PopNextNotice() { return FirebaseNoticeBoard::PopNextNotice(); }
    // The current notices in list order, and the start of the newest confirmed one.
    static const NoticeList& notices() { return FirebaseNoticeBoard::notices(); }
    static engine::DateTime noticeCheckTime() { return FirebaseNoticeBoard::noticeCheckTime(); }

    // Runs the completions handed over by fetches (the component does this every frame).
    static void DrainCallbacks();
    // Tamri::ResetAll: waits for running fetches and forgets every static state.
    static void ResetStatics();

protected:
    void OnStart() override;
    void OnUpdate() override;

private:
    static void OnInitialized(bool success);
    static void OnSuccess();
    static void OnNoticeConfigFetched(bool success);

    static inline float s_fNextFetchAvailableTime = 0.f;
    static inline bool s_bAutoClientVersionCheck = false;
    static inline engine::HandOverQueue<> s_queueCallbacks;
};

} // namespace Tamri
