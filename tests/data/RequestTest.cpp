// The request base: a routine that yields a request waits for it; a request dropped from its
// live list stays pending.
#include "ContentFixture.h"
#include "engine/Component.h"

using namespace contenttest;

namespace {

class Manual final : public Tamri::AsyncRequest {
public:
    void Finish() { SetDone(); }
};

class Host : public engine::Component {};

engine::Routine WaitFor(std::shared_ptr<Manual> r, int* steps) {
    ++*steps;
    co_yield r;
    ++*steps;
}

} // namespace

TEST_F(ContentCase, RoutineWaitsForItsRequest) {
    auto* host = engine::GameObject::Create("host")->AddComponent<Host>();
    auto pending = std::make_shared<Manual>();
    int steps = 0;
    host->StartRoutine(WaitFor(pending, &steps));
    Frame(3);
    EXPECT_EQ(steps, 1);
    pending->Finish();
    Frame(2);
    EXPECT_EQ(steps, 2);

    // A request already done resumes the routine at its next step.
    auto done = std::make_shared<Manual>();
    done->Finish();
    int steps2 = 0;
    host->StartRoutine(WaitFor(done, &steps2));
    EXPECT_EQ(steps2, 1);
    Frame();
    EXPECT_EQ(steps2, 2);
}

TEST_F(ContentCase, ClearedLiveListLeavesRequestsPending) {
    UseSettings(true);
    Tamri::BundleManager::Instance();
    auto r = Tamri::BundleManager::LoadBundleAsync("a"); // the manager is still starting
    ASSERT_FALSE(r->isDone());
    Tamri::AsyncBundleRequest::ClearRequests();
    Frame(10);
    EXPECT_FALSE(r->isDone());
    EXPECT_EQ(r->progress(), 0.f);
}
