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
    verdict.problemMessage = {"common.detail", {error}};
    return expected;
  }
  std::string value;
  Message unreadable;
  if (!readVersionString(image, kProductIdentifierKey, value, unreadable)) {
    const bool noValue = unreadable.key == kNoVersionValue;
    if (noValue && !named) {
      // A launcher built before the identifier was written into it.
      verdict.noteMessage = {"product.not_checked", {shown}, {unreadable}};
    } else {
      verdict.problemMessage = {noValue ? "product.no_identifier" : "product.launcher_unreadable", {shown},
                                {unreadable}};
    }
    return expected;
  }
  if (value.empty() || std::any_of(value.begin(), value.end(), [](char c) { return c < 0x20 || c > 0x7E; })) {
    verdict.problemMessage = {"product.identifier_unprintable", {shown, kProductIdentifierKey}};
    return expected;
  }
  expected.id = value;  // ASCII: the same bytes in code page 932
  expected.where = shown;
  expected.known = true;
  return expected;
}

// The program --launcher names: a path as given, from the current folder
// like every path of the command line; when nothing is there and the path
// is relative, the same path in the game folder, where a renamed launcher
// (mygame.exe) lies. Empty with `why` when neither exists.
std::string resolveLauncher(const GameFolder& folder, const std::string& given, Message& why) {
  if (pak_host::nodeKind(given) != pak_host::NodeKind::Missing) return given;
  std::vector<std::string> components;
  Message notRelative;
  if (!pak_host::relativeComponents(given, components, notRelative)) {
    why = {"product.launcher_missing_here", {shownHostName(given)}};
    return "";
  }
  const std::string inFolder = pak_host::joinPath(folder.directory(), given);
  if (pak_host::nodeKind(inFolder) != pak_host::NodeKind::Missing) return inFolder;
  why = {"product.launcher_missing", {shownHostName(given), shownHostName(folder.directory())}};
  return "";
}

// The folder's own launcher.exe (any letter case), as listed.
const LooseFile* folderLauncher(const GameFolder& folder) {
  for (const LooseFile& file : folder.looseFiles()) {
    if (file.name.find('\\') == std::string::npos && equalsIgnoringAsciiCase(file.name, "launcher.exe")) return &file;
  }
  return nullptr;
}

// Where the served product file comes from, for messages.
Message servedFrom(const GameFolder& folder, const Served& served) {
  if (served.kind == Served::Kind::LooseFile) return {"product.from_loose_file", {shownHostName(served.hostPath)}};
  return {"product.from_entry",
          {shownHostName(folder.archives()[served.archive]->hostFileName()), std::to_string(served.entry.number),
           shownName(served.entry.name)}};
}

// The product file's bytes, as the launcher reads them.
bool readServed(const GameFolder& folder, const Served& served, std::string& bytes, Message& why) {
  ContentReader reader;
  Message error;
  if (!reader.open(folder.contentOf(served), error)) {
    why = {"common.detail", {}, {error}};
    return false;
  }
  if (reader.size() > kLargestProductFile) {
    why = {"product.file_too_large", {std::to_string(reader.size())}};
    return false;
  }
  std::vector<unsigned char> piece(64 * 1024);
  for (;;) {
    size_t got = 0;
    if (!reader.read(piece.data(), piece.size(), &got, error)) {
      why = {"common.detail", {}, {error}};
      return false;
    }
    if (got == 0) return true;
    bytes.append(reinterpret_cast<const char*>(piece.data()), got);
  }
}

}  // namespace

ProductVerdict judgeProduct(const GameFolder& folder, const ProductSource& source) {
  ProductVerdict verdict;
  Expected expected;
  if (!source.productId.empty()) {
    Message why;
    if (!pak_host::storedFromArgument(source.productId, expected.id, why)) {
      verdict.problemMessage = {"product.bad_product_id", {pak_host::hostForTerminal(source.productId)}, {why}};
      return verdict;
    }
    expected.where = "--product-id";
    expected.known = true;
    if (const LooseFile* launcher = folderLauncher(folder)) verdict.launcherPath = launcher->hostPath;
  } else if (!source.launcher.empty()) {
    Message missing;
    verdict.launcherPath = resolveLauncher(folder, source.launcher, missing);
    if (verdict.launcherPath.empty()) {
      verdict.problemMessage = missing;
      verdict.summaryMessage = {"product.summary_unchecked", {}, {missing}};
      return verdict;
    }
    expected = fromLauncher(verdict.launcherPath, shownHostName(source.launcher), true, verdict);
  } else if (const LooseFile* launcher = folderLauncher(folder)) {
    verdict.launcherPath = launcher->hostPath;
    expected = fromLauncher(launcher->hostPath, shownHostName(launcher->hostName), false, verdict);
  }
  if (!expected.known) return verdict;
  verdict.expected = expected.id;
  const Message expects{"product.expects", {expected.where, shownName(expected.id)}};

  const Served served = folder.serve(kProductFile);
  const std::string product = shownName(kProductFile);
  if (served.kind == Served::Kind::LookupFails) {
    // The failure says what the launcher then does (it shows no dialog).
    verdict.problemMessage = {"product.lookup_fails_first", {product}, {served.failure, expects}};
    return verdict;
  }
  if (served.kind != Served::Kind::LooseFile && served.kind != Served::Kind::Entry) {
    const Message reason = served.kind == Served::Kind::Nothing       ? Message{"product.none_found"}
                                                                      : Message{"product.folder_has_its_name"};
    verdict.problemMessage = {"product.not_served", {product}, {reason, expects}};
    return verdict;
  }
  std::string bytes;
  Message error;
  if (!readServed(folder, served, bytes, error)) {
    verdict.problemMessage = {"product.unreadable", {product}, {servedFrom(folder, served), error}};
    return verdict;
  }

  // The launcher's own decision over the same text: up to the first NUL.
  OCString fileText;
  OCString foundValue;
  fileText.assign(bytes.c_str());
  verdict.decided = true;
  verdict.passes = productTextPasses(fileText, expected.id.c_str(), foundValue) == 1;
  if (foundValue.cursor() != nullptr) verdict.found = foundValue.cursor();

  const Message names = verdict.found.empty()
                            ? Message{"product.names_nothing", {product, shownName("製品情報")}, {servedFrom(folder, served)}}
                            : Message{"product.names", {product, shownName(verdict.found)}, {servedFrom(folder, served)}};
  if (verdict.passes) {
    verdict.summaryMessage = {"product.summary_passes", {}, {names, expects}};
  } else {
    verdict.summaryMessage = {"product.summary_fails", {}, {names, expects}};
    verdict.problemMessage = {"product.mismatch", {}, {names, expects}};
  }
  return verdict;
}

}  // namespace pak_tool
