#pragma once
// The popover's shared look: palette, brand colours, pictures and button styles.
#include "components/ArtImage.h"
#include "components/ButtonStyles.h"
#include "components/Palette.h"
