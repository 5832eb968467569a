#include "tools/pak/ops/patch_plan.h"

#include <map>
#include <set>

#include "file/pak_name_match.h"
#include "platform/platform.h"
#include "tools/pak/host/entry_names.h"
#include "tools/pak/host/host.h"

namespace pak_tool {

namespace {

// The beginnings of `name` that end between two of its characters, shortest
// first, without the whole name.
std::vector<std::string> properBeginnings(const std::string& name) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < name.size()) {
    const bool pair = platform::isLeadByte(static_cast<unsigned char>(name[i])) && i + 1 < name.size();
    i += pair ? 2 : 1;
    if (i < name.size()) out.push_back(name.substr(0, i));
  }
  return out;
}

// Where the patch stands among the folder's archives: the number of the
// first archive it sorts ahead of (archives().size() when none).
size_t placeOf(const GameFolder& folder, const std::string& patchName) {
  size_t place = 0;
  while (place < folder.archives().size() && !sortsAhead(folder, patchName, place)) ++place;
  return place;
}

// The names the archive the patch replaces serves under their own names,
// against what `without` (the folder without that archive) serves for them.
// An unchanged file of the new data that would then be lost, or served with
// another content, is carried; a name the new data lacks is refused.
void carryReplaced(const GameFolder& today, const GameFolder& without,
                   const std::map<std::string, size_t>& inputByKey, std::vector<std::optional<PatchPlan::Why>>& why,
                   std::vector<bool>& servedByReplaced, PatchPlan& plan) {
  const size_t replaced = today.archiveNumber(without.leftOut());
  if (replaced >= today.archives().size()) return;
  std::set<std::string> seen;
  std::vector<std::string> lost;
  for (const IndexEntry& entry : today.archives()[replaced]->entries()) {
    const std::string& name = entry.name;
    if (!seen.insert(lookupKey(name)).second) continue;
    const Served now = today.serve(name);
    if (now.kind != Served::Kind::Entry || now.archive != replaced) continue;
    const auto input = inputByKey.find(lookupKey(name));
    if (input != inputByKey.end() && why[input->second]) continue;  // packed already
    const Served after = without.serve(name);
    if (after.kind == Served::Kind::Entry || after.kind == Served::Kind::LooseFile) {
      Message error;
      const std::optional<bool> same = sameContent(today.contentOf(now), without.contentOf(after), error);
      if (!same) {
        plan.refuse({"patch.cannot_compare", {shownName(name)}, {error}});
        continue;
      }
      if (*same) continue;
    }
    if (input != inputByKey.end()) {
      why[input->second] = PatchPlan::Why::Carried;
      servedByReplaced[input->second] = true;
      --plan.unchanged;
      continue;
    }
    lost.push_back(name);
  }
  if (lost.empty()) return;
  const std::string archive = shownName(without.leftOut());
  constexpr size_t kShown = 8;
  std::string shown;
  for (size_t i = 0; i < lost.size() && i < kShown; ++i) shown += (i == 0 ? "" : ", ") + shownName(lost[i]);
  const Message names = lost.size() > kShown ? Message{"patch.names_and_more", {shown, std::to_string(lost.size() - kShown)}}
                                             : Message{"common.detail", {shown}};
  std::string hostName;  // the archive's file name as the host spells it, for the command shown
  if (!pak_host::hostFromLauncher(without.leftOut(), hostName)) hostName = without.leftOut();
  plan.refuse({lost.size() == 1 ? "patch.replaced_loses_one" : "patch.replaced_loses",
               {archive, std::to_string(lost.size()), shownHostName(pak_host::joinPath(without.directory(), hostName))},
               {names}});
}

}  // namespace

bool sortsAhead(const GameFolder& folder, const std::string& patchName, size_t archive) {
  const std::string patchPath = folder.orderingPath(patchName);
  const std::string archivePath = folder.orderingPath(folder.archives()[archive]->fileName());
  return platform::compareForOrdering(patchPath.c_str(), archivePath.c_str()) < 0;
}

std::optional<std::string> proposeName(const GameFolder& folder, const std::string& patchName, size_t archive) {
  std::string stem = patchName;
  if (stem.size() >= 4 && platform::compareNoCaseMultibyte(stem.c_str() + stem.size() - 4, ".pak") == 0) {
    stem.resize(stem.size() - 4);
  }
  // Digits sort ahead of letters and '!' ahead of digits (and of every
  // other character a file name can begin with but the space); a run of
  // them long enough sorts ahead of an archive that begins with them.
  for (const char lead : {'0', '!'}) {
    for (size_t count = 1; count <= 8; ++count) {
      const std::string candidate = std::string(count, lead) + stem + ".pak";
      if (!sortsAhead(folder, candidate, archive)) continue;
      bool taken = false;
      for (const auto& other : folder.archives()) {
        taken = taken || platform::compareNoCaseMultibyte(other->fileName().c_str(), candidate.c_str()) == 0;
      }
      if (!taken) return candidate;
    }
  }
  return std::nullopt;
}

PatchPlan planPatch(const GameFolder& folder, const std::string& patchName, const std::vector<PatchInput>& inputs,
                    const GameFolder* today) {
  PatchPlan plan;
  // What the launcher serves today: with the archive the patch replaces.
  const GameFolder& now = today != nullptr ? *today : folder;
  std::map<std::string, size_t> inputByKey;
  for (size_t i = 0; i < inputs.size(); ++i) inputByKey.emplace(lookupKey(inputs[i].name), i);

  // What the folder serves today for each new file, and whether it differs.
  std::vector<std::optional<PatchPlan::Why>> why(inputs.size());
  std::vector<std::string> notes(inputs.size());
  std::vector<bool> servedByReplaced(inputs.size(), false);
  for (size_t i = 0; i < inputs.size(); ++i) {
    const PatchInput& input = inputs[i];
    const Served today = now.serve(input.name);
    if (today.kind == Served::Kind::Nothing) {
      why[i] = PatchPlan::Why::New;
      continue;
    }
    if (today.kind == Served::Kind::LooseFolder) {
      plan.refuse({"patch.folder_of_that_name", {shownName(input.name)}});
      continue;
    }
    if (today.kind == Served::Kind::LookupFails) {
      plan.refuse({"patch.lookup_fails", {shownName(input.name)}, {today.failure}});
      continue;
    }
    ContentSource mine;
    mine.path = input.source;
    Message error;
    const std::optional<bool> same = sameContent(now.contentOf(today), mine, error);
    if (!same) {
      plan.refuse({"patch.cannot_compare", {shownName(input.name)}, {error}});
    } else if (*same) {
      ++plan.unchanged;
    } else if (today.kind == Served::Kind::LooseFile) {
      plan.refuse({"patch.loose_file", {shownName(input.name), shownHostName(today.hostPath)}});
    } else {
      why[i] = PatchPlan::Why::Changed;
    }
  }

  if (today != nullptr && !folder.leftOut().empty()) carryReplaced(*today, folder, inputByKey, why, servedByReplaced, plan);

  // Names that a packed entry would be served for as well, because it begins
  // with them, where the patch sorts ahead of the archive serving them today.
  std::map<std::string, std::string> requests;  // lookup key: a name the folder's archives hold
  for (const auto& archive : folder.archives()) {
    for (const IndexEntry& entry : archive->entries()) requests.emplace(lookupKey(entry.name), entry.name);
  }
  const size_t place = placeOf(folder, patchName);
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (!why[i] || (*why[i] == PatchPlan::Why::Carried && !servedByReplaced[i])) continue;
    for (const std::string& beginning : properBeginnings(inputs[i].name)) {
      const auto request = requests.find(lookupKey(beginning));
      if (request == requests.end()) continue;
      const std::string& name = request->second;
      if (!archiveNameMatches(inputs[i].name.c_str(), name.c_str())) continue;
      const auto input = inputByKey.find(lookupKey(name));
      if (input != inputByKey.end() && why[input->second]) continue;  // packed already
      const Served today = folder.serve(name);
      if (today.kind != Served::Kind::Entry || today.archive < place) continue;
      if (input == inputByKey.end()) {
        plan.refuse({"patch.served_for_beginning", {shownName(name), shownName(inputs[i].name)}});
        continue;
      }
      // It was left out as unchanged; now it goes in.
      why[input->second] = PatchPlan::Why::Carried;
      --plan.unchanged;
      notes[input->second] = inputs[i].name;
    }
  }

  for (size_t i = 0; i < inputs.size(); ++i) {
    if (why[i]) plan.packed.push_back({inputs[i], *why[i], notes[i], servedByReplaced[i]});
  }

  // The first archive holding an entry that a packed name matches.
  for (const PatchPlan::Packed& p : plan.packed) {
    for (size_t a = 0; a < folder.archives().size() && (!plan.mustPrecede || a < *plan.mustPrecede); ++a) {
      if (folder.archives()[a]->firstMatch(p.input.name) != nullptr) {
        plan.mustPrecede = a;
        plan.mustPrecedeFor = p.input.name;
        break;
      }
    }
  }

  for (const auto& [key, name] : requests) {
    if (inputByKey.count(key) > 0) continue;
    if (folder.serve(name).kind == Served::Kind::Entry) ++plan.notInNewData;
  }
  return plan;
}

}  // namespace pak_tool
