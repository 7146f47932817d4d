/*
 * Builds the loading screen and decides when it gives way to the game. Init empties the bar and
 * starts the timer, while UpdateProgress moves the bar. The timer and LoadingEnd each set a flag
 * of their own and then try HideLoading, so whichever comes last gets through. HideLoading then
 * clears the bar away and lets ChanageState pick the first screen.
 */
#include "core/UILoading.h"

#include "core/BaseDialog.h"
#include "core/FramePort.h"
#include "core/GameManager.h"
#include "core/Pictures.h"
#include "core/SoundManager.h"
#include "engine/Camera.h"
#include "engine/Debug.h"

// The pictures hang under two anchors, so FitToScreen can scale and shift the top and bottom
// groups as a whole. The handles stored along the way are what the other methods use to reach the
// nodes, and they check each one for null first.
UILoading* UILoading::Create(eng::Node* parent) {
  auto* ui = eng::Node::Create<UILoading>("UILoading", parent);
  auto* bg = DialogLayout::AddBox(ui, "Background", {4000, 4000}, eng::Color::FromRGBA(0xffe9f0ff));
  ui->Background = eng::Handle<eng::Drawable>(bg);
  auto* top = ui->AddChild<eng::UIAnchor>("AnchorTop");
  top->Set(eng::UIAnchor::Side::Top);
  ui->AnchorTop = eng::Handle<eng::UIAnchor>(top);
  auto* bottom = ui->AddChild<eng::UIAnchor>("AnchorBottom");
  bottom->Set(eng::UIAnchor::Side::Bottom);
  ui->AnchorBottom = eng::Handle<eng::UIAnchor>(bottom);
  auto* mark = top->AddChild<eng::Node>("Mark");
  mark->setLocalPosition({0, -330, 0});
  // A square turned by 45 degrees stands on its corner.
  DialogLayout::AddBox(mark, "Candy", {130, 130}, eng::Color::FromRGBA(0xf25c8fff), 38)->setLocalRotation(45);
  DialogLayout::AddBox(mark, "Shine", {44, 44}, eng::Color::FromRGBA(0xffd1e0ff), 22)->setLocalPosition({-20, 20, 0});
  auto* title = top->AddChild<eng::Label>("Title", "Pralinor", "Font/Sansita-Bold", 96.f);
  title->setColor(eng::Color::FromRGBA(0xf25c8fff));
  title->setLocalPosition({0, -480, 0});
  title->SetOutline(eng::Color::FromRGBA(0x7a2f5cff), 5);
  auto* barBg = bottom->AddChild<eng::Sprite>("LoadingBarBG", "Common", Pic("Common", "panel"), eng::Vec2{540, 64});
  barBg->SetSliced(30);
  barBg->setLocalPosition({0, 220, 0});
  barBg->setDepth(1);
  ui->LoadingBarBG = eng::Handle<eng::Sprite>(barBg);
  // A child of its background, so it moves and hides along with it. Depths 1, 2 and 3 stack
  // background, bar and light.
  auto* bar = barBg->AddChild<eng::Sprite>("LoadingBar", "Common", Pic("Common", "button"), eng::Vec2{500, 36});
  // With the fill anchored at the left, a growing amount uncovers the bar towards the right.
  bar->setFillMethod(eng::Sprite::FillMethod::Horizontal, eng::Sprite::FillOrigin::Left);
  bar->setDepth(2);
  ui->LoadingBar = eng::Handle<eng::Sprite>(bar);
  auto* label = bottom->AddChild<eng::Label>("LoadingLabel", "", "Font/Sansita-Bold", 32.f);
  label->setColor(eng::Color::FromRGBA(0x7a2f5cff));
  label->setLocalPosition({0, 280, 0});
  ui->LoadingLabel = eng::Handle<eng::Label>(label);
  auto* light = bottom->AddChild<eng::Sprite>("LightEffect", "Common", Pic("Common", "spark"), eng::Vec2{160, 160});
  light->setLocalPosition({0, 220, 0});
  light->setDepth(3);
  light->SetActive(false);
  ui->LightEffect = eng::Handle<eng::Node>(light);
  // Must come after the handles are stored: FitToScreen skips whatever handle is still empty.
  ui->FitToScreen(eng::Screen::width(), eng::Screen::height());
  return ui;
}

void UILoading::Awake() {
  SetCurrent<UILoading>(this);
  GameState = GAMESTATE::Main;
}

void UILoading::FitToScreen(int width, int height) {
  // The casts keep the ratio from being cut to a whole number. 1080 by 1920 gives 1.78 and keeps
  // the layout; 768 by 1024 gives 1.33 and is adjusted. A width of 0 leaves before the division.
  if (width <= 0 || static_cast<float>(height) / static_cast<float>(width) >= 1.5f) return;
  if (eng::Drawable* bg = Background.get()) bg->setLocalPosition({0, -45, 0});
  const float h = eng::Camera::kUiHeight;
  if (eng::UIAnchor* top = AnchorTop.get()) {
    top->setLocalScale({0.8f, 0.8f, 1});
    // The offsets are shares of the UI height, 1% at the top and 10% at the bottom, not pixels of
    // the screen.
    top->Set(eng::UIAnchor::Side::Top, {0, 0.01f * h});
  }
  if (eng::UIAnchor* bottom = AnchorBottom.get()) {
    bottom->setLocalScale({0.8f, 0.8f, 1});
    bottom->Set(eng::UIAnchor::Side::Bottom, {0, 0.1f * h});
  }
}

// Needed for the screen to end: the routine started here is what sets isLoadingTimeEnd, and
// HideLoading refuses until then.
void UILoading::Init() {
  if (eng::Sprite* bar = LoadingBar.get()) {
    bar->setFillAmount(0);
    bar->SetActive(true);
  }
  if (eng::Sprite* bg = LoadingBarBG.get()) bg->SetActive(true);
  if (eng::Label* label = LoadingLabel.get()) label->SetActive(false);
  StartRoutine(CheckLoadingTimeRoutine());
}

eng::Routine UILoading::CheckLoadingTimeRoutine() {
  co_await eng::Seconds(kMinimumSeconds);
  eng::Debug::Log("CheckLoadingTimeRoutine End");
  // The flag must be set before the call, which tests it. If loading ended after 0.4 seconds, this
  // call releases the screen; if it takes 3 seconds, this one does nothing and LoadingEnd releases
  // it.
  isLoadingTimeEnd = true;
  HideLoading();
}

void UILoading::UpdateProgress() {
  // The step counts even when the bar is gone. With maxStep at 8 the third call fills 3/8, or
  // 0.375, and the eighth fills the bar.
  currentStep += 1;
  if (eng::Sprite* bar = LoadingBar.get())
    bar->setFillAmount(static_cast<float>(currentStep) / static_cast<float>(maxStep));
}

void UILoading::LoadingEnd() {
  eng::Debug::Log("LoadingEnd");
  isLoadingEnd = true;
  HideLoading();
}

void UILoading::HideLoading() {
  if (!isLoadingEnd || !isLoadingTimeEnd || released_) return;
  // Set before the screen changes, so a further call, even one made during the change, cannot
  // start the game twice.
  released_ = true;
  if (eng::Label* label = LoadingLabel.get()) label->SetActive(false);
  if (eng::Sprite* bar = LoadingBar.get()) bar->SetActive(false);
  if (eng::Sprite* bg = LoadingBarBG.get()) bg->SetActive(false);
  if (SoundManager* sm = Current<SoundManager>()) sm->PlayBGM("intro_bgm", true, true, 0.5f);
  ChanageState();
  if (eng::Node* light = LightEffect.get()) light->SetActive(true);
}

void UILoading::ChanageState() {
  if (SoundManager* sm = Current<SoundManager>()) sm->PlayEffect("play_click", false, 1.f, {}, 1.f);
  // Runs before either screen is chosen, and also when there is no game manager to switch.
  FramePort::Get().LevelManagerInit();
  GameManager* gm = Current<GameManager>();
  if (!gm) return;
  if (!gm->GameData().GamePlayFirst) {
    gm->ChangeGameState(GAMESTATE::WorldMap);
  } else {
    gm->ChangeGameState(GAMESTATE::InGame);
    // The level after the highest one is started: a highest level of 0 starts level 1.
    const int highest = FramePort::Get().HighestLevel();
    gm->StartGame(highest + 1);
  }
}
