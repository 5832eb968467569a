// The headers of a Windows program or DLL image (a PE file), read from its
// bytes without loading it, on any host: what kind of image it is, its
// data directories and its sections, and where an address of the loaded
// image lies in the file. The readers of an image's parts (the version
// block, pe_version_info.h; the export table, pe_exports.h) start here.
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
  NoMzHeader,          // not a Windows program at all
  NoPeHeader,          // an MZ header that points to no PE header (a DOS program)
  OptionalHeaderCut,   // the optional header runs past the end of the file
  UnknownOptional,     // neither PE32 nor PE32+
  SectionTableCut,     // the section table runs past the end of the file
};

// The sentence for `problem`, English, without the file's name.
const char* peProblemText(PeProblem problem);

// The machine field's values this system meets.
constexpr uint16_t kMachineI386 = 0x14C;
constexpr uint16_t kMachineAmd64 = 0x8664;

// The data directories by their index.
constexpr size_t kExportDirectory = 0;
constexpr size_t kResourceDirectory = 2;

class PeImage {
 public:
  // Reads the headers of `image` (the whole file's bytes, which must
  // outlive this object). False with `problem` set when they cannot be
  // followed; the object then answers nothing.
  bool read(const std::string& image, PeProblem& problem);

  uint16_t machine() const { return machine_; }
  bool pe32Plus() const { return pe32Plus_; }
  bool isDll() const { return (characteristics_ & 0x2000) != 0; }  // IMAGE_FILE_DLL

  // The address and size of data directory `index`; false when the image
  // has no such directory or it is empty.
  bool directory(size_t index, uint32_t& rva, uint32_t& size) const;

  // The file offset of `length` bytes at `rva`, when they lie in the raw
  // data of one section and inside the file.
  bool fileOffset(uint32_t rva, uint32_t length, size_t& offset) const;

  // The NUL-terminated text at `rva` (without its NUL), when the text and
  // its NUL lie in the raw data of one section and inside the file, with at
  // most `limit` bytes before the NUL.
  bool textAt(uint32_t rva, size_t limit, std::string& text) const;

  const std::string& bytes() const { return *image_; }

 private:
  struct Section {
    uint32_t virtualAddress;
    uint32_t rawSize;
    uint32_t rawOffset;
  };
  struct Directory {
    uint32_t rva;
    uint32_t size;
  };

  const std::string* image_ = nullptr;
  uint16_t machine_ = 0;
  uint16_t characteristics_ = 0;
  bool pe32Plus_ = false;
  std::vector<Directory> directories_;
  std::vector<Section> sections_;
};

// Little-endian numbers at offsets the caller has checked.
uint16_t peU16(const std::string& b, size_t at);
uint32_t peU32(const std::string& b, size_t at);

// Whether [offset, offset + length) lies inside a buffer of `size` bytes,
// without overflow.
inline bool peFits(size_t size, uint64_t offset, uint64_t length) { return offset <= size && length <= size - offset; }

}  // namespace pak_tool
