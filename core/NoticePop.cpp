/*
 * Fills the fixed title and button text on opening and closes on the button, the exit button or
 * the back key. Only the button runs the action given to notice_setting.
 */
#include "core/NoticePop.h"

#include "core/TableDataManager.h"

void NoticePop::BindLayout() {
  title_txt = DialogLayout::Find<eng::Label>(this, "title_txt");
  notice_txt = DialogLayout::Find<eng::Label>(this, "notice_txt");
  buttonLabel = DialogLayout::Find<eng::Label>(this, "buttonLabel");
  button = DialogLayout::Find<eng::UIButton>(this, "button");
  exitButton = DialogLayout::Find<eng::UIButton>(this, "exitButton");
  if (eng::UIButton* b = button.get()) b->onClick = [this] { ButtonClick(); };
  if (eng::UIButton* b = exitButton.get()) b->onClick = [this] { ExitClick(); };
}

void NoticePop::OnInit() {
  closedByPlayer = false;
  TableDataManager* tables = Current<TableDataManager>();
  if (eng::Label* t = title_txt.get()) t->setText(tables->GetLocalizeText(kTitleIdx));
  if (eng::Label* b = buttonLabel.get()) b->setText(tables->GetLocalizeText(kButtonTextIdx));
}

void NoticePop::notice_setting(const std::string& notice, std::function<void()> action) {
  if (eng::Label* n = notice_txt.get()) n->setText(notice);
  button_action = std::move(action);
}

void NoticePop::ButtonClick() {
  // Set before Close, so anything that runs during the closing already sees who closed it.
  closedByPlayer = true;
  Close();
  if (button_action) {
    // The copy also lets the action call notice_setting on this same notice, which replaces
    // button_action while the action is still running.
    auto action = button_action;  // kept: the next press of a reopened notice runs it again
    action();
  }
}

void NoticePop::ExitClick() {
  closedByPlayer = true;
  Close();
}

void NoticePop::BackButtonClick() {
  closedByPlayer = true;
  Close();
}
