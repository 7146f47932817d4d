#pragma once
// Opens and closes every popup by its id. A popup is made from its template
// "UI/" + the id's name the first time it is opened and kept for the rest of
// the scene. Popups that answer the back key stand on the back stack, which
// orders them in depth; one shared dimming background sits just behind the
// top one. The back key and the return from the background are handled here.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/Current.h"
#include "core/BackBaseDialog.h"
#include "core/BaseDialog.h"
#include "core/DialogIds.h"
#include "engine/Node.h"
#include "engine/UIPanel.h"

namespace eng { class Input; }

class DialogManager : public eng::Node {
 public:
  static constexpr int kDepthStep = 10;


  eng::Handle<eng::Node> m_dialogRoot;      // parent of every loaded dialog
  eng::Handle<eng::UIPanel> m_background;   // the shared dimming background
  std::vector<eng::Handle<BackBaseDialog>> m_backDialogList;  // the last is the top
  std::unordered_map<DialogIds, eng::Handle<BaseDialog>, DialogIdComparer, DialogIdComparer> m_dialogList;
  bool isPause = false;

  // Makes the node of a template's class under `parent` and lays it out; the
  // node need not be a dialog (then it is left there, unregistered).
  using Factory = std::function<eng::Node*(eng::Node* parent, const nlohmann::json& tpl)>;
  static void RegisterClass(const std::string& className, Factory factory);
  // The factory of a dialog class laid out from its template and bound by its BindLayout.
  template <class T> static eng::Node* MakeDialog(eng::Node* parent, const nlohmann::json& tpl) {
    T* d = eng::Node::Create<T>(ClassOf(tpl), parent);
    DialogLayout::Build(d, tpl);
    d->BindLayout();
    return d;
  }
  // The class a template names ("Dialog" when it names none).
  static std::string ClassOf(const nlohmann::json& tpl);
  // A template held in memory, used before the file "UI/<name>".
  static void RegisterTemplate(const std::string& name, nlohmann::json tpl);
  static void ClearRegisteredTemplates();
  // The template of a name: the registered one, else the file; none when neither.
  static std::optional<nlohmann::json> LoadTemplate(const std::string& name);

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;

  BaseDialog* Open(DialogIds id);
  template <class T> T* Open(DialogIds id) { return dynamic_cast<T*>(Open(id)); }
  // The dialog of an id, made from its template when there is none yet; not opened.
  BaseDialog* Prepare(DialogIds id);
  BaseDialog* GetDialog(DialogIds id) const;
  template <class T> T* GetDialog(DialogIds id) const { return dynamic_cast<T*>(GetDialog(id)); }
  bool IsActive(DialogIds id) const;
  void Close(DialogIds id);
  void Close(BaseDialog* dialog);
  void CloseAll();

  // What one press of the back key does.
  void OnBackKey();
  // A dialog hidden while its close was pending: off the stack, background again.
  void ForgetBackDialog(BaseDialog* dialog);
  void SetBackground();

 private:
  BaseDialog* Load(DialogIds id);
  void TakeOffBackStack(BaseDialog* dialog);
  static void ShiftPanels(BaseDialog* dialog, int by);
  void ListenToBackKey();
  int backKeyListener_ = 0;
  eng::Input* listenedInput_ = nullptr;
};
