#pragma once
// The record of a batch in its destination root: for each borehole folder
// converted, the checksums of its source folder and of its destination as the
// conversion left them, so that the same batch run again after an
// interruption keeps the folders whose destination is complete instead of
// converting them again.
//
// A folder is kept only when the record names it and both checksums, taken
// afresh from the disk, are those recorded: a destination changed since (a
// file edited, added, removed or renamed) or a source changed since gives
// other checksums, and the folder is converted again. The checksum of a
// folder is SHA-256 over each plain file in byte order of its host name: the
// name, its size and the SHA-256 of its bytes. The record is the batch's own:
// a plain file of the user (not a link), of bounded size and of the exact
// form the batch writes, every line with a checksum of its own; anything
// else is not trusted, and the batch converts every folder (a file of another
// user, or a link, is also left alone and not written). It is appended to
// after each group's commit (a line is only ever written after its
// destination is in place) and removed when a batch ends uninterrupted.

#include <cstdio>
#include <map>
#include <string>

#include "platform/file_services.h"
#include "run/batch_folders.h"

namespace ver4 {

inline constexpr std::string_view kBatchRecordName = ".ver4conv-batch";

class BatchRecord {
 public:
  BatchRecord() = default;
  ~BatchRecord();
  BatchRecord(const BatchRecord&) = delete;
  BatchRecord& operator=(const BatchRecord&) = delete;

  // Reads the record of destination_root (drive-letter, without a final "\")
  // for a batch of source_root; one of another source root is not used.
  void Load(FileServices& ctx, const std::string& source_root, const std::string& destination_root);
  // Whether folder's destination is complete: the record names it and both
  // checksums agree with the disk.
  bool Complete(FileServices& ctx, const BatchFolder& folder);
  // Adds a folder converted (its destination in place); Sync makes the
  // lines added durable (once a group).
  void Add(FileServices& ctx, const BatchFolder& folder);
  void Sync(FileServices& ctx);
  // The batch ended with every folder done: the record goes.
  void Remove(FileServices& ctx);

 private:
  bool OpenForAppend(FileServices& ctx);

  std::string source_key_;  // the source root's host path, in hexadecimal
  std::string host_;        // the record's host path; empty: no record this batch
  bool usable_ = true;      // false: a file that is not ours stands there, or writing failed
  bool created_ = false;    // this batch made the file
  HostFs* fs_ = nullptr;
  int fd_ = -1;
  // relative (hex) -> "source destination" checksums: as read, and of the
  // folders found complete (the first lines of the record written anew).
  std::map<std::string, std::string> folders_;
  std::map<std::string, std::string> kept_;
};

// The checksum of the plain files of folder (drive-letter path), as above;
// empty when one cannot be read.
std::string FolderChecksum(FileServices& ctx, const std::string& folder);

}  // namespace ver4
