#pragma once

#include <functional>

// Mounts the core and toolkit packages once, so texts and icons resolve as in the program.
void initGuiTestPackages();

#include "shared/support_modal.h"

// One notch of the mouse wheel (delta 120 up, -120 down) over the widget's centre.
void turnWheel(QWidget *widget, int delta);
