/*
 * Checks whether the system.dll at the top of a game folder can serve the launcher, working from
 * the file's bytes without loading it. The checks run from the most basic to the most specific:
 * readable, a DLL, the launcher's machine type, sound exports, the entry's name. The first one
 * that fails ends the run, so the result holds one message at most. An empty result means either
 * that everything passed or that the folder has no such file.
 */
#include "tools/pak/ops/engine_check.h"

#include <algorithm>
#include <cctype>

#include "exebase/run_engine.h"
#include "tools/pak/host/host.h"
#include "tools/pak/ops/pe_exports.h"
#include "tools/pak/ops/pe_image.h"

namespace pak_tool {

namespace {

std::string lowered(std::string text) {
  // The cast to unsigned char matters: tolower() is undefined for negative values, which bytes
  // above 0x7F are where char is signed.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  return text;
}

const LooseFile* folderEngine(const GameFolder& folder) {
  for (const LooseFile& file : folder.looseFiles()) {
    // A backslash in the name marks a file in a subfolder, which does not count.
    if (file.name.find('\\') == std::string::npos && lowered(file.name) == "system.dll") return &file;
  }
  return nullptr;
}

Message machineText(uint16_t machine) {
  if (machine == kMachineI386) return {"engine.machine.i386"};
  if (machine == kMachineAmd64) return {"engine.machine.amd64"};
  static const char kHex[] = "0123456789ABCDEF";
  std::string hex;
  // Takes the highest four bits first and keeps leading zeros: 0x01C4 gives "01C4".
  for (int shift = 12; shift >= 0; shift -= 4) hex += kHex[(machine >> shift) & 0xF];
  return {"engine.machine.other", {hex}};
}

// The machine type of the launcher at `path`; i386, what ships, when it
// cannot be read (the product check says why).
uint16_t launcherMachine(const std::string& path) {
  std::string image;
  std::string error;
  PeImage pe;
  PeProblem problem = PeProblem::None;
  if (path.empty() || !pak_host::readFile(path, image, error) || !pe.read(image, problem)) return kMachineI386;
  return pe.machine();
}

// Exports that look like the entry under another name: any with "run" in
// it, in any letter case (_Z3runP11HINSTANCE__iPKc@12, _run@12, run).
std::vector<std::string> lookalikes(const std::vector<std::string>& names) {
  std::vector<std::string> found;
  for (const std::string& name : names) {
    // A plain substring test, so an export such as "truncate" is listed too.
    if (lowered(name).find("run") != std::string::npos) found.push_back(name);
  }
  return found;
}

}  // namespace

std::vector<Message> engineProblems(const GameFolder& folder, const std::string& launcherPath) {
  const LooseFile* engine = folderEngine(folder);
  if (engine == nullptr) return {};
  const std::string shown = shownHostName(engine->hostName);
  std::string image;
  std::string error;
  if (!pak_host::readFile(engine->hostPath, image, error)) return {{"engine.unreadable", {shown, error}}};
  PeImage pe;
  PeProblem problem = PeProblem::None;
  if (!pe.read(image, problem) || !pe.isDll()) return {{"engine.not_a_dll", {shown}}};
  const uint16_t wanted = launcherMachine(launcherPath);
  // Compared before the exports, because a process cannot load a DLL built for another machine,
  // whatever it exports.
  if (pe.machine() != wanted) {
    return {{"engine.wrong_machine", {shown}, {machineText(pe.machine()), machineText(wanted)}}};
  }
  std::vector<std::string> names;
  const ExportsProblem exports = readExportNames(pe, names);
  if (exports == ExportsProblem::Damaged) return {{"engine.exports_damaged", {shown}}};
  // The match is exact, letter case and decoration included; near misses go on to lookalikes().
  if (std::find(names.begin(), names.end(), kEngineEntryName) != names.end()) return {};
  const std::vector<std::string> similar = lookalikes(names);
  if (similar.empty()) return {{"engine.no_entry", {shown, kEngineEntryName}}};
  std::string list;
  for (const std::string& name : similar) {
    if (!list.empty()) list += ", ";
    list += pak_host::forTerminal(name);
  }
  return {{"engine.entry_misnamed", {shown, list, kEngineEntryName}}};
}

}  // namespace pak_tool
