// The headers of a Windows program or DLL image (a PE file, PE32 or PE32+),
// read from its bytes without loading it, on any host: what kind of image
// it is, where its optional header, data directories and section table
// lie, and how an address of the loaded image (RVA) maps to the file. The
// readers and writers of an image's parts start here: the version block
// (pe_version_info.h), the export table (pe_exports.h) and the resources
// (pe_resources.h).
//
// Every offset and length taken from the file is checked against the bytes
// there are: a damaged or hostile file gives a clear error, never a read
// outside the buffer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pak_tool {

// Why bytes are no image this reader can follow.
enum class PeProblem {
  None,
  NoMzHeader,         // not a Windows program at all
  NoPeHeader,         // an MZ header that points to no PE header (a DOS program)
  OptionalHeaderCut,  // the optional header runs past the end of the file
  UnknownOptional,    // neither PE32 nor PE32+
  SectionTableCut,    // the section table runs past the end of the file
};

// The catalogue key of `problem`'s sentence (pe.no_mz, ...; the sentence
// has no arguments and names no file); empty for None.
const char* peProblemKey(PeProblem problem);

// The machine field's values this system meets.
constexpr uint16_t kMachineI386 = 0x14C;
constexpr uint16_t kMachineAmd64 = 0x8664;

// The data directories by their index.
constexpr size_t kPeExportDirectory = 0;
constexpr size_t kPeResourceDirectory = 2;
constexpr size_t kPeCertificateDirectory = 4;
constexpr size_t kPeBaseRelocationDirectory = 5;

struct PeSection {
  std::string name;  // up to 8 bytes, as stored
  uint32_t virtualSize = 0;
  uint32_t virtualAddress = 0;
  uint32_t rawSize = 0;
  uint32_t rawOffset = 0;
  size_t headerAt = 0;  // where its 40-byte header lies in the file
};

struct PeDirectory {
  uint32_t rva = 0;  // a file offset for the certificate table
  uint32_t size = 0;

  // No such directory, or one the image leaves unused.
  bool empty() const { return rva == 0 || size == 0; }
};

class PeImage {
 public:
  // Reads the headers of `image` (the whole file's bytes, which must
  // outlive this object). False with `problem` set when they cannot be
  // followed; the object then answers nothing.
  bool read(const std::string& image, PeProblem& problem);

  uint16_t machine() const { return machine_; }
  bool pe32Plus() const { return pe32Plus_; }
  bool isDll() const { return (characteristics_ & 0x2000) != 0; }  // IMAGE_FILE_DLL
  uint16_t subsystem() const { return subsystem_; }
  uint32_t fileAlignment() const { return fileAlignment_; }
  uint32_t sectionAlignment() const { return sectionAlignment_; }
  size_t peHeaderAt() const { return peAt_; }
  size_t optionalHeaderAt() const { return optionalAt_; }
  size_t sectionTableAt() const { return sectionTableAt_; }
  // The first byte after the headers (SizeOfHeaders).
  uint32_t headersSize() const { return headersSize_; }
  // Where the checksum field lies in the file.
  size_t checksumAt() const { return optionalAt_ + 64; }

  // Where data directory `index` lies in the file; 0 when the header has
  // fewer directories.
  size_t directoryAt(size_t index) const;
  // Data directory `index`; all zero when the header has fewer.
  PeDirectory directory(size_t index) const;
  const std::vector<PeSection>& sections() const { return sections_; }

  // The file offset of `length` bytes at `rva`, when they lie in the raw
  // data of one section and inside the file.
  bool fileOffset(uint32_t rva, uint32_t length, size_t& offset) const;

  // The NUL-terminated text at `rva` (without its NUL), when the text and
  // its NUL lie in the raw data of one section and inside the file, with at
  // most `limit` bytes before the NUL.
  bool textAt(uint32_t rva, size_t limit, std::string& text) const;

  const std::string& bytes() const { return *image_; }

 private:
  const std::string* image_ = nullptr;
  uint16_t machine_ = 0;
  uint16_t characteristics_ = 0;
  bool pe32Plus_ = false;
  uint16_t subsystem_ = 0;
  uint32_t fileAlignment_ = 0;
  uint32_t sectionAlignment_ = 0;
  uint32_t headersSize_ = 0;
  size_t peAt_ = 0;
  size_t optionalAt_ = 0;
  size_t directoriesAt_ = 0;
  uint32_t directoryCount_ = 0;
  size_t sectionTableAt_ = 0;
  std::vector<PeSection> sections_;
};

// The PE checksum of `image` (the optional header's CheckSum, as
// imagehlp's CheckSumMappedFile computes it: the 16-bit sum with carries
// of the file with that field taken as zero, plus the file's length).
uint32_t peChecksum(const std::string& image, size_t checksumAt);

// Little-endian numbers at offsets the caller has checked.
uint16_t peU16(const std::string& b, size_t at);
uint32_t peU32(const std::string& b, size_t at);
void pePut16(std::string& b, size_t at, uint16_t v);
void pePut32(std::string& b, size_t at, uint32_t v);

// Whether [offset, offset + length) lies inside a buffer of `size` bytes,
// without overflow.
inline bool peFits(size_t size, uint64_t offset, uint64_t length) { return offset <= size && length <= size - offset; }

}  // namespace pak_tool
