#pragma once
// The event and observable types of the rules core, from the framework's typed events and
// observable values.
#include "framework/EventEx.h"
#include "framework/ObservableTypes.h"
#include <cstdint>

namespace Pelmora {

template<class... A> using EventOn = Tamri::EventEx::On<A...>;
template<class... A> using EventType = Tamri::EventEx::Type<A...>;
template<class T> using EventValue = Tamri::EventEx::Value<T>;
using Tamri::ObEncInt;
using Tamri::ObEncLong;

} // namespace Pelmora
