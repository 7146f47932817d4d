#pragma once
// Fills its parent text list with the text its label held when built, from
// the top, each time the list is shown; the text is shown once, not again at
// every showing.
#include <string>

#include "engine/Node.h"
#include "engine/UITextList.h"

class AddUITextList : public eng::Node {
 public:
  eng::Handle<eng::UITextList> m_UITextList;
  std::string m_Text;

 protected:
  void Awake() override;
  void OnEnable() override;
};
