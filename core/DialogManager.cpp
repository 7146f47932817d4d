/*
 * Turns dialog ids into live nodes and keeps the open ones ordered. Open goes through Prepare,
 * which reuses the node in m_dialogList or has Load build one from a template; a BackBaseDialog is
 * then pushed on m_backDialogList and raised above the others. Closing hides the node and takes it
 * off that stack. Both containers hold handles whose node may be gone, so a stored entry can still
 * give null. SetBackground has to run after the stack changes, and OnBackKey acts on the same
 * stack.
 */
#include "core/DialogManager.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/FramePort.h"
#include "core/GameManager.h"
#include "core/NoticePop.h"
#include "core/NormalPop.h"
#include "core/OneButtonPopup.h"
#include "core/SoundManager.h"
#include "core/TwoButtonPopup.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/JsonNumber.h"
#include "engine/Resources.h"

using eng::Debug;

namespace {

std::map<std::string, DialogManager::Factory>& Classes() {
  // Built on first use, so RegisterClass can also be called from another file's static
  // initialiser. Classes other than these four must be registered before their first Open.
  static std::map<std::string, DialogManager::Factory> classes = {
      {"OneButtonPopup", &DialogManager::MakeDialog<OneButtonPopup>},
      {"TwoButtonPopup", &DialogManager::MakeDialog<TwoButtonPopup>},
      {"NoticePop", &DialogManager::MakeDialog<NoticePop>},
      {"NormalPop", &DialogManager::MakeDialog<NormalPop>},
  };
  return classes;
}

std::map<std::string, nlohmann::json>& Templates() {
  static std::map<std::string, nlohmann::json> templates;
  return templates;
}

// Needs an array of at least two entries, otherwise the whole default is returned. A missing or
// unreadable component falls back on its own: [3, 4] with default (1, 1, 1) gives (3, 4, 1).
eng::Vec3 ReadVec3(const nlohmann::json& tpl, const char* key, eng::Vec3 def) {
  auto it = tpl.find(key);
  if (it == tpl.end() || !it->is_array() || it->size() < 2) return def;
  auto num = [&](size_t i, float d) {
    return i < it->size() ? eng::JsonFloat((*it)[i]).value_or(d) : d;
  };
  return {num(0, def.x), num(1, def.y), num(2, def.z)};
}

void PlayPopupSound() { if (SoundManager* sm = Current<SoundManager>()) sm->PlayEffect("popup"); }

}  // namespace

void DialogManager::RegisterClass(const std::string& className, Factory factory) {
  Classes()[className] = std::move(factory);
}

std::string DialogManager::ClassOf(const nlohmann::json& tpl) {
  return tpl.value("class", "Dialog");
}

// The template must be a JSON object: LoadTemplate checks that only for file text, and value() in
// Load throws on other kinds.
void DialogManager::RegisterTemplate(const std::string& name, nlohmann::json tpl) { Templates()[name] = std::move(tpl); }

void DialogManager::ClearRegisteredTemplates() { Templates().clear(); }

std::optional<nlohmann::json> DialogManager::LoadTemplate(const std::string& name) {
  if (auto it = Templates().find(name); it != Templates().end()) return it->second;
  auto text = eng::Resources::LoadText("UI/" + name);
  if (!text) return std::nullopt;
  try {
    auto tpl = nlohmann::json::parse(*text);
    if (tpl.is_object()) return tpl;
    Debug::LogError("Dialog template UI/" + name + " is not an object");
  } catch (const std::exception& e) {
    Debug::LogError("Dialog template UI/" + name + " could not be read: " + e.what());
  }
  return std::nullopt;
}

void DialogManager::Awake() {
  SetCurrent<DialogManager>(this);
  isPause = false;
  ListenToBackKey();
}

void DialogManager::Update() { ListenToBackKey(); }

void DialogManager::ListenToBackKey() {
  eng::Input* in = eng::Input::Get();
  // Update calls this repeatedly, but it registers once per Input object. If Input appears after
  // Awake or is replaced, the next Update registers with the new one.
  if (in == listenedInput_) return;
  listenedInput_ = in;
  if (!in) return;
  // The listener captures a handle instead of this, so a call made after the node is gone finds
  // null and returns false.
  eng::Handle<DialogManager> self(this);
  backKeyListener_ = in->AddBackListener([self] {
    DialogManager* dm = self.get();
    if (!dm || !dm->activeInHierarchy()) return false;
    dm->OnBackKey();
    return true;
  });
}

void DialogManager::OnDestroy() {
  // The listener number was given out by listenedInput_, so it is handed back only while that same
  // Input is current.
  if (eng::Input* in = eng::Input::Get(); in && in == listenedInput_) in->RemoveBackListener(backKeyListener_);
  listenedInput_ = nullptr;
}

BaseDialog* DialogManager::Load(DialogIds id) {
  const std::string name(DialogIdName(id));
  if (name.empty()) return nullptr;
  auto tpl = LoadTemplate(name);
  if (!tpl) {
    Debug::LogWarning("Dialog template UI/" + name + " doesn't exist");
    return nullptr;
  }
  eng::Node* parent = m_dialogRoot ? m_dialogRoot.get() : this;
  // Unlike ClassOf, the fallback is the id's own name: an OptionPopup template without "class"
  // needs a factory registered as "OptionPopup".
  const std::string cls = tpl->value("class", name);
  eng::Node* made = nullptr;
  auto it = Classes().find(cls);
  if (it != Classes().end()) {
    eng::Guard("dialog template", [&] { made = it->second(parent, *tpl); });
  } else {
    // An unregistered class gets a plain node, which is laid out and then turned down by the
    // BaseDialog cast below.
    made = eng::Node::Create<eng::Node>(name, parent);
  }
  if (!made) return nullptr;
  made->setName(name);
  made->setLocalPosition(ReadVec3(*tpl, "position", {}));
  made->setLocalScale(ReadVec3(*tpl, "scale", eng::Vec3::one()));
  made->setLocalRotation(0);
  auto* dialog = dynamic_cast<BaseDialog*>(made);
  if (!dialog) {
    Debug::LogError("Dialog template UI/" + name + " carries no dialog");
    return nullptr;
  }
  if (auto d = tpl->find("depth"); d != tpl->end())
    if (auto depth = eng::JsonWhole<int>(*d)) dialog->setDepth(*depth);
  // Also overwrites the entry of a dialog whose node is gone, which is how Prepare comes to make
  // it afresh.
  m_dialogList[id] = eng::Handle<BaseDialog>(dialog);
  return dialog;
}

BaseDialog* DialogManager::Prepare(DialogIds id) {
  BaseDialog* dialog = GetDialog(id);
  return dialog ? dialog : Load(id);
}

BaseDialog* DialogManager::Open(DialogIds id) {
  BaseDialog* dialog = Prepare(id);
  if (!dialog) return nullptr;
  // Opened again while its close still plays (from its own button's action):
  // that close ends now, or its end would take the new opening down with it.
  if (dialog->closePending()) dialog->SetActive(false);
  if (!dialog->activeSelf()) dialog->SetActive(true);
  PlayPopupSound();
  if (auto* back = dynamic_cast<BackBaseDialog*>(dialog)) {
    // Taken off first so that a reopened dialog is not measured against itself: with dialogs at 10
    // and 20, reopening the one at 20 sees a top of 10 and gets 20 again instead of 30.
    TakeOffBackStack(back);
    int top = 0;
    for (const auto& h : m_backDialogList)
      if (BackBaseDialog* d = h.get()) top = std::max(top, d->Depth());
    const int depth = m_backDialogList.empty() ? kDepthStep : top + kDepthStep;
    // Panels move by the difference, which keeps their order inside the dialog: a move from 0 to
    // 30 takes a panel at 3 to 33. The old Depth() is needed here, so SetDepth comes after.
    ShiftPanels(back, depth - back->Depth());
    back->SetDepth(depth);
    m_backDialogList.emplace_back(back);
  }
  // The dialog is already active and stacked here. If OnInit opens or closes others, SetBackground
  // below works from the resulting stack.
  eng::Guard("OnInit", [dialog] { dialog->OnInit(); });
  SetBackground();
  return dialog;
}

BaseDialog* DialogManager::GetDialog(DialogIds id) const {
  auto it = m_dialogList.find(id);
  return it == m_dialogList.end() ? nullptr : it->second.get();
}

bool DialogManager::IsActive(DialogIds id) const {
  BaseDialog* d = GetDialog(id);
  return d && d->activeSelf();
}

void DialogManager::Close(DialogIds id) {
  if (BaseDialog* d = GetDialog(id)) Close(d);
}

// A dialog that is already hidden still plays the sound and leaves the stack; null does nothing.
void DialogManager::Close(BaseDialog* dialog) {
  if (!dialog) return;
  if (dialog->activeSelf()) dialog->SetActive(false);
  PlayPopupSound();
  TakeOffBackStack(dialog);
  SetBackground();
}

// Plays no sound and sets the background once at the end. Ids that were not made or are hidden are
// skipped.
void DialogManager::CloseAll() {
  for (int v = 0; v < static_cast<int>(DialogIds::End); ++v) {
    BaseDialog* d = GetDialog(static_cast<DialogIds>(v));
    if (!d || !d->activeSelf()) continue;
    d->SetActive(false);
    TakeOffBackStack(d);
  }
  SetBackground();
}

void DialogManager::ForgetBackDialog(BaseDialog* dialog) {
  TakeOffBackStack(dialog);
  SetBackground();
}

void DialogManager::TakeOffBackStack(BaseDialog* dialog) {
  if (!dynamic_cast<BackBaseDialog*>(dialog)) return;
  std::erase_if(m_backDialogList, [dialog](const eng::Handle<BackBaseDialog>& h) { return h.get() == dialog; });
}

void DialogManager::ShiftPanels(BaseDialog* dialog, int by) {
  if (by == 0) return;
  std::vector<eng::UIPanel*> panels;
  dialog->GetComponentsInChildren<eng::UIPanel>(panels, true);
  for (eng::UIPanel* p : panels) p->setDepth(p->depth() + by);
}

// An empty stack hides the background and puts it back at kDepthStep. If the top handle is empty,
// the background stays as it was.
void DialogManager::SetBackground() {
  eng::UIPanel* bg = m_background.get();
  if (m_backDialogList.empty()) {
    if (bg) {
      bg->SetActive(false);
      bg->setDepth(kDepthStep);
    }
    return;
  }
  BackBaseDialog* top = m_backDialogList.back().get();
  if (!top || !bg) return;
  bg->SetActive(true);
  // A top depth of 20 puts the background at 19, still above a dialog at 10. The step between
  // dialogs leaves room for it.
  bg->setDepth(top->depth() - 1);
}

// The order decides who gets the key: a running tutorial first, then the touch lock, which
// swallows it, then the dialog stack, and the current screen only when the stack is empty.
void DialogManager::OnBackKey() {
  if (FramePort::Get().IsTutorial()) {
    FramePort::Get().TutorialSkip();
    return;
  }
  GameManager* gm = Current<GameManager>();
  if (gm && !gm->IsTouch) return;
  if (m_backDialogList.empty()) {
    UIBase* ui = gm ? gm->CrruntUI() : nullptr;
    if (!ui) return;
    switch (ui->GameState) {
      case GAMESTATE::Main:
      case GAMESTATE::WorldMap:
        if (!FramePort::Get().IsGardenOpen()) Open(DialogIds::GameQuitPopup);
        break;
      case GAMESTATE::InGame:
        if (FramePort::Get().LevelIdle() || FramePort::Get().LevelCleared())
          Open(DialogIds::PausePopup);
        break;
    }
    return;
  }
  // From the top: the first dialog still shown answers; hidden or gone ones drop off.
  bool dropped = false;
  // One press reaches one dialog. With a shown dialog under a hidden one, the hidden one is
  // popped, the background moves down, and the shown one gets the click.
  while (!m_backDialogList.empty()) {
    BackBaseDialog* top = m_backDialogList.back().get();
    if (top && top->activeSelf()) {
      if (dropped) SetBackground();
      top->BackButtonClick();
      return;
    }
    m_backDialogList.pop_back();
    dropped = true;
  }
  SetBackground();
}

void DialogManager::OnApplicationPause(bool paused) {
  const bool adShowing = FramePort::Get().IsRewardShowAd();
  if (paused) {
    // Leaving while a reward ad shows does not set isPause, so that trip alone does not bring up
    // the pause popup.
    if (!adShowing) isPause = true;
    return;
  }
  // If an ad is showing on return, isPause stays set, and a later return without an ad can still
  // open the popup.
  if (!isPause || adShowing) return;
  isPause = false;
  GameManager* gm = Current<GameManager>();
  UIBase* ui = gm ? gm->CrruntUI() : nullptr;
  if (!ui || ui->GameState != GAMESTATE::InGame) return;
  if (FramePort::Get().IsTutorial()) return;
  if (!FramePort::Get().LevelInPlay()) return;
  // With a dialog already on the stack, no pause popup is put over it.
  if (!m_backDialogList.empty()) return;
  Open(DialogIds::PausePopup);
}
