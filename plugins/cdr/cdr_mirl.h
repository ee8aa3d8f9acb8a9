// cdrmirl: the CD-ROM plug-in. Its settings (group "CDR/Mirl"): Image, the disc image to
// read (.cue, .bin, .iso, or a device such as /dev/sr0); Drive, the drive used when Image is
// empty (default /dev/cdrom).
#pragma once

#include "cdr/cdr_audio.h"

namespace tavu::cdr {

constexpr const char* kImageKey = "CDR/Mirl/Image";
constexpr const char* kDriveKey = "CDR/Mirl/Drive";
constexpr const char* kDefaultDrive = "/dev/cdrom";

// The player behind CDRplay and CDRstop.
const AudioPlayer& audioPlayer();

}  // namespace tavu::cdr
