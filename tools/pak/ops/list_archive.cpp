#include "tools/pak/ops/list_archive.h"

#include <optional>

#include "error/oc_error_exception.h"
#include "file/file_settings.h"
#include "file/memory_block.h"
#include "file/oc_file.h"
#include "file/pak_lookup.h"
#include "tools/pak/host/host.h"
#include "tools/pak/ops/entry_contents.h"

namespace pak_tool {

namespace {

// The lookup's record of the archive it opened in `folder`, shown as the
// host path of that file below `directory` (the record itself when it is
// not one of the folder's archives).
std::string archiveShown(const std::string& directory, const platform::HostPath& folder, const OCFile& file) {
  const std::string fileName = archiveFileNameOf(file, folder);
  std::string hostName;
  if (fileName.empty() || !pak_host::hostFromLauncher(fileName, hostName)) {
    return file.path.text() != nullptr ? file.path.text() : "";
  }
  return pak_host::joinPath(directory, hostName);
}

// What stops the launcher from opening the entry that `file` holds in its
// record (locateInArchives), or nothing when it opens: an entry of 2 GiB or
// more cannot be allocated; compressed data that does not inflate throws
// the launcher's error. A stream that ends short of the entry's size opens
// (the launcher zero-fills the rest).
std::optional<Message> launcherOpenFailure(const std::string& archivePath, const OCFile& file,
                                           const OCPakHeader& header) {
  const std::string shown = pak_host::hostForTerminal(archivePath);
  const OCPakEntry& found = *file.entry;
  if (!pak::allowsCompressedEntries(header.version) || found.compressed == 0) return std::nullopt;
  if (found.size > 0x7FFFFFFFu) return Message{"find.entry_too_large", {shown}};
  IndexEntry entry;
  entry.fields.size = found.size;
  entry.fields.compressed = found.compressed;
  entry.fields.packedSize = found.packedSize;
  entry.position = pak::entryDataPosition(header.version, header.packedIndexSize, found.offset);
  entry.storedSize = found.packedSize;
  pak_host::InputFile archive;
  std::string error;
  if (!archive.open(archivePath, error)) return Message{"find.cannot_read_again", {shown, error}};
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
  if (contents.problem().empty() || contents.streamEnded()) return std::nullopt;
  return Message{"find.entry_does_not_inflate", {shown, pak_host::forTerminal("データ解凍に失敗しました。")}};
}

}  // namespace

ListResult listArchive(const std::string& archive) {
  ListResult result;
  result.archive = archive;
  ArchiveReader reader;
  result.complete = reader.open(archive, result.problemMessages);
  result.headerRead = pak::isKnownVersion(reader.header().version) && reader.fileSize() > 0;
  result.header = reader.header();
  result.entries = reader.entries();
  result.outcome = result.complete && result.problemMessages.empty() ? Outcome::Done : Outcome::Failed;
  return result;
}

FindResult findInFolder(const std::string& directory, const std::string& name, OperationEvents& events) {
  FindResult result;
  const auto fail = [&](const Message& message) {
    events.report(Severity::Problem, message);
    return result;
  };
  std::string request;
  Message why;
  if (!pak_host::storedFromArgument(name, request, why)) {
    return fail({"find.bad_name", {pak_host::hostForTerminal(name)}, {why}});
  }
  if (pak_host::nodeKind(directory) != pak_host::NodeKind::Directory &&
      pak_host::nodeKind(directory) != pak_host::NodeKind::LinkedDirectory) {
    return fail({"find.not_a_directory", {pak_host::hostForTerminal(directory)}});
  }

  // The folder as the launcher's lookup takes it: as the host holds it,
  // whatever its characters.
  const platform::HostPath folder = pak_host::launcherFolderFromHost(directory);
  const auto archiveOf = [&](const OCFile& found) { return archiveShown(directory, folder, found); };

  // The launcher would show its failure dialog for an archive that cannot
  // be opened; here it is passed over, as the dialog's Ignore does.
  fileSettings::SilencedReadFailures silent;
  OCFile file;
  OCPakHeader header;
  try {
    if (!locateInArchivesOfFolder(file, folder, request.c_str(), header)) {
      return fail({"find.not_found", {pak_host::hostForTerminal(directory), pak_host::forTerminal(request)}});
    }
  } catch (const OCErrorException& e) {
    const std::string message = e.message.text() != nullptr ? e.message.text() : "";
    return fail({"find.index_does_not_inflate",
                 {pak_host::hostForTerminal(archiveOf(file)), pak_host::forTerminal(message)}});
  } catch (const OCStatusCode&) {
    return fail({"find.index_unreadable", {pak_host::hostForTerminal(archiveOf(file))}});
  }
  // The entry found is opened as the launcher opens it, but a compressed
  // one is inflated piece by piece and thrown away (entry_contents.h): the
  // answer is the same without holding the entry.
  if (const std::optional<Message> failure = launcherOpenFailure(archiveOf(file), file, header)) {
    return fail(*failure);
  }
  const OCPakEntry& entry = *file.entry;
  const std::string entryName = entry.name.text() != nullptr ? entry.name.text() : "";
  result.outcome = Outcome::Done;
  result.archive = pak_host::hostForTerminal(archiveOf(file));
  result.entry = pak_host::forTerminal(entryName);
  result.size = entry.size;
  result.compressed = entry.compressed != 0;
  result.storedSize = entry.packedSize;
  return result;
}

}  // namespace pak_tool
