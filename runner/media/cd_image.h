// CD image files of 2,048, 2,340 or 2,352-byte sectors.
#pragma once

// Opens bootRequest.bootPath as the CD image; 0 on success.
int openImage();
