// pak create's first stage: collecting the inputs. Walks the PATHs, turns
// every file's path into its stored name and checks the names; puts the
// inputs in the tool's order (entry_names.h). Every problem is reported as
// an event (operation_events.h) and marks the collection as failed, so
// that nothing is written when any input cannot be packed. A cancel
// request stops the walk between files (throwing Cancelled).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/pak/ops/create_archive.h"
#include "tools/pak/ops/operation_events.h"

namespace pak_tool {

struct Input {
  std::string source;  // host path of the file
  std::string name;    // stored name
  uint64_t size = 0;   // bytes, when it was collected
};

// What the walk takes besides the paths.
struct CollectSettings {
  std::optional<std::string> outputIdentity;  // the archive being written (pak_host::fileIdentity): left out
  std::vector<std::string> excludes;          // stored patterns (name_patterns.h)
  bool follow = false;                        // enter links to directories met inside trees
};

class Collector {
 public:
  Collector(OperationEvents& events, CollectSettings settings)
      : events_(events), settings_(std::move(settings)) {}

  // Adds the file or tree at `source`, whose stored name components so far
  // are `prefix`. `named`: the user gave this path (a link to a directory
  // is then entered, and anything but a file or directory is an error).
  void add(const std::string& source, const std::vector<std::string>& prefix, bool named);

  std::vector<Input>& inputs() { return inputs_; }
  bool failed() const { return failed_; }
  // Reports `message` and marks the collection as failed.
  void fail(const Message& message);

 private:
  void walk(const std::string& directory, const std::vector<std::string>& prefix);
  void addFile(const std::string& source, const std::vector<std::string>& components);
  // A note for -v: `key` with the shown source.
  void note(const std::string& source, const char* key);
  // Whether --exclude leaves the path out (checked as the walk goes down,
  // so every run of components is met once).
  bool excluded(const std::vector<std::string>& components) const;

  OperationEvents& events_;
  CollectSettings settings_;
  std::vector<std::string> walking_;  // identities of the directories being walked (--follow)
  std::vector<Input> inputs_;
  bool failed_ = false;
};

// The whole first stage: the PATHs and the -T list resolved against -C,
// walked, named and put in order. False, with every problem reported, when
// anything cannot be packed; `usage` is then set when the fault was in the
// command line (an absolute PATH, a -T list that cannot be read).
// `in`: where "-T -" reads (the front end's standard input; null: an
// empty list).
bool collectInputs(const CreateOptions& options, OperationEvents& events, std::istream* in, std::vector<Input>& inputs,
                   bool& usage);

// Puts the inputs in the tool's order, drops a file named twice and
// refuses names that the lookup could not tell apart. False when the
// collection has failed, now or before.
bool orderInputs(std::vector<Input>& inputs, Collector& collector);

}  // namespace pak_tool
