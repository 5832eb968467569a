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
#include "tools/pak/commands.h"
#include "tools/pak/host.h"

namespace pak_tool {

namespace {

std::string hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
  return out;
}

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
        {"storedName", hex(e.fields.name)},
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

// The lookup's record of the archive it opened: the directory as given,
// a backslash, the file name. Shown in the host's form.
std::string archiveShown(const std::string& directory, const OCString& path) {
  const std::string text = path.text() != nullptr ? path.text() : "";
  if (pak_host::separator() == '\\') return text;
  const size_t cut = text.rfind('\\');
  return cut == std::string::npos ? text : pak_host::joinPath(directory, text.substr(cut + 1));
}

// Puts the file layer's settings back as they were.
class SilentReads {
 public:
  SilentReads() : saved_(fileSettings::silentReadFailures) { fileSettings::silentReadFailures = 1; }
  ~SilentReads() { fileSettings::silentReadFailures = saved_; }

 private:
  int saved_;
};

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

  // The launcher would show its failure dialog for an archive that cannot
  // be opened; here it is passed over, as the dialog's Ignore does.
  SilentReads silent;
  OCFile file;
  try {
    if (!findInArchives(file, directory.c_str(), request.c_str())) {
      console.err << "pak: not found: no archive in " << pak_host::hostForTerminal(directory)
                  << " has an entry whose name begins with " << pak_host::forTerminal(request) << '\n';
      return kExitFailure;
    }
  } catch (const OCErrorException& e) {
    const std::string message = e.message.text() != nullptr ? e.message.text() : "";
    console.err << "pak: " << pak_host::hostForTerminal(archiveShown(directory, file.path))
                << ": the index or the entry found does not inflate; the launcher stops here "
                   "with its error \"" << pak_host::forTerminal(message) << "\"\n";
    return kExitFailure;
  } catch (const OCStatusCode&) {
    console.err << "pak: " << pak_host::hostForTerminal(archiveShown(directory, file.path))
                << ": the index size is 0 or the version unknown; the launcher stops here with "
                   "an out-of-memory status (0xC0000017)\n";
    return kExitFailure;
  } catch (const std::bad_alloc&) {
    console.err << "pak: " << pak_host::hostForTerminal(archiveShown(directory, file.path))
                << ": the entry found is too large to inflate\n";
    return kExitFailure;
  }
  const OCPakEntry& entry = *file.entry;
  const std::string entryName = entry.name.text() != nullptr ? entry.name.text() : "";
  console.out << "archive: " << pak_host::hostForTerminal(archiveShown(directory, file.path)) << '\n'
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
