/*
 * Forwards to the inline EaseCurve for callers outside the tween step.
 */
#include "engine/Ease.h"

#include "engine/EaseCurves.h"

namespace eng {

float EaseEval(Ease e, float t) { return detail::EaseCurve(e, t); }

}  // namespace eng
