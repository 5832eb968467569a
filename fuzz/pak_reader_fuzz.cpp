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
#include <new>
#include <sstream>
#include <string>
#include <vector>


#include "fuzz/fuzz_work_directory.h"
#include "tools/pak/cli/commands.h"
#include "tools/pak/host/entry_names.h"
#include "tools/pak/host/host.h"
#include "tools/pak/ops/archive_reader.h"

namespace {



// What extract does before it writes: the checks of each entry's name and
// data, the host names of a safe name's components, the contents.
void readAsExtractDoes(const std::string& archive) {
  pak_tool::ArchiveReader reader;
  std::vector<pak_tool::Message> problems;
  if (!reader.open(archive, problems)) return;
  for (const pak_tool::IndexEntry& entry : reader.entries()) {
    pak_tool::ArchiveReader::nameProblemMessages(entry);
    if (!pak_tool::unsafeNameMessage(entry.fields.name)) {
      for (const std::string& component : pak_tool::nameComponents(entry.name)) {
        std::string host;
        pak_tool::Message why;
        pak_host::hostFromStored(component, host, why);
      }
    }
    std::string contents;
    pak_tool::Message problem;
    try {
      reader.readContents(entry, contents, problem);
    } catch (const std::bad_alloc&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::makeWorkDirectory("pak-reader-fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& workDirectory = fuzz_support::workDirectory();
  const std::string archive = workDirectory + "/input.pak";
  if (!fuzz_support::writeInput(archive, data, size)) return 0;

  std::ostringstream text;
  std::ostringstream messages;
  const pak_tool::Console console{text, messages, false};
  try {
    pak_tool::runList(archive, false, console);
    pak_tool::runList(archive, true, console);
    pak_tool::runVerify(archive, console, false, 1);  // one thread: no threads to start per input
  } catch (const std::bad_alloc&) {
  }
  readAsExtractDoes(archive);
  return 0;
}
