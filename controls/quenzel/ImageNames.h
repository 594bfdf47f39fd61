// The names a command's button image is looked for under.
#pragma once

#include "GUserText.h"

namespace quenzel {

// The styled name: the ProgID followed by L or S (large or small buttons)
// and C or M (colour or monochrome buttons). The plain name, tried after it,
// is the ProgID itself.
GUserText StyledImageName(const GUserText& progId, int large, int colour);

}  // namespace quenzel
