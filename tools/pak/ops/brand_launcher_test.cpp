// pak brand's operation on a small launcher-like image laid out as the
// linker lays out the kit's launcher: code, the resources (two icon
// groups, their image, a version block, a manifest), the relocations after
// them and, when asked, a signature at the end.
#include "tools/pak/ops/brand_launcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>

#include "tools/pak/host/host.h"
#include "tools/pak/ops/pe_image.h"
#include "tools/pak/ops/pe_resources.h"
#include "tools/pak/ops/pe_test_image.h"
#include "tools/pak/ops/pe_version_info.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace pak_tool;

constexpr uint32_t kFileAlignment = 0x200;
constexpr uint32_t kSectionAlignment = 0x1000;
// Plain text does for the relocations, as the tests just compare its bytes after the move. It must
// stay shorter than kFileAlignment, or the padding length in fixture would wrap.
const std::string kRelocations = "relocation blocks, moved as they are";
const std::string kManifest = "<assembly/>";

// The defaults describe a launcher that readLauncher accepts. The first three members can each
// break one of its checks; the last two change the layout around the resources and leave the
// launcher acceptable.
struct FixtureLayout {
  uint16_t subsystem = 2;
  bool withIdentifier = true;
  bool withGroups = true;
  bool signature = false;
  bool relocations = true;  // a .reloc section after the resources
};

// The type and name texts stay empty, which is what marks the resource as numbered for
// findResource. The language, 0x411 or 1041, is what the new icon directories are later expected
// to carry.
Resource numbered(uint16_t type, uint16_t name, std::string data) {
  Resource r;
  r.type.id = type;
  r.name.id = name;
  r.language = 0x411;
  r.data = std::move(data);
  return r;
}

// The address is needed because the entries of a resource section hold image addresses, not
// offsets within the section; the section has to be built for the place it will occupy.
std::string fixtureResources(const FixtureLayout& layout, uint32_t rva) {
  // FileDescription and ProductVersion are there to be replaced, InternalName to be kept: no
  // option sets it.
  pe_test::Strings strings = {{"FileDescription", "Game launcher"}, {"InternalName", "launcher"},
                              {"ProductVersion", "1.00"}};
  if (layout.withIdentifier) strings.push_back({"ProductIdentifier", "OCSAMPLE"});
  // The image's 40 bytes are no real bitmap. Branding treats old images as bytes to keep or drop,
  // so their content does not matter.
  std::vector<Resource> resources = {numbered(kResourceIcon, 1, std::string(40, 'i')),
                                     numbered(kResourceVersion, 1, pe_test::versionBlock(strings)),
                                     numbered(24, 1, kManifest)};
  if (layout.withGroups) {
    IconImage image;
    image.width = image.height = 32;
    image.data = std::string(40, 'i');
    // Both groups list image 1, the same sharing that brandImage produces for new icons.
    resources.push_back(numbered(kResourceGroupIcon, 200, groupDirectory({image}, 1)));
    resources.push_back(numbered(kResourceGroupIcon, 201, groupDirectory({image}, 1)));
  }
  return resourceSection(resources, rva);
}

// Rounds up to a multiple of a: 0x201 becomes 0x400 for 0x200, while 0x200 and 0 stay as they are.
uint32_t alignUp(uint32_t v, uint32_t a) { return (v + a - 1) / a * a; }

// Headers, .text at 0x1000, .rsrc at 0x2000, .reloc after it.
std::string fixture(const FixtureLayout& layout = {}) {
  const std::string rsrc = fixtureResources(layout, 0x2000);
  const uint32_t rsrcRaw = alignUp(static_cast<uint32_t>(rsrc.size()), kFileAlignment);
  // The first section boundary after the resources: 0x900 bytes of them put .reloc at 0x3000,
  // 0x1001 bytes at 0x4000.
  const uint32_t relocRva = 0x2000 + alignUp(static_cast<uint32_t>(rsrc.size()), kSectionAlignment);
  // The headers take 0x400 bytes of zeros, and just the fields that matter are filled in. The
  // first section's data begins right behind them.
  std::string b(0x400, '\0');
  b[0] = 'M';
  b[1] = 'Z';
  // Offset 0x3C of the DOS header holds the file offset of the PE signature.
  pePut32(b, 0x3C, 0x40);
  // The length is given because the literal holds zero bytes, at which a plain conversion would
  // stop.
  b.replace(0x40, 4, std::string("PE\0\0", 4));
  pePut16(b, 0x44, 0x14C);
  pePut16(b, 0x46, layout.relocations ? 3 : 2);
  // The size of the optional header: 96 bytes of fields and 16 directories of 8 bytes each.
  pePut16(b, 0x54, 224);
  // The signature's 4 bytes and the file header's 20 follow 0x40, so the optional header begins at
  // 0x58.
  const size_t optional = 0x58;
  pePut16(b, optional, 0x10B);
  pePut32(b, optional + 16, 0x1000);  // the entry point, in .text
  pePut32(b, optional + 32, kSectionAlignment);
  pePut32(b, optional + 36, kFileAlignment);
  // The size of the image in memory. The relocations fit in one 0x1000 step, so the image ends one
  // step after their start.
  pePut32(b, optional + 56, relocRva + kSectionAlignment);
  pePut32(b, optional + 60, 0x400);
  pePut16(b, optional + 68, layout.subsystem);
  pePut32(b, optional + 92, 16);
  const size_t directories = optional + 96;
  // Directory 2 is the resources, 5 the base relocations, 4 the certificates; each is an address
  // and a size.
  pePut32(b, directories + 8 * 2, 0x2000);
  pePut32(b, directories + 8 * 2 + 4, static_cast<uint32_t>(rsrc.size()));
  if (layout.relocations) {
    pePut32(b, directories + 8 * 5, relocRva);
    pePut32(b, directories + 8 * 5 + 4, static_cast<uint32_t>(kRelocations.size()));
  } else {
    // With no .reloc the image ends where that section would have begun.
    pePut32(b, optional + 56, relocRva);
  }
  // The section table starts at 0x138. Three rows of 40 bytes end at 0x1B0, well inside the 0x400
  // bytes of headers.
  const size_t table = optional + 224;
  // Writes one row of the table: the name padded with zeros to 8 bytes, then the size in memory,
  // the address, the size in the file and the file offset. A name longer than 8 characters would
  // make the padding length wrap.
  const auto section = [&](size_t i, const char* name, uint32_t size, uint32_t rva, uint32_t raw, uint32_t offset) {
    b.replace(table + 40 * i, 8, std::string(name) + std::string(8 - std::string(name).size(), '\0'));
    pePut32(b, table + 40 * i + 8, size);
    pePut32(b, table + 40 * i + 12, rva);
    pePut32(b, table + 40 * i + 16, raw);
    pePut32(b, table + 40 * i + 20, offset);
  };
  section(0, ".text", 0x10, 0x1000, kFileAlignment, 0x400);
  // Headers of 0x400 and .text of 0x200 bytes put the resources at 0x600 in the file. The table
  // gives offsets that the appends below must match, in the same order and with the same padding.
  section(1, ".rsrc", static_cast<uint32_t>(rsrc.size()), 0x2000, rsrcRaw, 0x600);
  if (layout.relocations) {
    section(2, ".reloc", static_cast<uint32_t>(kRelocations.size()), relocRva, kFileAlignment, 0x600 + rsrcRaw);
  }
  b += std::string(kFileAlignment, '\xC3');
  b += rsrc + std::string(rsrcRaw - rsrc.size(), '\0');
  if (layout.relocations) b += kRelocations + std::string(kFileAlignment - kRelocations.size(), '\0');
  if (layout.signature) {
    // Unlike the other directories, the certificate's holds a file offset and no image address, so
    // the size before the append is the right value.
    pePut32(b, directories + 8 * 4, static_cast<uint32_t>(b.size()));
    pePut32(b, directories + 8 * 4 + 4, 16);
    b += std::string(16, 'S');
  }
  return b;
}

// A refusal is recorded as a test failure but does not stop the test; the caller then goes on with
// incomplete settings.
BrandSettings settings(const BrandOptions& options) {
  BrandSettings s;
  Message why;
  EXPECT_TRUE(brandSettings(options, s, why)) << why.key;
  return s;
}

// Valid options without a description, so the name also becomes FileDescription. The launcher and
// the icon stay empty, which brandSettings does not look at.
BrandOptions basicOptions() {
  BrandOptions o;
  o.productId = "MYGAME9";
  o.output = "mygame.exe";
  o.name = "My Game";
  o.version = "1.2";
  return o;
}

// The checks are EXPECT because ASSERT returns without a value and cannot be used in a function
// that returns one.
std::vector<Resource> resourcesOf(const std::string& image) {
  PeImage headers;
  PeProblem problem = PeProblem::None;
  std::string error;
  std::vector<Resource> resources;
  EXPECT_TRUE(headers.read(image, problem)) << peProblemKey(problem);
  EXPECT_TRUE(readResources(image, headers, resources, error)) << error;
  return resources;
}

// Compares the ids alone, which is enough while the fixtures hold numbered resources. The pointer
// leads into the caller's vector, so that vector must be a named one that outlives it.
const Resource* find(const std::vector<Resource>& resources, uint16_t type, uint16_t name) {
  for (const Resource& r : resources) {
    if (r.type.id == type && r.name.id == name) return &r;
  }
  return nullptr;
}

// A picture that is not square, with 200 in all four channels, so the icons have both drawn and
// empty parts.
std::vector<IconImage> pictureIcon() {
  RgbaImage picture;
  picture.width = 40;
  picture.height = 30;
  picture.pixels.assign(40 * 30 * 4, 200);
  return iconFromPicture(picture);
}

TEST(BrandLauncher, WritesTheIdentifierTextsNumbersAndIcon) {
  // Both inputs must give an output that meets the same checks: a signature on the input may not
  // leave a trace.
  for (bool signature : {false, true}) {
    SCOPED_TRACE(signature ? "signed" : "unsigned");
    FixtureLayout layout;
    layout.signature = signature;
    const std::string input = fixture(layout);
    const std::vector<IconImage> icon = pictureIcon();
    std::string out;
    Message why;
    ASSERT_TRUE(brandImage(input, settings(basicOptions()), &icon, out, why)) << why.key;

    std::string value;
    Message error;
    for (const auto& [key, expected] : std::vector<std::pair<std::string, std::string>>{
             {"ProductIdentifier", "MYGAME9"}, {"ProductName", "My Game"}, {"FileDescription", "My Game"},
             {"FileVersion", "1.2"}, {"ProductVersion", "1.2"}, {"OriginalFilename", "mygame.exe"},
             {"InternalName", "launcher"}}) {
      ASSERT_TRUE(readVersionString(out, key, value, error)) << key << ": " << error.key;
      EXPECT_EQ(value, expected) << key;
    }
    const std::vector<Resource> resources = resourcesOf(out);
    VersionInfo info;
    ASSERT_TRUE(parseVersionInfo(find(resources, kResourceVersion, 1)->data, info));
    // Version 1.2 packed as 1 << 16 | 2, in the upper words of the file version at 8 and of the
    // product version at 16.
    EXPECT_EQ(peU32(info.fixed, 8), 0x00010002u);
    EXPECT_EQ(peU32(info.fixed, 16), 0x00010002u);
    // The table's key is the language 0411 and the code page 03a4 in hexadecimal; branding changes
    // the strings inside the table and not its key.
    EXPECT_EQ(info.tableKey, u"041103a4");

    // Both groups list the same new images, under ids that hold them; the
    // old image is gone, the manifest kept.
    for (uint16_t group : {200, 201}) {
      const Resource* directory = find(resources, kResourceGroupIcon, group);
      ASSERT_NE(directory, nullptr);
      EXPECT_EQ(directory->language, 0x411);
      ASSERT_EQ(peU16(directory->data, 4), icon.size());
      for (size_t i = 0; i < icon.size(); ++i) {
        // Entry i begins at 6 + 14 * i, with the image's size at 8 and its id at 12 within it: the
        // id of entry 2 is at 46.
        const uint16_t id = peU16(directory->data, 6 + 14 * i + 12);
        const Resource* image = find(resources, kResourceIcon, id);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->data, icon[i].data);
        EXPECT_EQ(peU32(directory->data, 6 + 14 * i + 8), icon[i].data.size());
      }
    }
    // One set of images for two groups. A count of twice as many would mean a set per group, one
    // more that the old image was kept.
    EXPECT_EQ(std::count_if(resources.begin(), resources.end(), [](const Resource& r) { return r.type.id == kResourceIcon; }),
              static_cast<long>(icon.size()));
    // Type 24 is the manifest, which branding has to pass through unchanged.
    ASSERT_NE(find(resources, 24, 1), nullptr);
    EXPECT_EQ(find(resources, 24, 1)->data, kManifest);

    // The relocations follow the grown resources, whole, and their
    // directory with them; the image's size covers them; no signature is
    // left and the checksum is right.
    PeImage headers;
    PeProblem problem = PeProblem::None;
    ASSERT_TRUE(headers.read(out, problem));
    // The sections keep the fixture's order: .text, .rsrc, .reloc.
    const PeSection& rsrc = headers.sections()[1];
    const PeSection& reloc = headers.sections()[2];
    EXPECT_EQ(reloc.virtualAddress, alignUp(rsrc.virtualAddress + rsrc.virtualSize, kSectionAlignment));
    EXPECT_EQ(reloc.rawOffset, rsrc.rawOffset + rsrc.rawSize);
    EXPECT_EQ(out.substr(reloc.rawOffset, kRelocations.size()), kRelocations);
    EXPECT_EQ(headers.directory(kPeBaseRelocationDirectory).rva, reloc.virtualAddress);
    EXPECT_EQ(peU32(out, headers.optionalHeaderAt() + 56), reloc.virtualAddress + kSectionAlignment);
    EXPECT_EQ(headers.directory(kPeCertificateDirectory).size, 0u);
    // Nothing may follow the last section; a signature left behind would make the file 16 bytes
    // longer.
    EXPECT_EQ(out.size(), reloc.rawOffset + reloc.rawSize);
    // The checksum is computed over the finished bytes, so it must match what the file itself
    // stores.
    EXPECT_EQ(peU32(out, headers.checksumAt()), peChecksum(out, headers.checksumAt()));
    // The code before the resources is untouched.
    EXPECT_EQ(out.substr(0x400, kFileAlignment), input.substr(0x400, kFileAlignment));
  }
}

TEST(BrandLauncher, WithoutAnIconKeepsTheIconsAndBrandingAgainChangesNothing) {
  const std::string input = fixture();
  std::string once, twice;
  Message why;
  ASSERT_TRUE(brandImage(input, settings(basicOptions()), nullptr, once, why)) << why.key;
  const std::vector<Resource> before = resourcesOf(input);
  const std::vector<Resource> after = resourcesOf(once);
  for (uint16_t type : {kResourceIcon, kResourceGroupIcon}) {
    // The ids are tried with both types, and some pairs exist in neither image. The test is
    // therefore first that both have the resource or both lack it, and then that the data is
    // equal.
    for (uint16_t name : {1, 200, 201}) {
      const Resource* a = find(before, type, name);
      const Resource* b = find(after, type, name);
      ASSERT_EQ(a == nullptr, b == nullptr);
      if (a != nullptr) {
        EXPECT_EQ(a->data, b->data);
      }
    }
  }
  ASSERT_TRUE(brandImage(once, settings(basicOptions()), nullptr, twice, why)) << why.key;
  // Holds because setString replaces values in place instead of adding them again. Comparing to a
  // bool keeps a failure from printing two whole binaries.
  EXPECT_TRUE(once == twice);
  // And a maker's second identifier replaces the first.
  BrandOptions other = basicOptions();
  other.productId = "OTHER";
  ASSERT_TRUE(brandImage(once, settings(other), nullptr, twice, why));
  std::string id;
  ASSERT_TRUE(launcherIdentity(twice, id, why));
  EXPECT_EQ(id, "OTHER");
}

// The image grows with a PNG's eight images and shrinks again with one
// small .ico image: the relocations follow each time, whole; a launcher
// whose resources are its last section grows and shrinks alike.
TEST(BrandLauncher, TheSectionsAfterTheResourcesFollowThemBothWays) {
  // A 40-byte header with its size field filled in and no pixels: brandImage copies image data as
  // it stands, so this will do as the smallest icon.
  IconImage small;
  small.width = small.height = 16;
  small.data = std::string(40, '\0');
  pePut32(small.data, 0, 40);
  const std::vector<IconImage> large = pictureIcon();
  const std::vector<IconImage> one = {small};
  for (bool relocations : {true, false}) {
    SCOPED_TRACE(relocations ? "with relocations" : "resources last");
    FixtureLayout layout;
    layout.relocations = relocations;
    std::string image = fixture(layout);
    // Each output becomes the next input, so the three rounds grow the resources, shrink them and
    // grow them again from a file that was already rewritten.
    for (const std::vector<IconImage>* icon : {&large, &one, &large}) {
      std::string out;
      Message why;
      ASSERT_TRUE(brandImage(image, settings(basicOptions()), icon, out, why)) << why.key;
      PeImage headers;
      PeProblem problem = PeProblem::None;
      ASSERT_TRUE(headers.read(out, problem));
      const PeSection& rsrc = headers.sections()[1];
      EXPECT_EQ(rsrc.rawSize % kFileAlignment, 0u);
      // The first address free after the resources: that of .reloc when there is one, else the end
      // of the image.
      const uint32_t end = alignUp(rsrc.virtualAddress + rsrc.virtualSize, kSectionAlignment);
      if (relocations) {
        const PeSection& reloc = headers.sections()[2];
        EXPECT_EQ(reloc.virtualAddress, end);
        EXPECT_EQ(out.substr(reloc.rawOffset, kRelocations.size()), kRelocations);
        EXPECT_EQ(headers.directory(kPeBaseRelocationDirectory).rva, reloc.virtualAddress);
        EXPECT_EQ(out.size(), reloc.rawOffset + reloc.rawSize);
      } else {
        EXPECT_EQ(headers.sections().size(), 2u);
        EXPECT_EQ(peU32(out, headers.optionalHeaderAt() + 56), end);
        EXPECT_EQ(out.size(), rsrc.rawOffset + rsrc.rawSize);
      }
      // With the eight images of the picture that makes 12 resources, with the single one 5. A
      // higher count on the later rounds would mean images of the round before had been left in.
      EXPECT_EQ(resourcesOf(out).size(), 2 + icon->size() + 2);  // version, manifest, images, groups
      image = out;
    }
  }
}

// Layouts the writer does not rewrite: it says why, and writes nothing.
TEST(BrandLauncher, RefusesLayoutsItCannotRewrite) {
  struct Case {
    const char* what;
    std::function<void(std::string&)> change;
    const char* key;
  };
  // The same offsets as in fixture, so that each case can patch one header field of an otherwise
  // acceptable launcher.
  const size_t optional = 0x58;
  const size_t directories = optional + 96;
  const std::vector<Case> cases = {
      {"a symbol table", [](std::string& b) { pePut32(b, 0x4C, 0x10); }, "pe.has_symbols"},
      {"the imports in the section after the resources",
       [&](std::string& b) {
         // Directory 1, the imports, gets the address of the relocations and so points into
         // .reloc, a section that has to move when the resources change size.
         pePut32(b, directories + 8, peU32(b, directories + 8 * 5));
         pePut32(b, directories + 8 + 4, 8);
       },
       "pe.sections_cannot_move"},
      {"the entry point after the resources",
       [&](std::string& b) { pePut32(b, optional + 16, peU32(b, directories + 8 * 5)); }, "pe.sections_cannot_move"},
      {"data after the last section", [](std::string& b) { b += "overlay"; }, "pe.data_after_sections"},
      {"resources that do not begin a section",
       [&](std::string& b) { pePut32(b, directories + 8 * 2, 0x2010); }, "pe.resource_tree_damaged"},
  };
  // Each case starts from a fresh fixture, so one change cannot hide behind another. The settings
  // are valid and there is no icon, which leaves the layout as the sole cause of a refusal.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string image = fixture();
    c.change(image);
    std::string out;
    Message why;
    EXPECT_FALSE(brandImage(image, settings(basicOptions()), nullptr, out, why));
    EXPECT_EQ(why.key, c.key);
  }
}

TEST(BrandLauncher, RefusesWhatIsNoLauncherOfTheKit) {
  struct Case {
    const char* what;
    std::string image;
    const char* key;
  };
  // In each of these layouts one property is wrong and the rest hold, so the key shows which check
  // refused it.
  FixtureLayout console;
  console.subsystem = 3;
  FixtureLayout noId;
  noId.withIdentifier = false;
  FixtureLayout noGroups;
  noGroups.withGroups = false;
  pe_test::ImageLayout versionOnly;
  versionOnly.block = pe_test::versionBlock({{"ProductIdentifier", "OCSAMPLE"}});
  std::string damagedTree = fixture();
  // The resources start at 0x600 in the file, and offset 14 of the root directory is its count of
  // numbered entries. 0x7FFF claims far more entries than the section has room for.
  pePut16(damagedTree, 0x600 + 14, 0x7FFF);
  const std::vector<Case> cases = {
      {"text", "hello", "pe.no_mz"},
      {"a console program", fixture(console), "brand.reason.not_gui"},
      {"no identifier", fixture(noId), "brand.reason.no_identifier"},
      {"no icon groups", fixture(noGroups), "brand.reason.no_icon_groups"},
      {"a damaged resource tree", damagedTree, "pe.resource_tree_damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out, id;
    Message why;
    // Both entry points are tried, as both must refuse with the same key: an identity that can be
    // read should mean a launcher that can be branded, as far as these checks go.
    EXPECT_FALSE(launcherIdentity(c.image, id, why));
    EXPECT_EQ(why.key, c.key);
    EXPECT_FALSE(brandImage(c.image, settings(basicOptions()), nullptr, out, why));
    EXPECT_EQ(why.key, c.key);
  }
  (void)versionOnly;
}

TEST(BrandLauncher, ChecksTheOptionValues) {
  struct Case {
    const char* what;
    std::function<void(BrandOptions&)> change;
    const char* key;
  };
  // An empty key means accepted. Some values reach a late check on purpose: "65536.0" has five
  // digits and passes the length test before the range test stops it, and the bytes ED A0 80 are
  // well formed by pattern but decode to 0xD800, a surrogate. "\xC3(" has a valid lead byte with
  // no continuation after it.
  const std::vector<Case> cases = {
      {"the sample", [](BrandOptions&) {}, ""},
      {"every character allowed", [](BrandOptions& o) { o.productId = "aZ09_.+-"; }, ""},
      {"an empty identifier", [](BrandOptions& o) { o.productId = ""; }, "brand.bad_product_id"},
      {"a space", [](BrandOptions& o) { o.productId = "MY GAME"; }, "brand.bad_product_id"},
      {"a full-width letter", [](BrandOptions& o) { o.productId = "\xEF\xBC\xAD"; }, "brand.bad_product_id"},
      {"a backslash", [](BrandOptions& o) { o.productId = "MY\\GAME"; }, "brand.bad_product_id"},
      {"65 characters", [](BrandOptions& o) { o.productId = std::string(65, 'A'); }, "brand.bad_product_id"},
      {"64 characters", [](BrandOptions& o) { o.productId = std::string(64, 'A'); }, ""},
      {"four numbers", [](BrandOptions& o) { o.version = "1.2.3.65535"; }, ""},
      {"one number", [](BrandOptions& o) { o.version = "1"; }, "brand.bad_version"},
      {"five numbers", [](BrandOptions& o) { o.version = "1.2.3.4.5"; }, "brand.bad_version"},
      {"a number past 65535", [](BrandOptions& o) { o.version = "65536.0"; }, "brand.bad_version"},
      {"an empty part", [](BrandOptions& o) { o.version = "1..2"; }, "brand.bad_version"},
      {"a letter", [](BrandOptions& o) { o.version = "1.2b"; }, "brand.bad_version"},
      {"a Japanese name", [](BrandOptions& o) { o.name = "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0"; }, ""},
      {"a name that is not UTF-8", [](BrandOptions& o) { o.name = "\xC3("; }, "brand.text_not_utf8"},
      {"an overlong form", [](BrandOptions& o) { o.company = "\xC0\xAF"; }, "brand.text_not_utf8"},
      {"a surrogate", [](BrandOptions& o) { o.copyright = "\xED\xA0\x80"; }, "brand.text_not_utf8"},
      {"a line break", [](BrandOptions& o) { o.description = "two\nlines"; }, "brand.text_control"},
      {"257 characters", [](BrandOptions& o) { o.name = std::string(257, 'x'); }, "brand.text_too_long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BrandOptions options = basicOptions();
    c.change(options);
    BrandSettings s;
    Message why;
    // On success `why` is left untouched, so its key is still empty and the same comparison serves
    // both outcomes.
    EXPECT_EQ(brandSettings(options, s, why), std::string(c.key).empty());
    EXPECT_EQ(why.key, c.key);
  }
}

TEST(BrandLauncher, IcoFilesAreTakenAsTheyAreAndDamagedOnesRefused) {
  const std::vector<IconImage> images = pictureIcon();
  // An .ico of the images, as an icon editor writes it.
  std::string ico = std::string("\0\0\1\0", 4) + std::string(2, '\0');
  pePut16(ico, 4, static_cast<uint16_t>(images.size()));
  std::string data;
  // Image data begins after the 6-byte header and one 16-byte entry per image: at 134 for eight
  // images.
  size_t offset = 6 + 16 * images.size();
  for (const IconImage& image : images) {
    std::string entry(16, '\0');
    // The sides are single bytes. A side of 256 is cut to 0 by the cast, which is how the format
    // writes that size.
    entry[0] = static_cast<char>(image.width);
    entry[1] = static_cast<char>(image.height);
    pePut16(entry, 4, 1);
    pePut16(entry, 6, 32);
    pePut32(entry, 8, static_cast<uint32_t>(image.data.size()));
    // The offset is taken before this image's data is appended, so it marks the image's first
    // byte. An .ico entry ends with this 4-byte file offset where a group directory's has a 2-byte
    // resource id.
    pePut32(entry, 12, static_cast<uint32_t>(offset + data.size()));
    ico += entry;
    data += image.data;
  }
  ico += data;
  std::vector<IconImage> read;
  Message why;
  ASSERT_TRUE(iconImages(ico, read, why)) << why.key;
  ASSERT_EQ(read.size(), images.size());
  for (size_t i = 0; i < read.size(); ++i) EXPECT_EQ(read[i].data, images[i].data);

  // Returns a copy with four bytes overwritten, so the sound file stays available for the next
  // case.
  const auto damaged = [&](size_t at, uint32_t value) {
    std::string b = ico;
    pePut32(b, at, value);
    return b;
  };
  struct Case {
    const char* what;
    std::string bytes;
    const char* key;
  };
  // A header alone, valid but for its count of 0.
  std::string noImages = ico.substr(0, 6);
  pePut16(noImages, 4, 0);
  // Thirty bytes hold the header, one whole entry and half of the next. 6 + 8 and 6 + 12 are the
  // first entry's size and offset fields; `offset` is the first image's header size and `offset` +
  // 8 its height, which in an icon covers the picture and its mask and is twice the side. The last
  // case finds the start of the last image and sets the PNG's width, 16 bytes in, to 0.
  const std::vector<Case> cases = {
      {"a GIF", "GIF89a...", "icon.neither"},
      {"no images", noImages, "icon.no_images"},
      {"the entries cut short", ico.substr(0, 30), "icon.cut_short"},
      {"an image past the end", damaged(6 + 12, 0x7FFFFFF0u), "icon.cut_short"},
      {"an image of no bytes", damaged(6 + 8, 0), "icon.cut_short"},
      {"a bitmap with a wrong header", damaged(offset, 12), "icon.bad_image"},
      {"a bitmap not twice as tall", damaged(offset + 8, 16), "icon.bad_image"},
      {"a damaged PNG image", damaged(offset + data.size() - images.back().data.size() + 16, 0), "icon.bad_png_image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<IconImage> out;
    EXPECT_FALSE(iconImages(c.bytes, out, why));
    EXPECT_EQ(why.key, c.key);
  }
}

TEST(BrandLauncher, FitsAPictureIntoEachSquare) {
  // A 4 x 2 picture, opaque white: drawn into 4 x 4 it covers the middle
  // two rows.
  RgbaImage picture;
  picture.width = 4;
  picture.height = 2;
  picture.pixels.assign(4 * 2 * 4, 255);
  const RgbaImage square = fitSquare(picture, 4);
  for (uint32_t y = 0; y < 4; ++y) {
    // Alpha in column 1 of row y: row 1 is at index 23. The picture keeps its proportions, so rows
    // 0 and 3 stay transparent.
    EXPECT_EQ(square.pixels[(y * 4 + 1) * 4 + 3], y == 1 || y == 2 ? 255 : 0) << y;
  }
  // Scaled down, a half-transparent picture keeps its colour and alpha.
  picture.width = picture.height = 300;
  picture.pixels.clear();
  // The same value in all pixels, so any averaging must give exactly that value back; a drift
  // would show colour and alpha being mixed wrongly.
  for (int i = 0; i < 300 * 300; ++i) picture.pixels.insert(picture.pixels.end(), {10, 200, 30, 128});
  for (uint32_t side : kIconSizes) {
    const RgbaImage drawn = fitSquare(picture, side);
    // The pixel in the middle of the square, away from the borders: for a side of 16 it begins at
    // byte 544.
    const uint8_t* p = &drawn.pixels[(side / 2 * side + side / 2) * 4];
    EXPECT_EQ(p[0], 10);
    EXPECT_EQ(p[1], 200);
    EXPECT_EQ(p[2], 30);
    EXPECT_EQ(p[3], 128);
  }
}

TEST(BrandLauncher, WritesTheNewFileAndNeverTheInput) {
  testing_support::ScopedTempDir dir;
  const std::string launcher = pak_host::joinPath(dir.path(), "launcher.exe");
  const std::string input = fixture();
  {
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before it is read. Binary mode keeps Windows from expanding line-feed bytes in the image.
    std::ofstream(launcher, std::ios::binary) << input;
  }
  const auto read = [](const std::string& path) {
    std::string bytes, error;
    pak_host::readFile(path, bytes, error);
    return bytes;
  };
  // Records just the outer key of a message. The reason nested inside is not seen here, so a text
  // file shows up as brand.not_a_launcher and not as pe.no_mz.
  struct Events : OperationEvents {
    std::vector<std::string> keys;
    void report(Severity, const Message& m) override { keys.push_back(m.key); }
  };
  BrandOptions options = basicOptions();
  options.launcher = launcher;
  options.output = pak_host::joinPath(dir.path(), "mygame.exe");
  Events events;
  EXPECT_EQ(brandLauncher(options, events).outcome, Outcome::Done);
  EXPECT_TRUE(events.keys.empty());
  // The input is compared byte for byte after the run, not just checked for being there.
  EXPECT_EQ(read(launcher), input);
  std::string id;
  Message why;
  ASSERT_TRUE(launcherIdentity(read(options.output), id, why));
  EXPECT_EQ(id, "MYGAME9");

  struct Case {
    const char* what;
    std::function<void(BrandOptions&)> change;
    Outcome outcome;
    const char* key;
  };
  const std::string text = pak_host::joinPath(dir.path(), "notes.txt");
  {
    std::ofstream(text) << "not a program";
  }
  // Nothing was created at the path text + "x", so it serves as a missing launcher, a missing icon
  // and a missing folder. Usage is expected for what the options alone or the clash of the two
  // paths show to be wrong, Failed for trouble with the files.
  const std::vector<Case> cases = {
      {"the launcher as the output", [&](BrandOptions& o) { o.output = launcher; }, Outcome::Usage, "brand.same_file"},
      {"a launcher that is not there", [&](BrandOptions& o) { o.launcher = text + "x"; }, Outcome::Failed, "brand.cannot_read"},
      {"no launcher", [&](BrandOptions& o) { o.launcher = text; }, Outcome::Failed, "brand.not_a_launcher"},
      {"an icon that is none", [&](BrandOptions& o) { o.icon = text; }, Outcome::Failed, "brand.bad_icon"},
      {"an icon that is not there", [&](BrandOptions& o) { o.icon = text + "x"; }, Outcome::Failed, "brand.cannot_read"},
      {"a bad identifier", [&](BrandOptions& o) { o.productId = "a b"; }, Outcome::Usage, "brand.bad_product_id"},
      {"a folder that is not there", [&](BrandOptions& o) { o.output = pak_host::joinPath(text + "x", "out.exe"); },
       Outcome::Failed, "brand.cannot_write"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BrandOptions o = options;
    // Set before the case's change, so a case about the output can still replace it.
    o.output = pak_host::joinPath(dir.path(), "refused.exe");
    c.change(o);
    Events e;
    EXPECT_EQ(brandLauncher(o, e).outcome, c.outcome);
    // A refusal is reported once: an inner reason must travel inside the outer message and not as
    // a second report.
    ASSERT_EQ(e.keys.size(), 1u);
    EXPECT_EQ(e.keys[0], c.key);
    // No file may appear under the output's name when the run is refused, whichever step refused
    // it.
    EXPECT_EQ(pak_host::nodeKind(pak_host::joinPath(dir.path(), "refused.exe")), pak_host::NodeKind::Missing);
    // Checked after each case, and most telling for the one that names the launcher itself as the
    // output.
    EXPECT_EQ(read(launcher), input);
  }
}

}  // namespace
