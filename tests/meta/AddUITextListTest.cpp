/*
 * Checks that AddUITextList takes over its list's label text as a single paragraph and shows it
 * again from the top, without adding it twice, when the list is switched off and on.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Font.h"
#include "engine/Widgets.h"
#include "meta/AddUITextList.h"

namespace {

TEST(AddUITextList, ShowsTheLabelsTextOnceFromTheTopAtEveryShowing) {
  eng::Screen::Reset();
  eng::Camera::ResetAll();
  eng::Fonts::Register("Test", eng::Fonts::kFallbackFile);
  {
    eng::Engine engine;
    auto* ui = eng::Node::Create<eng::UIRoot>("UIRoot", nullptr);
    auto* list = ui->AddChild<eng::UITextList>("List");
    list->Setup({300, 60}, "Test", 30);
    // Set before the child is added, because the child has already read it by the next check.
    list->textLabel()->setText("first line\nsecond line\nthird line");
    auto* add = list->AddChild<AddUITextList>("AddUITextList");
    EXPECT_EQ(add->m_Text, "first line\nsecond line\nthird line");
    ASSERT_EQ(list->paragraphs().size(), 1u);
    // Scrolled away first, so that the 0 below proves a reset.
    list->SetScrollValue(1);
    list->SetActive(false);
    list->SetActive(true);
    EXPECT_EQ(list->paragraphs().size(), 1u) << "not repeated";
    EXPECT_EQ(list->textLabel()->text(), add->m_Text);
    EXPECT_EQ(list->scrollValue(), 0.f);
    eng::Node::Destroy(ui);
  }
  eng::Fonts::Reset();
  eng::Screen::Reset();
}

}  // namespace
