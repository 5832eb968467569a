/*
 * Collects the files to pack and settles their order. add looks at what kind of thing a path is
 * and hands it to walk or addFile; walk calls add again for each name in a directory, so a tree is
 * followed depth first, and addFile joins the path's components into a stored name and appends an
 * Input. Failures are printed and remembered while the collecting goes on, so one run can report
 * several. orderInputs comes last: it sorts the list, drops repeats and returns false if anything
 * failed before or during it.
 */
#include "tools/pak/create_inputs.h"

#include <algorithm>

#include "tools/pak/entry_names.h"
#include "tools/pak/host.h"

namespace pak_tool {

void Collector::add(const std::string& source, const std::vector<std::string>& prefix, bool named) {
  const pak_host::NodeKind kind = pak_host::nodeKind(source);
  switch (kind) {
    case pak_host::NodeKind::File:
      addFile(source, prefix);
      return;
    case pak_host::NodeKind::Directory:
      walk(source, prefix);
      return;
    case pak_host::NodeKind::LinkedDirectory:
      // A PATH the user names is entered; a link met inside a tree is
      // not, so that a link cannot make the walk go round for ever.
      if (named) {
        walk(source, prefix);
      } else {
        console_.err << "pak create: " << source << ": a link to a directory, not followed\n";
      }
      return;
    case pak_host::NodeKind::Missing:
      fail(source + ": no such file or directory");
      return;
    case pak_host::NodeKind::Other:
      if (named) {
        fail(source + ": not a file or directory");
      } else {
        console_.err << "pak create: " << source << ": not a file or directory, left out\n";
      }
      return;
  }
}

void Collector::fail(const std::string& message) {
  console_.err << "pak create: " << message << '\n';
  failed_ = true;
}

// Each name is appended to a copy of `prefix`: with prefix {"maps"}, the file a.txt reaches add
// with {"maps", "a.txt"}. A directory that cannot be listed is a failure, but its siblings are
// still walked.
void Collector::walk(const std::string& directory, const std::vector<std::string>& prefix) {
  std::vector<std::string> names;
  std::string error;
  if (!pak_host::listDirectory(directory, names, error)) {
    fail(error);
    return;
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::vector<std::string> path = prefix;
    path.push_back(name);
    add(pak_host::joinPath(directory, name), path, false);
  }
}

void Collector::addFile(const std::string& source, const std::vector<std::string>& components) {
  // outputIdentity_ is tested first because two empty identities would compare equal, and the file
  // would then be left out wrongly.
  if (outputIdentity_ && pak_host::fileIdentity(source) == outputIdentity_) {
    console_.err << "pak create: " << source << ": the archive being written, left out\n";
    return;
  }
  std::string name;
  for (const std::string& component : components) {
    std::string stored;
    std::string why;
    if (!pak_host::storedFromHost(component, stored, why)) {
      fail(source + ": the name " + why);
      return;
    }
    if (!name.empty()) name += '\\';
    name += stored;
  }
  if (const std::optional<std::string> reason = unsafeNameReason(name)) {
    fail(source + ": cannot be an entry name: " + *reason);
    return;
  }
  // What would stop the writing is found now, before any work.
  uint64_t size = 0;
  std::string error;
  if (!pak_host::probeInput(source, size, error)) {
    fail(error);
    return;
  }
  if (size > pak_writer::kLargestArchive) {
    fail(source + ": " + std::to_string(size) +
         " bytes, 2 GiB or more: the launcher cannot open an entry that large");
    return;
  }
  inputs_.push_back({source, name, size});
}

bool orderInputs(std::vector<Input>& inputs, Collector& collector) {
  std::stable_sort(inputs.begin(), inputs.end(), [](const Input& a, const Input& b) {
    return lookupOrderLess(a.name, b.name);
  });
  std::vector<Input> kept;
  for (Input& input : inputs) {
    if (!kept.empty() && kept.back().name == input.name) {
      if (kept.back().source == input.source) continue;  // the same file named twice
      collector.fail(kept.back().source + " and " + input.source + " would have the same name " +
                     pak_host::forTerminal(input.name));
      // The kept input stays the reference: with three sources of one name, the second and the
      // third are each reported against the first.
      continue;
    }
    // Only neighbours are compared, so this needs lookupOrderLess to put names that are the same
    // for the lookup side by side.
    if (!kept.empty() && sameForLookup(kept.back().name, input.name)) {
      collector.fail(kept.back().source + " and " + input.source +
                     ": the names differ only in case, and the launcher could open only the first");
      continue;
    }
    kept.push_back(std::move(input));
  }
  inputs.swap(kept);
  return !collector.failed();
}

}  // namespace pak_tool
