/*
 * Turns an existing launcher program into a new one with other version texts, identifier and
 * icons. brandLauncher drives the work: brandSettings checks the options, the launcher is read,
 * its identity, the icon and the new image are worked out in memory, and the output file is
 * created last. launcherIdentity and brandImage both parse the bytes through readLauncher, so they
 * refuse the same inputs for the same reasons. Texts travel as an ordered list of key and value
 * pairs that brandImage applies one by one. A refusal comes back as false with a Message in `why`,
 * which brandLauncher reports.
 */
#include "tools/pak/ops/brand_launcher.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "tools/pak/host/host.h"
#include "tools/pak/ops/pe_image.h"
#include "tools/pak/ops/pe_resources.h"
#include "tools/pak/ops/pe_version_info.h"

namespace pak_tool {

namespace {

constexpr uint16_t kSubsystemWindowsGui = 2;
// readLauncher demands both groups, which is what lets brandImage dereference its lookups of them
// without a null check.
constexpr uint16_t kIconGroups[2] = {200, 201};

// Plain ASCII ranges, whatever the locale. Bytes past 0x7F fail here, so an accepted identifier
// can be widened to UTF-16 byte by byte in ascii16.
bool identifierCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
         c == '+' || c == '-';
}

// Strict UTF-8 to UTF-16; false on bytes that are no UTF-8 (overlong
// forms, surrogates and values past U+10FFFF included).
bool utf16From(const std::string& text, std::u16string& out) {
  out.clear();
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    uint32_t c = 0;
    size_t extra = 0;
    if (byte < 0x80) {
      // The lead byte gives the number of continuation bytes. 0xC0 and 0xC1 could begin nothing
      // but overlong two-byte forms, so the two-byte range starts at 0xC2; they and stray
      // continuation bytes end in the last branch.
      c = byte;
    } else if (byte >= 0xC2 && byte < 0xE0) {
      c = byte & 0x1F, extra = 1;
    } else if (byte >= 0xE0 && byte < 0xF0) {
      c = byte & 0x0F, extra = 2;
    } else if (byte >= 0xF0 && byte < 0xF5) {
      c = byte & 0x07, extra = 3;
    } else {
      return false;
    }
    // i is below the size here, so the subtraction cannot wrap. A sequence needs extra + 1 bytes,
    // hence <= and not <.
    if (text.size() - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = c << 6 | (next & 0x3F);
    }
    // Overlong two-byte forms are already excluded by the lead byte, so just the three- and
    // four-byte lengths need a lower bound.
    if ((extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c < 0xE000)) {
      return false;
    }
    i += extra + 1;
    if (c >= 0x10000) {
      // A surrogate pair. U+1F600 less 0x10000 is 0xF600: the upper bits give 0x3D and so 0xD83D,
      // the lower ten give 0x200 and so 0xDE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return true;
}

bool textSetting(const char* option, const std::string& text, std::u16string& out, Message& why) {
  if (!utf16From(text, out)) {
    why = {"brand.text_not_utf8", {option}};
    return false;
  }
  // Counted in UTF-16 units, not characters: one past U+FFFF takes two of the 256.
  if (out.size() > kLongestBrandText) {
    why = {"brand.text_too_long", {option, std::to_string(kLongestBrandText)}};
    return false;
  }
  for (char16_t c : out) {
    // The two control ranges and DEL; 0xA0, the no-break space, is the first value allowed again.
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
      why = {"brand.text_control", {option}};
      return false;
    }
  }
  return true;
}

// Parses two to four decimal numbers parted by dots. Parts that are not given keep what the caller
// put in `numbers`, and a refusal can leave the first ones already written.
bool versionNumbers(const std::string& text, uint16_t numbers[4]) {
  size_t count = 0;
  size_t at = 0;
  while (true) {
    const size_t dot = text.find('.', at);
    const std::string part = text.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
    // Five digits keep n at 99999 or less, far from overflow, and the count test comes before the
    // store that would run past the array. A trailing dot, as in "1.", yields an empty part and is
    // refused.
    if (part.empty() || part.size() > 5 || count == 4) return false;
    uint32_t n = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return false;
      n = n * 10 + static_cast<uint32_t>(c - '0');
    }
    if (n > 0xFFFF) return false;
    numbers[count++] = static_cast<uint16_t>(n);
    if (dot == std::string::npos) break;
    at = dot + 1;
  }
  return count >= 2;
}

// Right for ASCII alone. The callers pass a checked identifier or a version that versionNumbers
// accepted, which is digits and dots.
std::u16string ascii16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::string utf8From16(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += '?';  // identifiers are ASCII; anything else is shown as such
    }
  }
  return out;
}

// An empty type or name text marks a numbered one, so the id counts only then. The pointer leads
// into the vector and lasts as long as the vector is unchanged.
const Resource* findResource(const std::vector<Resource>& resources, uint16_t type, uint16_t name) {
  for (const Resource& r : resources) {
    if (r.type.text.empty() && r.type.id == type && r.name.text.empty() && r.name.id == name) return &r;
  }
  return nullptr;
}

const Resource* firstOfType(const std::vector<Resource>& resources, uint16_t type) {
  for (const Resource& r : resources) {
    if (r.type.text.empty() && r.type.id == type) return &r;
  }
  return nullptr;
}

// The headers, the resources and the version block of a launcher of this
// kit, or false with `why`.
struct Launcher {
  PeImage headers;
  std::vector<Resource> resources;
  VersionInfo version;
  std::string productId;
};

// Each check relies on the ones before it: the headers locate the resources, and the resources
// hold the version block. On false the launcher may be partly filled and must not be used.
bool readLauncher(const std::string& bytes, Launcher& launcher, Message& why) {
  PeProblem problem = PeProblem::None;
  if (!launcher.headers.read(bytes, problem)) {
    why = {peProblemKey(problem)};
    return false;
  }
  if (launcher.headers.subsystem() != kSubsystemWindowsGui) {
    why = {"brand.reason.not_gui"};
    return false;
  }
  std::string key;
  if (!readResources(bytes, launcher.headers, launcher.resources, key)) {
    why = {key};
    return false;
  }
  const Resource* version = firstOfType(launcher.resources, kResourceVersion);
  if (version == nullptr) {
    why = {"brand.reason.no_version_block"};
    return false;
  }
  if (!parseVersionInfo(version->data, launcher.version)) {
    why = {"brand.reason.version_block_damaged"};
    return false;
  }
  // A flag of its own, since a ProductIdentifier with an empty value still counts as present.
  bool identified = false;
  for (const auto& [name, value] : launcher.version.strings) {
    if (name == u"ProductIdentifier") {
      launcher.productId = utf8From16(value);
      identified = true;
    }
  }
  if (!identified) {
    why = {"brand.reason.no_identifier"};
    return false;
  }
  for (uint16_t group : kIconGroups) {
    if (findResource(launcher.resources, kResourceGroupIcon, group) == nullptr) {
      why = {"brand.reason.no_icon_groups"};
      return false;
    }
  }
  return true;
}

// A known key keeps its place in the list and a new one goes to the end, so applying the same
// settings twice gives the same block.
void setString(VersionInfo& info, const std::u16string& key, const std::u16string& value) {
  for (auto& [name, text] : info.strings) {
    if (name == key) {
      text = value;
      return;
    }
  }
  info.strings.emplace_back(key, value);
}

// The resource ids of the images a group directory lists.
std::set<uint16_t> groupImageIds(const std::string& group) {
  std::set<uint16_t> ids;
  // The directory has a 6-byte header with the count at offset 4, then 14-byte entries with the
  // image id at offset 12.
  if (group.size() < 6) return ids;
  const uint16_t count = peU16(group, 4);
  // Entries must lie whole inside the data, whatever the count says: a count of 3 in 34 bytes
  // yields two ids, as the third would end at 48.
  for (uint16_t i = 0; i < count && 6 + 14 * size_t{i} + 14 <= group.size(); ++i) ids.insert(peU16(group, 6 + 14 * size_t{i} + 12));
  return ids;
}

}  // namespace

bool brandSettings(const BrandOptions& options, BrandSettings& settings, Message& why) {
  // Starts from zeros, so the version "1.2" ends up as the numbers 1, 2, 0, 0.
  settings = BrandSettings();
  const std::string& id = options.productId;
  if (id.empty() || id.size() > kLongestProductId || !std::all_of(id.begin(), id.end(), identifierCharacter)) {
    why = {"brand.bad_product_id", {pak_host::hostForTerminal(id), std::to_string(kLongestProductId)}};
    return false;
  }
  settings.productId = id;
  std::u16string text;
  if (options.version) {
    if (!versionNumbers(*options.version, settings.version)) {
      why = {"brand.bad_version", {pak_host::hostForTerminal(*options.version)}};
      return false;
    }
    settings.versionGiven = true;
    settings.strings.emplace_back(u"FileVersion", ascii16(*options.version));
    settings.strings.emplace_back(u"ProductVersion", ascii16(*options.version));
  }
  const struct {
    const char* option;
    const std::optional<std::string>& value;
    const char16_t* key;
  } texts[] = {{"--name", options.name, u"ProductName"},
               {"--company", options.company, u"CompanyName"},
               {"--copyright", options.copyright, u"LegalCopyright"},
               {"--description", options.description, u"FileDescription"}};
  // An option not given adds no pair, so the launcher's own text stays. One given as an empty text
  // does add a pair and blanks the value.
  for (const auto& t : texts) {
    if (!t.value) continue;
    if (!textSetting(t.option, *t.value, text, why)) return false;
    settings.strings.emplace_back(t.key, text);
  }
  // The name is what Explorer and the task manager show as the program's
  // description, unless a description of its own is given.
  if (options.name && !options.description) {
    // The result needs no check: the same text passed textSetting in the loop above.
    utf16From(*options.name, text);
    settings.strings.emplace_back(u"FileDescription", text);
  }
  // The file's own name, which Explorer shows beside the one it has now.
  if (!options.output.empty()) {
    std::string base = options.output;
    // A backslash or a drive's colon ends the folder part only where the host's separator is a
    // backslash; elsewhere both may belong to the name.
    const size_t cut = base.find_last_of(pak_host::separator() == '\\' ? "\\/:" : "/");
    if (cut != std::string::npos) base = base.substr(cut + 1);
    // A file name that does not convert or is too long is no reason to refuse. No pair is added
    // then, and any OriginalFilename of the launcher stays.
    if (!base.empty() && utf16From(base, text) && text.size() <= kLongestBrandText) {
      settings.strings.emplace_back(u"OriginalFilename", text);
    }
  }
  settings.strings.emplace_back(u"ProductIdentifier", ascii16(id));
  return true;
}

bool launcherIdentity(const std::string& bytes, std::string& productId, Message& why) {
  Launcher launcher;
  if (!readLauncher(bytes, launcher, why)) return false;
  productId = launcher.productId;
  return true;
}

bool iconImages(const std::string& bytes, std::vector<IconImage>& images, Message& why) {
  if (looksLikePng(bytes)) {
    RgbaImage picture;
    if (!readPng(bytes, picture, why)) return false;
    images = iconFromPicture(picture);
    return true;
  }
  // An .ico begins with a zero word and the type 1. The size test keeps both reads inside the
  // data.
  if (bytes.size() >= 4 && peU16(bytes, 0) == 0 && peU16(bytes, 2) == 1) return readIcoFile(bytes, images, why);
  why = {"icon.neither"};
  return false;
}

bool brandImage(const std::string& bytes, const BrandSettings& settings, const std::vector<IconImage>* icon,
                std::string& out, Message& why) {
  Launcher launcher;
  if (!readLauncher(bytes, launcher, why)) return false;

  VersionInfo& version = launcher.version;
  for (const auto& [key, value] : settings.strings) setString(version, key, value);
  if (settings.versionGiven) {
    const uint32_t high = uint32_t{settings.version[0]} << 16 | settings.version[1];
    const uint32_t low = uint32_t{settings.version[2]} << 16 | settings.version[3];
    pePut32(version.fixed, 8, high);    // dwFileVersionMS
    pePut32(version.fixed, 12, low);    // dwFileVersionLS
    pePut32(version.fixed, 16, high);   // dwProductVersionMS
    pePut32(version.fixed, 20, low);    // dwProductVersionLS
  }

  std::vector<Resource> resources;
  const Resource* oldGroup = findResource(launcher.resources, kResourceGroupIcon, kIconGroups[0]);
  // The pattern for everything added below: its language and code page go to the new images, and
  // the new directories are copies of it with another id and data.
  const Resource group = *oldGroup;
  std::set<uint16_t> replacedImages;
  // The ids are gathered before the copying loop because images may come before the groups that
  // list them. Images that neither group lists are kept.
  if (icon != nullptr) {
    for (uint16_t g : kIconGroups) {
      const std::set<uint16_t> ids = groupImageIds(findResource(launcher.resources, kResourceGroupIcon, g)->data);
      replacedImages.insert(ids.begin(), ids.end());
    }
  }
  uint16_t highestImage = 0;
  bool versionWritten = false;
  for (const Resource& r : launcher.resources) {
    const bool numbered = r.type.text.empty() && r.name.text.empty();
    if (numbered && r.type.id == kResourceVersion && !versionWritten) {
      Resource changed = r;
      changed.data = versionInfoBlock(version);
      resources.push_back(changed);
      versionWritten = true;
      continue;
    }
    if (icon != nullptr && numbered && r.type.id == kResourceGroupIcon &&
        (r.name.id == kIconGroups[0] || r.name.id == kIconGroups[1])) {
      continue;
    }
    if (icon != nullptr && numbered && r.type.id == kResourceIcon && replacedImages.count(r.name.id) != 0) continue;
    // Reached by kept images alone, so the ids of dropped ones are free again: if the sole image,
    // 1, is replaced, the new ones start at 1.
    if (r.type.text.empty() && r.type.id == kResourceIcon && r.name.text.empty()) {
      highestImage = std::max(highestImage, r.name.id);
    }
    resources.push_back(r);
  }
  if (icon != nullptr) {
    // The last id, highestImage plus the number of images, must fit in 16 bits; this is what makes
    // the narrowing casts below lossless.
    if (icon->empty() || icon->size() > 0xFFFFu - highestImage) {
      why = {"icon.no_images"};
      return false;
    }
    // Both groups list the same images: one icon, shown as the program's
    // and wherever the second group is asked for.
    const uint16_t first = static_cast<uint16_t>(highestImage + 1);
    for (size_t i = 0; i < icon->size(); ++i) {
      Resource image;
      image.type.id = kResourceIcon;
      image.name.id = static_cast<uint16_t>(first + i);
      image.language = group.language;
      image.codePage = group.codePage;
      image.data = (*icon)[i].data;
      resources.push_back(image);
    }
    for (uint16_t g : kIconGroups) {
      Resource directory = group;
      directory.name.id = g;
      directory.data = groupDirectory(*icon, first);
      resources.push_back(directory);
    }
  }
  std::string key;
  if (!replaceResources(bytes, launcher.headers, resources, out, key)) {
    why = {key};
    return false;
  }
  return true;
}

// The outcome starts as Failed, so a bare return means failure. Usage is set for refused option
// values and for an output that is the launcher itself.
BrandResult brandLauncher(const BrandOptions& options, OperationEvents& events) {
  BrandResult result;
  BrandSettings settings;
  Message why;
  const std::string shownLauncher = pak_host::hostForTerminal(options.launcher);
  const std::string shownOutput = pak_host::hostForTerminal(options.output);
  if (!brandSettings(options, settings, why)) {
    events.report(Severity::Problem, why);
    result.outcome = Outcome::Usage;
    return result;
  }
  std::string bytes, error;
  if (!pak_host::readFile(options.launcher, bytes, error)) {
    events.report(Severity::Problem, {"brand.cannot_read", {pak_host::hostForTerminal(error)}});
    return result;
  }
  // The launcher is read whole before anything is written; still, the new
  // file must not take the old one's place.
  const std::optional<std::string> in = pak_host::fileIdentity(options.launcher);
  const std::optional<std::string> outIdentity = pak_host::fileIdentity(options.output);
  // An output without an identity cannot be compared and passes.
  if (in && outIdentity && *in == *outIdentity) {
    events.report(Severity::Problem, {"brand.same_file", {shownOutput}});
    result.outcome = Outcome::Usage;
    return result;
  }
  // Run before the icon is read, so a wrong launcher is reported ahead of a wrong icon. previousId
  // stays set even if a later step fails.
  if (!launcherIdentity(bytes, result.previousId, why)) {
    events.report(Severity::Problem, {"brand.not_a_launcher", {shownLauncher}, {why}});
    return result;
  }
  std::vector<IconImage> icon;
  if (!options.icon.empty()) {
    std::string iconBytes;
    if (!pak_host::readFile(options.icon, iconBytes, error)) {
      events.report(Severity::Problem, {"brand.cannot_read", {pak_host::hostForTerminal(error)}});
      return result;
    }
    if (!iconImages(iconBytes, icon, why)) {
      events.report(Severity::Problem, {"brand.bad_icon", {pak_host::hostForTerminal(options.icon)}, {why}});
      return result;
    }
  }
  std::string branded;
  // A null icon means the icons stay; an empty list would be refused instead.
  if (!brandImage(bytes, settings, options.icon.empty() ? nullptr : &icon, branded, why)) {
    events.report(Severity::Problem, {"brand.cannot_rewrite", {shownLauncher}, {why}});
    return result;
  }
  Message unusable;
  if (!pak_host::checkOutputPath(options.output, unusable)) {
    events.report(Severity::Problem, {"brand.cannot_write", {}, {unusable}});
    return result;
  }
  pak_host::TempFile file;
  bool written = file.create(options.output, error);
  if (written && !pak_host::writeAll(file.stream(), branded.data(), branded.size())) {
    error = options.output + ": " + pak_host::systemErrorText(errno);
    written = false;
  }
  // After a failed write commit is not called, so partial data does not reach the output path.
  if (!written || !file.commit(error)) {
    events.report(Severity::Problem, {"brand.cannot_write", {pak_host::hostForTerminal(error)}});
    return result;
  }
  result.iconImages = icon.size();
  result.outcome = Outcome::Done;
  return result;
}

}  // namespace pak_tool
