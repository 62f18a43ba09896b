#include "framework/ScriptSample.h"

#include <exception>

#include "data/AesEncryptor.h"
#include "framework/Debug.h"

namespace Tamri {

void ScriptSample::OnStart() {
    try {
        m_encText = AesEncryptor::Encrypt("I love you... ");
        Debug::Log("encText = " + m_encText);
        m_decText = AesEncryptor::DecryptString(m_encText);
        Debug::Log("decText = " + m_decText);
    } catch (const std::exception& e) {
        // Without a cipher key setting the sample has nothing to show.
        Debug::LogException(e.what());
    }
}

} // namespace Tamri
