#pragma once

#include "kit/DialogTemplate.h"

#include <QString>

namespace res {
const kit::DialogTemplate& MainDialogTemplate();
const kit::DialogTemplate& SettingsDialogTemplate();
const kit::DialogTemplate& UpdateDialogTemplate();
const kit::DialogTemplate& AboutDialogTemplate();

// Text of a string resource; empty when there is none.
QString LoadString(int id);
} // namespace res
