#pragma once
// Single-instance popups opened and closed through static requests of their type, so code opens
// them without holding a reference:
//
//     UIPopupGlobal<UIPopupLanguage>::RequestOpen({});
//
// Every live popup of the type listens (through its virtual Open and Close) from its creation
// until it is destroyed. A request that no popup hears does nothing: it returns false or none
// and runs no callback.
#include "engine/Object.h"
#include "framework/EventEx.h"
#include "ui/framework/UIPopupBase.h"

namespace Tamri {

namespace detail {
using OpenWithClose = void (UIPopupBase::*)(const EventEx::On<>&);
inline constexpr OpenWithClose kOpenWithClose = &UIPopupBase::Open;
inline constexpr void (UIPopupBase::*kClose)() = &UIPopupBase::Close;
} // namespace detail

// T is the concrete popup; TInfo (when given) describes one opening.
template<class T, class TInfo = void> class UIPopupGlobal : public UIPopupBase {
public:
    static inline EventEx::TypeCheck<T*, TInfo, EventEx::On<>> onReqOpen;
    static inline EventEx::Type<> onReqClose;

    // The popup returned by the last listener; none when no popup listens.
    static T* RequestOpen(const TInfo& info, const EventEx::On<>& onClose) {
        if (onReqOpen.isEmpty()) return nullptr;
        return onReqOpen.Call(info, onClose);
    }
    static bool RequestClose() { return onReqClose.Call(); }

    virtual T* Open(const TInfo& /*info*/, const EventEx::On<>& onClose) {
        UIPopupBase::Open(onClose);
        return static_cast<T*>(this);
    }
    using UIPopupBase::Open;

protected:
    void OnCreate() override {
        UIPopupBase::OnCreate();
        onReqOpen.Add(EventEx::Bind<&UIPopupGlobal::OpenRequested>(this));
        onReqClose.Add(EventEx::Bind<detail::kClose>(static_cast<UIPopupBase*>(this)));
    }
    void OnDestroyed() override {
        onReqOpen.Delete(EventEx::Bind<&UIPopupGlobal::OpenRequested>(this));
        onReqClose.Delete(EventEx::Bind<detail::kClose>(static_cast<UIPopupBase*>(this)));
        UIPopupBase::OnDestroyed();
    }

private:
    // Goes through the virtual Open, so a subclass's override gets the request.
    T* OpenRequested(TInfo info, EventEx::On<> onClose) { return Open(info, onClose); }
};

template<class T> class UIPopupGlobal<T, void> : public UIPopupBase {
public:
    static inline engine::Ref<T> instance;
    static inline EventEx::Type<EventEx::On<>> onReqOpen;
    static inline EventEx::Type<> onReqClose;

    static T* GetPopup() { return instance.get(); }
    static bool RequestOpen(const EventEx::On<>& onClose) { return onReqOpen.Call(onClose); }
    static bool RequestClose() { return onReqClose.Call(); }

protected:
    void OnCreate() override {
        UIPopupBase::OnCreate();
        instance = static_cast<T*>(this);
        onReqOpen.Add(EventEx::Bind<detail::kOpenWithClose>(static_cast<UIPopupBase*>(this)));
        onReqClose.Add(EventEx::Bind<detail::kClose>(static_cast<UIPopupBase*>(this)));
    }
    void OnDestroyed() override {
        if (instance.get() == static_cast<T*>(this)) instance = nullptr;
        onReqOpen.Delete(EventEx::Bind<detail::kOpenWithClose>(static_cast<UIPopupBase*>(this)));
        onReqClose.Delete(EventEx::Bind<detail::kClose>(static_cast<UIPopupBase*>(this)));
        UIPopupBase::OnDestroyed();
    }
};

template<class T, class TArg> class UIPopupGlobalArg : public UIPopupGlobal<T> {
public:
    static inline EventEx::Type<TArg, EventEx::On<>> onReqOpenArg;

    static bool RequestOpen(const TArg& arg, const EventEx::On<>& onClose) { return onReqOpenArg.Call(arg, onClose); }
    using UIPopupGlobal<T>::RequestOpen;

    virtual void OpenArg(const TArg&, const EventEx::On<>& onClose) { UIPopupBase::Open(onClose); }

protected:
    void OnCreate() override {
        UIPopupGlobal<T>::OnCreate();
        onReqOpenArg.Add(EventEx::Bind<&UIPopupGlobalArg::OpenArgRequested>(this));
    }
    void OnDestroyed() override {
        onReqOpenArg.Delete(EventEx::Bind<&UIPopupGlobalArg::OpenArgRequested>(this));
        UIPopupGlobal<T>::OnDestroyed();
    }

private:
    void OpenArgRequested(TArg arg, EventEx::On<> onClose) { OpenArg(arg, onClose); }
};

template<class T, class TArg1, class TArg2> class UIPopupGlobalArg2 : public UIPopupGlobalArg<T, TArg1> {
public:
    static inline EventEx::Type<TArg1, TArg2, EventEx::On<>> onReqOpenArg2;

    static bool RequestOpen(const TArg1& a1, const TArg2& a2, const EventEx::On<>& onClose) {
        return onReqOpenArg2.Call(a1, a2, onClose);
    }
    using UIPopupGlobalArg<T, TArg1>::RequestOpen;
    using UIPopupGlobalArg<T, TArg1>::OpenArg;

    virtual void OpenArg(const TArg1&, const TArg2&, const EventEx::On<>& onClose) { UIPopupBase::Open(onClose); }

protected:
    void OnCreate() override {
        UIPopupGlobalArg<T, TArg1>::OnCreate();
        onReqOpenArg2.Add(EventEx::Bind<&UIPopupGlobalArg2::OpenArg2Requested>(this));
    }
    void OnDestroyed() override {
        onReqOpenArg2.Delete(EventEx::Bind<&UIPopupGlobalArg2::OpenArg2Requested>(this));
        UIPopupGlobalArg<T, TArg1>::OnDestroyed();
    }

private:
    void OpenArg2Requested(TArg1 a1, TArg2 a2, EventEx::On<> onClose) { OpenArg(a1, a2, onClose); }
};

} // namespace Tamri
