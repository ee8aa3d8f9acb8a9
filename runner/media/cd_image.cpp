// Placeholder until the image reader lands.
#include "runner/media/cd_image.h"

int openImage() { return 1; }
