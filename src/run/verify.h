#pragma once
// The check of a converted folder against its source: every new file that the
// conversion of the source's old files gives, compared value by value with the
// destination's, through a reader of the new layout that the family
// descriptions (families.h) give. Nothing on disk changes: the old files are
// converted again in a copy-on-write view of the disk whose changes live in a
// private temporary folder, with a pattern-data session of the view that is
// never committed, so that the expected files are those of the converters
// themselves and cannot disagree with them.
//
// A difference is a value of a new file other than its old value: one that the
// conversion alters (cut, wrapped, rounded, blanked) and reports is listed as
// such; any other (a value changed since, a line or file missing, a file that
// the conversion does not give) makes the folder differ.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/status.h"
#include "run/batch_folders.h"

namespace ver4 {

struct Context;
class UserInterface;

struct VerifyDifference {
  enum class Kind {
    kAltered,  // the conversion alters the value and reports it: found is what it writes
    kDiffers,  // the destination holds another value (or a line more or less)
    kMissing,  // a new file the conversion gives is not in the destination
    kExtra,    // a file of the layouts that the conversion does not give the destination
    // A file of the destination that no file family nor title sheet names and
    // that the conversion does not give: one the destination held before (the
    // conversion keeps such files) or one added since. Not compared, and no
    // difference.
    kOther,
  };
  Kind kind = Kind::kDiffers;
  std::string file;         // the new file's name (code page 932)
  int line = 0;             // from 1; 0: the file as a whole
  int column = 0;           // from 1; 0: the line as a whole
  std::string column_name;  // as the family description names it; empty when unknown
  // kAltered: the old value; otherwise the value converted. For a file that
  // differs as a whole (line 0) both are its length in bytes.
  std::string expected;
  std::string found;  // what the destination holds (kAltered: the value written)
  std::string why;    // kAltered: why the conversion alters it (code page 932)
};

struct FolderVerification {
  std::string source;  // drive-letter paths, without a final "\"
  std::string destination;
  std::string relative;  // below the roots of a tree ("A\B"; "" for the root itself)
  // A folder already in the new layout, compared with its copy as it is
  // (--tree, as a batch copies it), not with its conversion.
  bool copy = false;
  std::vector<VerifyDifference> differences;
  // Differences beyond those listed (a file cut short far from its end), and
  // alterations beyond the first listed of the folder.
  std::size_t more_differences = 0;
  std::size_t more_alterations = 0;
  // Not empty: something could not be read (a file of either folder, a code
  // table the conversion needs); the text says what (code page 932).
  std::string unreadable;
  std::size_t files_compared = 0;

  bool Unreadable() const { return !unreadable.empty(); }
  // True when a difference other than a reported alteration was found.
  bool Differs() const;
  std::size_t Alterations() const;
};

// Compares destination (a converted folder) with the conversion of source's
// old files (with source itself, file by file, when source is already in the
// new layout: a batch copies such a folder as it is); both are drive-letter
// paths without a final "\". ctx has been
// through start-up with file services that keep every change in a view (the
// caller's OverlayHostFs): the check works in a view of its own above them,
// so that nothing of it outlives the call. Fills result; returns nothing,
// since every failure is an entry of it.
void VerifyFolder(Context& ctx, const std::string& source, const std::string& destination,
                  FolderVerification& result);

// The check of every pair of folders that a batch from source_root into
// destination_root pairs (path box texts, checked as a batch checks them):
// each borehole folder below the source root against the same relative folder
// below the destination root, in the batch's order, then each folder already
// in the new layout against its copy there, file by file as it is. refused: the roots are
// unusable or overlap, or the source root cannot be listed.
// With jobs above 1 the folders are checked on that many threads, each with a
// context of its own made from ctx; each is still handed over in order.
// Each folder's check is handed to each as it ends, with its list; the tree
// keeps of it only what it found (its counts in more_differences and
// more_alterations, its list emptied), so that a tree of any size is checked
// in the memory of one folder.
struct TreeVerification {
  Status refused = Status::Ok();
  std::vector<FolderVerification> folders;
  std::vector<BatchSkip> skipped;  // folders the walk could not take
};
TreeVerification VerifyTree(Context& ctx, UserInterface& ui, const std::string& source_root,
                            const std::string& destination_root,
                            const std::function<void(const FolderVerification&)>& each = {},
                            std::size_t jobs = 1);

// The names of the columns of a line of the new file new_file, in order, as
// its family describes them (the line head, then each column as often as it
// repeats); empty for a file copied whole or that no family writes.
std::vector<std::string> NewLayoutColumns(std::string_view new_file);

}  // namespace ver4
