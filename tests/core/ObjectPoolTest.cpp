/*
 * Tests lending and returning of pooled nodes, and the lookup of the current object of a kind. A
 * template is a make function with flags; GetObject lends an idle copy under the given parent or
 * makes a new one, and Restore or plain deactivation makes it available again. Node::Destroy takes
 * effect for both pool and lookup at once, while the node itself is held until the frame ends.
 */
#include <gtest/gtest.h>

#include "core/Current.h"
#include "core/ObjectPool.h"
#include "engine/Debug.h"
#include "engine/Engine.h"

using eng::Node;

namespace {
// Counts its wake-ups and enables, so a test can tell a reused object from a new one and see how
// often it was switched on.
struct Piece : Node {
  int awakes = 0, enables = 0;
  // Holds the parent seen during the latest enable, which shows whether reparenting came before
  // activation.
  Node* parentAtEnable = nullptr;
  void Awake() override { ++awakes; }
  void OnEnable() override {
    ++enables;
    parentAtEnable = parent();
  }
};
struct CellLike : Node {};

struct PoolFixture : ::testing::Test {
  eng::Engine engine;
  ObjectPool* pool = Node::Create<ObjectPool>("ObjectPool", nullptr);
  Node* field = Node::Create<Node>("field", nullptr);
  PoolTemplate piece{"piece", [](Node* p) { return p->AddChild<Piece>("piece"); }};
  // Differs from piece in its type and in the closing true; Restore_All is expected to leave such
  // objects lent.
  PoolTemplate cell{"cell", [](Node* p) { return p->AddChild<CellLike>("cell"); }, true};
};
using ObjectPoolTest = PoolFixture;
}  // namespace

TEST_F(ObjectPoolTest, LendsFromAFreshTemplateAndGrows) {
  EXPECT_EQ(Current<ObjectPool>(), pool);
  auto* a = pool->GetObject<Piece>(&piece, field);
  ASSERT_NE(a, nullptr);
  // No CreatePool call came before: the first request sets up the pool and makes one copy.
  EXPECT_EQ(pool->PoolSize(&piece), 1);
  EXPECT_TRUE(a->activeInHierarchy());
  EXPECT_EQ(a->parent(), field);
  EXPECT_EQ(a->parentAtEnable, field);  // its enable handling sees the new parent
  auto* b = pool->GetObject<Piece>(&piece, field);
  EXPECT_NE(a, b);
  EXPECT_EQ(pool->PoolSize(&piece), 2);
  pool->Restore(a);
  EXPECT_FALSE(a->activeSelf());
  EXPECT_EQ(a->parent(), pool);
  EXPECT_EQ(pool->GetObject<Piece>(&piece, field), a);  // the returned one is lent next
  EXPECT_EQ(pool->PoolSize(&piece), 2);
  EXPECT_EQ(a->awakes, 1);  // made once, reused
}

TEST_F(ObjectPoolTest, CreatePoolTwiceKeepsTheFirst) {
  EXPECT_TRUE(pool->CreatePool(&piece, 3));
  EXPECT_FALSE(pool->CreatePool(&piece, 5));
  EXPECT_FALSE(pool->CreatePool(nullptr, 1));
  EXPECT_EQ(pool->PoolSize(&piece), 3);
  // Shares its make function with piece yet gets a pool of its own, so the template object is the
  // key. Size 0 still counts as a pool.
  PoolTemplate empty{"e", piece.make};
  EXPECT_TRUE(pool->CreatePool(&empty, 0));
  EXPECT_TRUE(pool->HasPool(&empty));
  auto* p = pool->GetObject<Piece>(&piece, field);
  EXPECT_EQ(p->awakes, 1);
  EXPECT_EQ(p->enables, 2);  // once when made (then deactivated), once when lent
}

TEST_F(ObjectPoolTest, ForeignObjectsAndSelfDeactivation) {
  auto* foreign = Node::Create<Piece>("foreign", field);
  // Restore takes in a node the pool never made: it is switched off and moved under the pool, but
  // not lent out as a piece later.
  pool->Restore(foreign);
  EXPECT_EQ(foreign->parent(), pool);
  EXPECT_FALSE(foreign->activeSelf());
  auto* lent = pool->GetObject<Piece>(&piece, field);
  EXPECT_NE(lent, foreign);

  lent->setLocalScale({2, 2, 2});
  // Being inactive is enough to count as returned, without a Restore call.
  lent->SetActive(false);  // gone back on its own, still under field
  Node* other = Node::Create<Node>("other", nullptr);
  EXPECT_EQ(pool->GetObject<Piece>(&piece, other), lent);
  EXPECT_EQ(lent->parent(), other);
  EXPECT_FLOAT_EQ(lent->localScale().x, 2);  // nothing else is reset
}

TEST_F(ObjectPoolTest, RestoreAllSparesCellsAndSkipsDeadEntries) {
  auto* c = pool->GetObject(&cell, field);
  auto* p1 = pool->GetObject(&piece, field);
  auto* p2 = pool->GetObject(&piece, field);
  // Destroyed while lent, so Restore_All meets an entry it has to pass over.
  Node::Destroy(p1);
  pool->Restore_All();
  EXPECT_TRUE(c->activeSelf());
  EXPECT_EQ(c->parent(), field);
  EXPECT_FALSE(p2->activeSelf());
  EXPECT_EQ(p2->parent(), field);  // keeps its parent until lent again
  engine.Step();
  EXPECT_EQ(pool->GetObject(&piece, field), p2);
  EXPECT_EQ(pool->PoolSize(&piece), 1);  // the destroyed entry was dropped on the way
}

// No frame step runs here, so p1 is still in memory and inactive. It was also returned first,
// which makes it the likely pick if the lookup tested for inactivity alone.
TEST_F(ObjectPoolTest, AnObjectDestroyedInThePoolIsNeverLentEvenBeforeItGoes) {
  auto* p1 = pool->GetObject(&piece, field);
  auto* p2 = pool->GetObject(&piece, field);
  pool->Restore(p1);
  pool->Restore(p2);
  Node::Destroy(p1);  // still held until the frame ends
  EXPECT_EQ(pool->GetObject(&piece, field), p2);
  EXPECT_EQ(pool->PoolSize(&piece), 1);
}

TEST_F(ObjectPoolTest, InactiveTemplateCopiesNeverWakeUntilLent) {
  PoolTemplate sleepy{"sleepy", piece.make, false, false};
  pool->CreatePool(&sleepy, 2);
  auto* p = pool->GetObject<Piece>(&sleepy, field);
  EXPECT_EQ(p->awakes, 1);
  // One enable instead of the two seen with an ordinary template, because the copy was not active
  // when it was made.
  EXPECT_EQ(p->enables, 1);
}

namespace {
struct Keeper : Node {
  void Awake() override { SetCurrent<Keeper>(this); }
};
// DerivedKind inherits CurrentKind, so looking it up goes to BaseKind's slot and then checks the
// type of what is there.
struct BaseKind : Node {
  using CurrentKind = BaseKind;
  void Awake() override { SetCurrent<BaseKind>(this); }
};
struct DerivedKind : BaseKind {};
}  // namespace

TEST(CurrentTest, ALookupNeverMakesOneAndTheOneFoundGoesWithItsScene) {
  eng::Engine engine;
  engine.RegisterScene("next", [] {});
  EXPECT_EQ(Current<Keeper>(), nullptr);
  EXPECT_TRUE(Node::FindObjectsOfType<Keeper>().empty());
  auto* k = Node::Create<Keeper>("Keeper", nullptr);
  EXPECT_EQ(Current<Keeper>(), k);
  engine.LoadScene("next");
  // The lookup is checked after this step, by which time the scene change has removed the old
  // scene's nodes.
  engine.Step();
  EXPECT_EQ(Current<Keeper>(), nullptr);
  EXPECT_TRUE(Node::FindObjectsOfType<Keeper>().empty());
}

TEST(CurrentTest, ADerivedKindIsACheckedViewOfItsBasesSlot) {
  eng::Engine engine;
  auto* b = Node::Create<BaseKind>("Base", nullptr);
  EXPECT_EQ(Current<BaseKind>(), b);
  EXPECT_EQ(Current<DerivedKind>(), nullptr);
  // The inherited Awake puts the derived object into the shared slot, replacing b.
  auto* d = Node::Create<DerivedKind>("Derived", nullptr);
  EXPECT_EQ(Current<BaseKind>(), d);
  EXPECT_EQ(Current<DerivedKind>(), d);
  // The slot is empty at once, without a frame step, and does not fall back to b, which has to be
  // set again by hand.
  Node::Destroy(d);
  EXPECT_EQ(Current<BaseKind>(), nullptr);
  EXPECT_EQ(Current<DerivedKind>(), nullptr);
  SetCurrent<BaseKind>(b);
  EXPECT_EQ(Current<BaseKind>(), b);
  SetCurrent<BaseKind>(nullptr);
  EXPECT_EQ(Current<BaseKind>(), nullptr);
}
