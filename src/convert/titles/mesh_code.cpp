// The standard regional mesh code, third level: the primary square (two digits
// of latitude times 1.5, two of longitude), the secondary square (one digit
// each, an eighth of the primary) and the third-level square (one digit each, a
// tenth of the secondary).

#include <cmath>
#include <string>

#include "convert/titles/titles.h"
#include "platform/cp932.h"
#include "records/format.h"

namespace ver4 {
namespace {

// A whole number as its digits (no leading blank, no padding). Adding 0 turns
// a negative zero into zero.
std::string Digits(double whole) {
  return TrimLeft(NumberText(whole + 0.0));
}

double Degrees(float degrees, float minutes, float seconds) {
  return static_cast<double>(degrees) + static_cast<double>(minutes) / 60 +
         static_cast<double>(seconds) / 3600;
}

}  // namespace

std::string MeshCode(float lat_deg, float lat_min, float lat_sec, float lon_deg, float lon_min,
                     float lon_sec) {
  const double a = Degrees(lat_deg, lat_min, lat_sec) * 1.5;
  const double b = Degrees(lon_deg, lon_min, lon_sec);
  // No position; a coordinate too large for single precision counts the same.
  if (a == 0 || b == 0 || !std::isfinite(a) || !std::isfinite(b)) return "00000000";

  const double d1 = std::trunc(a);
  const double d2 = std::fmod(std::trunc(b), 100);
  const double a2 = (a - d1) * 8;
  const double d3 = std::trunc(a2);
  const double b2 = (b - std::trunc(b)) * 8;
  const double d4 = std::trunc(b2);
  const double d5 = std::trunc((a2 - d3) * 10);
  const double d6 = std::trunc((b2 - d4) * 10);
  return Digits(d1) + Digits(d2) + Digits(d3) + Digits(d4) + Digits(d5) + Digits(d6);
}

std::string MeshCode(const std::string& lat_deg, const std::string& lat_min,
                     const std::string& lat_sec, const std::string& lon_deg,
                     const std::string& lon_min, const std::string& lon_sec) {
  return MeshCode(SingleOfText(lat_deg), SingleOfText(lat_min), SingleOfText(lat_sec),
                  SingleOfText(lon_deg), SingleOfText(lon_min), SingleOfText(lon_sec));
}

}  // namespace ver4
