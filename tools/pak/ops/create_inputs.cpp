#include "tools/pak/ops/create_inputs.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>

#include "tools/pak/host/entry_names.h"
#include "tools/pak/host/host.h"
#include "tools/pak/ops/archive_reader.h"
#include "tools/pak/ops/entry_workers.h"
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

// Folders listed on other threads ahead of the walk, which takes the
// listings in its own order, so that what it reports and collects does
// not depend on them: when the walk lists a folder, the folders in it
// that it will enter are handed out (ask()); when it enters one, take()
// gives that folder's listing, waiting for it if a thread has it in hand,
// or nothing when it was never asked (the walk then lists it itself).
// The listings held are bounded (kMostAhead): beyond them, folders are
// not asked ahead.
class FolderListings {
 public:
  explicit FolderListings(unsigned threads) {
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
  }
  ~FolderListings() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  void ask(const std::string& path) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (listings_.size() >= kMostAhead || listings_.count(path) > 0) return;
      listings_[path];
      queue_.push_back(path);
    }
    work_.notify_one();
  }

  // The listing of `path`, when it was asked: listDirectoryNodes()'s
  // result, nodes and error.
  bool take(const std::string& path, bool& ok, std::vector<pak_host::ListedNode>& nodes, Message& error) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto found = listings_.find(path);
    if (found == listings_.end()) return false;
    done_.wait(lock, [&] { return found->second.done; });
    if (found->second.again) {
      listings_.erase(found);
      return false;
    }
    ok = found->second.ok;
    nodes = std::move(found->second.nodes);
    error = std::move(found->second.error);
    listings_.erase(found);
    return true;
  }

 private:
  // Listings held at once, each a folder's names: a walk that meets more
  // folders than this at one level lists the rest itself. Enough to keep
  // every thread busy; on 50,000 files in 250 folders, 256 of them took
  // 2.7 MiB more at the peak (above the 64 MiB bound) in the same time.
  static constexpr size_t kMostAhead = 32;

  struct Listing {
    bool done = false;
    bool again = false;  // not listed: the walk lists it itself
    bool ok = false;
    std::vector<pak_host::ListedNode> nodes;
    Message error;
  };

  void run() {
    for (;;) {
      std::string path;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        work_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        path = std::move(queue_.front());
        queue_.pop_front();
      }
      Listing listing;
      try {
        listing.ok = pak_host::listDirectoryNodes(path, listing.nodes, listing.error);
      } catch (...) {
        // Out of memory: the walk lists it itself, and meets the same.
        listing = Listing();
        listing.again = true;
      }
      listing.done = true;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = listings_.find(path);
        if (found != listings_.end()) found->second = std::move(listing);
      }
      done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable done_;
  std::deque<std::string> queue_;
  std::map<std::string, Listing> listings_;  // asked, by path: in hand or done
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

Collector::Collector(OperationEvents& events, CollectSettings settings)
    : events_(events), settings_(std::move(settings)) {
  if (settings_.threads > 1) listings_.reset(new FolderListings(settings_.threads));
}

Collector::~Collector() = default;

StoredPrefix StoredPrefix::with(const std::string& component) const {
  StoredPrefix next;
  next.keepParts = keepParts;
  if (!ok) {
    next.ok = false;
    next.why = why;
    return next;
  }
  std::string stored;
  if (!pak_host::storedFromHost(component, stored, next.why)) {
    next.ok = false;
    return next;
  }
  next.joined.reserve(joined.size() + 1 + stored.size());
  next.joined = joined;
  if (!next.joined.empty()) next.joined += '\\';
  next.joined += stored;
  if (keepParts) {
    next.parts = parts;
    next.parts.push_back(std::move(stored));
  }
  return next;
}

void Collector::add(const std::string& source, const std::vector<std::string>& prefix, bool named) {
  StoredPrefix stored;
  stored.keepParts = !settings_.excludes.empty();
  for (const std::string& component : prefix) stored = stored.with(component);
  // A single path is asked by path, as the listing would have said.
  pak_host::ListedNode node;
  node.kind = pak_host::nodeKind(source);
  addNode(source, stored, node, named);
}

void Collector::addNode(const std::string& source, const StoredPrefix& stored, const pak_host::ListedNode& node,
                        bool named) {
  if (!named && excluded(stored)) {
    note(source, "create.note.excluded");
    return;
  }
  switch (node.kind) {
    case pak_host::NodeKind::File:
      addFile(source, stored, node);
      return;
    case pak_host::NodeKind::Directory:
      walk(source, stored);
      return;
    case pak_host::NodeKind::LinkedDirectory:
      // A PATH the user names is entered; a link met inside a tree only
      // with --follow, and then never one that leads back into a directory
      // being walked, so that the walk cannot go round for ever.
      if (named || settings_.follow) {
        walk(source, stored);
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

bool Collector::excluded(const StoredPrefix& stored) const {
  // A component without a stored form is left to addFile's refusal.
  if (settings_.excludes.empty() || stored.parts.empty() || !stored.ok) return false;
  // Only the runs that end here: the shorter ones were checked above.
  const std::vector<std::string>& parts = stored.parts;
  for (size_t first = 0; first < parts.size(); ++first) {
    std::string run;
    for (size_t i = first; i < parts.size(); ++i) run += (i > first ? "\\" : "") + parts[i];
    for (const std::string& pattern : settings_.excludes) {
      if (patternMatches(pattern, run)) return true;
    }
  }
  return false;
}

void Collector::walk(const std::string& directory, const StoredPrefix& stored) {
  const std::optional<std::string> identity = pak_host::fileIdentity(directory);
  if (identity && std::find(walking_.begin(), walking_.end(), *identity) != walking_.end()) {
    note(directory, "create.note.link_back");
    return;
  }
  std::vector<pak_host::ListedNode> nodes;
  Message error;
  bool ok = false;
  if (!listings_ || !listings_->take(directory, ok, nodes, error)) {
    ok = pak_host::listDirectoryNodes(directory, nodes, error);
  }
  if (!ok) {
    fail(error);
    return;
  }
  if (nodes.empty()) note(directory, "create.note.empty_directory");
  if (identity) walking_.push_back(*identity);
  std::sort(nodes.begin(), nodes.end(),
            [](const pak_host::ListedNode& a, const pak_host::ListedNode& b) { return a.name < b.name; });
  std::vector<std::string> sources(nodes.size());
  std::vector<StoredPrefix> names(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    sources[i] = pak_host::joinPath(directory, nodes[i].name);
    names[i] = stored.with(nodes[i].name);
    // The folders that addNode() will enter are listed ahead, in order.
    const pak_host::NodeKind kind = nodes[i].kind;
    const bool enters = kind == pak_host::NodeKind::Directory ||
                        (kind == pak_host::NodeKind::LinkedDirectory && settings_.follow);
    if (listings_ && enters && !excluded(names[i])) listings_->ask(sources[i]);
  }
  for (size_t i = 0; i < nodes.size(); ++i) {
    stopIfCancelled(events_);
    addNode(sources[i], names[i], nodes[i], false);
  }
  if (identity) walking_.pop_back();
}

bool Collector::isOutput(const std::string& source, const pak_host::ListedNode& node) const {
  if (!settings_.outputIdentity) return false;
  if (node.identity) return node.identity == settings_.outputIdentity;
  // Where the listing does not tell identities (Windows), only a file of
  // the archive's size is asked.
  if (node.time && settings_.outputSize && node.size != *settings_.outputSize) return false;
  return pak_host::fileIdentity(source) == settings_.outputIdentity;
}

void Collector::addFile(const std::string& source, const StoredPrefix& stored, const pak_host::ListedNode& node) {
  if (isOutput(source, node)) {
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
  if (!stored.ok) {
    fail({"create.bad_name", {shownPath(source)}, {stored.why}});
    return;
  }
  const std::string& name = stored.joined;
  if (const std::optional<Message> reason = unsafeNameMessage(name)) {
    fail({"create.unsafe_name", {shownPath(source)}, {*reason}});
    return;
  }
  // What would stop the writing is found now, before any work. A node
  // the listing told of brings its size and time; a PATH the user named
  // is asked.
  uint64_t size = node.size;
  std::optional<int64_t> time = node.time;
  if (!time) {
    Message error;
    if (!pak_host::probeInput(source, size, error)) {
      fail(error);
      return;
    }
    int64_t asked = 0;
    if (pak_host::modificationTime(source, asked)) time = asked;
  }
  if (size > pak_writer::kLargestArchive) {
    fail({"create.too_large", {shownPath(source), std::to_string(size)}});
    return;
  }
  events_.itemDone(pak_host::forTerminal(name));
  inputs_.push_back({source, name, size, time});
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

// Threads that list folders ahead of the walk, at most.
constexpr unsigned kListingThreads = 4;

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
  Message error;
  if (!pak_host::checkOutputPath(options.output, error)) {
    events.report(Severity::Problem, error);
    return false;
  }

  CollectSettings settings;
  // Listing is mostly the system's work, and a few threads keep well ahead
  // of the walk; each thread more keeps a memory arena of its own.
  settings.threads = std::min(threadsFor(options.threads), kListingThreads);
  settings.outputIdentity = pak_host::fileIdentity(options.output);
  uint64_t outputSize = 0;
  if (settings.outputIdentity && pak_host::probeInput(options.output, outputSize, error)) {
    settings.outputSize = outputSize;
  }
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
  // lookupOrderLess's order, with each name's key made once rather than at
  // every comparison (and held only where it is not the name itself: the
  // collection's memory counts towards create's bound).
  const size_t count = inputs.size();
  std::vector<std::string> keys(count);
  for (size_t i = 0; i < count; ++i) {
    std::string key = lookupKey(inputs[i].name);
    if (key != inputs[i].name) keys[i] = std::move(key);
  }
  const auto keyOf = [&](size_t i) -> const std::string& { return keys[i].empty() ? inputs[i].name : keys[i]; };
  std::vector<size_t> order(count);
  for (size_t i = 0; i < count; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const std::string& keyA = keyOf(a);
    const std::string& keyB = keyOf(b);
    if (keyA != keyB) return keyA < keyB;
    return inputs[a].name < inputs[b].name;
  });
  keys = std::vector<std::string>();
  // Into that order in place: place i takes the input at order[i].
  std::vector<char> placed(count, 0);
  for (size_t i = 0; i < count; ++i) {
    if (placed[i]) continue;
    Input held = std::move(inputs[i]);
    size_t at = i;
    for (;;) {
      placed[at] = 1;
      const size_t from = order[at];
      if (from == i) {
        inputs[at] = std::move(held);
        break;
      }
      inputs[at] = std::move(inputs[from]);
      at = from;
    }
  }
  // Then each kept input moves down over those dropped.
  size_t kept = 0;
  for (size_t i = 0; i < count; ++i) {
    Input& input = inputs[i];
    if (kept > 0) {
      const Input& last = inputs[kept - 1];
      if (last.name == input.name) {
        if (last.source == input.source) continue;  // the same file named twice
        collector.fail({"create.same_name",
                        {shownPath(last.source), shownPath(input.source), pak_host::forTerminal(input.name)}});
        continue;
      }
      if (sameForLookup(last.name, input.name)) {
        collector.fail({"create.differ_in_case", {shownPath(last.source), shownPath(input.source)}});
        continue;
      }
    }
    if (kept != i) inputs[kept] = std::move(input);
    ++kept;
  }
  inputs.resize(kept);
  return !collector.failed();
}

}  // namespace pak_tool
