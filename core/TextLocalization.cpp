/*
 * The text is fetched anew on each refresh, so no copy goes stale.
 */
#include "core/TextLocalization.h"

#include "core/TableDataManager.h"

void TextLocalization::Refresh() {
  eng::Label* label = Text.get();
  if (!label) label = dynamic_cast<eng::Label*>(parent());
  if (label) label->setText(Tables::Text(TextIndex, "TextLocalization"));
}
