/*
 * Works out what the launcher would give for every name stored in a game folder, and reports the
 * entries it never serves and why. runCheck opens the folder; examine asks GameFolder::serve once
 * for each name the lookup tells apart, then holds every entry against the answer for its own
 * name. Stray copies and the product verdict add their problems before anything is printed, since
 * the one list of problems goes into the output and decides the exit code. The text and the JSON
 * are two views of the same Findings, which points into the folder, so the folder must outlive it.
 */
#include "tools/pak/check_command.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>

#include "file/pak_lookup.h"
#include "tools/pak/entry_names.h"
#include "tools/pak/game_folder.h"
#include "tools/pak/host.h"
#include "tools/pak/json_names.h"
#include "tools/pak/product_check.h"
#include "tools/pak/stray_copies.h"

namespace pak_tool {

namespace {

// Printed by the command's help below its options. What it calls a fault or no fault has to agree
// with isFault and with the problems that examine collects.
constexpr const char* kCheckFooter =
    "Shows a game folder as the launcher sees it when started there: the archives\n"
    "(*.pak) in the order it tries them (by name without regard to case), every name\n"
    "it serves and where from, and every archive entry it never serves under its own\n"
    "name, and why. For each name the launcher takes a loose file below the folder\n"
    "first, else the first entry, in that order, whose name begins with the name asked\n"
    "for without regard to case; so an entry a.ini.bak hides a.ini in a later archive.\n"
    "A name is asked for as the launcher asks: \"\\\\\" in it is read as \"\\\", and a loose\n"
    "file is found as Windows finds it (trailing dots and spaces dropped). A *.pak that\n"
    "is not a regular file, or whose name has no code page 932 form, is a fault and is\n"
    "passed over.\n"
    "\n"
    "An entry overridden under its own name (by an earlier archive or by a loose file)\n"
    "is how patches work: shown, no fault. Exits 1 on faults: a damaged archive, an\n"
    "entry hidden by a longer name or by a folder, the same name twice in one archive,\n"
    "archives whose order is left open, a name the launcher's lookup fails on, an\n"
    "archive whose every entry an earlier one hides (a stray copy), and product data\n"
    "the launcher refuses.\n"
    "\n"
    "The product: the launcher ends at once, silently, unless the name value of\n"
    "script\\product.ini equals the identifier it was built with.\n"
    "check reads that identifier from the launcher's version block (--launcher FILE,\n"
    "else the folder's own launcher.exe) or takes it from --product-id, and asks the\n"
    "launcher's own test about the product file the folder serves.";

// Why an entry is not served under its own name.
enum class Reason {
  EarlierArchive,  // an earlier archive's entry of the same name (override)
  LooseFile,       // a loose file of the same name (override)
  EarlierEntry,    // an earlier entry of the same name in the same archive
  LongerName,      // an entry whose name begins with this one's is met first
  LooseFolder,     // a folder of the same name: the launcher fails
  LookupFails,     // the lookup stops with an error before reaching it
  NotReached,      // the lookup, reading a damaged index, never reaches it
  OtherRequest,    // asked for by its name, the lookup looks for another ("\\" read as "\")
};

// Names the two harmless reasons, so a reason added to the enum counts as a fault until it is
// listed here. The result goes into the JSON only; the exit code follows the list of problems.
bool isFault(Reason reason) { return reason != Reason::EarlierArchive && reason != Reason::LooseFile; }

// The keys are part of the JSON that scripts read, so they must stay as they are even if the
// enumerators are renamed.
const char* reasonKey(Reason reason) {
  switch (reason) {
    case Reason::EarlierArchive: return "earlier-archive";
    case Reason::LooseFile: return "loose-file";
    case Reason::EarlierEntry: return "earlier-entry";
    case Reason::LongerName: return "longer-name";
    case Reason::LooseFolder: return "loose-folder";
    case Reason::LookupFails: return "lookup-fails";
    case Reason::NotReached: return "not-reached";
    case Reason::OtherRequest: return "other-request";
  }
  return "";
}

// One answer may stand for several spellings. `name` is the one asked first: with a loose file
// A.ini and an entry a.ini it is A.ini.
struct ServedName {
  std::string name;  // the request
  Served answer;
};

// `archive` is a place in folder.archives(). Both pointers are borrowed: `entry` from the folder's
// archive, `instead` from Findings::names.
struct Unserved {
  size_t archive;
  const IndexEntry* entry;
  Reason reason;
  const ServedName* instead;  // what the launcher gives for the name
};

// Everything check finds in a folder.
struct Findings {
  // Complete before the first Unserved is made, as those point at its elements: adding or sorting
  // later would leave them dangling. Moving the whole Findings keeps the elements where they are,
  // but a copy's pointers would still lead into the original.
  std::vector<ServedName> names;      // one per name the lookup tells apart, sorted
  std::vector<Unserved> unserved;     // in archive order, then index order
  std::vector<std::string> problems;  // one sentence each
};

std::string describeEntry(const GameFolder& folder, size_t archive, const IndexEntry& entry) {
  std::string text = shownHostName(folder.archives()[archive]->hostFileName());
  // An answer read from a damaged index may have no place in the list of entries, so the text says
  // so in place of a number.
  if (entry.number == kNoNumber) return text + " entry \"" + shownName(entry.name) + "\" (read from a damaged index)";
  return text + " entry " + std::to_string(entry.number) + " \"" + shownName(entry.name) + "\"";
}

// The text the launcher's lookup looks for when asked for `name`.
std::string launcherRequest(const std::string& name) {
  // An entry named a\\b, with two backslashes, gives a\b here. A request without text counts as
  // empty, because a std::string cannot be made from a null pointer.
  const OCString request = archiveRequest(name.c_str());
  return request.text() != nullptr ? request.text() : "";
}

// Expects an entry that servesItself has refused; for one that is served, the result would mean
// nothing.
Reason reasonFor(const IndexEntry& entry, size_t archive, const Served& answer) {
  // Comes before the look at the answer: the answer then belongs to another name, and any reason
  // drawn from it would mislead.
  if (launcherRequest(entry.name) != entry.name) return Reason::OtherRequest;
  switch (answer.kind) {
    case Served::Kind::LooseFile: return Reason::LooseFile;
    case Served::Kind::LooseFolder: return Reason::LooseFolder;
    case Served::Kind::LookupFails: return Reason::LookupFails;
    case Served::Kind::Nothing: return Reason::NotReached;
    case Served::Kind::Entry: break;
  }
  // The lookup matches by beginning, so a found entry of another name must be a longer one:
  // A.INI.BAK answering for a.ini.
  if (!sameForLookup(answer.entry.name, entry.name)) return Reason::LongerName;
  if (answer.archive < archive) return Reason::EarlierArchive;
  if (answer.archive == archive) return Reason::EarlierEntry;
  // The answer has the same name but lies in a later archive, so the lookup went past this entry
  // without taking it.
  return Reason::NotReached;
}

// Compares places and not names, because two entries may bear the same name and only one of them
// is served.
bool servesItself(const Served& answer, size_t archive, const IndexEntry& entry) {
  return answer.kind == Served::Kind::Entry && answer.archive == archive && answer.entry.number == entry.number;
}

Findings examine(const GameFolder& folder) {
  Findings found;
  const auto& archives = folder.archives();

  // Every name the game could ask for by its stored name: the loose files'
  // and the entries'. Names the lookup cannot tell apart get one answer.
  std::map<std::string, size_t> byKey;
  std::vector<ServedName> names;
  const auto ask = [&](const std::string& name) {
    // The map gets the place the name will have if it is new; for a known key emplace keeps the
    // old place. Asking A.ini, b.ini, a.ini gives 0, 1, 0, and the folder is asked twice.
    const auto [it, added] = byKey.emplace(lookupKey(name), names.size());
    if (added) names.push_back({name, folder.serve(name)});
    return it->second;
  };
  // Loose files go first, so where a loose file and an entry share a name, the report shows the
  // loose file's spelling.
  for (const LooseFile& loose : folder.looseFiles()) ask(loose.name);
  std::vector<std::vector<size_t>> entryAnswers(archives.size());
  for (size_t a = 0; a < archives.size(); ++a) {
    // Filled in index order, so that an entry's own number finds its answer again below. This
    // holds as long as entries are numbered from 0 without gaps.
    for (const IndexEntry& entry : archives[a]->entries()) entryAnswers[a].push_back(ask(entry.name));
  }
  // Sorted once all are asked, so that the answers' places are known.
  std::vector<size_t> order(names.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts places instead of the names themselves, since entryAnswers refers to the names by their
  // old places.
  std::sort(order.begin(), order.end(),
            [&](size_t x, size_t y) { return lookupOrderLess(names[x].name, names[y].name); });
  std::vector<size_t> place(names.size());
  for (size_t i = 0; i < order.size(); ++i) {
    // `place` turns an old place into the sorted one. With order {2, 0, 1}, the name asked third
    // comes first, so place[2] is 0, place[0] is 1 and place[1] is 2. The names are moved out only
    // here, because the sort still had to compare them.
    place[order[i]] = i;
    found.names.push_back(std::move(names[order[i]]));
  }

  for (size_t a = 0; a < archives.size(); ++a) {
    const FolderArchive& archive = *archives[a];
    for (const std::string& p : archive.problems()) {
      found.problems.push_back(shownHostName(archive.hostFileName()) + ": " + p);
    }
    for (const IndexEntry& entry : archive.entries()) {
      // These two checks go by the index record alone. Contents that do not inflate are not
      // noticed here; the verify command reads them.
      for (const std::string& p : ArchiveReader::nameProblems(entry)) {
        found.problems.push_back(describeEntry(folder, a, entry) + ": " + p);
      }
      for (const std::string& p : archive.reader().dataProblems(entry)) {
        found.problems.push_back(describeEntry(folder, a, entry) + ": " + p);
      }
      // From the entry to the place where its name was asked, then to the sorted place. The names
      // no longer change from here on, so the address of the answer can be kept.
      const ServedName& answer = found.names[place[entryAnswers[a][entry.number]]];
      if (servesItself(answer.answer, a, entry)) continue;
      found.unserved.push_back({a, &entry, reasonFor(entry, a, answer.answer), &answer});
    }
  }
  for (const std::string& unusable : folder.unusableArchives()) found.problems.push_back(unusable);
  for (const auto& [first, second] : folder.unorderedArchives()) {
    found.problems.push_back(shownHostName(archives[first]->hostFileName()) + " and " +
                             shownHostName(archives[second]->hostFileName()) +
                             ": names that differ only in case; the launcher's order between them is "
                             "not defined (and Windows cannot hold both)");
  }
  // Reported once for each name, not for each entry, so ten entries of one name on which the
  // lookup fails give one problem.
  for (const ServedName& name : found.names) {
    if (name.answer.kind == Served::Kind::LookupFails) {
      found.problems.push_back("asked for " + shownName(name.name) + ", the launcher fails at " +
                               (name.answer.archive < archives.size()
                                    ? shownHostName(archives[name.answer.archive]->hostFileName())
                                    : std::string("an archive")) +
                               ": " + name.answer.failure);
    } else if (name.answer.kind == Served::Kind::LooseFolder) {
      found.problems.push_back("asked for " + shownName(name.name) +
                               ", the launcher finds a folder of that name and fails to open it");
    }
  }
  for (const Unserved& u : found.unserved) {
    if (u.reason == Reason::OtherRequest) {
      found.problems.push_back(describeEntry(folder, u.archive, *u.entry) +
                               " is never served under its own name: the launcher reads \"\\\\\" in a name asked "
                               "for as \"\\\", so asked for it, it looks for " +
                               shownName(launcherRequest(u.entry->name)));
      continue;
    }
    // Overrides are no fault, and failed lookups and folders were reported by name above. Left are
    // the two cases where an entry is hidden for good by another one.
    if (u.reason != Reason::EarlierEntry && u.reason != Reason::LongerName) continue;
    found.problems.push_back(describeEntry(folder, u.archive, *u.entry) + " is never served: " +
                             describeEntry(folder, u.instead->answer.archive, u.instead->answer.entry) +
                             " is met first");
  }
  return found;
}

// Columns a text takes on a terminal, for lining up. The text is UTF-8
// (on Windows too: a console gets it as Unicode), where the three-byte
// characters (kana, kanji, full-width forms) are two columns wide, but for
// the half-width katakana (U+FF61-U+FF9F, bytes EF BD A1 to EF BE 9F).
size_t displayWidth(const std::string& text) {
  size_t width = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Continuation bytes take no column of their own: a character is counted at its first byte.
    if ((byte & 0xC0) == 0x80) continue;
    // The bound keeps a text cut off after the byte EF from being read past its end.
    const bool halfWidthKana = byte == 0xEF && i + 1 < text.size() && (text[i + 1] == '\xBD' || text[i + 1] == '\xBE');
    // A first byte of E0 or more begins a character of three or four bytes. An "a" followed by one
    // kana (61 E3 81 82) comes to 1 + 2 = 3 columns; a two-byte letter such as é takes one.
    width += byte >= 0xE0 && !halfWidthKana ? 2 : 1;
  }
  return width;
}

// Where a served name comes from, in a few words.
std::string sourceText(const GameFolder& folder, const Served& answer) {
  // printText asks only for loose files and entries. The text for a loose file must be the one its
  // column width starts from.
  switch (answer.kind) {
    case Served::Kind::LooseFile: return "loose file";
    case Served::Kind::LooseFolder: return "a folder (fails)";
    case Served::Kind::LookupFails: return "lookup fails";
    case Served::Kind::Nothing: return "nothing";
    case Served::Kind::Entry: return shownHostName(folder.archives()[answer.archive]->hostFileName());
  }
  return "";
}

std::string reasonText(const GameFolder& folder, const Unserved& u) {
  // What the launcher gives when asked for this entry's name. The sentences that call
  // describeEntry speak of that other entry, not of u.entry.
  const Served& answer = u.instead->answer;
  switch (u.reason) {
    case Reason::EarlierArchive:
      return describeEntry(folder, answer.archive, answer.entry) + " is served instead (an earlier archive)";
    case Reason::LooseFile: return "the loose file " + shownHostName(answer.hostPath) + " is served instead";
    case Reason::EarlierEntry:
      return describeEntry(folder, answer.archive, answer.entry) +
             " is served instead (the same name, earlier in the index)";
    case Reason::LongerName:
      return describeEntry(folder, answer.archive, answer.entry) +
             " is served instead (its name begins with this one's)";
    case Reason::LooseFolder: return "a folder of that name stands in the game folder: the launcher fails to open it";
    case Reason::LookupFails: return "the launcher's lookup fails first: " + answer.failure;
    case Reason::NotReached: return "the launcher's lookup, reading a damaged index, never reaches it";
    case Reason::OtherRequest:
      return "asked for by its name, the launcher looks for " + shownName(launcherRequest(u.entry->name)) +
             " and serves " +
             (answer.kind == Served::Kind::Entry       ? describeEntry(folder, answer.archive, answer.entry)
              : answer.kind == Served::Kind::LooseFile ? "the loose file " + shownHostName(answer.hostPath)
                                                       : std::string("nothing"));
  }
  return "";
}

void printText(const GameFolder& folder, const Findings& found, std::ostream& out) {
  const auto& archives = folder.archives();
  out << "Archives, in the order the launcher tries them (" << archives.size() << "):\n";
  for (size_t a = 0; a < archives.size(); ++a) {
    const FolderArchive& archive = *archives[a];
    // Archives are counted from 1 for the reader, while entry numbers stay as in the index, from
    // 0.
    out << "  " << (a + 1) << ". " << shownHostName(archive.hostFileName()) << "  (version "
        << archive.reader().header().version << ", " << archive.entries().size()
        << (archive.entries().size() == 1 ? " entry" : " entries") << (archive.readWhole() ? "" : ", damaged") << ")\n";
  }

  // The column is at least as wide as "loose file", 10 columns, and grows to the widest archive
  // name, including archives that serve nothing.
  size_t width = std::string("loose file").size();
  for (const auto& archive : archives) width = std::max(width, displayWidth(shownHostName(archive->hostFileName())));
  size_t servedCount = 0;
  for (const ServedName& name : found.names) {
    // Adds 1 or 0. It must count the same two kinds that the loop below prints, or the heading and
    // the list disagree.
    servedCount += name.answer.kind == Served::Kind::LooseFile || name.answer.kind == Served::Kind::Entry;
  }
  out << "\nNames the launcher serves, and where from (" << servedCount << "):\n";
  for (const ServedName& name : found.names) {
    if (name.answer.kind != Served::Kind::LooseFile && name.answer.kind != Served::Kind::Entry) continue;
    std::string source = sourceText(folder, name.answer);
    // Padded by hand, because std::setw counts bytes and would misplace Japanese names. With a
    // width of 14, "loose file" gets 4 spaces. The min keeps the unsigned difference from wrapping
    // round.
    source.append(width - std::min(width, displayWidth(source)), ' ');
    out << "  " << source << "  " << shownName(name.name);
    // Shows the entry's stored name wherever it is not exactly the name asked for: another case,
    // or a longer name such as a.ini.bak for a.ini.
    if (name.answer.kind == Served::Kind::Entry && name.answer.entry.name != name.name) {
      out << "  (entry " << shownName(name.answer.entry.name) << ")";
    }
    out << '\n';
  }

  out << "\nEntries never served under their own names (" << found.unserved.size() << "):\n";
  for (const Unserved& u : found.unserved) {
    out << "  " << describeEntry(folder, u.archive, *u.entry) << ": " << reasonText(folder, u) << '\n';
  }

  if (!found.problems.empty()) {
    out << "\nProblems (" << found.problems.size() << "):\n";
    for (const std::string& p : found.problems) out << "  " << p << '\n';
  }
  out << '\n'
      << archives.size() << (archives.size() == 1 ? " archive, " : " archives, ") << folder.looseFiles().size()
      << (folder.looseFiles().size() == 1 ? " loose file, " : " loose files, ") << servedCount
      << (servedCount == 1 ? " name served, " : " names served, ") << found.unserved.size()
      << (found.unserved.size() == 1 ? " entry not served under its name, " : " entries not served under their names, ")
      << found.problems.size() << (found.problems.size() == 1 ? " problem" : " problems") << '\n';
}

nlohmann::ordered_json entryJson(const GameFolder& folder, size_t archive, const IndexEntry& entry) {
  // "entry" starts as null to hold its place, as ordered_json keeps the order of insertion, and it
  // stays null for an entry without a number. "storedName" gives the name's bytes in hex, for
  // scripts that need them exactly.
  nlohmann::ordered_json json = {
      {"archive", pak_host::hostToUtf8(folder.archives()[archive]->hostFileName())},
      {"entry", nullptr},
      {"name", pak_host::toUtf8(entry.name)},
      {"storedName", storedNameHex(entry.name)},
  };
  if (entry.number != kNoNumber) json["entry"] = entry.number;
  return json;
}

// Each kind of answer has the key "from", which tells a script what other keys to expect.
nlohmann::ordered_json answerJson(const GameFolder& folder, const Served& answer) {
  switch (answer.kind) {
    case Served::Kind::LooseFile: return {{"from", "loose-file"}, {"path", pak_host::hostToUtf8(answer.hostPath)}};
    case Served::Kind::LooseFolder: return {{"from", "loose-folder"}, {"path", pak_host::hostToUtf8(answer.hostPath)}};
    case Served::Kind::Nothing: return {{"from", "nothing"}};
    case Served::Kind::LookupFails: {
      nlohmann::ordered_json json = {{"from", "lookup-fails"}, {"archive", nullptr}, {"error", answer.failure}};
      if (answer.archive < folder.archives().size()) {
        json["archive"] = pak_host::hostToUtf8(folder.archives()[answer.archive]->hostFileName());
      }
      return json;
    }
    case Served::Kind::Entry: {
      nlohmann::ordered_json json = {{"from", "archive"}};
      json.update(entryJson(folder, answer.archive, answer.entry));
      // This object gets merged into one that describes the name asked for, and update()
      // overwrites equal keys. The entry's name therefore goes under "entryName", and its other
      // form is dropped.
      json.erase("name");
      json.erase("storedName");
      json["entryName"] = pak_host::toUtf8(answer.entry.name);
      json["size"] = answer.entry.fields.size;
      json["compressed"] = answer.entry.compressed();
      return json;
    }
  }
  return {};
}

nlohmann::ordered_json productJson(const ProductVerdict& verdict) {
  // Null means that no verdict was reached, which a script must be able to tell from "passes"
  // being false.
  if (!verdict.decided) return nullptr;
  return {{"expected", pak_host::toUtf8(verdict.expected)},
          {"found", verdict.found.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(pak_host::toUtf8(verdict.found))},
          {"passes", verdict.passes}};
}

void printJson(const GameFolder& folder, const Findings& found, const ProductVerdict& verdict, std::ostream& out) {
  nlohmann::ordered_json archives = nlohmann::ordered_json::array();
  for (const auto& archive : folder.archives()) {
    archives.push_back({
        {"name", pak_host::hostToUtf8(archive->hostFileName())},
        {"version", archive->reader().header().version},
        {"entryCount", archive->entries().size()},
        {"damaged", !archive->readWhole()},
        {"problems", archive->problems()},
    });
  }
  nlohmann::ordered_json served = nlohmann::ordered_json::array();
  for (const ServedName& name : found.names) {
    nlohmann::ordered_json json = nameJson(name.name);
    json.update(answerJson(folder, name.answer));
    served.push_back(json);
  }
  nlohmann::ordered_json unserved = nlohmann::ordered_json::array();
  for (const Unserved& u : found.unserved) {
    nlohmann::ordered_json json = entryJson(folder, u.archive, *u.entry);
    json["reason"] = reasonKey(u.reason);
    json["fault"] = isFault(u.reason);
    // The answer stays an object of its own here, so its "archive" and "entry" do not overwrite
    // those of the entry that is not served.
    json["instead"] = answerJson(folder, u.instead->answer);
    unserved.push_back(json);
  }
  const nlohmann::ordered_json document = {
      {"folder", pak_host::hostToUtf8(folder.directory())},
      {"archives", archives},
      {"names", served},
      {"unserved", unserved},
      {"problems", found.problems},
      {"notes", folder.notes()},
      {"product", productJson(verdict)},
  };
  // Characters beyond ASCII are written as they are. With `replace`, a byte that is not valid
  // UTF-8 becomes the replacement character; by default dump() would throw and the report would be
  // lost.
  out << document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

}  // namespace

int runCheck(const CheckOptions& options, const Console& console) {
  GameFolder folder;
  std::string error;
  if (!folder.open(options.folder, error)) {
    // Nothing has gone to the output yet, so with --json a script gets no document at all, only
    // the exit code and this message.
    console.err << "pak: " << error << '\n';
    return kExitFailure;
  }
  Findings found = examine(folder);
  // These problems and the product's must be in the list before the printing, which shows the list
  // and its count, and before the exit code is drawn from it.
  for (std::string& problem : strayCopyProblems(folder)) found.problems.push_back(std::move(problem));
  const ProductVerdict product = judgeProduct(folder, options.product);
  if (!product.problem.empty()) found.problems.push_back(product.problem);
  // Quiet silences the notes on the error stream only. The folder's notes still appear in the
  // JSON.
  if (!console.quiet()) {
    for (const std::string& note : folder.notes()) console.err << "pak: note: " << note << '\n';
    if (!product.note.empty()) console.err << "pak: note: " << product.note << '\n';
  }
  if (options.json) {
    printJson(folder, found, product, console.out);
  } else {
    if (!product.summary.empty()) console.out << product.summary << "\n\n";
    printText(folder, found, console.out);
  }
  // Entries overridden by a patch are listed but add no problem, so a patched folder can still
  // exit with success.
  return found.problems.empty() ? kExitSuccess : kExitFailure;
}

// Only declares the options. The library keeps references to the fields of `options` and fills
// them when the command line is parsed, so `options` must live until then and runCheck must wait
// for it. The command returned belongs to `app`.
CLI::App* addCheckCommand(CLI::App& app, CheckOptions& options) {
  CLI::App* command = app.add_subcommand("check", "Show what the launcher serves from a game folder, and from where");
  command->add_option("GAMEDIR", options.folder, "The game folder (where the launcher starts)")->required();
  command->add_flag("--json", options.json, "Print JSON for scripts");
  command->add_option("--launcher", options.product.launcher,
                      "The launcher whose product identifier the data must name (default: GAMEDIR's launcher.exe)");
  command->add_option("--product-id", options.product.productId,
                      "The product identifier the data must name, instead of reading it from a launcher");
  command->footer(kCheckFooter);
  return command;
}

}  // namespace pak_tool
