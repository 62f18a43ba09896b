#pragma once
// Typed events: listener chains, event holders and observable fields.
//
// Listeners. A listener is a callable plus an identity. Make one of these three kinds:
//
//     EventEx::Bind<&PlayScreen::OnStatus>(this)   // object + member function: equal to every other
//                                                  // listener made from the same object and member
//     EventEx::Bind<&OnQuitPressed>()              // free or static function (a plain function
//     &OnQuitPressed                               // pointer converts too); equal by function
//     [this](int v) { ... }                        // any other callable: a fresh identity, equal only
//                                                  // to copies of that same listener value
//
// Subscribe and unsubscribe with the same kind of value:
//
//     static inline Tamri::EventEx::Type<int> onLevelUp;            // usually a static member
//     onLevelUp.Add(EventEx::Bind<&PlayScreen::OnLevelUp>(this));    // in OnCreate / OnStart
//     onLevelUp.Delete(EventEx::Bind<&PlayScreen::OnLevelUp>(this)); // in OnDestroyed
//
// A lambda cannot be deleted by writing it again; keep the listener value to delete it later.
// A member listener whose object derives engine::Object (or is held by a std::shared_ptr passed to
// Bind) is skipped once that object has been destroyed, so a forgotten Delete never calls into a
// dead object; it still sits in the chain until deleted.
//
// Chains are immutable: adding or deleting during a Call changes the next Call only. Listeners run
// synchronously in adding order; nothing catches their exceptions. Main thread only, no locks
// (EventEx::ValueThreadSafe's value write is the one exception).
//
// Type names: On<> and Check<> (Check<> returns bool) are the argument-less forms; the first type
// argument of a Check is its result: Check<int, Card*> takes a Card* and returns an int.
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/Object.h"
#include "framework/TypeName.h"

namespace Tamri::EventEx {

namespace detail {

enum class TargetKind : uint8_t { None, Object, Capture };

// What makes two listeners equal: the target (object address, or the capture token of a callable)
// and the method (a per-member tag, or the function's address, or the callable's type tag).
struct ListenerKey {
    TargetKind kind = TargetKind::None;
    uintptr_t target = 0;
    const void* method = nullptr;
    bool operator==(const ListenerKey&) const noexcept = default;
};

// A fresh capture token: unique for the run.
uintptr_t NextCaptureId() noexcept;
// "&Card::OnFlip" out of a compiler signature text "... [with auto M = &Card::OnFlip]".
std::string ParseTemplateArgument(std::string_view prettyFunction);

template<auto M> std::string MethodText() {
    return ParseTemplateArgument(__PRETTY_FUNCTION__) + " : " + TypeName<decltype(M)>();
}
template<class F> std::string CallableText() { return TypeName<F>() + "::operator()"; }

struct MethodInfo {
    std::string (*text)();
};
template<auto M> struct MethodTag { static inline const MethodInfo info{&MethodText<M>}; };
template<class F> struct CallableTag { static inline const MethodInfo info{&CallableText<F>}; };

template<class C> std::string ObjectText(const void* p) {
    if constexpr (std::is_base_of_v<engine::Object, std::remove_cv_t<C>>) {
        auto* o = static_cast<const engine::Object*>(static_cast<const C*>(p));
        return o->name() + " (" + TypeName<std::remove_cv_t<C>>() + ")";
    } else {
        (void)p;
        return TypeName<std::remove_cv_t<C>>();
    }
}

template<class T> struct MemberClass;
template<class R, class C> struct MemberClass<R C::*> { using type = C; };

template<class T> struct IsNullable : std::is_pointer<T> {};
template<class T> struct IsNullable<std::shared_ptr<T>> : std::true_type {};
template<class T, class D> struct IsNullable<std::unique_ptr<T, D>> : std::true_type {};
template<class T> struct IsNullable<engine::Ref<T>> : std::true_type {};
template<class R, class... A> struct IsNullable<std::function<R(A...)>> : std::true_type {};

template<class T> bool IsNone(const T& v) {
    if constexpr (IsNullable<std::remove_cvref_t<T>>::value) return !static_cast<bool>(v);
    else return false;
}

} // namespace detail

// The value Bind<&C::M>(obj) gives; converts to any listener type M can serve.
template<auto M, class C> struct BoundMember {
    C* object = nullptr;
    std::weak_ptr<const void> life;
    bool hasLife = false;
};
// The value Bind<&F>() gives.
template<auto F> struct BoundFunction {};

template<auto M, class C> BoundMember<M, C> Bind(C* object) {
    static_assert(std::is_member_function_pointer_v<decltype(M)>, "Bind<&C::M>(obj) takes a member function");
    BoundMember<M, C> b;
    b.object = object;
    if constexpr (std::is_base_of_v<engine::Object, std::remove_cv_t<C>>) {
        if (object) {
            b.life = object->lifeToken();
            b.hasLife = true;
        }
    }
    return b;
}
template<auto M, class C> BoundMember<M, C> Bind(const std::shared_ptr<C>& object) {
    static_assert(std::is_member_function_pointer_v<decltype(M)>, "Bind<&C::M>(obj) takes a member function");
    BoundMember<M, C> b;
    b.object = object.get();
    if (object) {
        b.life = object;
        b.hasLife = true;
    }
    return b;
}
template<auto F> BoundFunction<F> Bind() {
    static_assert(std::is_pointer_v<decltype(F)> && std::is_function_v<std::remove_pointer_t<decltype(F)>>,
                  "Bind<&F>() takes a free or static function");
    return {};
}

template<class Sig> class Listener;

// One listener: a call and its identity. Values never change.
template<class R, class... A> class Listener<R(A...)> {
public:
    using Function = std::function<R(A...)>;

    template<auto M, class C> static Listener Member(const BoundMember<M, C>& b) {
        using Owner = typename detail::MemberClass<decltype(M)>::type;
        Listener l;
        C* obj = b.object;
        l.m_fn = [obj](A... a) -> R {
            if constexpr (std::is_void_v<R>) std::invoke(M, obj, std::forward<A>(a)...);
            else return std::invoke(M, obj, std::forward<A>(a)...);
        };
        // The subobject that declares M: the same address wherever the listener is made.
        const void* addr = static_cast<const Owner*>(obj);
        l.m_key = {detail::TargetKind::Object, reinterpret_cast<uintptr_t>(addr), &detail::MethodTag<M>::info};
        l.m_life = b.life;
        l.m_hasLife = b.hasLife;
        l.m_target = addr;
        l.m_targetText = &detail::ObjectText<Owner>;
        l.m_methodText = detail::MethodTag<M>::info.text;
        return l;
    }

    template<class Fp> static Listener FunctionPointer(Fp fn) {
        Listener l;
        l.m_fn = [fn](A... a) -> R {
            if constexpr (std::is_void_v<R>) std::invoke(fn, std::forward<A>(a)...);
            else return std::invoke(fn, std::forward<A>(a)...);
        };
        l.m_key = {detail::TargetKind::None, 0, reinterpret_cast<const void*>(fn)};
        l.m_methodText = &TypeText<Fp>;
        return l;
    }

    template<auto F> static Listener StaticFunction() {
        Listener l = FunctionPointer(F);
        l.m_methodText = detail::MethodTag<F>::info.text;
        return l;
    }

    template<class F> static Listener Capture(F&& f) {
        using D = std::decay_t<F>;
        Listener l;
        l.m_fn = Function(std::forward<F>(f));
        l.m_key = {detail::TargetKind::Capture, detail::NextCaptureId(), &detail::CallableTag<D>::info};
        l.m_methodText = detail::CallableTag<D>::info.text;
        return l;
    }

    // False once the bound object has been destroyed; a dead listener is never called.
    bool IsAlive() const noexcept { return !m_hasLife || !m_life.expired(); }
    // A listener made from a free or static function has none.
    bool hasTarget() const noexcept { return m_key.kind != detail::TargetKind::None; }
    const detail::ListenerKey& key() const noexcept { return m_key; }

    R operator()(const A&... a) const { return m_fn(a...); }

    bool operator==(const Listener& o) const noexcept { return m_key == o.m_key; }

    // Diagnostic texts: the target ("" without one) and the method.
    std::string TargetText() const {
        if (m_key.kind == detail::TargetKind::None) return {};
        if (m_key.kind == detail::TargetKind::Capture) return "closure #" + std::to_string(m_key.target);
        if (!IsAlive()) return "destroyed object";
        return m_targetText ? m_targetText(m_target) : std::string();
    }
    std::string MethodText() const { return m_methodText ? m_methodText() : std::string(); }

private:
    Listener() = default;
    template<class T> static std::string TypeText() { return TypeName<T>(); }

    Function m_fn;
    detail::ListenerKey m_key;
    std::weak_ptr<const void> m_life;
    bool m_hasLife = false;
    const void* m_target = nullptr;
    std::string (*m_targetText)(const void*) = nullptr;
    std::string (*m_methodText)() = nullptr;
};

namespace detail {

// An immutable chain of listeners of R(A...), or none. Copies share the chain.
template<class R, class... A> class Delegate {
public:
    using ListenerType = Listener<R(A...)>;
    using List = std::vector<ListenerType>;

    Delegate() noexcept = default;
    Delegate(std::nullptr_t) noexcept {}
    Delegate(ListenerType l) : m_list(std::make_shared<const List>(List{std::move(l)})) {}

    template<auto M, class C>
    requires std::is_invocable_r_v<R, decltype(M), C*, A...> Delegate(const BoundMember<M, C>& b) {
        if (b.object) m_list = std::make_shared<const List>(List{ListenerType::Member(b)});
    }
    template<auto F>
    requires std::is_invocable_r_v<R, decltype(F), A...> Delegate(BoundFunction<F>)
        : m_list(std::make_shared<const List>(List{ListenerType::template StaticFunction<F>()})) {}

    template<class F>
    requires(!std::is_base_of_v<Delegate, std::decay_t<F>> && !std::is_same_v<std::decay_t<F>, ListenerType> &&
             !std::is_same_v<std::decay_t<F>, std::nullptr_t> && std::is_invocable_r_v<R, std::decay_t<F>&, A...>)
        Delegate(F&& f) {
        using D = std::decay_t<F>;
        if constexpr (std::is_pointer_v<D> && std::is_function_v<std::remove_pointer_t<D>>) {
            if (f) m_list = std::make_shared<const List>(List{ListenerType::FunctionPointer(f)});
        } else if constexpr (IsNullable<D>::value) {
            if (f) m_list = std::make_shared<const List>(List{ListenerType::Capture(std::forward<F>(f))});
        } else {
            m_list = std::make_shared<const List>(List{ListenerType::Capture(std::forward<F>(f))});
        }
    }

    bool isNone() const noexcept { return !m_list; }
    explicit operator bool() const noexcept { return static_cast<bool>(m_list); }
    // Number of listeners (0 for none).
    size_t count() const noexcept { return m_list ? m_list->size() : 0; }
    const ListenerType& operator[](size_t i) const { return (*m_list)[i]; }
    const ListenerType* begin() const noexcept { return m_list ? m_list->data() : nullptr; }
    const ListenerType* end() const noexcept { return m_list ? m_list->data() + m_list->size() : nullptr; }
    // The listeners as an array (none for none): the snapshot the observables walk.
    const List* listeners() const noexcept { return m_list.get(); }

    // Calls every live listener in adding order with the same arguments; the result is the last
    // called listener's (R's default when none was called). Works on the chain as it was when the
    // call began. Exceptions pass through and stop the call.
    R Invoke(const A&... a) const {
        if (!m_list) {
            if constexpr (!std::is_void_v<R>) return R{};
            else return;
        }
        auto keep = m_list;
        if constexpr (std::is_void_v<R>) {
            for (const auto& l : *keep)
                if (l.IsAlive()) l(a...);
        } else {
            R result{};
            for (const auto& l : *keep)
                if (l.IsAlive()) result = l(a...);
            return result;
        }
    }

    // Same chain object (not listener equality).
    bool SameChain(const Delegate& o) const noexcept { return m_list == o.m_list; }

    // A chain of the given listeners (none for none or an empty list).
    static Delegate FromList(std::shared_ptr<const List> list) noexcept {
        Delegate d;
        if (list && !list->empty()) d.m_list = std::move(list);
        return d;
    }

private:
    std::shared_ptr<const List> m_list;
};

} // namespace detail

// A listener chain without result, taking A...: EventEx::On<>, EventEx::On<int>, ...
template<class... A> class On : public detail::Delegate<void, A...> {
public:
    using Base = detail::Delegate<void, A...>;
    using Base::Base;
    On() noexcept = default;
    On(Base b) noexcept : Base(std::move(b)) {}
};

// A listener chain with a result R, taking A...: EventEx::Check<> returns bool.
template<class R = bool, class... A> class Check : public detail::Delegate<R, A...> {
public:
    using Base = detail::Delegate<R, A...>;
    using Base::Base;
    Check() noexcept = default;
    Check(Base b) noexcept : Base(std::move(b)) {}
};

template<class T> struct IsChain : std::false_type {};
template<class... A> struct IsChain<On<A...>> : std::true_type {};
template<class R, class... A> struct IsChain<Check<R, A...>> : std::true_type {};
template<class T>
concept Chain = IsChain<std::remove_cvref_t<T>>::value;

// ---------- static operations ----------

// Array form: true when some element equals newCallback (a single listener); none matches nothing.
template<Chain D> bool isAlreadyAdded(const typename D::List* arrayCallbacks, const D& newCallback) {
    if (!arrayCallbacks || newCallback.count() != 1) return false;
    const auto& l = newCallback[0];
    for (const auto& e : *arrayCallbacks)
        if (e == l) return true;
    return false;
}

// Chain form: false for a none chain; true for a none newCallback; else the array form.
template<Chain D> bool isAlreadyAdded(const D& callbackList, const std::type_identity_t<D>& newCallback) {
    if (!callbackList) return false;
    if (!newCallback) return true;
    return isAlreadyAdded<D>(callbackList.listeners(), newCallback);
}

// Appends newDelegate's listeners to func unless it is already there; true when it was appended.
template<Chain D> bool Combine(D& func, const std::type_identity_t<D>& newDelegate) {
    if (isAlreadyAdded<D>(func, newDelegate)) return false;
    if (!newDelegate) return true;
    if (!func) {
        func = newDelegate;
        return true;
    }
    auto list = std::make_shared<typename D::List>(*func.listeners());
    list->insert(list->end(), newDelegate.begin(), newDelegate.end());
    func = D(D::Base::FromList(std::move(list)));
    return true;
}

// Removes the most recent occurrence of newDelegate's listeners (as one contiguous run) from func;
// none when nothing remains.
template<Chain D> void Remove(D& func, const std::type_identity_t<D>& newDelegate) {
    if (!func || !newDelegate) return;
    const size_t n = func.count(), k = newDelegate.count();
    if (k > n) return;
    for (size_t start = n - k + 1; start-- > 0;) {
        bool match = true;
        for (size_t j = 0; j < k && match; ++j) match = func[start + j] == newDelegate[j];
        if (!match) continue;
        if (k == n) {
            func = D();
            return;
        }
        auto list = std::make_shared<typename D::List>();
        list->reserve(n - k);
        for (size_t i = 0; i < n; ++i)
            if (i < start || i >= start + k) list->push_back(func[i]);
        func = D(D::Base::FromList(std::move(list)));
        return;
    }
}

template<Chain D> bool AddTo(const std::type_identity_t<D>& newDelegate, D& targetList) {
    return Combine<D>(targetList, newDelegate);
}
template<Chain D> void DelFrom(const std::type_identity_t<D>& newDelegate, D& targetList) {
    Remove<D>(targetList, newDelegate);
}

// Calls `call` once per item in order (none items included); nothing when either is none.
template<class Range> void BroadcastCall(const Range& targets, const On<std::ranges::range_value_t<Range>>& call) {
    if (!call) return;
    for (const auto& item : targets) call.Invoke(item);
}
template<class Range> void BroadcastCall(const Range* targets, const On<std::ranges::range_value_t<Range>>& call) {
    if (!targets) return;
    BroadcastCall(*targets, call);
}

namespace detail {
template<class... A> std::string ArgumentList() {
    std::string out;
    ((out += (out.empty() ? "" : ", ") + TypeName<A>()), ...);
    return out;
}
} // namespace detail

// Diagnostic text of a chain, naming its most recently added listener: "null" for none, else
// "'EventOn<int> : Target = [...], Method = [...]'".
template<class... A> std::string ToLogString(const On<A...>& source) {
    if (!source) return "null";
    const auto& last = source[source.count() - 1];
    std::string head = "EventOn";
    if constexpr (sizeof...(A) > 0) head += "<" + detail::ArgumentList<A...>() + ">";
    return "'" + head + " : Target = [" + last.TargetText() + "], Method = [" + last.MethodText() + "]'";
}

// ---------- event holders ----------

// An event: one chain of On<A...> listeners, embedded by value in its owner.
template<class... A> class Type {
public:
    using Listener = On<A...>;

    Type() noexcept = default;
    explicit Type(On<A...> newDelegate) noexcept : m_delegate(std::move(newDelegate)) {}

    bool isEmpty() const noexcept { return !m_delegate; }
    const On<A...>& Get() const noexcept { return m_delegate; }
    // Replaces the chain without a duplicate test; none clears.
    void Set(On<A...> newDelegate) noexcept { m_delegate = std::move(newDelegate); }
    // Appends unless a listener of the same target and method is already there (false).
    bool Add(const On<A...>& newDelegate) { return Combine(m_delegate, newDelegate); }
    void Delete(const On<A...>& newDelegate) { Remove(m_delegate, newDelegate); }
    void DeleteAll() noexcept { m_delegate = On<A...>(); }
    // The same listeners (by target and method) in the same order.
    bool operator==(const Type& o) const noexcept {
        if (m_delegate.count() != o.m_delegate.count()) return false;
        for (size_t i = 0; i < m_delegate.count(); ++i)
            if (!(m_delegate[i] == o.m_delegate[i])) return false;
        return true;
    }

    // Calls every listener in adding order; false when nobody listens.
    bool Call(const A&... a) const {
        if (!m_delegate) return false;
        m_delegate.Invoke(a...);
        return true;
    }

    // Calls the chain once per item (read anew for each item); none items of a pointer-like type
    // are skipped. False for a none sequence or an empty holder.
    template<class Range>
    requires(sizeof...(A) == 1) bool BatchCall(const Range& value) const {
        if (!m_delegate) return false;
        for (const auto& item : value) {
            if (detail::IsNone(item)) continue;
            auto chain = m_delegate;
            chain.Invoke(item);
        }
        return true;
    }
    template<class Range>
    requires(sizeof...(A) == 1) bool BatchCall(const Range* value) const {
        if (!value) return false;
        return BatchCall(*value);
    }

private:
    On<A...> m_delegate;
};

// An event whose Call answers the last listener's result, or R's default when nobody listens.
template<class R = bool, class... A> class TypeCheck {
public:
    using Listener = Check<R, A...>;

    TypeCheck() noexcept = default;

    bool isEmpty() const noexcept { return !m_delegate; }
    const Check<R, A...>& Get() const noexcept { return m_delegate; }
    void Set(Check<R, A...> newDelegate) noexcept { m_delegate = std::move(newDelegate); }
    bool Add(const Check<R, A...>& newDelegate) { return Combine(m_delegate, newDelegate); }
    void Delete(const Check<R, A...>& newDelegate) { Remove(m_delegate, newDelegate); }
    void DeleteAll() noexcept { m_delegate = Check<R, A...>(); }

    R Call(const A&... a) const {
        if (!m_delegate) return R{};
        return m_delegate.Invoke(a...);
    }

private:
    Check<R, A...> m_delegate;
};

// ---------- observable fields ----------

// Whether an observable field counts a write as a change. Floating-point values and two-float
// vectors count not-a-number as equal to itself (and +0 equal to -0).
template<class T> struct ValueEquality {
    static bool Equal(const T& a, const T& b) {
        if constexpr (std::is_floating_point_v<T>) return a == b || (std::isnan(a) && std::isnan(b));
        else return a == b;
    }
};
template<> struct ValueEquality<glm::vec2> {
    static bool Equal(const glm::vec2& a, const glm::vec2& b) {
        return ValueEquality<float>::Equal(a.x, b.x) && ValueEquality<float>::Equal(a.y, b.y);
    }
};

// A value that calls its updaters and then its observers when, and only when, it changes.
// Embedded by value in its owner (usually a static member). Main thread only.
template<class T> class Value {
public:
    Value() : m_value{} {}
    explicit Value(T initValue) : m_value(std::move(initValue)) {}

    const T& value() const noexcept { return m_value; }
    // Stores a different value, then calls the updaters, then every observer with the value the
    // field holds after the updaters ran. An equal value does nothing.
    void value(const T& v) {
        if (ValueEquality<T>::Equal(v, m_value)) return;
        m_value = v;
        m_updater.Call();
        if (m_callback.isEmpty()) return;
        const T now = m_value;
        m_callback.Call(now);
    }

    // Replaces the whole updater chain (none clears); with bUpdateNow calls it at once.
    void SetUpdater(On<> newUpdater, bool bUpdateNow) {
        m_updater.Set(std::move(newUpdater));
        if (bUpdateNow) m_updater.Call();
    }
    void DelUpdater() noexcept { m_updater.DeleteAll(); }

    // Adds an observer (a duplicate target and method is refused silently); with bCallbackNow the
    // given listener is called at once with the current value, also when it was refused.
    void AddObserver(const On<T>& callback, bool bCallbackNow) {
        if (!callback) return;
        m_callback.Add(callback);
        if (bCallbackNow) {
            const T now = m_value;
            callback.Invoke(now);
        }
    }
    void DelObserver(const On<T>& callback) { m_callback.Delete(callback); }

private:
    T m_value;
    Type<> m_updater;
    Type<T> m_callback;
};

// An observable field that any thread may write; its owner publishes the value on the main thread
// once per frame with Update(). T must be a small trivially copyable value (a bool here).
template<class T> class ValueThreadSafe {
    static_assert(std::is_trivially_copyable_v<T>, "ValueThreadSafe holds a single-word value");

public:
    ValueThreadSafe() : m_valueThread(T{}), m_value() {}
    explicit ValueThreadSafe(T initValue) : m_valueThread(initValue), m_value(initValue) {}
    ValueThreadSafe(const ValueThreadSafe& o) : m_valueThread(o.m_valueThread.load()), m_value(o.m_value) {}
    ValueThreadSafe& operator=(const ValueThreadSafe& o) {
        m_valueThread.store(o.m_valueThread.load());
        m_value = o.m_value;
        return *this;
    }

    // The worker-side copy (any thread).
    T value() const noexcept { return m_valueThread.load(); }
    // Stores the worker-side copy (any thread); notifies nobody.
    void value(T v) noexcept {
        if (!ValueEquality<T>::Equal(m_valueThread.load(), v)) m_valueThread.store(v);
    }
    // The published value (main thread).
    const T& valueSync() const noexcept { return m_value.value(); }
    // Publishes the worker-side copy; observers hear it when it differs from the published value.
    void Update() { m_value.value(m_valueThread.load()); }

    void SetUpdater(On<> newUpdater, bool bUpdateNow) { m_value.SetUpdater(std::move(newUpdater), bUpdateNow); }
    void DelUpdater() noexcept { m_value.DelUpdater(); }
    void AddObserver(const On<T>& callback, bool bCallbackNow) {
        if (!callback) return;
        m_value.AddObserver(callback, bCallbackNow);
    }
    void DelObserver(const On<T>& callback) { m_value.DelObserver(callback); }

private:
    std::atomic<T> m_valueThread;
    Value<T> m_value;
};

} // namespace Tamri::EventEx
