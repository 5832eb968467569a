// Fuzz target for the pak tool's archive reader: the input is the whole of
// one archive file. It is written into a directory of its own and read the
// way the tool's commands read an archive: `pak list` as text and as JSON,
// `pak verify`, and the reading half of `pak extract` (each entry's name
// checked and converted to a host path, each entry's contents read whole),
// which writes nothing here.
//
// The reader reports every fault of the archive as a problem; the only
// exception it may let through is an allocation failure, which the command
// line catches (cli.cpp). Anything else, a crash, a read outside a buffer,
// a leak or a hang is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <new>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "tools/pak/archive_reader.h"
#include "tools/pak/commands.h"
#include "tools/pak/entry_names.h"
#include "tools/pak/host.h"

namespace {

namespace fs = std::filesystem;

std::string workDirectory;

void removeWorkDirectory() {
  std::error_code ignored;
  fs::remove_all(workDirectory, ignored);
}

// What extract does before it writes: the checks of each entry's name and
// data, the host names of a safe name's components, the contents.
void readAsExtractDoes(const std::string& archive) {
  pak_tool::ArchiveReader reader;
  std::vector<std::string> problems;
  if (!reader.open(archive, problems)) return;
  for (const pak_tool::IndexEntry& entry : reader.entries()) {
    pak_tool::ArchiveReader::nameProblems(entry);
    if (!pak_tool::unsafeNameReason(entry.fields.name)) {
      for (const std::string& component : pak_tool::nameComponents(entry.name)) {
        std::string host;
        std::string why;
        pak_host::hostFromStored(component, host, why);
      }
    }
    std::string contents;
    std::string problem;
    try {
      reader.readContents(entry, contents, problem);
    } catch (const std::bad_alloc&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::error_code ec;
  const fs::path dir = fs::temp_directory_path(ec) /
                       ("pak-reader-fuzz-" + std::to_string(static_cast<long>(::getpid())));
  fs::create_directories(dir, ec);
  workDirectory = dir.string();
  atexit(removeWorkDirectory);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string archive = workDirectory + "/input.pak";
  FILE* out = fopen(archive.c_str(), "wb");
  if (out == nullptr) return 0;
  if (size > 0) fwrite(data, 1, size, out);
  fclose(out);

  std::ostringstream text;
  std::ostringstream messages;
  const pak_tool::Console console{text, messages, false};
  try {
    pak_tool::runList(archive, false, console);
    pak_tool::runList(archive, true, console);
    pak_tool::runVerify(archive, console);
  } catch (const std::bad_alloc&) {
  }
  readAsExtractDoes(archive);
  return 0;
}
