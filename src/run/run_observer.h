#pragma once
// What a run tells its front end besides its message boxes and its message
// line: the warnings of a completed run that the user should know although it
// succeeded, the facts of the conversion as the converters tell them (files
// converted, descriptions registered, names added: see run_facts.h), and, in a
// batch, the progress from folder to folder. The command line prints them, the
// report writer records them; a front end that gives no observer hears none.
// Every call has a default that ignores it.
//
// The facts come as they happen, also in a run that fails later: such a run
// commits nothing, and its outcome says so.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/run_facts.h"

namespace ver4 {

struct BatchFolder;
struct FolderOutcome;

class RunObserver : public RunFacts {
 public:
  // One warning of a completed run, such as old files left unconverted: a line
  // of code page 932 text. Called before the completion message is shown.
  virtual void Warning(const std::string& text) { (void)text; }

  // A batch: the number of folders it found, before the first is converted.
  virtual void BatchStarted(std::size_t folders) { (void)folders; }
  // Folder index (from 0, in the order found) is about to be converted.
  virtual void FolderStarted(std::size_t index, const BatchFolder& folder) {
    (void)index;
    (void)folder;
  }
  // What became of folder index; the facts of its run (Warning ...) came
  // before, between its FolderStarted and this.
  virtual void FolderEnded(std::size_t index, const FolderOutcome& outcome) {
    (void)index;
    (void)outcome;
  }
};

// What one run told, in order: its warnings and the facts of its conversion.
// altered counts every value the run altered; alterations holds them all, or
// only the first few when its recorder was told to keep no more.
struct RunRecord {
  std::vector<std::string> warnings;
  std::vector<ConvertedFiles> files;
  std::vector<RegisteredSoil> soils;
  std::vector<AddedName> names;
  std::vector<Alteration> alterations;
  int64_t altered = 0;
};

// An observer that keeps what one run tells in a record: of the values
// altered, the count and the first kept_alterations (every one by default; a
// front end that shows only the first few and the count keeps no more, so a
// folder of many alterations costs it nothing).
class RunRecorder : public RunObserver {
 public:
  static constexpr std::size_t kEveryAlteration = static_cast<std::size_t>(-1);
  explicit RunRecorder(RunRecord& record, std::size_t kept_alterations = kEveryAlteration)
      : record_(record), kept_(kept_alterations) {}
  void Warning(const std::string& text) override { record_.warnings.push_back(text); }
  void FilesConverted(const ConvertedFiles& files) override { record_.files.push_back(files); }
  void SoilRegistered(const RegisteredSoil& soil) override { record_.soils.push_back(soil); }
  void NameAdded(const AddedName& name) override { record_.names.push_back(name); }
  void ValueAltered(const Alteration& alteration) override {
    ++record_.altered;
    if (record_.alterations.size() < kept_) record_.alterations.push_back(alteration);
  }

 private:
  RunRecord& record_;
  std::size_t kept_;
};

}  // namespace ver4
