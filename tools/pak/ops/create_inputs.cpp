#include "tools/pak/ops/create_inputs.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "tools/pak/host/entry_names.h"
#include "tools/pak/host/host.h"
#include "tools/pak/ops/archive_reader.h"
#include "tools/pak/ops/name_patterns.h"

namespace pak_tool {

namespace {

std::string shownPath(const std::string& path) { return pak_host::hostForTerminal(path); }

// Whether the file at `path` reads as an archive: the one case in which
// finding OUT among the inputs is expected (a folder packed again with its
// old archive in it, which the new one replaces).
bool readsAsArchive(const std::string& path) {
  ArchiveReader reader;
  std::vector<Message> problems;
  return reader.open(path, problems);
}

}  // namespace

void Collector::add(const std::string& source, const std::vector<std::string>& prefix, bool named) {
  if (!named && excluded(prefix)) {
    note(source, "create.note.excluded");
    return;
  }
  const pak_host::NodeKind kind = pak_host::nodeKind(source);
  switch (kind) {
    case pak_host::NodeKind::File:
      addFile(source, prefix);
      return;
    case pak_host::NodeKind::Directory:
      walk(source, prefix);
      return;
    case pak_host::NodeKind::LinkedDirectory:
      // A PATH the user names is entered; a link met inside a tree only
      // with --follow, and then never one that leads back into a directory
      // being walked, so that the walk cannot go round for ever.
      if (named || settings_.follow) {
        walk(source, prefix);
      } else {
        note(source, "create.note.link_not_followed");
      }
      return;
    case pak_host::NodeKind::Missing:
      fail({"create.missing", {shownPath(source)}});
      return;
    case pak_host::NodeKind::DanglingLink:
      if (named) {
        fail({"create.dangling_link", {shownPath(source)}});
      } else {
        events_.report(Severity::Warning, {"create.dangling_link_left_out", {shownPath(source)}});
      }
      return;
    case pak_host::NodeKind::Other:
    case pak_host::NodeKind::Link:
      if (named) {
        fail({"create.not_file_or_directory", {shownPath(source)}, {pak_host::otherKind(source)}});
      } else {
        events_.report(Severity::Note,
                       {"create.note.not_file_or_directory", {shownPath(source)}, {pak_host::otherKind(source)}});
      }
      return;
  }
}

void Collector::fail(const Message& message) {
  events_.report(Severity::Problem, message);
  failed_ = true;
}

void Collector::note(const std::string& source, const char* key) {
  events_.report(Severity::Note, {key, {shownPath(source)}});
}

bool Collector::excluded(const std::vector<std::string>& components) const {
  if (settings_.excludes.empty() || components.empty()) return false;
  // The stored form of the path so far; a component without one is left to
  // addFile's refusal.
  std::vector<std::string> stored;
  for (const std::string& c : components) {
    std::string name;
    Message why;
    if (!pak_host::storedFromHost(c, name, why)) return false;
    stored.push_back(name);
  }
  // Only the runs that end here: the shorter ones were checked above.
  for (size_t first = 0; first < stored.size(); ++first) {
    std::string run;
    for (size_t i = first; i < stored.size(); ++i) run += (i > first ? "\\" : "") + stored[i];
    for (const std::string& pattern : settings_.excludes) {
      if (patternMatches(pattern, run)) return true;
    }
  }
  return false;
}

void Collector::walk(const std::string& directory, const std::vector<std::string>& prefix) {
  const std::optional<std::string> identity = pak_host::fileIdentity(directory);
  if (identity && std::find(walking_.begin(), walking_.end(), *identity) != walking_.end()) {
    note(directory, "create.note.link_back");
    return;
  }
  std::vector<std::string> names;
  std::string error;
  if (!pak_host::listDirectory(directory, names, error)) {
    fail({"common.detail", {error}});
    return;
  }
  if (names.empty()) note(directory, "create.note.empty_directory");
  if (identity) walking_.push_back(*identity);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    stopIfCancelled(events_);
    std::vector<std::string> path = prefix;
    path.push_back(name);
    add(pak_host::joinPath(directory, name), path, false);
  }
  if (identity) walking_.pop_back();
}

void Collector::addFile(const std::string& source, const std::vector<std::string>& components) {
  if (settings_.outputIdentity && pak_host::fileIdentity(source) == settings_.outputIdentity) {
    // An old archive is left out and replaced; any other file is an input
    // that writing OUT would destroy (tar: "file is the archive; not
    // dumped"), so the run stops before anything is written.
    if (readsAsArchive(source)) {
      note(source, "create.note.output_left_out");
    } else {
      fail({"create.output_is_input", {shownPath(source)}});
    }
    return;
  }
  std::string name;
  for (const std::string& component : components) {
    std::string stored;
    Message why;
    if (!pak_host::storedFromHost(component, stored, why)) {
      fail({"create.bad_name", {shownPath(source)}, {why}});
      return;
    }
    if (!name.empty()) name += '\\';
    name += stored;
  }
  if (const std::optional<Message> reason = unsafeNameMessage(name)) {
    fail({"create.unsafe_name", {shownPath(source)}, {*reason}});
    return;
  }
  // What would stop the writing is found now, before any work.
  uint64_t size = 0;
  std::string error;
  if (!pak_host::probeInput(source, size, error)) {
    fail({"common.detail", {error}});
    return;
  }
  if (size > pak_writer::kLargestArchive) {
    fail({"create.too_large", {shownPath(source), std::to_string(size)}});
    return;
  }
  events_.itemDone(pak_host::forTerminal(name));
  inputs_.push_back({source, name, size});
}

namespace {

// The PATHs of a -T list: lines (a CR before the LF dropped) or NUL-separated
// names; empty ones skipped.
bool readNameList(const CreateOptions& options, OperationEvents& events, std::istream* stream,
                  std::vector<std::string>& paths) {
  std::string text;
  if (options.namesFrom == "-") {
    if (stream != nullptr) text.assign(std::istreambuf_iterator<char>(*stream), std::istreambuf_iterator<char>());
  } else {
    std::string error;
    if (!pak_host::readFile(options.namesFrom, text, error)) {
      events.report(Severity::Problem, {"create.names_from_unreadable", {error}});
      return false;
    }
  }
  const char separator = options.nullSeparated ? '\0' : '\n';
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    std::string name = text.substr(start, end - start);
    if (!options.nullSeparated && !name.empty() && name.back() == '\r') name.pop_back();
    if (!name.empty()) paths.push_back(name);
    start = end + 1;
  }
  return true;
}

}  // namespace

bool collectInputs(const CreateOptions& options, OperationEvents& events, std::istream* in, std::vector<Input>& inputs,
                   bool& usage) {
  usage = false;
  std::vector<std::string> given = options.paths;
  if (!options.namesFrom.empty() && !readNameList(options, events, in, given)) {
    usage = true;
    return false;
  }
  std::vector<std::vector<std::string>> paths;
  for (const std::string& path : given) {
    std::vector<std::string> components;
    Message why;
    if (!pak_host::relativeComponents(path, components, why)) {
      events.report(Severity::Problem, {"create.path_not_relative", {shownPath(path)}, {why}});
      usage = true;
      return false;
    }
    paths.push_back(components);
  }

  // An archive that cannot be written stops the run before the walk.
  std::string error;
  if (!pak_host::checkOutputPath(options.output, error)) {
    events.report(Severity::Problem, {"common.detail", {error}});
    return false;
  }

  CollectSettings settings;
  settings.outputIdentity = pak_host::fileIdentity(options.output);
  settings.follow = options.follow;
  for (const std::string& exclude : options.excludes) {
    std::string stored;
    Message why;
    if (!pak_host::storedFromArgument(exclude, stored, why, true)) {
      events.report(Severity::Problem, {"create.bad_exclude", {shownPath(exclude)}, {why}});
      usage = true;
      return false;
    }
    settings.excludes.push_back(stored);
  }
  Collector collector(events, std::move(settings));
  for (const std::vector<std::string>& components : paths) {
    std::string source = options.directory;
    for (const std::string& component : components) source = pak_host::joinPath(source, component);
    if (source.empty()) source = ".";
    collector.add(source, components, true);
  }
  inputs = std::move(collector.inputs());
  return orderInputs(inputs, collector);
}

bool orderInputs(std::vector<Input>& inputs, Collector& collector) {
  std::stable_sort(inputs.begin(), inputs.end(), [](const Input& a, const Input& b) {
    return lookupOrderLess(a.name, b.name);
  });
  std::vector<Input> kept;
  for (Input& input : inputs) {
    if (!kept.empty() && kept.back().name == input.name) {
      if (kept.back().source == input.source) continue;  // the same file named twice
      collector.fail({"create.same_name",
                      {shownPath(kept.back().source), shownPath(input.source), pak_host::forTerminal(input.name)}});
      continue;
    }
    if (!kept.empty() && sameForLookup(kept.back().name, input.name)) {
      collector.fail({"create.differ_in_case", {shownPath(kept.back().source), shownPath(input.source)}});
      continue;
    }
    kept.push_back(std::move(input));
  }
  inputs.swap(kept);
  return !collector.failed();
}

}  // namespace pak_tool
