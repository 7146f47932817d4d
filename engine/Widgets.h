#pragma once
// Everything of the interface toolkit in one include.
#include "engine/Input.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "engine/UIButton.h"
#include "engine/UIGrid.h"
#include "engine/UIInput.h"
#include "engine/UIPanel.h"
#include "engine/UIScrollView.h"
#include "engine/UITextList.h"
