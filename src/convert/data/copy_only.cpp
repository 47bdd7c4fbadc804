// Step 22: the one family that is copied, not converted: G100.TXT to K100.TXT.

#include "context.h"
#include "convert/data/families.h"
#include "convert/data/step_frame.h"
#include "convert/data/steps.h"
#include "platform/files.h"

namespace ver4 {

// Step 22: G100.TXT is carried over byte for byte as K100.TXT. Nothing is read
// or changed in between.
Status CopyG100ToK100(FileServices& files, RecordFiles& records, RunFacts* facts,
                      const std::string& folder) {
  (void)facts;  // a copy alters nothing
  const FamilyDescription& family = FamilyNamed("G100");
  const std::string g100 = InFolder(folder, family.old_files[0]);
  bool present = false;
  if (Status s = OldFilePresent(files, records, g100, present); !s || !present) return s;
  Status copied = CopyFile(files, g100, InFolder(folder, family.new_files[0]));
  if (!copied) return copied;
  return DeleteFile(files, g100);
}

}  // namespace ver4
