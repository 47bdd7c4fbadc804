#pragma once
// The facts of a conversion that a run report records: each old file
// converted and into which new files, each soil description registered in the
// pattern-data folder, each name added to a title code table and each value
// written other than the old file held it. The
// converters tell them, as they happen, to the facts sink that the run state
// carries (none: nothing is gathered and nothing costs).
//
// Every text is code page 932, as read and written (an alteration's why:
// the text of texts.inc).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ver4 {

struct FileCount {
  std::string name;    // the file name in the folder
  int64_t count = -1;  // records read (an old file) or lines written (a new one); -1: not known
};

// One step of the conversion: the old files it converted (and deleted) and the
// new files it left, each with its count.
struct ConvertedFiles {
  std::vector<FileCount> old_files;
  std::vector<FileCount> new_files;
};

// One part of a registered description: the admixture, soil-quality or base
// soil name of its first or second soil, with the code the old layer record
// gave and the part's old pattern number.
struct SoilPart {
  int soil = 0;  // 0: the first soil, 1: the second soil of an alternation
  enum Role { kAdmixture, kQuality, kBase } role = kBase;
  int16_t code = 0;
  std::string name;
  int16_t old_pattern = 0;
};

// A description that KISHITU.TXT lacked and that the run added: with a new
// code and a new hatch pattern built from its parts, or (new_pattern false)
// with the code and pattern that XKISHITU.TXT already gave it.
struct RegisteredSoil {
  std::string code;
  int16_t pattern = 0;
  bool new_pattern = true;
  std::string description;
  bool alternation = false;
  std::vector<SoilPart> parts;
};

// A name that a title code table (L1.txt, L2.txt, L3.txt) lacked, added with
// a new code.
struct AddedName {
  std::string table;
  std::string code;
  std::string name;
};

// A value that the conversion wrote other than the old file held it (cut,
// rounded, blanked, dropped, a name not added, a layer without a pattern
// code): where it was written (the new file and its line, from 1), where it
// was read (the old file and its record, from 1, one record a line; 0 when no
// one record gave it), the value as read and as written, and why (a short
// sentence of texts.inc: the text itself, UTF-8, converted to code page 932
// where it is shown or written). The written bytes are what version 4 reads;
// the alteration only tells of them.
struct Alteration {
  std::string file;
  int64_t line = 0;
  std::string old_file;
  int64_t old_line = 0;
  std::string before;
  std::string after;
  std::u8string_view why;
};

class RunFacts {
 public:
  virtual ~RunFacts() = default;
  virtual void FilesConverted(const ConvertedFiles& files) { (void)files; }
  virtual void SoilRegistered(const RegisteredSoil& soil) { (void)soil; }
  virtual void NameAdded(const AddedName& name) { (void)name; }
  virtual void ValueAltered(const Alteration& alteration) { (void)alteration; }
  // False: the sink hears only the alterations, and the converters count no
  // files for it.
  virtual bool CountsFiles() const { return true; }
};

}  // namespace ver4
