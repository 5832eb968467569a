// pak brand: the kit's launcher made a game maker's own, without a
// compiler. A new launcher is written with the maker's product identifier
// (the ProductIdentifier value of its version block, which the launcher
// reads at start and pak check reads from the file), optionally their icon
// (both icon groups, 200 and 201) and their name, company, version,
// copyright and description in the version block (its language, 1041, and
// code page kept). The input is never changed; the output is written whole
// under a temporary name and renamed into place, or not at all.
//
// The output is unsigned: a signature covers the bytes it was made over,
// so the certificate table is dropped and the checksum computed anew; the
// maker signs the new file with their own certificate.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/pak/messages/messages.h"
#include "tools/pak/ops/icon_images.h"
#include "tools/pak/ops/operation_events.h"

namespace pak_tool {

struct BrandOptions {
  std::string launcher;   // host path of the launcher to start from
  std::string output;     // host path of the new launcher
  std::string productId;  // ASCII letters, digits and _ . + -
  std::string icon;       // host path of an .ico or .png file; empty: the launcher's icons stay
  // UTF-8 texts; none: the launcher's value stays.
  std::optional<std::string> name;         // ProductName (and FileDescription without --description)
  std::optional<std::string> company;      // CompanyName
  std::optional<std::string> version;      // A.B[.C[.D]]: both numbers and FileVersion, ProductVersion
  std::optional<std::string> copyright;    // LegalCopyright
  std::optional<std::string> description;  // FileDescription
};

// What the version block and the icon of the new launcher become, once
// the options are checked (brandSettings).
struct BrandSettings {
  std::string productId;
  std::vector<std::pair<std::u16string, std::u16string>> strings;  // set or added, in this order
  bool versionGiven = false;
  uint16_t version[4] = {0, 0, 0, 0};
};

constexpr size_t kLongestProductId = 64;
constexpr size_t kLongestBrandText = 256;

// Checks the options' values (not the files): false with `why` naming the
// option and what is wrong.
bool brandSettings(const BrandOptions& options, BrandSettings& settings, Message& why);

// The product identifier in `launcher`'s version block, or false with `why`
// (brand.reason.* or pe.*) when the bytes are no launcher of this kit: a
// Windows GUI program with the icon groups 200 and 201 and a version block
// holding ProductIdentifier.
bool launcherIdentity(const std::string& launcher, std::string& productId, Message& why);

// The new launcher's bytes: `launcher` with `settings` applied and, when
// `icon` is given, its images in both icon groups. False with `why` when
// `launcher` is no launcher of this kit or its layout cannot be rewritten.
bool brandImage(const std::string& launcher, const BrandSettings& settings, const std::vector<IconImage>* icon,
                std::string& out, Message& why);

// An icon file's images: an .ico file as it is, a PNG drawn at the sizes
// Windows shows (icon_images.h); told apart by their first bytes.
bool iconImages(const std::string& bytes, std::vector<IconImage>& images, Message& why);

struct BrandResult {
  Outcome outcome = Outcome::Failed;
  std::string previousId;  // the identifier of the launcher started from
  size_t iconImages = 0;   // images written into the icon groups; 0 when kept
};

// Reads, checks and writes; every refusal is reported as a Problem and
// nothing is written. Outcome::Usage for a bad option value.
BrandResult brandLauncher(const BrandOptions& options, OperationEvents& events);

}  // namespace pak_tool
