/*
 * Turns the two JSON texts of piece and layer kinds into records the board can rely on, and builds
 * pool templates from them. Get loads both on first use; an accepted row is read field by field
 * over a default record, corrected where a rule demands it, and stored under its kind. A reload
 * writes over the stored record in place, so pool templates that captured its address go on
 * working with the new values. Problems are logged and turn the load's result false, but the
 * usable rows stay in force.
 */
#include "board/Templates.h"

#include <nlohmann/json.hpp>

#include "board/Board.h"
#include "board/Item.h"
#include "board/Panel.h"
#include "engine/Debug.h"
#include "engine/JsonNumber.h"
#include "engine/Resources.h"

using Json = nlohmann::json;
using eng::Debug;

namespace {

// What the board relies on of a kind's template, whatever the data says.
struct PanelRule {
  bool (*applies)(PanelType);
  bool PanelTemplate::*flag;
  bool required;
  const char* why;
};
bool IsHole(PanelType p) { return p == PanelType::Default_Empty; }
bool IsWall(PanelType p) { return p == PanelType::Fixed; }
bool IsGenerator(PanelType p) { return IsGeneratorKind(p) || p == PanelType::Generator_Empty; }
bool IsSyrup(PanelType p) { return p == PanelType::Syrup; }
bool IsPotion(PanelType p) { return p == PanelType::MagicPotion; }
bool IsJam(PanelType p) { return p == PanelType::Jam; }
bool IsArtifact(PanelType p) { return IsArtifactKind(p); }
// The pastry test is a numeric range, so it needs the enum to keep GiantPastry_A to GiantPastry_D
// together; a kind inserted between them would fall under the rule too.
bool ReactsBeside(PanelType p) {
  return p == PanelType::RockCandy || (ToInt(p) >= ToInt(PanelType::GiantPastry_A) && ToInt(p) <= ToInt(PanelType::GiantPastry_D));
}

// LoadPanels runs these after a row's flags are read, so a default left by a missing key is held
// to them as well. A Jam row with CanPanelExplode true, for instance, is logged, stored with false
// and makes the load return false.
const PanelRule kPanelRules[] = {
    {IsHole, &PanelTemplate::CanHasItem, false, "a hole holds no piece"},
    {IsHole, &PanelTemplate::Destroyable, true, "a hole is no wall: the refill looks through it"},
    {IsWall, &PanelTemplate::CanHasItem, false, "a wall holds no piece"},
    {IsWall, &PanelTemplate::Destroyable, false, "a wall is not destroyable"},
    {IsGenerator, &PanelTemplate::CanHasItem, false, "a generator holds no piece"},
    {IsSyrup, &PanelTemplate::CanPanelExplode, false, "syrup is worn only by juice bottles, never by a layer hit"},
    {IsPotion, &PanelTemplate::CanPanelExplode, false, "a potion is used by the match step, never by a layer hit"},
    {IsJam, &PanelTemplate::CanPanelExplode, false, "jam is never worn down"},
    {IsArtifact, &PanelTemplate::CanPanelExplode, true, "an artifact answers the check after every hit"},
    {ReactsBeside, &PanelTemplate::CanActivatedByExplosion, true, "it reacts to matches beside it"},
};

struct ItemRule {
  bool (*applies)(ItemType);
  bool ItemTemplate::*flag;
  bool required;
  const char* why;
};
bool IsCandyMon(ItemType t) { return t == ItemType::CandyMon; }
bool IsColourless(ItemType t) {
  return t == ItemType::Rainbow || t == ItemType::CandyBall || t == ItemType::Spiral || t == ItemType::CandyMine ||
         t == ItemType::BonusBreaker || t == ItemType::BonusBomb || IsMissionCandyKind(t);
}
const ItemRule kItemRules[] = {
    {IsCandyMon, &ItemTemplate::IsExplodable, false, "the candy mon is not explodable"},
    {IsColourless, &ItemTemplate::IsMatchable, false, "a colourless piece never matches"},
};

// A missing key counts as success and leaves the default in place; only a value of another type
// fails. The numbers 0 and 1 are not taken for false and true.
bool ReadFlag(const Json& row, const char* key, bool& out, const std::string& where) {
  auto it = row.find(key);
  if (it == row.end()) return true;
  if (!it->is_boolean()) {
    Debug::LogError(Debug::Str("Templates: ", where, ".", key, " is not true or false; default kept"));
    return false;
  }
  out = it->get<bool>();
  return true;
}
// The type of the target field decides the reading: whole-number fields go through JsonWhole and
// others through JsonFloat. The field is written only once a value has been obtained, so a bad one
// leaves the default.
bool ReadNumber(const Json& row, const char* key, auto& out, const std::string& where) {
  auto it = row.find(key);
  if (it == row.end()) return true;
  using T = std::remove_reference_t<decltype(out)>;
  std::optional<T> v;
  if constexpr (std::is_integral_v<T>) v = eng::JsonWhole<T>(*it, true);
  else v = eng::JsonFloat(*it);
  if (!v) {
    Debug::LogError(Debug::Str("Templates: ", where, ".", key, " is not a number in range; default kept"));
    return false;
  }
  out = *v;
  return true;
}
bool ReadSprites(const Json& row, std::vector<std::string>& out, const std::string& where) {
  auto it = row.find("sprites");
  if (it == row.end()) return true;
  // The whole list is checked before anything is copied, so ["a", 3] is refused outright instead
  // of leaving one name behind. An empty list passes.
  bool ok = it->is_array();
  if (ok)
    for (const auto& s : *it) ok = ok && s.is_string();
  if (!ok) {
    Debug::LogError(Debug::Str("Templates: ", where, ".sprites is not a list of names; no pictures"));
    return false;
  }
  out.clear();
  for (const auto& s : *it) out.push_back(s.get<std::string>());
  return true;
}
bool ReadHandle(const Json& row, std::optional<PanelTemplate::Handle>& out, const std::string& where) {
  auto it = row.find("Handle");
  if (it == row.end()) return true;
  const Json* at = it->is_object() && it->contains("at") ? &(*it)["at"] : nullptr;
  const bool spriteOk = it->is_object() && it->contains("sprite") && (*it)["sprite"].is_string() &&
                        !(*it)["sprite"].get<std::string>().empty();
  const bool atOk = !at || (at->is_array() && at->size() == 2 && eng::JsonFloat((*at)[0]) && eng::JsonFloat((*at)[1]));
  if (!spriteOk || !atOk) {
    Debug::LogError(Debug::Str("Templates: ", where, ".Handle is not {\"sprite\": name, \"at\": [x, y]}; no handle"));
    return false;
  }
  PanelTemplate::Handle h;
  h.sprite = (*it)["sprite"].get<std::string>();
  if (at) {
    h.x = *eng::JsonFloat((*at)[0]);
    h.y = *eng::JsonFloat((*at)[1]);
  }
  out = h;
  return true;
}
// Catches a misspelt key, which would otherwise leave its field at the default without a word. The
// key is skipped, not the row, but the load still counts as failed.
bool WarnUnknownKeys(const Json& row, std::initializer_list<const char*> known, const std::string& where) {
  bool ok = true;
  for (auto it = row.begin(); it != row.end(); ++it) {
    bool found = false;
    for (const char* k : known) found = found || it.key() == k;
    if (!found) {
      Debug::LogWarning(Debug::Str("Templates: ", where, " has an unknown key \"", it.key(), "\""));
      ok = false;
    }
  }
  return ok;
}

// The kind's record, made on its first load and written over by a reload, so
// the objects pointing at it never dangle.
template <class T, auto Kind> const T& Keep(std::vector<std::unique_ptr<T>>& store, T&& fresh) {
  for (auto& r : store)
    if ((*r).*Kind == fresh.*Kind) {
      *r = std::move(fresh);
      return *r;
    }
  // The records live behind unique_ptr, so growth of the vector moves the pointers and not the
  // records, and addresses handed out earlier stay good.
  store.push_back(std::make_unique<T>(std::move(fresh)));
  return *store.back();
}

// The rows of one file: {"<listKey>": [ {...}, ... ]}.
const Json* RowsOf(const Json& doc, const char* listKey, const char* file) {
  // The contains test comes before the [] lookup because the const form of [] must not be given a
  // missing key. The result points into doc, so doc has to outlive its use.
  if (!doc.is_object() || !doc.contains(listKey) || !doc[listKey].is_array()) {
    Debug::LogError(Debug::Str("Templates: ", file, " has no list \"", listKey, "\""));
    return nullptr;
  }
  return &doc[listKey];
}

}  // namespace

TemplateTable& TemplateTable::Get() {
  static TemplateTable t;
  if (!t.loaded_) t.LoadFromResources();
  return t;
}

bool TemplateTable::LoadFromResources() {
  auto items = eng::Resources::LoadText("Data/Templates/Items");
  auto panels = eng::Resources::LoadText("Data/Templates/Panels");
  if (!items) Debug::LogError("Templates: resource \"Data/Templates/Items\" not found");
  if (!panels) Debug::LogError("Templates: resource \"Data/Templates/Panels\" not found");
  // Load stands first in the test so that it runs even when a resource is missing; the other text
  // can still supply its kinds.
  return Load(items.value_or(""), panels.value_or("")) && items && panels;
}

bool TemplateTable::Load(const std::string& itemsJson, const std::string& panelsJson) {
  // Set at once and whatever the outcome, so Get does not try broken data again on each call.
  loaded_ = true;
  BumpPanelTemplateEpoch();
  // The two results are joined only at the end: with && between the calls, a fault in the pieces
  // would leave the layers unloaded.
  bool a = LoadItems(itemsJson);
  bool b = LoadPanels(panelsJson);
  // Pool templates made earlier are kept and only marked. A kind whose row has gone gives null
  // until a later load brings it back, and then the same pool template serves again.
  for (auto& e : itemPools_) e.loaded = FindItem(e.kind) != nullptr;
  for (auto& e : panelPools_) e.loaded = FindPanel(e.kind) != nullptr;
  return a && b;
}

bool TemplateTable::LoadItems(const std::string& text) {
  // Cleared before the parse, so a failure leaves no piece kinds rather than the former ones.
  // itemStore_ is left alone because pool templates point at its records.
  items_.clear();
  Json doc = Json::parse(text, nullptr, false);
  if (doc.is_discarded()) {
    Debug::LogError("Templates: Items is not JSON; no piece kinds");
    return false;
  }
  const Json* rows = RowsOf(doc, "items", "Items");
  if (!rows) return false;
  bool ok = true;
  for (size_t i = 0; i < rows->size(); ++i) {
    const Json& row = (*rows)[i];
    std::string where = "items[" + std::to_string(i) + "]";
    std::optional<ItemType> kind;
    if (row.is_object() && row.contains("itemType") && row["itemType"].is_string())
      kind = EnumNames<ItemType>::FromName(row["itemType"].get<std::string>());
    // None and CombinableItemEnd are names of the enum but not kinds of piece, so they are refused
    // like an unknown name.
    if (!kind || *kind == ItemType::None || *kind == ItemType::CombinableItemEnd) {
      Debug::LogError(Debug::Str("Templates: ", where, " names no piece kind; row left out"));
      ok = false;
      continue;
    }
    where = Debug::Str("Items.", ToName(*kind));
    // items_ was emptied at the start, so only rows of this text count as duplicates; a record
    // kept from an earlier load does not.
    if (FindItem(*kind)) {
      Debug::LogWarning(Debug::Str("Templates: ", where, " appears twice; the first row is used"));
      ok = false;
      continue;
    }
    ItemTemplate t;
    t.itemType = *kind;
    // &= does not short-circuit, so the readers that follow run even after a failure and one load
    // can report several faults in a row. Keys are matched letter for letter: the data has to say
    // "destoryedScore" as spelt here.
    ok &= WarnUnknownKeys(row, {"itemType", "sprites", "createdScore", "destoryedScore", "destroyDelayTime",
                                "IsMatchable", "IsSwitchable", "IsDropable", "IsExplodable",
                                "CanActivatedByExplosion", "HasNextItem"},
                          where);
    ok &= ReadSprites(row, t.sprites, where);
    ok &= ReadNumber(row, "createdScore", t.createdScore, where);
    ok &= ReadNumber(row, "destoryedScore", t.destoryedScore, where);
    ok &= ReadNumber(row, "destroyDelayTime", t.destroyDelayTime, where);
    ok &= ReadFlag(row, "IsMatchable", t.IsMatchable, where);
    ok &= ReadFlag(row, "IsSwitchable", t.IsSwitchable, where);
    ok &= ReadFlag(row, "IsDropable", t.IsDropable, where);
    ok &= ReadFlag(row, "IsExplodable", t.IsExplodable, where);
    ok &= ReadFlag(row, "CanActivatedByExplosion", t.CanActivatedByExplosion, where);
    ok &= ReadFlag(row, "HasNextItem", t.HasNextItem, where);
    for (const auto& r : kItemRules)
      if (r.applies(t.itemType) && t.*r.flag != r.required) {
        Debug::LogError(Debug::Str("Templates: ", where, " corrected: ", r.why));
        t.*r.flag = r.required;
        ok = false;
      }
    if (t.destroyDelayTime < 0) {
      Debug::LogError(Debug::Str("Templates: ", where, ".destroyDelayTime below 0; 0 used"));
      t.destroyDelayTime = 0;
      ok = false;
    }
    // From here FindItem sees the kind, which is what the duplicate test on later rows depends on.
    // t has been moved from and is finished with.
    items_.push_back(Keep<ItemTemplate, &ItemTemplate::itemType>(itemStore_, std::move(t)));
  }
  // Gathers the kinds without a usable row into one message, separated by commas. The load then
  // reports failure, yet the kinds that did load stay usable.
  std::string missing;
  for (const auto& e : AllItemKinds())
    if (!FindItem(e)) missing += std::string(missing.empty() ? "" : ", ") + ToName(e);
  if (!missing.empty()) {
    Debug::LogError("Templates: no template for piece kind(s) " + missing);
    ok = false;
  }
  return ok;
}

bool TemplateTable::LoadPanels(const std::string& text) {
  panels_.clear();
  Json doc = Json::parse(text, nullptr, false);
  if (doc.is_discarded()) {
    Debug::LogError("Templates: Panels is not JSON; no layer kinds");
    return false;
  }
  const Json* rows = RowsOf(doc, "panels", "Panels");
  if (!rows) return false;
  bool ok = true;
  for (size_t i = 0; i < rows->size(); ++i) {
    const Json& row = (*rows)[i];
    std::string where = "panels[" + std::to_string(i) + "]";
    std::optional<PanelType> kind;
    if (row.is_object() && row.contains("panelType") && row["panelType"].is_string())
      kind = EnumNames<PanelType>::FromName(row["panelType"].get<std::string>());
    // No name is held back here as None is for pieces: a name found in the PanelType table counts
    // as a kind.
    if (!kind) {
      Debug::LogError(Debug::Str("Templates: ", where, " names no layer kind; row left out"));
      ok = false;
      continue;
    }
    where = Debug::Str("Panels.", ToName(*kind));
    if (FindPanel(*kind)) {
      Debug::LogWarning(Debug::Str("Templates: ", where, " appears twice; the first row is used"));
      ok = false;
      continue;
    }
    PanelTemplate t;
    t.panelType = *kind;
    ok &= WarnUnknownKeys(row, {"panelType", "sprites", "destoryedScore", "DESTROY_TIME", "CanHasItem", "CanGoOut",
                                "Matchable", "Switchable", "CanItemExplode", "CanPanelExplode", "Destroyable",
                                "CanActivatedByExplosion", "CanHasMissionPanel", "Handle"},
                          where);
    ok &= ReadSprites(row, t.sprites, where);
    ok &= ReadHandle(row, t.handle, where);
    ok &= ReadNumber(row, "destoryedScore", t.destoryedScore, where);
    ok &= ReadNumber(row, "DESTROY_TIME", t.DESTROY_TIME, where);
    ok &= ReadFlag(row, "CanHasItem", t.CanHasItem, where);
    ok &= ReadFlag(row, "CanGoOut", t.CanGoOut, where);
    ok &= ReadFlag(row, "Matchable", t.Matchable, where);
    ok &= ReadFlag(row, "Switchable", t.Switchable, where);
    ok &= ReadFlag(row, "CanItemExplode", t.CanItemExplode, where);
    ok &= ReadFlag(row, "CanPanelExplode", t.CanPanelExplode, where);
    ok &= ReadFlag(row, "Destroyable", t.Destroyable, where);
    ok &= ReadFlag(row, "CanActivatedByExplosion", t.CanActivatedByExplosion, where);
    ok &= ReadFlag(row, "CanHasMissionPanel", t.CanHasMissionPanel, where);
    // A kind can fall under more than one rule: Default_Empty is tested for both CanHasItem and
    // Destroyable, and each wrong flag is corrected and logged on its own.
    for (const auto& r : kPanelRules)
      if (r.applies(t.panelType) && t.*r.flag != r.required) {
        Debug::LogError(Debug::Str("Templates: ", where, " corrected: ", r.why));
        t.*r.flag = r.required;
        ok = false;
      }
    // a removed layer waits 0.15 s before its destroy time runs on
    if (t.DESTROY_TIME < 0.15f) {
      Debug::LogError(Debug::Str("Templates: ", where, ".DESTROY_TIME below 0.15; 0.15 used"));
      t.DESTROY_TIME = 0.15f;
      ok = false;
    }
    panels_.push_back(Keep<PanelTemplate, &PanelTemplate::panelType>(panelStore_, std::move(t)));
  }
  std::string missing;
  for (const auto& e : AllPanelKinds())
    if (!FindPanel(e)) missing += std::string(missing.empty() ? "" : ", ") + ToName(e);
  if (!missing.empty()) {
    Debug::LogError("Templates: no template for layer kind(s) " + missing);
    ok = false;
  }
  return ok;
}

const ItemTemplate* TemplateTable::FindItem(ItemType t) const {
  for (const ItemTemplate& r : items_)
    if (r.itemType == t) return &r;
  return nullptr;
}

const PanelTemplate* TemplateTable::FindPanel(PanelType t) const {
  for (const PanelTemplate& r : panels_)
    if (r.panelType == t) return &r;
  return nullptr;
}

namespace {
// The kind's pool template, made on first use; null while the kind is not loaded.
template <class Pools, class K, class Row>
const PoolTemplate* PoolOf(Pools& pools, K kind, const TemplateTable& table,
                           const Row* (TemplateTable::*find)(K) const, const char* prefix,
                           eng::Node* (*make)(const Row&, eng::Node*)) {
  // An entry that is found ends the search even when it is marked not loaded: null is returned and
  // no second pool template is made for the kind.
  for (const auto& e : pools)
    if (e.kind == kind) return e.loaded ? e.pool.get() : nullptr;
  const Row* row = (table.*find)(kind);
  if (!row) return nullptr;
  auto p = std::make_unique<PoolTemplate>();
  p->name = std::string(prefix) + ToName(kind);
  // Captures the record's address and not a copy, so objects made after a reload get the new
  // values. This rests on Keep writing over records in place.
  p->make = [row, make](eng::Node* parent) { return make(*row, parent); };
  pools.push_back({kind, true, std::move(p)});
  return pools.back().pool.get();
}
}  // namespace

const PoolTemplate* TemplateTable::ItemPoolTemplate(ItemType t) {
  return PoolOf(itemPools_, t, *this, &TemplateTable::FindItem, "Item_", MakeItemObject);
}

const PoolTemplate* TemplateTable::PanelPoolTemplate(PanelType t) {
  return PoolOf(panelPools_, t, *this, &TemplateTable::FindPanel, "Panel_", MakePanelObject);
}

const PoolTemplate* TemplateTable::CellPoolTemplate() {
  // Cells have no row in the data, so this template is made once and a reload does not touch it.
  if (!cellPool_) {
    cellPool_ = std::make_unique<PoolTemplate>();
    cellPool_->name = "Board";
    cellPool_->isCell = true;
    cellPool_->make = [](eng::Node* parent) -> eng::Node* { return eng::Node::Create<Board>("Board", parent); };
  }
  return cellPool_.get();
}
