// The headers of a Windows program image (PE32 or PE32+) read from its
// bytes, without loading it, on any host: where its optional header, data
// directories and section table lie, and how an address in memory (RVA)
// maps to the file. The version-block reader (pe_version_info.h) and the
// resource writer (pe_resources.h) stand on it.
//
// Every offset and length read from the image is checked against the bytes
// there are: a damaged or hostile file gives a clear error, never a read
// outside the buffer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pak_tool {

struct PeSection {
  std::string name;  // up to 8 bytes, as stored
  uint32_t virtualSize = 0;
  uint32_t virtualAddress = 0;
  uint32_t rawSize = 0;
  uint32_t rawOffset = 0;
  size_t headerAt = 0;  // where its 40-byte header lies in the file
};

struct PeDirectory {
  uint32_t rva = 0;   // a file offset for the certificate table
  uint32_t size = 0;
};

constexpr size_t kPeCertificateDirectory = 4;
constexpr size_t kPeResourceDirectory = 2;
constexpr size_t kPeBaseRelocationDirectory = 5;

class PeImage {
 public:
  // Reads the headers of `image`, which must outlive this object. False
  // with `error` (a sentence without the file's name, its English rendering
  // of the catalogue's pe.* messages) when the bytes are no Windows program
  // or their headers run past the end.
  bool read(const std::string& image, std::string& error);

  // The catalogue key of the last error of read() (pe.no_mz, ...), whose
  // English text is `error`.
  const std::string& errorKey() const { return errorKey_; }

  bool pe32Plus() const { return pe32Plus_; }
  uint16_t machine() const { return machine_; }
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
  // Where the data directory `index` lies in the file; 0 when the header
  // has fewer directories.
  size_t directoryAt(size_t index) const;
  PeDirectory directory(size_t index) const;
  const std::vector<PeSection>& sections() const { return sections_; }

  // The file offset of `length` bytes at `rva`, when they lie in the raw
  // data of one section and inside the file.
  bool fileOffset(uint32_t rva, uint32_t length, size_t& offset) const;

 private:
  const std::string* image_ = nullptr;
  std::string errorKey_;
  bool pe32Plus_ = false;
  uint16_t machine_ = 0;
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

}  // namespace pak_tool
