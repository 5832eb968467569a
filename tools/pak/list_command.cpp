// pak: the entries of an archive in index order; pak: what the
// launcher's own lookup opens for a name.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <new>

#include "error/oc_error_exception.h"
#include "file/file_settings.h"
#include "file/memory_block.h"
#include "file/oc_file.h"
#include "file/pak_lookup.h"
#include "tools/pak/archive_reader.h"
#include "tools/pak/entry_contents.h"
#include "tools/pak/commands.h"
#include "tools/pak/host.h"
#include "tools/pak/json_names.h"

namespace pak_tool {

namespace {

void printText(const ArchiveReader& reader, std::ostream& out) {
  char line[96];
  std::snprintf(line, sizeof line, "%10s %10s %-5s %10s  %s\n", "size", "stored", "kind", "position",
                "name");
  out << line;
  for (const IndexEntry& e : reader.entries()) {
    std::snprintf(line, sizeof line, "%10lu %10llu %-5s %10llu  ", static_cast<unsigned long>(e.fields.size),
                  static_cast<unsigned long long>(e.storedSize), e.compressed() ? "zlib" : "plain",
                  static_cast<unsigned long long>(e.position));
    out << line << pak_host::forTerminal(e.name) << '\n';
  }
}

// Printed whatever was read, so that a script always gets a document: the
// entries read before a fault, "complete" false and the problems. The
// header's fields are null when the header could not be read.
void printJson(const std::string& archive, const ArchiveReader& reader, bool headerRead, bool complete,
               const std::vector<std::string>& problems, std::ostream& out) {
  nlohmann::ordered_json entries = nlohmann::ordered_json::array();
  for (const IndexEntry& e : reader.entries()) {
    entries.push_back({
        {"name", pak_host::toUtf8(e.name)},
        {"storedName", storedNameHex(e.fields.name)},
        {"size", e.fields.size},
        {"storedSize", e.storedSize},
        {"compressed", e.compressed()},
        {"offset", e.fields.offset},
        {"position", e.position},
    });
  }
  nlohmann::ordered_json document = {
      {"archive", pak_host::hostToUtf8(archive)},
      {"version", headerRead ? nlohmann::ordered_json(reader.header().version) : nlohmann::ordered_json()},
      {"entryCount", headerRead ? nlohmann::ordered_json(reader.header().entryCount) : nlohmann::ordered_json()},
      {"complete", complete},
      {"entries", entries},
      {"problems", problems},
  };
  out << document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

// The lookup's record of the archive it opened: the directory as given to
// it (`launcherDirectory`), a backslash, the file name as the launcher's
// calls listed it. Shown as the host path of that file below `directory`.
std::string archiveShown(const std::string& directory, const std::string& launcherDirectory, const OCString& path) {
  const std::string text = path.text() != nullptr ? path.text() : "";
  const bool below = text.size() > launcherDirectory.size() + 1 &&
                     text.compare(0, launcherDirectory.size(), launcherDirectory) == 0 &&
                     text[launcherDirectory.size()] == '\\';
  // Otherwise (the lookup dropped a trailing separator, say) the name after
  // the last backslash: a trail byte 0x5C may cut it short, no worse.
  const size_t cut = below ? launcherDirectory.size() : text.rfind('\\');
  std::string hostName;
  if (cut == std::string::npos || !pak_host::hostFromLauncher(text.substr(cut + 1), hostName)) return text;
  return pak_host::joinPath(directory, hostName);
}

// What stops the launcher from opening the entry that `file` holds in its
// record (locateInArchives), or nothing when it opens: an entry of 2 GiB or
// more cannot be allocated; compressed data that does not inflate throws
// the launcher's error. A stream that ends short of the entry's size opens
// (the launcher zero-fills the rest).
std::string launcherOpenFailure(const std::string& archivePath, const OCFile& file, const OCPakHeader& header) {
  const OCPakEntry& found = *file.entry;
  if (!pak::hasPackedIndex(header.version) || found.compressed == 0) return "";
  if (found.size > 0x7FFFFFFFu) return "the entry found is too large to inflate";
  IndexEntry entry;
  entry.fields.size = found.size;
  entry.fields.compressed = found.compressed;
  entry.fields.packedSize = found.packedSize;
  entry.position = pak::entryDataPosition(header.version, header.packedIndexSize, found.offset);
  entry.storedSize = found.packedSize;
  pak_host::InputFile archive;
  std::string error;
  if (!archive.open(archivePath, error)) return "the archive cannot be read again: " + error;
  if (entry.position > archive.size() || entry.storedSize > archive.size() - entry.position) {
    // Read past the end of the file, the launcher's stream delivers
    // nothing more, so its inflater meets the end of its input.
    entry.storedSize = entry.position > archive.size() ? 0 : archive.size() - entry.position;
  }
  EntryContents contents(archive, entry);
  const unsigned char* data = nullptr;
  size_t size = 0;
  while (contents.next(data, size)) {
  }
  if (contents.problem().empty() || contents.streamEnded()) return "";
  return "the entry found does not inflate; the launcher stops here with its error \"" +
         pak_host::forTerminal("データ解凍に失敗しました。") + "\"";
}

}  // namespace

int runList(const std::string& archive, bool json, const Console& console) {
  ArchiveReader reader;
  std::vector<std::string> problems;
  const bool complete = reader.open(archive, problems);
  if (json) {
    printJson(archive, reader, pak::isKnownVersion(reader.header().version) && reader.fileSize() > 0, complete,
              problems, console.out);
  } else if (complete || !reader.entries().empty()) {
    // What was read; the problems follow on stderr.
    printText(reader, console.out);
  }
  for (const std::string& problem : problems) {
    console.err << "pak: " << pak_host::hostForTerminal(archive) << ": " << problem << '\n';
  }
  return complete && problems.empty() ? kExitSuccess : kExitFailure;
}

int runFind(const std::string& directory, const std::string& name, const Console& console) {
  std::string request;
  std::string why;
  if (!pak_host::storedFromArgument(name, request, why)) {
    console.err << "pak: " << pak_host::hostForTerminal(name) << ": the name " << why << '\n';
    return kExitFailure;
  }
  if (pak_host::nodeKind(directory) != pak_host::NodeKind::Directory &&
      pak_host::nodeKind(directory) != pak_host::NodeKind::LinkedDirectory) {
    console.err << "pak: " << pak_host::hostForTerminal(directory) << ": not a directory\n";
    return kExitFailure;
  }

  // The folder as the launcher's calls name it (code page 932 on Windows).
  std::string launcherDirectory;
  if (!pak_host::launcherFromHost(directory, launcherDirectory, why)) {
    console.err << "pak: " << pak_host::hostForTerminal(directory) << ": the path " << why
                << ", so the launcher's calls cannot name the folder\n";
    return kExitFailure;
  }
  const auto archiveOf = [&](const OCFile& found) { return archiveShown(directory, launcherDirectory, found.path); };

  // The launcher would show its failure dialog for an archive that cannot
  // be opened; here it is passed over, as the dialog's Ignore does.
  fileSettings::SilencedReadFailures silent;
  OCFile file;
  OCPakHeader header;
  try {
    if (!locateInArchives(file, launcherDirectory.c_str(), request.c_str(), header)) {
      console.err << "pak: not found: no archive in " << pak_host::hostForTerminal(directory)
                  << " has an entry whose name begins with " << pak_host::forTerminal(request) << '\n';
      return kExitFailure;
    }
  } catch (const OCErrorException& e) {
    const std::string message = e.message.text() != nullptr ? e.message.text() : "";
    console.err << "pak: " << pak_host::hostForTerminal(archiveOf(file))
                << ": the index does not inflate; the launcher stops here "
                   "with its error \"" << pak_host::forTerminal(message) << "\"\n";
    return kExitFailure;
  } catch (const OCStatusCode&) {
    console.err << "pak: " << pak_host::hostForTerminal(archiveOf(file))
                << ": the index size is 0 or the version unknown; the launcher stops here with "
                   "an out-of-memory status (0xC0000017)\n";
    return kExitFailure;
  }
  // The entry found is opened as the launcher opens it, but a compressed
  // one is inflated piece by piece and thrown away (entry_contents.h): the
  // answer is the same without holding the entry.
  const std::string failure = launcherOpenFailure(archiveOf(file), file, header);
  if (!failure.empty()) {
    console.err << "pak: " << pak_host::hostForTerminal(archiveOf(file)) << ": " << failure
                << '\n';
    return kExitFailure;
  }
  const OCPakEntry& entry = *file.entry;
  const std::string entryName = entry.name.text() != nullptr ? entry.name.text() : "";
  console.out << "archive: " << pak_host::hostForTerminal(archiveOf(file)) << '\n'
              << "entry:   " << pak_host::forTerminal(entryName) << '\n'
              << "size:    " << entry.size << " bytes";
  if (entry.compressed != 0) {
    console.out << ", stored compressed in " << entry.packedSize << " bytes";
  } else {
    console.out << ", stored plainly";
  }
  console.out << '\n';
  return kExitSuccess;
}

}  // namespace pak_tool
