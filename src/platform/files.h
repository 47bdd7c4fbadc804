#pragma once
// The file services over drive-letter paths, all of them: paths and listings
// (paths.h), file operations (file_ops.h), the crash-safe replace
// (safe_replace.h) and the folder lock (folder_lock.h). Code that needs only
// one of them may include that header alone.

#include "platform/file_ops.h"
#include "platform/folder_lock.h"
#include "platform/paths.h"
#include "platform/safe_replace.h"
