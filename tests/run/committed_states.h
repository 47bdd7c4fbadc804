#pragma once
// An observer of a batch that takes a picture of the pattern-data folder each
// time a folder's run has ended: in a batch that is after the commit of the
// folder's group. The pictures are the states of the folder that a batch cut
// short may leave, in order.

#include <cstddef>
#include <vector>

#include "run/registration_workspace.h"
#include "run/run_observer.h"

namespace ver4::testing {

class CommittedStates : public RunObserver {
 public:
  explicit CommittedStates(const Workspace& ws) : ws_(ws) {}
  void FolderEnded(std::size_t, const FolderOutcome&) override {
    const Tree state = PatternFolderOf(ws_);
    if (states.empty() || states.back() != state) states.push_back(state);
    of_folder.push_back(states.size());
  }
  std::vector<Tree> states;            // in the order committed
  std::vector<std::size_t> of_folder;  // by folder: 1 + its commit's index in states

 private:
  const Workspace& ws_;
};

}  // namespace ver4::testing
