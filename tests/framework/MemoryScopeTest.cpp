// Memory scopes: a switch unloads what the new scope did not reuse.
#include <gtest/gtest.h>

#include <optional>

#include "engine/res/Resources.h"
#include "framework/MemoryScope.h"
#include "framework/StaticReset.h"

namespace {

class Holder final : public Tamri::MemObject {
public:
    int released = 0;
    void Load(const std::string& name) { SetMemoryObject(std::make_shared<engine::TextAsset>(name, name)); }

protected:
    void Release() override { ++released; }
};

class MemoryScopeTest : public ::testing::Test {
protected:
    void SetUp() override { Tamri::ResetAll(); }
    void TearDown() override { Tamri::ResetAll(); }
};

} // namespace

using Tamri::MemoryScope;

TEST_F(MemoryScopeTest, WithoutScopesHoldersArePlain) {
    Holder h;
    h.Load("a");
    EXPECT_EQ(h.scopeIndex(), 0);
    auto first = h.memoryObject();
    h.Load("b"); // a live object is held: nothing changes
    EXPECT_EQ(h.memoryObject(), first);
    h.Unload();
    EXPECT_EQ(h.released, 1);
    EXPECT_FALSE(h.memoryObject());
    h.Unload();
    EXPECT_EQ(h.released, 1);
}

TEST_F(MemoryScopeTest, SwitchUnloadsWhatTheNewSceneDidNotReuse) {
    MemoryScope::BeginScope("title");
    Holder kept, dropped;
    kept.Load("kept");
    dropped.Load("dropped");
    EXPECT_EQ(kept.scopeIndex(), 1);

    MemoryScope::BeginNextScope("game");
    MemoryScope::BeginScope("refused"); // during a pending switch: refused
    EXPECT_EQ(MemoryScope::currentScope()->name(), "game");
    Holder fresh;
    fresh.Load("fresh"); // first loaded during the switch: the new scope's
    kept.memoryObject(); // read: reused
    EXPECT_TRUE(kept.scopeUsed());
    const int unloads = MemoryScope::engineUnloadCount();
    MemoryScope::EndPrevScope();

    EXPECT_EQ(dropped.released, 1);
    EXPECT_FALSE(dropped.hasMemoryObject());
    EXPECT_EQ(kept.released, 0);
    EXPECT_FALSE(kept.scopeUsed());
    EXPECT_EQ(fresh.released, 0);
    EXPECT_EQ(MemoryScope::engineUnloadCount(), unloads + 1);
    const auto& ids = MemoryScope::currentScope()->loadedObjectIDs();
    EXPECT_NE(std::find(ids.begin(), ids.end(), kept.objectInstanceID()), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), fresh.objectInstanceID()), ids.end());

    // A second end only writes its diagnostic.
    MemoryScope::EndPrevScope();
    EXPECT_EQ(kept.released, 0);

    // A switch that reuses nothing unloads everything.
    MemoryScope::BeginNextScope("next");
    MemoryScope::EndPrevScope();
    EXPECT_EQ(kept.released, 1);
    EXPECT_EQ(fresh.released, 1);
}

TEST_F(MemoryScopeTest, HolderDestroyedWithoutUnloadLeavesTheScope) {
    MemoryScope::BeginScope("title");
    Holder kept;
    kept.Load("kept");
    std::optional<Holder> gone(std::in_place);
    gone->Load("gone");
    MemoryScope::BeginNextScope("game");
    gone->memoryObject(); // marked as reused, then destroyed before the switch ends
    gone.reset();
    MemoryScope::EndPrevScope(); // must not reach the destroyed holder
    EXPECT_EQ(kept.released, 1);

    std::optional<Holder> dropped(std::in_place);
    dropped->Load("dropped");
    dropped.reset();
    MemoryScope::EndScope(); // the scope's list still names it; the table no longer does
    Holder after;
    after.Load("after");
    MemoryScope::EndScope();
    EXPECT_EQ(after.released, 1);
}
