/*
 * Being destroyed ends a root too, through its own OnEnd.
 */
#include "core/UIBase.h"

void UIBase::OnDestroy() { OnEnd(); }
