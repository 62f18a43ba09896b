#pragma once
// The analytics service: start-up with a dependency check, event and user-property logging, and
// the progress funnel.
//
//     FirebaseManager::Analytics::LogEvent("ShareApp");
//     FirebaseManager::Analytics::SetUserProperty("GUEST_USER", "true");
//     FirebaseManager::Funnel::AddSteps<FUNNEL>();        // once, when the game's type is first used
//     FirebaseManager::Funnel::LogStep(FUNNEL::FIRST_PLAY_START);
//
// Every logging call is silent until the service is up: calls made before are dropped (not
// queued), and the first of them starts the service's start-up when none is running. The check
// ends on a worker thread, which only stores the instance and sets the worker side of
// isInitialized; the component publishes that on the main thread every frame, and its observers
// (the component's own start-up hook, the in-game screen) hear it there. A failed check is not
// retried on its own: the next analytics call starts a new one.
//
// The scene holds one component of a subclass (the game's); it overrides OnInitialized, which runs
// on the main thread once the service is up (at once for a component that starts after that).
//
// Funnel steps are numbered events, each logged at most once per device and in ascending order;
// the highest step logged is kept in the plain preference "PREFS_KEY_FUNNEL_STEP".
//
// The user properties the cloud manager asks for (CloudManager::onUserProperty: "GUEST_USER",
// "true" while the player is signed out and "false" while signed in, when the games service has
// started and at every change of the sign-in) are set while the component lives.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "framework/EventEx.h"
#include "platform/Analytics.h"

namespace Tamri {

// Names of an enumeration's values for the funnel: an enumeration E used with Funnel::AddSteps or
// as a step provides, beside its declaration (found by argument-dependent lookup),
//     std::vector<std::pair<E, std::string_view>> EnumNames(E);
// listing every value with its name.
template<class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
    {EnumNames(e)};
};

class FirebaseManager : public engine::Component {
public:
    FirebaseManager() = default;

    // Set (worker side) when the service is up; published on the main thread by the component.
    static inline EventEx::ValueThreadSafe<bool> isInitialized{false};

    // The service instance, or none. Asking while there is neither an instance nor a check in
    // progress starts InitFirebase.
    static platform::Analytics::App* baseInstance();
    // Starts the dependency check unless the service is up or a check is running.
    static void InitFirebase();
    // A check is in progress.
    static bool isInitializing() noexcept { return s_bInitializing.load(); }

    // Tamri::ResetAll: waits for running checks, then forgets the instance, the flags, the observers and the
    // registered funnel steps.
    static void ResetStatics();

    class Analytics {
    public:
        using Parameter = platform::Analytics::Parameter;

        static void SetUserProperty(const std::string& argName, const std::string& argProperty);
        static void LogEvent(); // does nothing
        static void LogEvent(const std::string& name);
        static void LogEvent(const std::string& name, const std::string& parameterName, int64_t parameterValue);
        static void LogEvent(const std::string& name, const std::string& parameterName, int32_t parameterValue);
        static void LogEvent(const std::string& name, const std::string& parameterName,
                             const std::string& parameterValue);
        static void LogEvent(const std::string& name, const std::string& parameterName, const char* parameterValue);
        static void LogEvent(const std::string& name, const std::string& parameterName, double parameterValue);
        static void LogEvent(const std::string& name, const std::vector<Parameter>& parameters);
    };

    class Funnel {
    public:
        static constexpr const char* PREFS_KEY_FUNNEL_STEP = "PREFS_KEY_FUNNEL_STEP";
        static constexpr const char* ParameterStep = "step_number";

        // One step: equal when number and name are equal; hashed and ordered by number.
        struct StepInfo {
            int32_t m_number = 0;
            std::string m_name;

            StepInfo() = default;
            StepInfo(int32_t number, std::string name) : m_number(number), m_name(std::move(name)) {}
            // number = the value; name = the value's name (its decimal number when it has none).
            template<NamedEnum E>
            explicit StepInfo(E value) : m_number(static_cast<int32_t>(value)), m_name(NameOf(value)) {}

            bool operator==(const StepInfo& o) const { return m_number == o.m_number && m_name == o.m_name; }
            int CompareTo(const StepInfo& o) const { return m_number - o.m_number; }
            explicit operator int32_t() const noexcept { return m_number; }
            const std::string& ToString() const noexcept { return m_name; }

            template<NamedEnum E> static std::string NameOf(E value) {
                for (const auto& [v, name] : EnumNames(value))
                    if (v == value) return std::string(name);
                return std::to_string(static_cast<long long>(value));
            }
        };

        // The stored highest step (0 when absent).
        static int32_t currentStep();

        // Registers every value of E, ascending by value.
        template<NamedEnum E> static void AddSteps() {
            auto entries = EnumNames(E{});
            std::vector<std::pair<E, std::string_view>> sorted(std::begin(entries), std::end(entries));
            std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
                return static_cast<long long>(a.first) < static_cast<long long>(b.first);
            });
            for (const auto& [v, name] : sorted) AddStep(StepInfo(static_cast<int32_t>(v), std::string(name)));
        }
        template<NamedEnum E> static void AddStep(E value) { AddStep(StepInfo(value)); }
        // Appends the step unless an equal one is registered (an error line, not added).
        static void AddStep(const StepInfo& step);

        // Logs every registered step above the stored one up to `number`, in ascending order, and
        // stores `number` first. Nothing while the service is down.
        static void LogStep(int32_t number);
        template<class E>
        requires std::is_enum_v<E>
        static void LogStep(E value) { LogStep(static_cast<int32_t>(value)); }

        static const std::vector<StepInfo>& steps() noexcept { return s_stepInfos; }

    private:
        friend class FirebaseManager;
        static inline std::vector<StepInfo> s_stepInfos;
    };

protected:
    // Runs on the main thread when the service is up. Empty here.
    virtual void OnInitialized() {}

    void OnStart() override;
    void OnUpdate() override;
    void OnDestroyed() override;

private:
    void OnInitializeState(bool initialized);
    // The cloud manager's user properties ("GUEST_USER" from the sign-in state).
    static void OnCloudUserProperty(const std::string& name, const std::string& value);
    static void OnDependencyChecked(platform::Analytics::DependencyStatus status);

    static inline std::atomic<platform::Analytics::App*> s_firebaseInstance{nullptr};
    static inline std::atomic<bool> s_bInitializing{false};
};

// An empty component of the same family: one static event carrying a received push message,
// which nothing raises and nothing hears.
class FirebaseMessaging : public engine::Component {
public:
    FirebaseMessaging() = default;
    static inline EventEx::Type<std::string> onMessageReceived;
};

} // namespace Tamri

template<> struct std::hash<Tamri::FirebaseManager::Funnel::StepInfo> {
    size_t operator()(const Tamri::FirebaseManager::Funnel::StepInfo& s) const noexcept {
        return std::hash<int32_t>()(s.m_number);
    }
};
