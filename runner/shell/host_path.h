// Maps a name as TavuPSX.ini and the launcher write it ("Plugins\gpuNuvexSoft.dll",
// "bios\scph1001.bin") to a file of this host: both separators, .dll -> .so, and a
// case-insensitive match in its folder when the exact name is absent.
#pragma once
#include <string>

std::string hostPath(const std::string& name);
