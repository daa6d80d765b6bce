// An image list from a bitmap resource: the strip cut into square images of
// the given width, white taken as the mask colour.
#pragma once
#include "platform/wintypes.h"

#include <QIcon>

#include <vector>

namespace plat {

class ResModule;

// The images of bitmap `id` of the module; empty when the module or the
// bitmap is missing or cannot be decoded.
std::vector<QIcon> ImageStrip(const ResModule* module, UINT id, int width);

}  // namespace plat
