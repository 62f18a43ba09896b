/*
 * Checks that the GUEST_USER analytics property is written as "true" while sign-in fails and as
 * "false" once it succeeds. A setting switches the failure on and off, frames run after each
 * change, and the values are then read back in order from the analytics log in the data directory.
 */
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/CloudManager.h"
#include "engine/GameObject.h"
#include "platform/Analytics.h"
#include "platform/Files.h"
#include "platform/Settings.h"
#include "services/FirebaseManager.h"
#include "tests/data/CloudFixture.h"

using namespace Tamri;

namespace {

TEST_F(CloudManagerTest, GuestUserPropertyFollowsTheSignInState) {
    FirebaseManager::InitFirebase();
    platform::Analytics::WaitIdle();
    platform::Settings::Set("GAMES_SERVICE_FAIL_SIGNIN", true);
    // The service component sets the properties the cloud manager asks for.
    engine::GameObject::Create("Firebase")->AddComponent<FirebaseManager>();
    engine::GameObject::Create("CloudManager")->AddComponent<CloudManager>();
    Frames(3);
    platform::Settings::Set("GAMES_SERVICE_FAIL_SIGNIN", false);
    CloudManager::SignInCloud({});
    Frames(3);
    std::vector<std::string> guest;
    std::ifstream in(platform::Files::DataDir() + "/analytics.jsonl");
    std::string line;
    while (std::getline(in, line)) {
        auto j = nlohmann::json::parse(line);
        if (j.value("property", "") == "GUEST_USER") guest.push_back(j["value"]);
    }
    // Comparing the whole list also catches a repeated or extra value.
    EXPECT_EQ(guest, (std::vector<std::string>{"true", "false"}));
}

} // namespace
