#include "plugins/gpu/pixel_ops.h"

namespace nuvex {

const int8_t kDitherTable[4][4] = {
    {-4, 0, -3, 1},
    {2, -2, 3, -1},
    {-3, 1, -4, 0},
    {3, -1, 2, -2},
};

}  // namespace nuvex
