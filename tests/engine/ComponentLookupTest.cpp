// Lookups of components by type: subtypes, classes mixed in beside Component, and classes that
// do not match, asked many times over (the answers are cached per class).
#include "EngineFixture.h"

using namespace engine;
using namespace enginetest;

namespace {

struct Sized {
    virtual ~Sized() = default;
    int size = 7;
};
struct Base : Component {
    int base = 1;
};
struct Derived : Base {
    int derived = 2;
};
// Component first, the mix-in second: the mix-in lives at an offset inside the object.
struct Mixed : Component, Sized {
    int mixed = 3;
};
struct Other : Component {};

} // namespace

TEST_F(EngineTest, ComponentLookupsAgreeWithTheirClassesEveryTime) {
    auto* go = GameObject::Create("go");
    auto* other = go->AddComponent<Other>();
    auto* derived = go->AddComponent<Derived>();
    auto* mixed = go->AddComponent<Mixed>();
    auto* base = go->AddComponent<Base>();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(go->GetComponent<Other>(), other);
        EXPECT_EQ(go->GetComponent<Base>(), derived) << "a subtype matches, in adding order";
        EXPECT_EQ(go->GetComponent<Derived>(), derived);
        EXPECT_EQ(go->GetComponents<Base>(), (std::vector<Base*>{derived, base}));
        Sized* sized = go->GetComponent<Sized>();
        ASSERT_EQ(sized, dynamic_cast<Sized*>(mixed));
        EXPECT_NE(static_cast<void*>(sized), static_cast<void*>(mixed)) << "the mix-in sits at an offset";
        EXPECT_EQ(sized->size, 7);
        EXPECT_EQ(go->GetComponents<Component>().size(), 4u);
        EXPECT_EQ(ComponentCast<Derived>(base), nullptr);
        EXPECT_EQ(ComponentCast<Sized>(other), nullptr);
    }
    Destroy(derived);
    EXPECT_EQ(go->GetComponent<Base>(), base) << "a component being destroyed is skipped";
    Frame();
    EXPECT_EQ(go->GetComponent<Derived>(), nullptr);
}

// Components whose class has no update of its own are left out of the update passes; the
// others still update once a frame, added ones from the frame after.
TEST_F(EngineTest, UpdatesReachEveryComponentWithAnUpdateOfItsOwn) {
    auto* a = GameObject::Create("a")->AddComponent<Recorder>("a");
    GameObject::Create("plain")->AddComponent<Host>();
    Recorder* b = nullptr;
    a->onUpdate = [&] {
        if (!b) b = GameObject::Create("b")->AddComponent<Recorder>("b");
    };
    Frame(2);
    Log().clear();
    GameObject::Create("plain2")->AddComponent<Host>();
    Frame();
    EXPECT_EQ(Only("a.Update").size(), 1u);
    EXPECT_EQ(Only("b.Update").size(), 1u);
    EXPECT_EQ(Only("b.LateUpdate").size(), 1u);
}
