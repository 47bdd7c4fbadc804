#pragma once
// The title sheet of the log: the old title files read into TitleGrid, and the
// new title sheets titl01.txt to titl03.txt written from it.

#include <cstdint>
#include <string>

#include "platform/status.h"

namespace ver4 {

struct FileServices;
struct RecordFiles;
struct Settings;
struct TitleSheets;
class PatternSession;
class RunFacts;

// Reads titl1.txt ... g102.txt of folder (through records) into the TitleGrid
// of titles, deletes each, and replaces the L1.txt, L2.txt and L3.txt codes by
// their names from the tables of the PatternFolder of settings (as session
// holds them, where it has changed them). Adds to title_counter.
Status ReadOldTitleSheets(FileServices& files, RecordFiles& records, const Settings& settings,
                          const PatternSession* session, const std::string& folder,
                          TitleSheets& titles, int16_t& title_counter);
// Writes titl01.txt, titl02.txt and titl03.txt into folder from the TitleGrid
// of titles. A name that L1.txt, L2.txt or L3.txt lacks is added in session
// (a session of its own when it is not active) and told to facts.
Status WriteTitleSheets(FileServices& files, const Settings& settings, PatternSession* session,
                        RunFacts* facts, const std::string& folder, const TitleSheets& titles);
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
