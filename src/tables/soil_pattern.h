#pragma once
// Soil descriptions turned into pattern codes of KISHITU.TXT, registering the
// descriptions that the tables lack, and the composite hatch patterns built for
// them from the old patterns of their parts.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/status.h"
#include "tables/registration_point.h"

namespace ver4 {

struct FileServices;
struct PatternData;
class PatternSession;

// Old pattern numbers of a description's parts: grid[component][soil], component
// 1 = soil quality, 2 = base soil, 3 = admixture (index 0 unused), soil 0 or 1.
using OldPatternGrid = std::array<std::array<int16_t, 2>, 4>;

// Sets pattern_code to the code of description in KISHITU.TXT of the
// PatternFolder of patterns,
// registering it first when no table holds it. A blank description leaves
// pattern_code as it was. A failure to read the pattern-data folder, or (in a
// session of its own) to write it, is returned.
//
// The lookup and the registration work on the tables of session, the
// pattern-folder session of the run (pattern_session.h), the new pattern number taken from
// KSPCNTL.DAT as the session holds it; a registration inserts the new pattern into the KS pattern
// files, adds the description to XKISHITU.TXT and its record to KISHITU.TXT, all reaching the
// folder in the commit of the session. Without an active session, a description that KISHITU.TXT
// holds is looked up without the lock (in the TableFiles of patterns), and any other in a session
// of its own.
//
// registration, when given, says whether the lookup added description to
// KISHITU.TXT, and with which pattern number: a new one (registered in both
// tables, its pattern built) or the one XKISHITU.TXT gave it.
struct SoilRegistration {
  bool registered = false;
  bool new_pattern = false;
  int16_t pattern = 0;
};
Status ResolveSoilPattern(FileServices& files, PatternData& patterns, PatternSession* session,
                          const std::string& description, std::string& pattern_code,
                          int16_t alternation, const OldPatternGrid& grid,
                          SoilRegistration* registration = nullptr);

// Outcomes of the name lookup.
inline constexpr int kSoilInKishitu = 0;   // a name of KISHITU.TXT
inline constexpr int kSoilRegistered = 1;  // new: registered in both tables
inline constexpr int kSoilInXKishitu = 2;  // a name of XKISHITU.TXT only, now added to KISHITU.TXT

struct SoilCodeResult {
  std::string code;
  int outcome = kSoilInKishitu;
};

// The registration of description with pattern number new_pattern into the
// XKISHITU.TXT whose bytes are given: the new code (one more than the last code
// below 4000 in file order, at least 1000, four digits), the registered record
// (without line end) and the rewritten file, in which the record stands before
// the first line coded 4000 or more. Blank lines do not count as codes, and a
// remainder of only blanks and line ends after the last line is dropped.
struct Registration {
  std::string code;
  std::string record;
  std::string xkishitu;
};
Registration ComposeRegistration(std::string_view xkishitu, std::string_view description,
                                 int16_t new_pattern);

// The same in two steps, for a session that registers many descriptions into
// the one table: RewriteForRegistration writes xkishitu as a registration
// writes it (every line read ended by CR LF, the remainder dropped) into out
// and returns where the next record goes; RegisterAt makes the code and the
// record of description at point (the caller inserts the record and CR LF at
// point.split) and moves point past them. It returns false when point no
// longer holds afterwards (a description with a line end in it): the table
// must then be rewritten again before the next registration.
RegistrationPoint RewriteForRegistration(std::string_view xkishitu, std::string& out);
bool RegisterAt(RegistrationPoint& point, std::string_view description, int16_t new_pattern,
                std::string& code, std::string& record);

// The bytes of a table file with line (and CR LF) appended: a final end-of-file
// byte and blank lines after the last record are dropped first, and a last line
// without line end gets CR LF first.
std::string WithLineAppended(std::string_view bytes, std::string_view line);
// The same as a change in place: the bytes of the file from keep on are
// replaced by CR LF (when line_end_first) and the line with its CR LF.
struct AppendPlace {
  std::size_t keep = 0;
  bool line_end_first = false;
};
AppendPlace PlaceOfAppendedLine(std::string_view bytes);

}  // namespace ver4
