// An engine in C++ that reads the game folder through both layers of the
// SDK: OCFile (OCGame::ocgame) and ocdata.h (OCGame::ocdata), each compared
// byte for byte with what the launcher serves.
//
//   consumer EXPECTED_DIR      (run in the game folder)
#include <cstdio>
#include <string>
#include <vector>

#include "file/file_settings.h"
#include "file/oc_file.h"
#include "ocdata.h"

namespace {

// Counts the checks that did not hold. A failed check does not stop the run, so one run reports
// each mismatch, and main turns a nonzero count into exit status 1.
int failures = 0;

void check(bool ok, const char* what) {
  if (!ok) {
    std::printf("failed: %s\n", what);
    ++failures;
  }
}

// A file that cannot be opened gives the same empty vector as an empty file, so the caller has to
// test for emptiness before comparing.
std::vector<unsigned char> readExpected(const std::string& path) {
  std::vector<unsigned char> data;
  if (FILE* in = std::fopen(path.c_str(), "rb")) {
    unsigned char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) data.insert(data.end(), buffer, buffer + got);
    std::fclose(in);
  }
  return data;
}

std::vector<unsigned char> readThroughOCFile(const char* name) {
  std::vector<unsigned char> data;
  OCFile file;
  if (!file.open(name, 0)) return data;
  data.resize(static_cast<size_t>(file.size()));
  // read gets the full-size buffer first, then resize cuts it to the count returned: a short read
  // shows as a length mismatch, not as trailing zeros.
  data.resize(file.read(data.data(), static_cast<uint32_t>(data.size())));
  file.close();
  return data;
}

std::vector<unsigned char> readThroughC(const char* name) {
  std::vector<unsigned char> data;
  if (ocd_file* f = ocd_open(name)) {
    data.resize(static_cast<size_t>(ocd_size(f)));
    data.resize(ocd_read(f, data.data(), data.size()));
    ocd_close(f);
  }
  return data;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::printf("usage: consumer EXPECTED_DIR\n");
    return 2;
  }
  const std::string expected = std::string(argv[1]) + "\\";
  // A miss gives 0, never the dialog.
  fileSettings::silentReadFailures = 1;

  const std::vector<unsigned char> settings = readExpected(expected + "settings.ini");
  const std::vector<unsigned char> movie = readExpected(expected + "movie.bin");
  const std::vector<unsigned char> japanese = readExpected(expected + "japanese.txt");
  // The readers below also return an empty vector on failure, so without this check a missing
  // expected file would compare equal to a failed read.
  check(!settings.empty() && !movie.empty() && !japanese.empty(), "the expected files can be read");

  check(readThroughOCFile("script\\settings.ini") == settings, "OCFile: the loose file");
  check(readThroughOCFile("data\\movie.bin") == movie, "OCFile: the patched compressed entry");
  // データ\表紙ソース.txt in code page 932.
  check(readThroughOCFile("\x83\x66\x81\x5B\x83\x5E\\\x95\x5C\x8E\x86\x83\x5C\x81\x5B\x83\x58.txt") == japanese,
        "OCFile: the Japanese entry name");
  // Differs from the OCFile request above only in letter case and must give the same bytes.
  check(readThroughC("DATA\\MOVIE.BIN") == movie, "ocd_open: the patched compressed entry");
  // The left side runs first, so the error text is looked at only after this open has returned
  // null.
  check(ocd_open("nothing\\here.txt") == nullptr && ocd_last_error()[0] != '\0', "ocd_open: a missing name");

  if (failures != 0) return 1;
  std::printf("both layers read as the launcher serves\n");
  return 0;
}
