#include "rtl/Component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using rtl::TComponent;

// Records its destruction in a shared log, so that a test can see who went and in which order.
class TLoggedComponent : public TComponent {
 public:
  TLoggedComponent(TComponent* AOwner, std::string Name, std::vector<std::string>& Log)
      : TComponent(AOwner), FName(std::move(Name)), FLog(Log) {}
  ~TLoggedComponent() override {
    DestroyComponents();
    // Whatever this one owned is gone before its own part is torn down.
    FLog.push_back(FName + (ComponentCount() == 0 ? "" : " (still owning)"));
  }

 private:
  std::string FName;
  std::vector<std::string>& FLog;
};

TEST(Component, OwnerDestroysItsComponentsAndTheirsFirst) {
  std::vector<std::string> log;
  {
    TLoggedComponent owner(nullptr, "owner", log);
    auto* first = new TLoggedComponent(&owner, "first", log);
    new TLoggedComponent(first, "first.child", log);
    new TLoggedComponent(&owner, "second", log);
    ASSERT_EQ(owner.ComponentCount(), 2);
    EXPECT_EQ(owner.Components(0), first);
    EXPECT_EQ(first->Owner(), &owner);
    EXPECT_EQ(owner.Owner(), nullptr);
  }
  // The last made goes first; a component's own components go before it.
  EXPECT_EQ(log, (std::vector<std::string>{"second", "first.child", "first", "owner"}));
}

TEST(Component, DestroyingAnOwnedComponentTakesItOffItsOwner) {
  std::vector<std::string> log;
  {
    TLoggedComponent owner(nullptr, "owner", log);
    auto* a = new TLoggedComponent(&owner, "a", log);
    auto* b = new TLoggedComponent(&owner, "b", log);
    delete a;
    ASSERT_EQ(owner.ComponentCount(), 1);
    EXPECT_EQ(owner.Components(0), b);
  }
  // a is not destroyed a second time by its former owner.
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "owner"}));
}

// A component that destroys a sibling while it is itself being destroyed, as a form's part may
// free a partner: the owner's list must stay consistent under it.
class TSiblingKiller : public TComponent {
 public:
  TSiblingKiller(TComponent* AOwner, TComponent*& Sibling, int& Destroyed)
      : TComponent(AOwner), FSibling(Sibling), FDestroyed(Destroyed) {}
  ~TSiblingKiller() override {
    delete FSibling;
    FSibling = nullptr;
    ++FDestroyed;
  }

 private:
  TComponent*& FSibling;
  int& FDestroyed;
};

class TCounted : public TComponent {
 public:
  TCounted(TComponent* AOwner, int& Destroyed) : TComponent(AOwner), FDestroyed(Destroyed) {}
  ~TCounted() override { ++FDestroyed; }

 private:
  int& FDestroyed;
};

TEST(Component, AComponentMayDestroyASiblingWhileItsOwnerIsDestroyed) {
  int destroyed = 0;
  TComponent* sibling = nullptr;
  {
    TComponent owner(nullptr);
    sibling = new TCounted(&owner, destroyed);
    new TCounted(&owner, destroyed);
    new TSiblingKiller(&owner, sibling, destroyed);
  }
  EXPECT_EQ(destroyed, 3);
}

TEST(Component, ManyComponentsAreAllDestroyedOnce) {
  int destroyed = 0;
  {
    TComponent owner(nullptr);
    for (int i = 0; i < 100; ++i) new TCounted(&owner, destroyed);
    EXPECT_EQ(owner.ComponentCount(), 100);
  }
  EXPECT_EQ(destroyed, 100);
}

}  // namespace
