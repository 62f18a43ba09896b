/*
 * Starts the analytics service through an asynchronous dependency check and passes events, user
 * properties and funnel steps on to it. Two atomics, the instance and the in-progress flag, are
 * shared between the main thread and the worker that ends the check. baseInstance reads them as
 * the gate in front of the service calls, and OnDependencyChecked writes them. The component's
 * OnUpdate has to keep running for isInitialized to reach OnInitializeState, and through it the
 * subclass hook.
 */
#include "services/FirebaseManager.h"

#include "data/CloudManager.h"
#include "engine/PlayerPrefs.h"
#include "framework/Debug.h"
#include "framework/StaticReset.h"

namespace Tamri {

namespace {
const StaticReset kResetFirebaseManager("FirebaseManager", &FirebaseManager::ResetStatics,
                                        StaticReset::Stage::BeforeEngine);
} // namespace

using ClientAnalytics = platform::Analytics;

// ---------------------------------------------------------------------------------------------
// Start-up

platform::Analytics::App* FirebaseManager::baseInstance() {
    if (platform::Analytics::App* app = s_firebaseInstance.load()) return app;
    // Not up: the call is dropped, and starts the check unless one runs. (Read again after the
    // start, a quick check's instance would let this one call through, and only sometimes.)
    if (!s_bInitializing.load()) InitFirebase();
    return nullptr;
}

void FirebaseManager::InitFirebase() {
    Debug::Log("FirebaseManager.InitFirebase() - start");
    // The instance is tested again here because a check may end between the two reads in
    // baseInstance; without this test such a caller would start a second check.
    if (s_firebaseInstance.load() || s_bInitializing.load()) return;
    // Raised before the check begins, since the callback clears it from another thread. Raised
    // afterwards, it could overwrite that clearing and stay set, blocking every later start.
    s_bInitializing.store(true);
    ClientAnalytics::CheckDependenciesAsync(&FirebaseManager::OnDependencyChecked);
    Debug::Log("FirebaseManager.InitFirebase() - finished");
}

// Worker thread: only the instance, the flag and the worker side of isInitialized are touched,
// the instance first.
void FirebaseManager::OnDependencyChecked(platform::Analytics::DependencyStatus status) {
    if (status == ClientAnalytics::DependencyStatus::Available) {
        s_firebaseInstance.store(ClientAnalytics::DefaultInstance());
        // Cleared only after the instance is stored, so whoever sees the flag down after a
        // successful check also finds the instance.
        s_bInitializing.store(false);
        isInitialized.value(true);
        return;
    }
    Debug::LogErrorFormat("Could not resolve all Firebase dependencies: {0}", ClientAnalytics::StatusName(status));
    // With the flag down and still no instance, the next call of baseInstance can start a new
    // check.
    s_bInitializing.store(false);
}

void FirebaseManager::ResetStatics() {
    // Has to come first: a check that ended after the lines below would put the instance and the
    // initialized state back.
    ClientAnalytics::WaitIdle();
    s_firebaseInstance.store(nullptr);
    s_bInitializing.store(false);
    isInitialized = EventEx::ValueThreadSafe<bool>(false);
    Funnel::s_stepInfos.clear();
}

void FirebaseManager::OnStart() {
    CloudManager::onUserProperty.Add(EventEx::Bind<&FirebaseManager::OnCloudUserProperty>());
    InitFirebase();
    // OnInitializeState lets only true through, so being told of the initial false does not run
    // the hook.
    isInitialized.AddObserver(EventEx::Bind<&FirebaseManager::OnInitializeState>(this), true);
}

void FirebaseManager::OnUpdate() { isInitialized.Update(); }

void FirebaseManager::OnDestroyed() {
    CloudManager::onUserProperty.Delete(EventEx::Bind<&FirebaseManager::OnCloudUserProperty>());
    isInitialized.DelObserver(EventEx::Bind<&FirebaseManager::OnInitializeState>(this));
}

void FirebaseManager::OnInitializeState(bool initialized) {
    if (initialized) OnInitialized();
}

// ---------------------------------------------------------------------------------------------
// Analytics

void FirebaseManager::Analytics::SetUserProperty(const std::string& argName, const std::string& argProperty) {
    if (!baseInstance()) return;
    ClientAnalytics::SetUserProperty(argName, argProperty);
}

void FirebaseManager::Analytics::LogEvent() {}

void FirebaseManager::Analytics::LogEvent(const std::string& name) {
    if (!baseInstance()) return;
    ClientAnalytics::LogEvent(name);
}

void FirebaseManager::Analytics::LogEvent(const std::string& name, const std::string& parameterName,
                                          int64_t parameterValue) {
    if (!baseInstance()) return;
    ClientAnalytics::LogEvent(name, parameterName, parameterValue);
}

// Without this overload an int argument would be ambiguous between the int64_t and double
// versions.
void FirebaseManager::Analytics::LogEvent(const std::string& name, const std::string& parameterName,
                                          int32_t parameterValue) {
    if (!baseInstance()) return;
    ClientAnalytics::LogEvent(name, parameterName, static_cast<int64_t>(parameterValue));
}

void FirebaseManager::Analytics::LogEvent(const std::string& name, const std::string& parameterName,
                                          const std::string& parameterValue) {
    if (!baseInstance()) return;
    ClientAnalytics::LogEvent(name, parameterName, parameterValue);
}

void FirebaseManager::Analytics::LogEvent(const std::string& name, const std::string& parameterName,
                                          const char* parameterValue) {
    // A null pointer is logged as an empty text, as building a std::string from null is undefined.
    // The gate is left to the string overload.
    LogEvent(name, parameterName, std::string(parameterValue ? parameterValue : ""));
}

void FirebaseManager::Analytics::LogEvent(const std::string& name, const std::string& parameterName,
                                          double parameterValue) {
    if (!baseInstance()) return;
    ClientAnalytics::LogEvent(name, parameterName, parameterValue);
}

void FirebaseManager::Analytics::LogEvent(const std::string& name, const std::vector<Parameter>& parameters) {
    if (!baseInstance()) return;
    ClientAnalytics::LogEvent(name, parameters);
}

// ---------------------------------------------------------------------------------------------
// Funnel

int32_t FirebaseManager::Funnel::currentStep() { return engine::PlayerPrefs::GetInt(PREFS_KEY_FUNNEL_STEP, 0); }

void FirebaseManager::Funnel::AddStep(const StepInfo& step) {
    // Only a step equal in both number and name is refused; two names under one number are both
    // kept, and LogStep logs both.
    for (const auto& s : s_stepInfos) {
        if (s == step) {
            Debug::LogErrorFormat("FirebaseManager.Funnel.AddStep({0}) is failed! - already exist step", step.m_name);
            return;
        }
    }
    s_stepInfos.push_back(step);
}

void FirebaseManager::Funnel::LogStep(int32_t number) {
    // Leaving before the preference is touched keeps a step reached while the service is down
    // open: a later LogStep with the same or a higher number still logs it.
    if (!baseInstance()) return;
    const int32_t stored = currentStep();
    if (stored >= number) return;
    // The number is stored even when no step is registered under it. Steps registered later at or
    // below it are not logged any more.
    engine::PlayerPrefs::SetInt(PREFS_KEY_FUNNEL_STEP, number);

    // A sorted copy leaves the registration order of s_stepInfos alone; the stable sort keeps that
    // order among equal numbers.
    std::vector<StepInfo> ordered = s_stepInfos;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const StepInfo& a, const StepInfo& b) { return a.m_number < b.m_number; });
    for (const auto& step : ordered) {
        // With 2 stored and steps 1, 2, 3, 5 and 7 registered, LogStep(5) skips 1 and 2, logs 3
        // and 5 and stops at 7. A following LogStep(4) returns early because 5 is stored.
        if (step.m_number <= stored) continue;
        if (step.m_number > number) break;
        ClientAnalytics::LogEvent(step.m_name);
        Debug::LogFormat("FirebaseManager.Funnel.LogStep({0}) - {1}", number, step.m_name);
    }
}

// ---------------------------------------------------------------------------------------------
// Cloud user properties

void FirebaseManager::OnCloudUserProperty(const std::string& name, const std::string& value) {
    Analytics::SetUserProperty(name, value);
}

} // namespace Tamri
