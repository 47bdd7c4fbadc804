#pragma once
// File operations on drive-letter paths (see paths.h for how a path is
// resolved): whole reads and writes, copies, deletes, renames, folders, and
// text files written line by line. Every function reports failure through its
// Status, whose text names the path.

#include <string>
#include <string_view>

#include "platform/file_services.h"
#include "platform/paths.h"
#include "platform/status.h"

namespace ver4 {

// Reads every byte of a file; out is empty after a failure.
Status ReadWholeFile(FileServices& ctx, std::string_view path, std::string& out);
// Creates the file (replacing one of that name) and writes bytes.
Status WriteWholeFile(FileServices& ctx, std::string_view path, std::string_view bytes);
// Creates an empty file when none of that name exists (the side effect of an
// old open for reading and writing); an existing file is left alone.
Status CreateIfMissing(FileServices& ctx, std::string_view path);

// Copies the bytes of from over to (created or replaced; a copy onto the same
// file leaves it alone). After a failure no part-written to is left. The copy
// gets the permission bits of from (read, write, execute; not its owner, nor
// its set-id and sticky bits). A symbolic link at from is never followed: the
// copy fails (nothing outside the folder is read through it).
//
// kLinkWhereAllowed makes to a second name of the file from (a hard link, no
// bytes copied) where the file system allows it and from is a plain file of
// its own; elsewhere (another file system, links refused) it copies. Every
// write of a file replaces a link instead of writing through it, so that
// neither name's file changes through the other; a file that is still a link
// when it is to be kept must be made a file of its own (see the staging
// folder's Prepare).
enum class CopyBy { kBytes, kLinkWhereAllowed };
Status CopyFile(FileServices& ctx, std::string_view from, std::string_view to,
                CopyBy how = CopyBy::kBytes);
// Copies a file of a folder listing, addressed by its host name, into folder
// `to_folder` under the same host name (or the entry there that equals it with
// letter case folded), as CopyFile copies.
Status CopyHostFile(FileServices& ctx, std::string_view from_folder, const FolderEntry& entry,
                    std::string_view to_folder, CopyBy how = CopyBy::kBytes);
// Replaces the file at host (a name of a file that has others) by a copy of
// its own under the same name, with the same bytes and permission bits, so
// that a change of it no longer shows under the other names. 0 or -errno;
// after a failure nothing is left at host (the other names keep the file).
int MakeFileOfItsOwn(HostFs& fs, const std::string& host);
// Deletes a file; a missing file is a failure.
Status DeleteFile(FileServices& ctx, std::string_view path);
// Renames from to to, replacing a file at to. When to names from itself in
// other letter case, the name takes the case as written.
Status RenameFile(FileServices& ctx, std::string_view from, std::string_view to);
// Creates one folder in an existing one; a folder that exists already, also
// one that another process has just created, is no failure.
Status CreateFolder(FileServices& ctx, std::string_view path);
// True when a and b name the same host folder (also through other letter case
// or a link).
bool SameFolder(FileServices& ctx, std::string_view a, std::string_view b);

// A text file written line by line: bytes gather in memory and reach the file
// at Close, which reports any failure. Create replaces a file of that name and
// checks the path only; a file that is never closed is never written.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  OutputFile(OutputFile&&) = default;
  OutputFile& operator=(OutputFile&&) = default;

  Status Create(FileServices& ctx, std::string_view path);
  void Write(std::string_view bytes) { buffer_.append(bytes); }
  void WriteLineEnd() { buffer_.append("\r\n"); }
  bool IsOpen() const { return open_; }
  Status Close();

 private:
  FileServices* ctx_ = nullptr;
  std::string path_;
  std::string buffer_;
  bool open_ = false;
};

}  // namespace ver4
