/*
 * Simulates an ad service with one worker thread and a queue back to the main thread. A load
 * request is counted, waits out its delay on the worker, and its outcome returns as a closure that
 * runs in Pump, so without Pump no queued callback arrives. Unit names, ready flags, counts and
 * the random generator are shared between threads under one mutex; the listeners have no lock and
 * belong to the main thread. A show spends the unit's ready flag and puts up one countdown screen,
 * whose end calls the listener directly. Consent keeps its state in PlayerPrefs and reports
 * through the same queue.
 */
#include "platform/AdNetwork.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <utility>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/ui/Build.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectUtil.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "platform/Settings.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kConsentPrefsKey = "AD_CONSENT_STATE";
constexpr int kOverlaySortingOrder = 32000;

struct Scheduled {
    Clock::time_point due;
    // Taken from m_next under the lock, so two tasks due at the same instant still have a strict
    // order although the task list itself is unsorted.
    uint64_t order;
    std::function<void()> run;
};

// The network's own thread: runs tasks when they are due, in due order (posting order on ties).
class NetworkThread {
public:
    // Joins before the members go: destroying a std::thread that is still joinable terminates the
    // process.
    ~NetworkThread() { Stop(); }

    // The thread starts with the first post, and again with the first post after Stop, because a
    // joined thread is no longer joinable. Loop blocks on the mutex until the new task is in the
    // list.
    void Post(std::function<void()> run, std::chrono::milliseconds delay = std::chrono::milliseconds(0)) {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_thread.joinable()) {
            m_stop = false;
            m_thread = std::thread([this] { Loop(); });
        }
        m_tasks.push_back({Clock::now() + delay, m_next++, std::move(run)});
        // Wakes Loop even while it sleeps towards a later time: with a load due in 500 ms, a post
        // without delay makes it choose again and run the new task first.
        m_cv.notify_all();
    }

    // Until nothing due is left and no task runs.
    void WaitIdle() {
        std::unique_lock<std::mutex> lock(m_mutex);
        // A task due later does not count, so a load still in its delay does not hold the caller.
        // m_running covers the task already taken off the list; for the same reason a task must
        // not call this itself, as it would wait for its own end.
        m_idle.wait(lock, [this] {
            if (m_running) return false;
            const auto now = Clock::now();
            return std::none_of(m_tasks.begin(), m_tasks.end(), [&](const Scheduled& s) { return s.due <= now; });
        });
    }

    // Pending tasks are dropped, a running one is allowed to finish. The lock is released before
    // the join because Loop needs it to see m_stop and leave.
    void Stop() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
            m_tasks.clear();
            m_cv.notify_all();
        }
        // A thread cannot join itself, so a call made from a task skips the join.
        if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = false;
    }

private:
    // Holds the lock except while it waits or runs a task. Both waits go back to the loop's head,
    // so a spurious wake-up only costs another look at the list.
    void Loop() {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop) {
            if (m_tasks.empty()) {
                m_idle.notify_all();
                m_cv.wait(lock);
                continue;
            }
            auto it = std::min_element(m_tasks.begin(), m_tasks.end(), [](const Scheduled& a, const Scheduled& b) {
                return a.due != b.due ? a.due < b.due : a.order < b.order;
            });
            if (it->due > Clock::now()) {
                // Copied: the wait releases the lock, and a post may move the task list meanwhile.
                const Clock::time_point due = it->due;
                // Nothing is due at this point, which is what WaitIdle waits for, even though
                // tasks remain.
                m_idle.notify_all();
                m_cv.wait_until(lock, due);
                continue;
            }
            // Moved out and erased before the unlock: a post may reallocate the vector and Stop
            // may clear it, and either would leave the iterator dangling.
            auto run = std::move(it->run);
            m_tasks.erase(it);
            m_running = true;
            // The task runs without the lock so that it can post further tasks; the mutex is not
            // recursive.
            lock.unlock();
            try {
                run();
            } catch (...) {
                // A task never ends the network's thread.
            }
            lock.lock();
            m_running = false;
            m_idle.notify_all();
        }
        m_idle.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::condition_variable m_idle;
    std::vector<Scheduled> m_tasks;
    std::thread m_thread;
    uint64_t m_next = 0;
    bool m_stop = false;
    bool m_running = false;
};

// Everything here is read and written under `mutex`, the generator included.
struct NetworkState {
    std::mutex mutex;
    std::set<std::string> rewardedUnits, interstitialUnits, bannerUnits;
    // A flag, not a count: two fills before a show still allow one show. A unit without an entry
    // is not ready.
    std::map<std::string, bool> rewardedReady, interstitialReady;
    std::map<std::string, int> requests;
    std::mt19937 rng{0};
    bool seeded = false;
};

// No lock guards these, so they are set and called on the main thread; other threads reach them
// through ToMain.
struct Listeners {
    AdNetwork::RewardedVideoListener rewarded;
    AdNetwork::InterstitialListener interstitial;
    AdNetwork::BannerListener banner;
    std::function<void(const std::string&)> consentCompleted;
};

NetworkState& State() {
    static NetworkState s;
    return s;
}
NetworkThread& Thread() {
    static NetworkThread t;
    return t;
}
Listeners& Main() {
    static Listeners l;
    return l;
}

std::mutex g_mainMutex;
std::vector<std::function<void()>> g_toMain;
// Whether g_toMain may hold anything: set under the lock with each hand-over, so the pump of a
// frame without any takes no lock.
std::atomic<bool> g_toMainPending{false};

// The flag is raised after the push and inside the lock, so Pump cannot clear it between the two
// and leave a callback unnoticed.
void ToMain(std::function<void()> f) {
    std::lock_guard<std::mutex> lock(g_mainMutex);
    g_toMain.push_back(std::move(f));
    g_toMainPending.store(true, std::memory_order_release);
}

// Read on the requesting thread when the request is made; a negative setting counts as no delay.
std::chrono::milliseconds LoadDelay() {
    const int64_t ms = Settings::GetInt("AD_LOAD_DELAY_MS", 500);
    return std::chrono::milliseconds(std::max<int64_t>(0, ms));
}

// Decides a request's outcome (network thread): the error text, empty when filled.
std::string Decide(const std::set<std::string>& known, const std::string& unit) {
    // The caller holds the state's mutex, which the draw from the shared generator needs.
    NetworkState& s = State();
    if (!known.count(unit)) return "unknown ad unit";
    if (Settings::GetBool("AD_FAIL_LOAD", false)) return "load failed";
    const double rate = std::clamp(Settings::GetFloat("AD_FILL_RATE", 1.0), 0.0, 1.0);
    std::uniform_real_distribution<double> d(0.0, 1.0);
    // The draw lies in [0, 1): at a rate of 0.25 a draw of 0.10 fills and one of 0.25 or 0.80 does
    // not. Rates of 0 and 1 are settled without a draw, so they leave the random sequence where it
    // was.
    if (rate <= 0.0 || (rate < 1.0 && d(s.rng) >= rate)) return "no fill";
    return {};
}

void SeedOnce() {
    NetworkState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.seeded) return;
    // The engine's generator is asked for a seed on the main thread only; elsewhere the seed is 0,
    // which gives the same sequence of fills each time.
    s.rng.seed(engine::Engine::IsMainThread() ? engine::Random::NextSeed() : 0u);
    s.seeded = true;
}

// ---- the overlays ----

class SponsorScreen;
// Not cleared when a countdown ends: the checks for an ad on screen rely on the Ref testing false
// once its object is destroyed.
engine::Ref<SponsorScreen> g_screen;

// A full-screen sponsor message with a countdown; at its end it reports and removes itself.
class SponsorScreen : public engine::Component {
public:
    float m_fRemain = 0.f;
    std::function<void()> m_onFinished;
    engine::Ref<engine::ui::Text> m_txtCountdown;

protected:
    void OnUpdate() override {
        // Unscaled time, so the countdown goes on while the game's time is slowed or stopped.
        m_fRemain -= static_cast<float>(engine::Time::unscaledDeltaTime());
        // Rounded up, so 4.2 seconds left reads 5 and 0 appears only when the time is over; the
        // lower bound hides the overshoot of the last frame.
        if (m_txtCountdown) m_txtCountdown->text = std::to_string(std::max(0, static_cast<int>(std::ceil(m_fRemain))));
        if (m_fRemain > 0.f || m_bDone) return;
        m_bDone = true;
        // Taken into a local first, so the callback no longer depends on the component whose
        // object is destroyed before it runs. m_bDone keeps a further update from reporting again.
        auto done = std::move(m_onFinished);
        engine::Destroy(&gameObject());
        if (done) done();
    }

private:
    bool m_bDone = false;
};

// `alpha` of the black background: a question lets the game show through; a sponsor screen is
// opaque, as a video is, so the hand going on under it is neither seen nor drawn.
engine::GameObject* MakeOverlay(const std::string& name, uint8_t alpha) {
    engine::GameObject* root = engine::ui::MakeCanvas(name, {720.f, 1280.f}, 0.f, kOverlaySortingOrder);
    root->KeepAcrossSceneLoads();
    engine::GameObject* bg = engine::ui::MakeStretched("Background", root);
    auto* img = bg->AddComponent<engine::ui::Image>();
    img->color = engine::ui::Color::Bytes(0, 0, 0, alpha);
    return root;
}

void PresentSponsor(const char* title, std::function<void()> onFinished) {
    // Negative settings become 0, and with 0 the first update already ends the screen.
    const float seconds = static_cast<float>(std::max(0.0, Settings::GetFloat("AD_SPONSOR_SECONDS", 5.0)));
    engine::GameObject* root = MakeOverlay("SponsorScreen", 255);
    engine::ui::MakeText(root, "Title", title, 48, {0.f, 80.f}, {640.f, 120.f}, engine::ui::TextAnchor::MiddleCenter);
    auto* count = engine::ui::MakeText(root, "Countdown", std::to_string(static_cast<int>(std::ceil(seconds))), 64,
                                       {0.f, -60.f}, {300.f, 120.f}, engine::ui::TextAnchor::MiddleCenter);
    auto* screen = root->AddComponent<SponsorScreen>();
    screen->m_fRemain = seconds;
    screen->m_onFinished = std::move(onFinished);
    screen->m_txtCountdown = count;
    g_screen = screen;
}

engine::Ref<engine::GameObject> g_consentQuestion;
std::function<engine::GameObject*()> g_makeConsentQuestion;

// Goes through the queue even on the main thread, so the callback does not run inside Initialize
// or Answer. It is looked up at delivery: one set after the post but before the Pump is still
// called.
void PostConsentCompleted(int state) {
    ToMain([state] {
        if (Main().consentCompleted) Main().consentCompleted("consent completed: state " + std::to_string(state));
    });
}

void AskConsent() {
    if (g_makeConsentQuestion)
        if (engine::GameObject* made = g_makeConsentQuestion()) {
            // Done here for the maker's object, so a maker need not arrange for it to survive a
            // scene load.
            made->KeepAcrossSceneLoads();
            g_consentQuestion = made;
            return;
        }
    engine::GameObject* root = MakeOverlay("ConsentQuestion", 230);
    engine::ui::MakeText(root, "Message", AdConsent::kQuestionText, 36, {0.f, 120.f}, {640.f, 200.f},
                         engine::ui::TextAnchor::MiddleCenter);
    auto* yes = engine::ui::MakeButton(root, "Grant", AdConsent::kGrantText, {-140.f, -80.f}, {220.f, 90.f});
    auto* no = engine::ui::MakeButton(root, "Deny", AdConsent::kDenyText, {140.f, -80.f}, {220.f, 90.f});
    yes->onClick.AddListener([] { AdConsent::Answer(true); });
    no->onClick.AddListener([] { AdConsent::Answer(false); });
    g_consentQuestion = root;
}

// Runs on the main thread: now when called there, else at the next Pump.
void OnMain(std::function<void()> f) {
    // A show called on the main thread takes effect before it returns; from another thread
    // isShowing changes only after a Pump.
    if (engine::Engine::IsMainThread()) f();
    else ToMain(std::move(f));
}

} // namespace

// ---------------------------------------------------------------- units and listeners

void AdNetwork::LoadRewardedVideoPlugins(const std::vector<std::string>& units) {
    // Must come before the lock below: SeedOnce takes the same mutex, and locking it twice would
    // deadlock. Units add up over repeated calls.
    SeedOnce();
    std::lock_guard<std::mutex> lock(State().mutex);
    State().rewardedUnits.insert(units.begin(), units.end());
}
void AdNetwork::LoadInterstitialPlugins(const std::vector<std::string>& units) {
    SeedOnce();
    std::lock_guard<std::mutex> lock(State().mutex);
    State().interstitialUnits.insert(units.begin(), units.end());
}
void AdNetwork::LoadBannerPlugins(const std::vector<std::string>& units) {
    // No seeding here, since a banner's answer involves no chance.
    std::lock_guard<std::mutex> lock(State().mutex);
    State().bannerUnits.insert(units.begin(), units.end());
}

// Answers already queued go to the new listener, because each looks its listener up when it is
// delivered.
void AdNetwork::SetRewardedVideoListener(RewardedVideoListener listener) { Main().rewarded = std::move(listener); }
void AdNetwork::SetInterstitialListener(InterstitialListener listener) { Main().interstitial = std::move(listener); }
void AdNetwork::SetBannerListener(BannerListener listener) { Main().banner = std::move(listener); }

namespace {

using FailedCallback = std::function<void(const std::string& unit, const std::string& error)>;

// A load request of either kind: counts it, decides on the network's thread whether `unit` (one of
// `units`) fills after the load delay and marks it in `ready` when it does, then tells the
// listener's onLoaded, or its `onFailed` callback, on the main thread.
template<class Listener>
void RequestFill(const std::string& unit, std::set<std::string> NetworkState::*units,
                 std::map<std::string, bool> NetworkState::*ready, Listener Listeners::*listener,
                 FailedCallback Listener::*onFailed) {
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        ++State().requests[unit];
    }
    // The unit is captured by value because the caller's string may be gone when the delay ends.
    // The member pointers let one body serve videos and interstitials, whose listeners name their
    // failure callback differently.
    Thread().Post(
        [unit, units, ready, listener, onFailed] {
        NetworkState& s = State();
        std::string error;
        {
            // Released before ToMain takes the queue's mutex, so the two are not held together.
            // The unit is looked up now, not at the request, so one made known during the delay
            // can still fill.
            std::lock_guard<std::mutex> lock(s.mutex);
            error = Decide(s.*units, unit);
            // Set before onLoaded is queued, so that callback finds the ad ready. A failed request
            // leaves an earlier fill in place.
            if (error.empty()) (s.*ready)[unit] = true;
        }
        ToMain([unit, error, listener, onFailed] {
            const Listener& l = Main().*listener;
            if (error.empty()) {
                if (l.onLoaded) l.onLoaded(unit);
            } else if (l.*onFailed) {
                (l.*onFailed)(unit, error);
            }
        });
        },
        LoadDelay());
}

} // namespace

// ---------------------------------------------------------------- rewarded videos

void AdNetwork::RequestRewardedVideo(const std::string& unit) {
    RequestFill(unit, &NetworkState::rewardedUnits, &NetworkState::rewardedReady, &Listeners::rewarded,
                &RewardedVideoListener::onFailedToLoad);
}

bool AdNetwork::HasRewardedVideo(const std::string& unit) {
    std::lock_guard<std::mutex> lock(State().mutex);
    auto it = State().rewardedReady.find(unit);
    return it != State().rewardedReady.end() && it->second;
}

void AdNetwork::ShowRewardedVideo(const std::string& unit) {
    OnMain([unit] {
        bool ready = false;
        {
            std::lock_guard<std::mutex> lock(State().mutex);
            ready = State().rewardedReady[unit];
            // Tested and cleared under one lock, so a fill serves one show. It is spent even when
            // the show is then refused because another ad is up or play fails; the next show needs
            // a new request.
            if (ready) State().rewardedReady[unit] = false;
        }
        const auto& l = Main().rewarded;
        if (!ready || g_screen || Settings::GetBool("AD_FAIL_PLAY", false)) {
            const std::string why = !ready ? "no video loaded" : g_screen ? "another ad is showing" : "play failed";
            // Queued, so a failure is not reported from inside the caller's ShowRewardedVideo.
            // onShown, in contrast, is called directly before the screen is built.
            ToMain([unit, why] {
                if (Main().rewarded.onFailedToPlay) Main().rewarded.onFailedToPlay(unit, why);
            });
            return;
        }
        if (l.onShown) l.onShown(unit);
        PresentSponsor("스폰서 영상", [unit] {
            // Looked up when the countdown ends, so a listener replaced in the meantime gets the
            // reward and then the close.
            const auto& r = Main().rewarded;
            if (r.onRewarded) r.onRewarded(unit, "reward", 1.f);
            if (r.onClosed) r.onClosed(unit);
        });
    });
}

// ---------------------------------------------------------------- interstitials and banners

void AdNetwork::RequestInterstitial(const std::string& unit) {
    RequestFill(unit, &NetworkState::interstitialUnits, &NetworkState::interstitialReady, &Listeners::interstitial,
                &InterstitialListener::onFailed);
}

void AdNetwork::ShowInterstitial(const std::string& unit) {
    OnMain([unit] {
        bool ready = false;
        {
            std::lock_guard<std::mutex> lock(State().mutex);
            ready = State().interstitialReady[unit];
            if (ready) State().interstitialReady[unit] = false;
        }
        // A refused interstitial makes no callback, so a caller must not wait for onDismissed
        // without knowing that the show began.
        if (!ready || g_screen || Settings::GetBool("AD_FAIL_PLAY", false)) return;
        PresentSponsor("스폰서", [unit] {
            if (Main().interstitial.onDismissed) Main().interstitial.onDismissed(unit);
        });
    });
}

// Answered without the network's thread or the load delay: the next Pump reports the requested
// height as the banner's height. Position and width have no effect.
void AdNetwork::RequestBanner(const std::string& unit, BannerPosition, int, int height) {
    bool known = false;
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        known = State().bannerUnits.count(unit) > 0;
    }
    ToMain([unit, known, height] {
        const auto& l = Main().banner;
        if (known && l.onLoaded) l.onLoaded(unit, static_cast<float>(height));
        if (!known && l.onFailed) l.onFailed(unit, "unknown ad unit");
    });
}

// A banner request creates no object, so there is nothing to remove.
void AdNetwork::DestroyBanner(const std::string&) {}

// ---------------------------------------------------------------- threads and tests

void AdNetwork::RunOnUiThread(std::function<void()> task) {
    // An empty function is dropped before it could start the thread.
    if (task) Thread().Post(std::move(task));
}

void AdNetwork::Pump() {
    // Repeats until the queue stays empty, so callbacks queued by callbacks arrive in the same
    // call. One that queued itself again each time would keep Pump from returning.
    for (;;) {
        if (!g_toMainPending.load(std::memory_order_acquire)) return;
        std::vector<std::function<void()>> batch;
        {
            std::lock_guard<std::mutex> lock(g_mainMutex);
            // The batch is swapped out so that callbacks run without the lock, which ToMain needs.
            // Clearing the flag under that lock means a later hand-over raises it again.
            batch.swap(g_toMain);
            g_toMainPending.store(false, std::memory_order_relaxed);
        }
        if (batch.empty()) return;
        for (auto& f : batch) {
            // Caught one by one, so a callback that throws does not cost the rest of the batch.
            try {
                f();
            } catch (const std::exception& e) {
                engine::Engine::ReportError("AdNetwork callback", e.what());
            } catch (...) {
                engine::Engine::ReportError("AdNetwork callback", "unknown exception");
            }
        }
    }
}

void AdNetwork::WaitIdle() { Thread().WaitIdle(); }

int AdNetwork::requestCount(const std::string& unit) {
    std::lock_guard<std::mutex> lock(State().mutex);
    auto it = State().requests.find(unit);
    return it == State().requests.end() ? 0 : it->second;
}

bool AdNetwork::isShowing() { return static_cast<bool>(g_screen); }

void AdNetwork::Reset() {
    // First, because a load still running could mark a unit ready or queue a callback after the
    // clearing below.
    Thread().Stop();
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        NetworkState& s = State();
        s.rewardedUnits.clear();
        s.interstitialUnits.clear();
        s.bannerUnits.clear();
        s.rewardedReady.clear();
        s.interstitialReady.clear();
        s.requests.clear();
        s.seeded = false;
    }
    {
        std::lock_guard<std::mutex> lock(g_mainMutex);
        g_toMain.clear();
        g_toMainPending.store(false, std::memory_order_relaxed);
    }
    // Carried over the reset because it belongs to AdConsent, whose own Reset drops it.
    const std::function<void(const std::string&)> consent = Main().consentCompleted;
    Main() = Listeners{};
    Main().consentCompleted = consent;
    // Destroying the screen here does not call m_onFinished, so the reset itself brings no reward,
    // close or dismissal.
    if (auto* s = g_screen.get()) engine::Destroy(&s->gameObject());
    g_screen = nullptr;
}

// ---------------------------------------------------------------- consent

void AdConsent::Initialize(const std::string&, int) {
    // A valid setting overwrites the stored answer; any other text is ignored and the stored state
    // decides.
    const std::string preset = Settings::GetString("AD_CONSENT", "");
    if (preset == "granted" || preset == "denied") {
        SetConsentState(preset == "granted" ? Granted : Denied);
        PostConsentCompleted(GetConsentState());
        return;
    }
    if (GetConsentState() != Unknown) {
        PostConsentCompleted(GetConsentState());
        return;
    }
    OnMain([] {
        // A second call while the question is up adds no other one; the single answer completes
        // both.
        if (!g_consentQuestion) AskConsent();
    });
}

void AdConsent::InitializeWithState(const std::string&, int state) {
    // Stored as given. With Unknown the consent still completes, but a later Initialize asks the
    // question.
    SetConsentState(state);
    PostConsentCompleted(state);
}

void AdConsent::SetOnCompleted(std::function<void(const std::string&)> onCompleted) {
    Main().consentCompleted = std::move(onCompleted);
}

int AdConsent::GetConsentState() { return engine::PlayerPrefs::GetInt(kConsentPrefsKey, Unknown); }

void AdConsent::SetConsentState(int state) { engine::PlayerPrefs::SetInt(kConsentPrefsKey, state); }

std::string AdConsent::privacyPolicyUrl() { return Settings::GetString("AD_PRIVACY_POLICY_URL", ""); }

void AdConsent::Answer(bool granted) {
    // Stored before the completion is posted, so the callback reads the new state. The call also
    // works with no question on screen.
    SetConsentState(granted ? Granted : Denied);
    if (auto* q = g_consentQuestion.get()) engine::Destroy(q);
    g_consentQuestion = nullptr;
    PostConsentCompleted(GetConsentState());
}

bool AdConsent::isAsking() { return static_cast<bool>(g_consentQuestion); }

void AdConsent::SetQuestionMaker(std::function<engine::GameObject*()> make) { g_makeConsentQuestion = std::move(make); }

// The stored state and the question maker stay as they are.
void AdConsent::Reset() {
    if (auto* q = g_consentQuestion.get()) engine::Destroy(q);
    g_consentQuestion = nullptr;
    Main().consentCompleted = nullptr;
}

} // namespace platform
