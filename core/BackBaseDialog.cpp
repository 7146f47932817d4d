#include "core/BackBaseDialog.h"
