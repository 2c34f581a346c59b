#pragma once
// The batch's pictures as gui/pictures draws them: the contact sheet, its cells read as the
// petals are filed, and the plots.

#include "batch_pictures_port.h"

/// The contact sheet and the plots (dessinerBilan). One for the whole program: each scan's
/// state lives in the object forScan gives.
BatchPictures& contactSheetAndPlots();
