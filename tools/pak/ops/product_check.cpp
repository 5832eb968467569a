#include "tools/pak/ops/product_check.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "exebase/product_gate.h"
#include "text/oc_string.h"
#include "tools/pak/host/host.h"
#include "tools/pak/ops/content_source.h"
#include "tools/pak/ops/pe_version_info.h"

namespace pak_tool {

const char kProductIdentifierKey[] = "ProductIdentifier";

namespace {

const char kProductFile[] = "script\\product.ini";
// The launcher reads the file whole; a product file is a few lines, so
// anything this large is no product file the tool needs to read whole.
constexpr uint64_t kLargestProductFile = 16u << 20;

bool equalsIgnoringAsciiCase(const std::string& a, const char* b) {
  const std::string other(b);
  return a.size() == other.size() && std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The identifier and where it came from, or a problem or a note.
struct Expected {
  std::string id;     // stored bytes
  std::string where;  // for messages
  bool known = false;
};

Expected fromLauncher(const std::string& path, const std::string& shown, bool named, ProductVerdict& verdict) {
  Expected expected;
  std::string image;
  std::string error;
  if (!pak_host::readFile(path, image, error)) {
    verdict.problem = error;
    return expected;
  }
  std::string value;
  if (!readVersionString(image, kProductIdentifierKey, value, error)) {
    const bool noValue = error.find(kProductIdentifierKey) != std::string::npos;
    const std::string text = shown + ": " + error;
    if (noValue && !named) {
      // A launcher built before the identifier was written into it.
      verdict.note = text + "; the product file is not checked (name the identifier with --product-id)";
    } else {
      verdict.problem = text + (noValue ? " (name the identifier with --product-id)" : "");
    }
    return expected;
  }
  if (value.empty() || std::any_of(value.begin(), value.end(), [](char c) { return c < 0x20 || c > 0x7E; })) {
    verdict.problem = shown + ": its " + std::string(kProductIdentifierKey) +
                      " is empty or not printable ASCII, which no launcher build writes";
    return expected;
  }
  expected.id = value;  // ASCII: the same bytes in code page 932
  expected.where = shown;
  expected.known = true;
  return expected;
}

// The folder's own launcher.exe (any letter case), as listed.
const LooseFile* folderLauncher(const GameFolder& folder) {
  for (const LooseFile& file : folder.looseFiles()) {
    if (file.name.find('\\') == std::string::npos && equalsIgnoringAsciiCase(file.name, "launcher.exe")) return &file;
  }
  return nullptr;
}

// Where the served product file comes from, for messages.
std::string servedFrom(const GameFolder& folder, const Served& served) {
  if (served.kind == Served::Kind::LooseFile) return "the loose file " + shownHostName(served.hostPath);
  return shownHostName(folder.archives()[served.archive]->fileName()) + " entry " +
         std::to_string(served.entry.number) + " \"" + shownName(served.entry.name) + "\"";
}

// The product file's bytes, as the launcher reads them.
bool readServed(const GameFolder& folder, const Served& served, std::string& bytes, std::string& error) {
  ContentReader reader;
  if (!reader.open(folder.contentOf(served), error)) return false;
  if (reader.size() > kLargestProductFile) {
    error = "it holds " + std::to_string(reader.size()) + " bytes, too many for a product file";
    return false;
  }
  std::vector<unsigned char> piece(64 * 1024);
  for (;;) {
    size_t got = 0;
    if (!reader.read(piece.data(), piece.size(), &got, error)) return false;
    if (got == 0) return true;
    bytes.append(reinterpret_cast<const char*>(piece.data()), got);
  }
}

}  // namespace

ProductVerdict judgeProduct(const GameFolder& folder, const ProductSource& source) {
  ProductVerdict verdict;
  Expected expected;
  if (!source.productId.empty()) {
    std::string why;
    if (!pak_host::storedFromArgument(source.productId, expected.id, why)) {
      verdict.problem = "--product-id " + pak_host::hostForTerminal(source.productId) + ": " + why;
      return verdict;
    }
    expected.where = "--product-id";
    expected.known = true;
  } else if (!source.launcher.empty()) {
    expected = fromLauncher(source.launcher, shownHostName(source.launcher), true, verdict);
  } else if (const LooseFile* launcher = folderLauncher(folder)) {
    expected = fromLauncher(launcher->hostPath, shownHostName(launcher->hostName), false, verdict);
  }
  if (!expected.known) return verdict;
  verdict.expected = expected.id;
  const std::string expects = expected.where + " expects \"" + shownName(expected.id) + "\"";

  const Served served = folder.serve(kProductFile);
  const std::string product = shownName(kProductFile);
  if (served.kind != Served::Kind::LooseFile && served.kind != Served::Kind::Entry) {
    verdict.problem = product + " is neither a loose file nor an archive entry the launcher opens (" +
                      (served.kind == Served::Kind::Nothing ? std::string("none found")
                       : served.kind == Served::Kind::LooseFolder ? std::string("a folder has its name")
                                                                   : "the lookup fails: " + served.failure) +
                      "): the launcher asks Abort, Retry or Ignore and ends; " + expects;
    return verdict;
  }
  std::string bytes;
  std::string error;
  if (!readServed(folder, served, bytes, error)) {
    verdict.problem = product + " (" + servedFrom(folder, served) + ") cannot be read as the launcher reads it: " + error;
    return verdict;
  }

  // The launcher's own decision over the same text: up to the first NUL.
  OCString fileText;
  OCString foundValue;
  fileText.assign(bytes.c_str());
  verdict.decided = true;
  verdict.passes = productTextPasses(fileText, expected.id.c_str(), foundValue) == 1;
  if (foundValue.cursor() != nullptr) verdict.found = foundValue.cursor();

  const std::string names =
      product + " (" + servedFrom(folder, served) + ") " +
      (verdict.found.empty() ? "names no product (no key name with a value in section [" + shownName("製品情報") + "])"
                             : "names \"" + shownName(verdict.found) + "\"");
  if (verdict.passes) {
    verdict.summary = "Product: " + names + "; " + expects + ": the launcher goes on";
  } else {
    verdict.summary = "Product: " + names + ", but " + expects + ": the launcher ends at once, silently";
    verdict.problem = names + ", but " + expects +
                      " (compared without regard to case): the launcher would end at once without a word";
  }
  return verdict;
}

}  // namespace pak_tool
