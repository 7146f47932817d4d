// A cell answers its layer questions from a summary kept beside its layers:
// whatever changes the layers (added, taken off, carried to another cell,
// pointed at another record, records reloaded) the answers must stay those of
// a fresh look at the layers.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>

#include "BoardTestSupport.h"
#include "board/Templates.h"
#include "engine/Debug.h"
#include "engine/Resources.h"

namespace {

using Flag = bool PanelTemplate::*;

// On a cell without layers this is true, because all_of over nothing holds, so the summary of a
// bare cell must answer true as well.
bool AllHave(const Board* b, Flag f) {
  return std::all_of(b->Panels.begin(), b->Panels.end(), [f](const Panel* p) { return p->Template().*f; });
}
// On a cell without layers this is false. The predicate gets the layer next to its record because
// the hole question looks at the layer and not at the record.
template <class Pred> bool SomeHas(const Board* b, Pred pred) {
  return std::any_of(b->Panels.begin(), b->Panels.end(), [&](const Panel* p) { return pred(p->Template(), p); });
}

// One question put two ways: asked points to the cell's own method, and fresh works the same
// answer out from the layers as they stand now.
struct Question {
  const char* name;
  bool (Board::*asked)() const;
  std::function<bool(const Board*)> fresh;
};

const std::vector<Question>& Questions() {
  static const std::vector<Question> q = {
      {"CanHasItem", &Board::IsPanelCanHasItem, [](const Board* b) { return AllHave(b, &PanelTemplate::CanHasItem); }},
      {"CanGoOut", &Board::IsPanelCanGoOut, [](const Board* b) { return AllHave(b, &PanelTemplate::CanGoOut); }},
      {"Matchable", &Board::IsPanelMatchable, [](const Board* b) { return AllHave(b, &PanelTemplate::Matchable); }},
      {"Switchable", &Board::IsPanelSwitchable, [](const Board* b) { return AllHave(b, &PanelTemplate::Switchable); }},
      {"CanItemExplode", &Board::IsPanelCanItemExplode,
       [](const Board* b) { return AllHave(b, &PanelTemplate::CanItemExplode); }},
      {"CanExplode", &Board::IsPanelCanExplode, [](const Board* b) { return AllHave(b, &PanelTemplate::CanPanelExplode); }},
      {"Destroyable", &Board::IsPanelDestroyable, [](const Board* b) { return AllHave(b, &PanelTemplate::Destroyable); }},
      {"CanActivatedByExplosion", &Board::IsPanelCanActivatedByExplosion,
       [](const Board* b) { return SomeHas(b, [](const PanelTemplate& t, const Panel*) { return t.CanActivatedByExplosion; }); }},
      {"CanHasMissionPanel", &Board::IsPanelCanHasMissionPanel,
       [](const Board* b) { return SomeHas(b, [](const PanelTemplate& t, const Panel*) { return t.CanHasMissionPanel; }); }},
      {"Fixed", &Board::IsPanelFixed,
       [](const Board* b) {
         // Both halves must hold on the same layer. A layer that holds no item but is destroyable,
         // together with one that holds items and is not destroyable, does not make a cell fixed.
         // A summary that kept the two flags apart and joined them later would get this wrong, and
         // the same goes for the two questions below.
         return SomeHas(b, [](const PanelTemplate& t, const Panel*) { return !t.CanHasItem && !t.Destroyable; });
       }},
      {"Cage", &Board::IsPanelCage,
       [](const Board* b) {
         return SomeHas(b, [](const PanelTemplate& t, const Panel*) { return t.CanHasItem && !t.CanGoOut; });
       }},
      {"NeverMission", &Board::IsPanelNeverMission,
       [](const Board* b) {
         return SomeHas(b, [](const PanelTemplate& t, const Panel*) { return !t.CanHasMissionPanel && !t.Destroyable; });
       }},
      {"Hole", &Board::IsHole,
       [](const Board* b) {
         // Read from the layer's own panelType and not from its record.
         return SomeHas(b, [](const PanelTemplate&, const Panel* p) { return p->panelType == PanelType::Default_Empty; });
       }},
      {"ItemCanDrop (no piece)", &Board::IsItemCanDrop,
       [](const Board* b) { return AllHave(b, &PanelTemplate::CanHasItem) && AllHave(b, &PanelTemplate::CanGoOut); }},
  };
  return q;
}

class LayerSummary : public BoardScene {
 protected:
  // The reload step leaves changed flags in the table, which is reached through Get() and so
  // outlasts this fixture. The shipped records go back in before the scene comes down, or later
  // tests in the process would run on the changed ones.
  void TearDown() override {
    TemplateTable::Get().LoadFromResources();
    BoardScene::TearDown();
  }
  // Records layers are pointed at; they outlive the scene's layers.
  std::deque<PanelTemplate> records;

  // Looks at every cell and not just the one picked, since carrying a layer touches two cells and
  // a reload can touch many. A failed ASSERT leaves only this helper, so the calling loop has to
  // ask HasFatalFailure itself.
  void ExpectFresh(const std::string& after) {
    for (Board* b : mm->Boards)
      for (const Question& q : Questions())
        ASSERT_EQ((b->*q.asked)(), q.fresh(b))
            << q.name << " of (" << b->X << ", " << b->Y << ") with " << b->Panels.size() << " layers, after " << after;
  }
};

// Random changes from a fixed seed, so a failure named by its step comes back at that step on the
// next run.
TEST_F(LayerSummary, AnswersFollowEveryChangeOfTheLayers) {
  LayOutEmpty();
  std::vector<PanelType> kinds;
  for (const PanelTemplate& t : TemplateTable::Get().panels())
    if (!IsSpecialPanelKind(t.panelType)) kinds.push_back(t.panelType);
  // Also keeps pick from being called with 0, where the modulo would be undefined.
  ASSERT_GT(kinds.size(), 10u);
  std::mt19937 rng(14);
  auto pick = [&](size_t n) { return size_t(rng() % n); };
  auto cell = [&] { return mm->Boards[pick(mm->Boards.size())]; };
  auto coin = [&] { return rng() % 2 == 0; };
  eng::LogCapture quiet;  // kinds laid out of their context log
  // Kept unchanged for the whole run: each reload edits a fresh copy, so changed records do not
  // pile up in the text.
  const std::string shippedPanels = *eng::Resources::LoadText("Data/Templates/Panels");
  const std::string items = *eng::Resources::LoadText("Data/Templates/Items");
  for (int step = 0; step < 1500 && !HasFatalFailure(); ++step) {
    Board* b = cell();
    std::string what;
    // Case 7 can be drawn only on steps 49, 99, 149 and so on, which is 30 of the 1500 steps and
    // then one chance in eight. The other steps draw from 0 to 6, with two of the seven adding a
    // layer so that the board does not run bare.
    switch (pick(step % 50 == 49 ? 8 : 7)) {
      case 0:
      case 1: {
        const PanelType k = kinds[pick(kinds.size())];
        b->GenPanel(k, 1 + int(pick(3)), 0, std::nullopt);
        what = "adding " + std::string(ToName(k));
        break;
      }
      case 2:
        // Takes off by kind, where case 3 names one layer by its pointer.
        if (!b->Panels.empty()) b->DestroyPanel(b->Panels[pick(b->Panels.size())]->panelType);
        what = "taking a kind off";
        break;
      case 3:
        if (!b->Panels.empty()) b->DestroyPanel(b->Panels[pick(b->Panels.size())]);
        what = "taking a layer off";
        break;
      case 4:
        // carried on, the way a belt moves its cargo
        if (Board* to = cell(); to != b && !b->Panels.empty()) {
          auto it = b->Panels.begin() + long(pick(b->Panels.size()));
          // The pointer is taken out before the erase, which leaves the iterator unusable.
          Panel* l = *it;
          // The move goes through the Panels lists themselves and not through a method of either
          // cell, so both summaries have to follow a change nobody announced to them.
          b->Panels.erase(it);
          l->board = to;
          to->Panels.push_back(l);
        }
        what = "carrying a layer to another cell";
        break;
      case 5:
        if (!b->Panels.empty()) {
          // The copy comes from one random layer and goes to another, possibly of a different
          // kind. A deque keeps earlier records where they are when it grows; in a vector, layers
          // pointed at them could be left with dangling references.
          PanelTemplate& r = records.emplace_back(b->Panels[pick(b->Panels.size())]->Template());
          r.CanHasItem = coin(), r.CanGoOut = coin(), r.Destroyable = coin(), r.Matchable = coin();
          r.CanHasMissionPanel = coin(), r.CanActivatedByExplosion = coin();
          b->Panels[pick(b->Panels.size())]->SetTemplate(r);
        }
        what = "pointing a layer at another record";
        break;
      case 6:
        // Acts on one draw in ten only, as cells cleared more often would leave cases 2 to 5
        // little to work on.
        if (rng() % 10 == 0) b->DestroyPanel();
        what = "clearing a cell";
        break;
      case 7: {
        // a reload rewrites the records in place: flip the flags of a kind on the board
        const PanelType k = kinds[pick(kinds.size())];
        std::string p = shippedPanels;
        // The new record goes directly behind the first bracket, ahead of the shipped ones, which
        // is why it ends in a comma.
        p.insert(p.find('[') + 1, "{\"panelType\":\"" + std::string(ToName(k)) + "\",\"CanHasItem\":" +
                                      (coin() ? "true" : "false") + ",\"CanGoOut\":" + (coin() ? "true" : "false") +
                                      ",\"Destroyable\":" + (coin() ? "true" : "false") + "},");
        TemplateTable::Get().Load(items, p);
        what = "reloading with " + std::string(ToName(k)) + " changed";
        break;
      }
    }
    ExpectFresh(what + " (step " + std::to_string(step) + ")");
  }
  // and a level laid out again over the scrambled cells
  LayOut(Fixture("layers"));
  // The cells still carry whatever the random steps left, so this shows that a new level does not
  // inherit answers from the old layers.
  ExpectFresh("laying a level out");
}

}  // namespace
