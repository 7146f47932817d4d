#pragma once
// A modal panel of the desktop backends (a video, a share dialog): it dims
// the whole screen, swallows every tap outside its buttons and the back key
// (a video on a phone holds the screen), and sits above every popup.
#include <functional>
#include <string>

#include "engine/Label.h"
#include "engine/UIPanel.h"

namespace eng { class Input; }

class ServiceOverlay : public eng::UIPanel {
 public:
  static constexpr int kDepth = 10000;
  // Row `index` of the text table in the current language.
  static std::string Text(int index);

  // Under the interface root; null (logged) when the scene has none.
  template <class T = ServiceOverlay> static T* Open(const std::string& name, const std::string& title) {
    eng::Node* root = Root(name);
    if (!root) return nullptr;
    T* o = root->AddChild<T>(name);
    o->Build(title);
    return o;
  }
  void SetBody(const std::string& text);
  // In place of the body: `count` rows between the title and the buttons,
  // scrolled by drag and wheel, each row's text asked for as it comes into view.
  static constexpr float kListRow = 44;
  static constexpr eng::Vec2 kListView{520, 200};
  static constexpr float kListCentreY = -2;
  void SetList(int count, std::function<std::string(int)> rowText);
  eng::Node* AddButton(const std::string& name, const std::string& text, eng::Vec2 at, eng::Vec2 size,
                       std::function<void()> onClick);
  void Close() { eng::Node::Destroy(this); }
  void Awake() override;
  void OnDestroy() override;

 private:
  static eng::Node* Root(const std::string& name);
  void Build(const std::string& title);
  eng::Handle<eng::Label> body_;
  std::function<std::string(int)> rowText_;
  eng::Input* input_ = nullptr;
  int backListener_ = -1;
};
