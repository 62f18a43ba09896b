#pragma once
// Small scene components of the framework:
//   PlatformSwitch  deactivates its object at creation when it is meant for another platform
//                   (this program is built as the Android kind; Global objects stay too);
//   UserIdentity    an empty marker component;
//   ScriptSample    enciphers and deciphers a sample text once at start (diagnostics only).
#include <string>

#include "engine/Component.h"

namespace Tamri {

class PlatformSwitch : public engine::Component {
public:
    enum class Kind : int { Global = 0, Android = 1, IOS = 2 };
    Kind ActivateKind = Kind::Global;

protected:
    void OnCreate() override;
};

class UserIdentity : public engine::Component {
protected:
    void OnStart() override {}
    void OnUpdate() override {}
};

class ScriptSample : public engine::Component {
public:
    // What the start step enciphered and deciphered (empty before it ran).
    const std::string& encText() const noexcept { return m_encText; }
    const std::string& decText() const noexcept { return m_decText; }

protected:
    void OnStart() override;
    void OnUpdate() override {}

private:
    std::string m_encText;
    std::string m_decText;
};

} // namespace Tamri
