#pragma once
// A fault at every call that a conversion or a batch makes of the file system,
// start-up included, one point after the other: each point runs the whole piece
// of work afresh on a new workspace through a file system that fails that call
// (EIO), and looks at what is left.
//
// Two orders of failure: the call fails (once; every other call succeeds), or
// the calls before it succeed and from it on every call fails (a medium that
// goes bad, a disk that fills, in the middle of the work). After either, the
// work may report success only with the undisturbed result; a failure leaves
// everything as it was except what the failure says (the folders reported
// converted as an undisturbed run of those folders alone leaves them, the empty
// files of the old opens, what the next run completes or clears as its own);
// and the same work done again on a sound disk gives the undisturbed bytes (of
// a batch whose failure converted some folders: what an undisturbed batch
// gives when those folders have had their turn before).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/faulty_host_fs.h"
#include "support/forwarding_host_fs.h"
#include "support/workspace.h"

namespace ver4::testing {

inline HostFs& SweepDiskFs() {
  return DiskWithoutSyncs();
}

// One piece of work swept: how its workspace is laid out, the work itself
// (start-up and the run or the batch) and what came of it, and how what the
// next run does first (completing or clearing what a run left of its own) is
// done.
struct SweepWork {
  // Which of the work's folders were reported converted, one bit each, and
  // whether the work reported success.
  struct Outcome {
    bool started = false;  // start-up went through
    bool success = false;  // what exit status 0 says: every folder found converted
    // Reported converted (confirmed on disk or not), or failed in a way that
    // the next run into the destination completes.
    uint32_t converted = 0;
    // Failed after the commit of the pattern-data folder, saying that it
    // holds the folder's registrations and that the destination is as it was.
    uint32_t registered = 0;
  };
  std::string name;
  uint32_t all_folders = 1;  // the bits of every folder
  std::function<void(const Workspace&)> lay_out;
  // Removes the source folders that converted leaves out, so that an
  // undisturbed run of the rest gives what the work leaves of them.
  std::function<void(const Workspace&, uint32_t converted)> keep_only;
  std::function<Outcome(const Workspace&, HostFs&)> run;
  // Each folder's destination in the workspace (ending with "/"), by its bit.
  std::vector<std::string> destinations;
  // What the next run does first: a marked pattern commit completed, a
  // destination's staging cleared.
  std::function<void(const Workspace&)> recover;
};

// The figures of one sweep.
struct SweepFigures {
  uint64_t points = 0;         // calls of the undisturbed work
  uint64_t tried = 0;          // points run (all, or a deterministic sample)
  uint64_t wrong_success = 0;  // reported success, with another result
  uint64_t changed = 0;        // a failure that changed more than it says
  // Of those, the ones whose fault fell once the pattern-data folder's commit
  // marker was in place (its commit under way, or done and the destinations
  // of its group not all swapped in yet).
  uint64_t changed_after_commit = 0;
  uint64_t after_commit = 0;  // points whose fault fell there
  uint64_t wrong_re_run = 0;  // the next run on a sound disk did not give the undisturbed bytes
  uint64_t wrong_re_run_after_commit = 0;  // of those, after the pattern commit began
  std::vector<std::string> faults;         // the first few, for the test's message

  std::string Summary() const {
    std::ostringstream out;
    out << points << " points (" << tried << " run, " << after_commit
        << " of them after the pattern commit began): " << wrong_success
        << " success with another result, " << changed << " failures that changed something ("
        << changed_after_commit << " after the pattern commit began), " << wrong_re_run
        << " re-runs not undisturbed (" << wrong_re_run_after_commit << ")";
    return out.str();
  }
};

// What a workspace holds that the comparison looks at: everything but the lock
// files, whose bytes say only who held them last, and the record of a batch
// that could not remove it once the disk failed (its bookkeeping for a re-run,
// which verifies every folder against the disk before it keeps one; the
// re-run that completes removes it, and the re-runs are compared whole).
inline Tree Comparable(const Workspace& ws, bool whole = false) {
  Tree tree = ws.Snapshot("");
  for (auto it = tree.begin(); it != tree.end();) {
    const std::string& name = it->first;
    const bool lock = name == "PATTERN.LCK" || name.ends_with("/PATTERN.LCK");
    const bool record = !whole && name.ends_with("/.ver4conv-batch");
    it = lock || record ? tree.erase(it) : std::next(it);
  }
  return tree;
}

// The differences of two trees, one name a line.
inline std::string TreeDifferences(const Tree& actual, const Tree& expected) {
  std::string out;
  for (const auto& [name, bytes] : expected) {
    auto it = actual.find(name);
    if (it == actual.end()) {
      out += " missing " + name;
    } else if (it->second != bytes) {
      out += " differs " + name;
    }
  }
  for (const auto& [name, bytes] : actual) {
    if (!expected.contains(name)) out += " extra " + name;
  }
  return out;
}

enum class SweepOrder {
  kCallFails,        // the call fails, every other succeeds
  kFailsFromThereOn  // the calls before succeed; it and every later one fail
};

class FaultSweep {
 public:
  explicit FaultSweep(SweepWork work) : work_(std::move(work)) {}

  // The tree an undisturbed work over the folders of converted leaves (the
  // source folders left out laid out again as they were).
  const Tree& Expected(uint32_t converted) {
    auto it = expected_.find(converted);
    if (it != expected_.end()) return it->second;
    Workspace ws;
    work_.lay_out(ws);
    const Tree before = Comparable(ws);
    Tree tree = before;
    if (converted != 0) {
      work_.keep_only(ws, converted);
      const SweepWork::Outcome outcome = work_.run(ws, SweepDiskFs());
      EXPECT_EQ(outcome.converted, converted) << work_.name;
      tree = Comparable(ws);
      // The folders left out are there as they were.
      for (const auto& [name, bytes] : before) {
        if (!tree.contains(name)) tree[name] = bytes;
      }
    }
    return expected_.emplace(converted, std::move(tree)).first->second;
  }

  // The tree that the work done again leaves after a failure that converted
  // the folders of converted: those folders had their turn first, so the rest
  // come after them (the undisturbed tree when none or all were converted).
  const Tree& ReRunExpected(uint32_t converted) {
    if (converted == 0 || converted == work_.all_folders) return Expected(work_.all_folders);
    auto it = re_run_expected_.find(converted);
    if (it != re_run_expected_.end()) return it->second;
    Workspace ws;
    work_.lay_out(ws);
    const Tree before = Comparable(ws);
    work_.keep_only(ws, converted);
    (void)work_.run(ws, SweepDiskFs());
    // The source folders left out are laid out again, and the work done again.
    for (const auto& [name, bytes] : before) {
      if (ws.Exists(name)) continue;
      if (name.ends_with("/")) {
        ws.MakeFolder(name);
      } else {
        ws.Put(name, bytes);
      }
    }
    (void)work_.run(ws, SweepDiskFs());
    return re_run_expected_.emplace(converted, Comparable(ws, /*whole=*/true)).first->second;
  }

  // Calls of the undisturbed work.
  uint64_t Points() {
    Workspace ws;
    work_.lay_out(ws);
    uint64_t calls = 0;
    FaultyHostFs counting(SweepDiskFs());
    counting.SetHook([&](const FsCall&) {
      ++calls;
      return 0;
    });
    const SweepWork::Outcome outcome = work_.run(ws, counting);
    EXPECT_EQ(outcome.converted, work_.all_folders) << work_.name;
    return calls;
  }

  // Runs the sweep over every point, or over about `sample` points spread
  // evenly over them (0: every point).
  SweepFigures Run(SweepOrder order, uint64_t sample) {
    SweepFigures figures;
    figures.points = Points();
    const uint64_t stride =
        sample == 0 || figures.points <= sample ? 1 : (figures.points + sample - 1) / sample;
    const Tree& undisturbed = Expected(work_.all_folders);
    // VER4_SWEEP_POINT=n: that point alone, its call named (to look into one).
    const char* only = std::getenv("VER4_SWEEP_POINT");
    const uint64_t first = only != nullptr ? std::strtoull(only, nullptr, 10) : 1;
    const uint64_t last = only != nullptr ? first : figures.points;
    for (uint64_t n = first; n <= last; n += stride) {
      ++figures.tried;
      Workspace ws;
      work_.lay_out(ws);
      const Tree before = Comparable(ws);
      FaultyHostFs faulty(SweepDiskFs());
      uint64_t seen = 0;
      // Whether a commit marker has been put in place since the last folder's
      // layers were opened, and whether it had when the fault fell.
      bool committing = false, after_commit = false;
      faulty.SetHook([&](const FsCall& call) {
        ++seen;
        const bool fails = order == SweepOrder::kCallFails ? seen == n : seen >= n;
        if (seen == n) {
          after_commit = committing;
          if (committing) ++figures.after_commit;
          if (only != nullptr) {
            std::cout << "[ point    ] " << n << ": op " << static_cast<int>(call.op) << " "
                      << call.path << " " << call.path2 << "\n";
          }
        }
        if (!fails && call.op == FsOp::kRename && call.path2.ends_with("/PATTERN.CMT")) {
          committing = true;
        }
        if (call.op == FsOp::kOpen && call.path.ends_with("/N1A.TXT")) committing = false;
        return fails ? -EIO : 0;
      });
      const SweepWork::Outcome outcome = work_.run(ws, faulty);
      if (order == SweepOrder::kFailsFromThereOn) work_.recover(ws);
      const Tree after = Comparable(ws);
      const std::string at = work_.name + ": fault at call " + std::to_string(n);
      if (outcome.success) {
        // A source folder that cannot take the empty X1.txt of its check is
        // converted all the same (a read-only source gets none).
        Tree source_kept = after;
        for (const auto& [name, bytes] : undisturbed) {
          if (name.ends_with("/X1.txt") && bytes.empty() && !before.contains(name) &&
              !after.contains(name)) {
            source_kept[name] = bytes;
          }
        }
        if (source_kept != undisturbed) {
          ++figures.wrong_success;
          Note(figures, at + " reported success;" + TreeDifferences(after, undisturbed));
        }
        continue;
      }
      // A failure: what it says, and nothing else. The old opens for reading
      // and writing leave empty files where there were none (the X1.txt of
      // the source's check, the pattern files that start-up creates), as an
      // undisturbed run leaves them too.
      // A folder whose failure says that the pattern-data folder holds its
      // registrations: the tables as its conversion leaves them, its
      // destination as it was, and a level above it only while it holds
      // something.
      const uint32_t registered = outcome.registered & ~outcome.converted;
      Tree expected = Expected(outcome.converted | registered);
      for (std::size_t k = 0; k < work_.destinations.size(); ++k) {
        if ((registered & (1u << k)) == 0) continue;
        const std::string& place = work_.destinations[k];
        std::erase_if(expected, [&](const auto& entry) { return entry.first.starts_with(place); });
        for (const auto& [name, bytes] : before) {
          if (name.starts_with(place)) expected[name] = bytes;
        }
      }
      for (bool pruned = registered != 0; pruned;) {
        pruned = false;
        for (auto it = expected.begin(); it != expected.end();) {
          const std::string& name = it->first;
          auto next = std::next(it);
          const bool empty_level = name.ends_with("/") && !before.contains(name) &&
                                   (next == expected.end() || !next->first.starts_with(name));
          pruned = pruned || empty_level;
          it = empty_level ? expected.erase(it) : next;
        }
      }
      for (const auto& [name, bytes] : after) {
        if (bytes.empty() && !before.contains(name) && !expected.contains(name) &&
            (name.ends_with("/X1.txt") || StartUpCreates(undisturbed, name))) {
          expected[name] = bytes;
        }
        // A disk that fails from some call on fails the removal of the
        // destination's levels made after the question, too.
        if (order == SweepOrder::kFailsFromThereOn && name.ends_with("/") &&
            !before.contains(name) && undisturbed.contains(name)) {
          expected[name] = bytes;
        }
      }
      if (after != expected) {
        ++figures.changed;
        if (after_commit) ++figures.changed_after_commit;
        Note(figures, at + " failed and changed;" + TreeDifferences(after, expected));
      }
      // The same work again, on a sound disk.
      work_.recover(ws);
      (void)work_.run(ws, SweepDiskFs());
      const Tree again = Comparable(ws, /*whole=*/true);
      // Registrations found are not added again: a folder that registered
      // had its turn at the tables before the rest.
      const Tree& wanted = ReRunExpected(outcome.converted | registered);
      if (again != wanted) {
        ++figures.wrong_re_run;
        if (after_commit) ++figures.wrong_re_run_after_commit;
        Note(figures, at + " re-run;" + TreeDifferences(again, wanted));
      }
    }
    return figures;
  }

 private:
  // An empty file that the undisturbed work leaves empty too: one that an old
  // open created.
  static bool StartUpCreates(const Tree& undisturbed, const std::string& name) {
    auto it = undisturbed.find(name);
    return !name.ends_with("/") && it != undisturbed.end() && it->second.empty();
  }
  static void Note(SweepFigures& figures, std::string text) {
    if (figures.faults.size() < 8) figures.faults.push_back(std::move(text));
  }

  SweepWork work_;
  std::map<uint32_t, Tree> expected_;
  std::map<uint32_t, Tree> re_run_expected_;
};

// Every point when VER4_FULL_SWEEP is set (the full sweep of its own CTest
// test), else about `sample` points.
inline uint64_t SweepSample(uint64_t sample) {
  const char* full = std::getenv("VER4_FULL_SWEEP");
  return full != nullptr && *full != '\0' && *full != '0' ? 0 : sample;
}

}  // namespace ver4::testing
