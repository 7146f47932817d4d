/*
 * Shows a title, a notice, a count, a picture and one button, all taken from a request. Open hands
 * over the request before it opens the dialog, because OnInit moves pending_ into shown_ and fills
 * the widgets from there. The button and the back key then take the action out of shown_ and
 * close.
 */
#include "core/OneButtonPopup.h"

#include "engine/Debug.h"

#include <cmath>
#include <utility>

#include "core/DialogManager.h"
#include "core/FramePort.h"
#include "core/TableDataManager.h"
#include "engine/Atlas.h"

// Returns null, and opens nothing, when there is no dialog manager or the prepared dialog is of
// another type.
OneButtonPopup* OneButtonPopup::Open(OneButtonRequest request, DialogIds id) {
  DialogManager* dm = Current<DialogManager>();
  auto* p = dm ? dynamic_cast<OneButtonPopup*>(dm->Prepare(id)) : nullptr;
  if (!p) return nullptr;
  p->SetRequest(std::move(request));
  dm->Open(id);
  return p;
}

std::string OneButtonPopup::Text(int index) { return Tables::Text(index, "OneButtonPopup"); }

std::string OneButtonPopup::BGSpriteName() const {
  eng::Sprite* bg = bgImageSprite.get();
  return bg ? bg->spriteName() : std::string();
}

void OneButtonPopup::BindLayout() {
  using DialogLayout::Find;
  TitleText = Find<eng::Label>(this, "TitleText");
  NoticeText = Find<eng::Label>(this, "NoticeText");
  CountText = Find<eng::Label>(this, "CountText");
  OKButtonLabel = Find<eng::Label>(this, "OKButtonLabel");
  ImageSprite = Find<eng::Sprite>(this, "ImageSprite");
  bgImageSprite = Find<eng::Sprite>(this, "bgImageSprite");
  OKButton = Find<eng::UIButton>(this, "OKButton");
  if (eng::UIButton* b = OKButton.get()) b->onClick = [this] { OnOKClickButton(); };
}

void OneButtonPopup::OnInit() {
  // Leaves an empty request behind, so a later opening without a new one does not repeat the old
  // texts or action.
  shown_ = std::exchange(pending_, OneButtonRequest{});
  const OneButtonRequest& r = shown_;
  if (eng::Label* t = TitleText.get()) t->setText(Text(r.TitleIndex));
  if (eng::Label* n = NoticeText.get()) n->setText(r.NoticeIndex < 0 ? std::string() : Text(r.NoticeIndex));
  // A negative count leaves the label blank, while 0 is shown as "+0".
  if (eng::Label* c = CountText.get()) c->setText(r.Count < 0 ? std::string() : eng::Debug::Str("+", r.Count));
  SetImage();
  if (eng::Label* ok = OKButtonLabel.get())
    ok->setText(Text(r.OKButtonTextIdx > 0 ? r.OKButtonTextIdx : oriOKButtonTextIdx));
}

void OneButtonPopup::SetImage() {
  eng::Sprite* img = ImageSprite.get();
  if (!img) return;
  const std::string& ImageName = shown_.ImageName;
  img->setSpriteName(ImageName);
  if (!eng::Atlas::Has(img->atlas(), ImageName)) {
    // Look in the world map's other atlases, wrapping from the last to the first.
    int atlas = static_cast<int>(currentAtlasName);
    const int count = static_cast<int>(AtlasNames::Max);
    // At most two other atlases are tried: with three in all and the last one current, index 2
    // leads to 0 and then 1. An atlas without a name uses up a try and leaves the sprite's atlas
    // unchanged.
    for (int tries = 0; tries < 2; ++tries) {
      atlas = (atlas + 1) % count;
      const std::string name = FramePort::Get().GetAtlas(static_cast<AtlasNames>(atlas));
      if (!name.empty()) {
        img->setAtlas(name);
        currentAtlasName = static_cast<AtlasNames>(atlas);
      }
      if (eng::Atlas::Has(img->atlas(), ImageName)) break;
    }
  }
  img->setSize({});
  img->MakePixelPerfect();
  img->setLocalPosition({0, 0, img->localPosition().z});
  const eng::Vec2 natural = img->size();
  float height = static_cast<float>(kImageWidth);
  // Keeps the picture's proportions at the fixed width: a 200 by 100 picture has ratio 2 and gets
  // half of kImageWidth, cut to a whole number. Without a natural size the picture is square,
  // which also avoids dividing by zero.
  if (natural.x > 0 && natural.y > 0) height = std::trunc(static_cast<float>(kImageWidth) / (natural.x / natural.y));
  img->setSize({static_cast<float>(kImageWidth), height});
}

void OneButtonPopup::OnOKClickButton() {
  // Taken out before it is called, so a second press before the dialog is gone finds no action and
  // cannot run it twice.
  auto action = std::exchange(shown_.OKButtonAction, nullptr);
  if (action) action();
  Close();
}

void OneButtonPopup::BackButtonClick() {
  if (!shown_.isBackButtonWithoutCallback) {
    OnOKClickButton();
    return;
  }
  // Dropped before closing, so a press of the button during the closing cannot run it either.
  shown_.OKButtonAction = nullptr;
  Close();
}
