#pragma once
// ScriptSample enciphers and deciphers a sample text once at start (diagnostics only).
#include <string>

#include "engine/Component.h"

namespace Tamri {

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
