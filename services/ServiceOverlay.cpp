/*
 * Builds a modal panel in code. Open finds the interface root, adds the panel and calls Build,
 * which makes the dim, the tap block, the card, the title and an empty body; the caller then fills
 * it with SetBody or SetList and adds buttons. SetBody and SetList work on the body label that
 * Build leaves in `body_`, so they come after it.
 */
#include "services/ServiceOverlay.h"

#include "core/BaseDialog.h"
#include "core/FontManager.h"
#include "core/TableDataManager.h"
#include "engine/Debug.h"
#include "engine/Input.h"
#include "engine/UIButton.h"
#include "engine/UIScrollView.h"

namespace {
constexpr float kCover = 4000;  // past any edge of the screen
}

eng::Node* ServiceOverlay::Root(const std::string& name) {
  auto* root = eng::Node::FindObjectOfType<eng::UIRoot>();
  if (!root) eng::Debug::LogWarning(name + ": no interface to show it on");
  return root;
}

// The newest back listener is asked first: while the panel is up the key goes nowhere.
void ServiceOverlay::Awake() {
  eng::UIPanel::Awake();
  input_ = eng::Input::Get();
  if (input_) backListener_ = input_->AddBackListener([] { return true; });
}

void ServiceOverlay::OnDestroy() {
  // The listener is removed only while the input it was added to is still the current one;
  // otherwise the kept pointer may be stale and is just dropped.
  if (input_ && input_ == eng::Input::Get()) input_->RemoveBackListener(backListener_);
  input_ = nullptr;
  eng::UIPanel::OnDestroy();
}

void ServiceOverlay::Build(const std::string& title) {
  ServiceOverlay* o = this;
  o->setDepth(kDepth);
  DialogLayout::AddBox(o, "Dim", {kCover, kCover}, eng::Color::FromRGBA(0x000000d8));
  auto* block = o->AddChild<eng::Collider2D>("Block");  // taps outside the buttons go nowhere
  block->SetBox({kCover, kCover});
  // The card reaches 210 up and down from the centre. The body, 224 high, ends at -112, which
  // leaves 98 below it for the buttons.
  DialogLayout::AddBox(o, "Card", {600, 420}, eng::Color::FromRGBA(0x2b1f3dff), 24)->setDepth(1);
  auto* t = o->AddChild<eng::Label>("Title", title, "", 44.f);
  t->setLocalPosition({0, 140, 0});
  t->setDepth(2);
  t->AddChild<FontManager>("FontManager");  // the game's face for the language
  auto* b = o->AddChild<eng::Label>("Body", "", "", 34.f);
  // between the title and the buttons: a longer list is drawn smaller
  b->setBox({520, 224}, eng::Label::Overflow::Wrap);
  b->setDepth(2);
  b->AddChild<FontManager>("FontManager");
  o->body_ = eng::Handle<eng::Label>(b);
}

std::string ServiceOverlay::Text(int index) { return Tables::Text(index, "ServiceOverlay"); }

void ServiceOverlay::SetBody(const std::string& text) {
  if (eng::Label* b = body_.get()) b->setText(text);
}

void ServiceOverlay::SetList(int count, std::function<std::string(int)> rowText) {
  if (eng::Label* b = body_.get()) b->SetActive(false);
  // Stored before the list is set up, since `bindRow` reads it for each row it fills.
  rowText_ = std::move(rowText);
  auto* list = AddChild<eng::UIScrollView>("List");
  list->setDepth(kDepth + 1);  // a panel of its own: over the card and the block that swallows taps
  list->setLocalPosition({0, kListCentreY, 0});
  list->makeRow = [](eng::Node* content, int slot) -> eng::Node* {
    auto* row = content->AddChild<eng::Label>("Row" + std::to_string(slot), "", "", 30.f);
    row->setMaxWidth(kListView.x - 20, eng::Label::Overflow::Shrink);
    row->setDepth(2);
    row->AddChild<FontManager>("FontManager");
    return row;
  };
  // The handle gives null once the panel is gone, so a late bind does nothing instead of reaching
  // a dead panel.
  list->bindRow = [self = eng::Handle<ServiceOverlay>(this)](eng::Node* row, int index) {
    ServiceOverlay* o = self.get();
    if (auto* l = dynamic_cast<eng::Label*>(row); l && o && o->rowText_) l->setText(o->rowText_(index));
  };
  // The view is 200 high with rows of 44, so about four and a half rows show at once. Both row
  // callbacks are in place before this call.
  list->Setup(kListView, kListRow);
  list->SetCount(count);
}

eng::Node* ServiceOverlay::AddButton(const std::string& name, const std::string& text, eng::Vec2 at, eng::Vec2 size,
                                     std::function<void()> onClick) {
  auto* button = AddChild<eng::UIButton>(name);
  button->SetBox(size);
  button->setLocalPosition({at.x, at.y, 0});
  // Over the card (1) and the texts (2); the button's own label goes one higher, over its face.
  button->setDepth(3);
  auto* face = DialogLayout::AddBox(button, "Face", size, eng::Color::FromRGBA(0x3fae5aff), 16);
  face->setDepth(3);
  auto* label = button->AddChild<eng::Label>("Text", text, "", 34.f);
  label->setDepth(4);
  label->AddChild<FontManager>("FontManager");
  // The face is a child node, so the button is told which node to treat as its target.
  button->SetTarget(face);
  button->onClick = std::move(onClick);
  return button;
}
