#pragma once
// The title sheet of the log: the old title files read into TitleGrid, and the
// new title sheets titl01.txt to titl03.txt written from it.

#include <cstdint>
#include <string>

#include "platform/status.h"

namespace ver4 {

struct Context;

// Reads titl1.txt ... g102.txt of TargetFolder into TitleGrid, deletes each,
// and replaces the L1.txt, L2.txt and L3.txt codes by their names. Adds to
// title_counter.
Status ReadOldTitleSheets(Context& ctx, int16_t& title_counter);
// Writes titl01.txt, titl02.txt and titl03.txt into TargetFolder.
Status WriteTitleSheets(Context& ctx);
// The third-level regional mesh code (8 digits) of a latitude and longitude
// given as degrees, minutes and seconds texts.
std::string MeshCode(const std::string& lat_deg, const std::string& lat_min,
                     const std::string& lat_sec, const std::string& lon_deg,
                     const std::string& lon_min, const std::string& lon_sec);
// The same of the six numbers: "00000000" when either position is 0 (or not a
// finite number). Each digit group is written without zero padding, so a
// position whose first groups are below 10 gives a shorter code.
std::string MeshCode(float lat_deg, float lat_min, float lat_sec, float lon_deg, float lon_min,
                     float lon_sec);

}  // namespace ver4
