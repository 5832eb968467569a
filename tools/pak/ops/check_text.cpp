/*
 * Turns a finished folder check into lines on a stream and computes no findings of its own.
 * writeCheckText puts the product's summary first and hands the rest to writeText, which goes
 * through the archives, the served names, the unserved entries, the problems and the totals in
 * that order. Source names and reasons come from two helpers that the exported single-row
 * functions also call, so a list built from those uses the same words as the full text. Nothing is
 * kept between calls.
 */
#include "tools/pak/ops/check_text.h"

#include <algorithm>

#include "tools/pak/messages/messages.h"

namespace pak_tool {

namespace {

// Columns a text takes on a terminal, for lining up. The text is UTF-8
// (on Windows too: a console gets it as Unicode), where the three-byte
// characters (kana, kanji, full-width forms) are two columns wide, but for
// the half-width katakana (U+FF61-U+FF9F, bytes EF BD A1 to EF BE 9F).
size_t displayWidth(const std::string& text) {
  size_t width = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Continuation bytes (10xxxxxx) add nothing, so each character is counted once, at its lead
    // byte.
    if ((byte & 0xC0) == 0x80) continue;
    const bool halfWidthKana = byte == 0xEF && i + 1 < text.size() && (text[i + 1] == '\xBD' || text[i + 1] == '\xBE');
    // Two-byte characters stay at one column: "é" (C3 A9) adds 1, while "日" (E6 97 A5) adds 2.
    width += byte >= 0xE0 && !halfWidthKana ? 2 : 1;
  }
  return width;
}

// Where a served name comes from, in a few words.
std::string sourceText(Language language, const GameFolder& folder, const Served& answer) {
  switch (answer.kind) {
    case Served::Kind::LooseFile: return render(language, "check.source.loose_file");
    case Served::Kind::LooseFolder: return render(language, "check.source.loose_folder");
    case Served::Kind::LookupFails: return render(language, "check.source.lookup_fails");
    case Served::Kind::Nothing: return render(language, "check.source.nothing");
    case Served::Kind::Entry: return shownHostName(folder.archives()[answer.archive]->hostFileName());
  }
  return "";
}

// u.instead is dereferenced before the switch, so it must be set for every reason, even those that
// use nothing from the answer. The parts in the third braces are messages themselves, left
// unrendered so that their words follow the language chosen later.
Message reasonText(const GameFolder& folder, const Unserved& u) {
  const Served& answer = u.instead->answer;
  switch (u.reason) {
    case Reason::EarlierArchive:
      return {"check.reason.earlier_archive", {}, {describeEntry(folder, answer.archive, answer.entry)}};
    case Reason::LooseFile: return {"check.reason.loose_file", {shownHostName(answer.hostPath)}};
    case Reason::EarlierEntry:
      return {"check.reason.earlier_entry", {}, {describeEntry(folder, answer.archive, answer.entry)}};
    case Reason::LongerName:
      return {"check.reason.longer_name", {}, {describeEntry(folder, answer.archive, answer.entry)}};
    case Reason::LooseFolder: return {"check.reason.loose_folder"};
    case Reason::LookupFails: return {"check.reason.lookup_fails", {}, {answer.failure}};
    case Reason::NotReached: return {"check.reason.not_reached"};
    case Reason::OtherRequest: {
      // The name the launcher asks for in place of the entry's own; the three results below differ
      // in what that request meets.
      const std::string request = shownName(launcherRequest(u.entry->name));
      if (answer.kind == Served::Kind::Entry) {
        return {"check.reason.other_request", {request}, {describeEntry(folder, answer.archive, answer.entry)}};
      }
      if (answer.kind == Served::Kind::LooseFile) {
        return {"check.reason.other_request_loose", {request, shownHostName(answer.hostPath)}};
      }
      // Covers every answer that delivers no contents, a failed lookup or a loose folder included.
      return {"check.reason.other_request_nothing", {request}};
    }
  }
  return {};
}

// Only exactly 1 takes the singular key; 0 and 2 both take the plural.
Message counted(size_t n, const char* one, const char* many) { return {n == 1 ? one : many, {std::to_string(n)}}; }

void writeText(const GameFolder& folder, const Findings& found, Language language, std::ostream& out) {
  const auto say = [&](const Message& message) { return render(language, message); };
  const auto& archives = folder.archives();
  out << render(language, "check.heading.archives", {std::to_string(archives.size())}) << '\n';
  for (size_t a = 0; a < archives.size(); ++a) {
    const FolderArchive& archive = *archives[a];
    out << "  " << (a + 1) << ". " << shownHostName(archive.hostFileName()) << "  "
        << say({archive.readWhole() ? "check.archive_facts" : "check.archive_facts_damaged",
                {std::to_string(archive.reader().header().version)},
                {counted(archive.entries().size(), "check.entries_one", "check.entries")}})
        << '\n';
  }

  const std::string looseFile = render(language, "check.source.loose_file");
  // The column must fit every source printed below. Those are the loose file label or an archive's
  // name, so the widest of them sets it, whether or not that archive serves a name.
  size_t width = displayWidth(looseFile);
  for (const auto& archive : archives) width = std::max(width, displayWidth(shownHostName(archive->hostFileName())));
  // Counted ahead because the heading comes before the rows, and used again in the summary. The
  // test must match the filter in the loop below, or the heading and the rows would disagree.
  size_t servedCount = 0;
  for (const ServedName& name : found.names) {
    servedCount += name.answer.kind == Served::Kind::LooseFile || name.answer.kind == Served::Kind::Entry;
  }
  out << '\n' << render(language, "check.heading.served", {std::to_string(servedCount)}) << '\n';
  for (const ServedName& name : found.names) {
    if (name.answer.kind != Served::Kind::LooseFile && name.answer.kind != Served::Kind::Entry) continue;
    std::string source = sourceText(language, folder, name.answer);
    // Pads by columns, not bytes: with a width of 10, an 8-column name gets 2 spaces. The min
    // keeps the unsigned subtraction from wrapping.
    source.append(width - std::min(width, displayWidth(source)), ' ');
    out << "  " << source << "  " << shownName(name.name);
    // The raw names are compared, and the entry's own is added only where it differs from the name
    // served.
    if (name.answer.kind == Served::Kind::Entry && name.answer.entry.name != name.name) {
      out << "  " << render(language, "check.served_by_entry", {shownName(name.answer.entry.name)});
    }
    out << '\n';
  }

  out << '\n' << render(language, "check.heading.unserved", {std::to_string(found.unserved.size())}) << '\n';
  for (const Unserved& u : found.unserved) {
    out << "  " << say({"check.unserved_line", {}, {describeEntry(folder, u.archive, *u.entry), reasonText(folder, u)}})
        << '\n';
  }

  // Without problems the whole section is left out, though the summary still counts 0; the served
  // and unserved headings appear even at zero.
  if (!found.problems.empty()) {
    out << '\n' << render(language, "check.heading.problems", {std::to_string(found.problems.size())}) << '\n';
    for (const Message& p : found.problems) out << "  " << say(p) << '\n';
  }
  out << '\n'
      << say({"check.summary",
              {},
              {counted(archives.size(), "check.archives_one", "check.archives"),
               counted(folder.looseFiles().size(), "check.loose_files_one", "check.loose_files"),
               counted(servedCount, "check.names_served_one", "check.names_served"),
               counted(found.unserved.size(), "check.unserved_one", "check.unserved"),
               counted(found.problems.size(), "check.problems_one", "check.problems")}})
      << '\n';
}

}  // namespace

void writeCheckText(const CheckResult& result, Language language, std::ostream& out) {
  // An empty key means there is no summary, and the text then starts at the archives heading.
  if (!result.product.summaryMessage.key.empty()) out << render(language, result.product.summaryMessage) << "\n\n";
  writeText(result.folder, result.found, language, out);
}

std::string checkSourceText(Language language, const GameFolder& folder, const Served& answer) {
  return sourceText(language, folder, answer);
}

// Returned unrendered, so the caller picks the language; unserved.instead must be set here too.
Message checkReasonMessage(const GameFolder& folder, const Unserved& unserved) { return reasonText(folder, unserved); }

}  // namespace pak_tool
