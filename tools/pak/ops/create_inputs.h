// pak create's first stage: collecting the inputs. Walks the PATHs, turns
// every file's path into its stored name and checks the names; puts the
// inputs in the tool's order (entry_names.h). Every problem is reported as
// an event (operation_events.h) and marks the collection as failed, so
// that nothing is written when any input cannot be packed. A cancel
// request stops the walk between files (throwing Cancelled).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/pak/host/host.h"
#include "tools/pak/ops/create_archive.h"
#include "tools/pak/ops/operation_events.h"

namespace pak_tool {

struct Input {
  std::string source;  // host path of the file
  std::string name;    // stored name
  uint64_t size = 0;   // bytes, when it was collected
  std::optional<int64_t> time;  // its modification time then (pak_host::modificationTime), when known
};

// What the walk takes besides the paths.
struct CollectSettings {
  std::optional<std::string> outputIdentity;  // the archive being written (pak_host::fileIdentity): left out
  std::optional<uint64_t> outputSize;         // its size: a file of another size is not it
  std::vector<std::string> excludes;          // stored patterns (name_patterns.h)
  bool follow = false;                        // enter links to directories met inside trees
  unsigned threads = 1;                       // listing folders ahead of the walk (1: none)
};

class FolderListings;

// The stored form of a path's components, made once per folder of a walk
// and extended by one component per name: `parts` while every component
// converts, then `why` for the first that did not.
struct StoredPrefix {
  std::vector<std::string> parts;  // kept only with keepParts (for --exclude)
  std::string joined;  // the components with `\` between them
  bool ok = true;
  Message why;
  bool keepParts = false;

  // This prefix with host name `component` after it.
  StoredPrefix with(const std::string& component) const;
};

class Collector {
 public:
  Collector(OperationEvents& events, CollectSettings settings);
  ~Collector();

  // Adds the file or tree at `source`, whose stored name components so far
  // are `prefix`. `named`: the user gave this path (a link to a directory
  // is then entered, and anything but a file or directory is an error).
  void add(const std::string& source, const std::vector<std::string>& prefix, bool named);

  std::vector<Input>& inputs() { return inputs_; }
  bool failed() const { return failed_; }
  // Reports `message` and marks the collection as failed.
  void fail(const Message& message);

 private:
  // What is known of a node before it is added: its kind and, for a file,
  // what the listing said (a PATH the user names is asked by path).
  void addNode(const std::string& source, const StoredPrefix& stored, const pak_host::ListedNode& node, bool named);
  void walk(const std::string& directory, const StoredPrefix& stored);
  void addFile(const std::string& source, const StoredPrefix& stored, const pak_host::ListedNode& node);
  // Whether the file at `source`, of which `node` is the listing's word,
  // is the archive being written.
  bool isOutput(const std::string& source, const pak_host::ListedNode& node) const;
  // A note for -v: `key` with the shown source.
  void note(const std::string& source, const char* key);
  // Whether --exclude leaves the path out (checked as the walk goes down,
  // so every run of components is met once).
  bool excluded(const StoredPrefix& stored) const;

  OperationEvents& events_;
  CollectSettings settings_;
  std::vector<std::string> walking_;  // identities of the directories being walked (--follow)
  std::vector<Input> inputs_;
  bool failed_ = false;
  std::unique_ptr<FolderListings> listings_;  // the folders ahead, listed on other threads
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
