// The profile rules here are those of the platform's profile call (as Wine
// implements GetPrivateProfileStringW): the file is decoded to UTF-16,
// lines are parsed in UTF-16, and the value found is converted back to code
// page 932 the way GetPrivateProfileStringA converts it, cut to the buffer.
// Unlike the call, which reads the file whole (and fails for one of a
// gigabyte or more), the file is streamed: decoded a piece at a time and
// searched a unit at a time. game_settings_test.cpp holds this to the real call under code page
// 932 on random files.
#include "exebase/game_settings.h"

#include <algorithm>
#include <vector>

#include "platform/platform.h"
#include "platform/wide_text_win32.h"

namespace game_settings {
namespace {

// The profile call's buffer size in characters, the terminating zero
// included.
constexpr size_t kBufferSize = kMaxSettingBytes + 1;

// Bytes read from the file at a time: the memory the reader needs, with a
// line's few kept units, whatever the file's size.
constexpr size_t kPieceBytes = 64 * 1024;

// Spaces as the profile parser sees them: ASCII white space, and Ctrl-Z (an
// old end-of-file mark).
bool isProfileSpace(wchar_t c) { return (c >= 0x09 && c <= 0x0D) || c == 0x1A || c == 0x20; }

bool equalNoCase(const std::wstring& a, const std::wstring& b) { return platform::equalOrdinalNoCase(a, b); }

std::wstring trimmed(const std::wstring& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && isProfileSpace(text[begin])) ++begin;
  while (end > begin && isProfileSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// ---- The file's text, piece by piece ---------------------------------------
//
// A file with a signature is UTF-8 or UTF-16; any other is in the ANSI code
// page of a Japanese Windows: 932. The profile call decodes the file whole;
// here it is decoded in pieces cut where the decoder's result cannot
// change (never inside a character), so that the text is the same and the
// memory bounded whatever the file's size.
class ProfileText {
 public:
  explicit ProfileText(const ByteSource& source) : source_(source) {}

  // The next piece of UTF-16 text; false at the end of the file.
  bool next(std::wstring& piece) {
    piece.clear();
    while (piece.empty()) {
      const bool more = fill();
      if (pending_.empty()) return false;
      if (!encodingKnown_) {
        // Up to three bytes decide it; a file shorter than that has no signature.
        if (more && pending_.size() < 3) continue;
        chooseEncoding();
        if (pending_.empty()) continue;
      }
      const size_t take = more ? whole(pending_) : pending_.size();
      if (take == 0) {
        if (!more) return false;
        continue;
      }
      decode(pending_.substr(0, take), piece);
      pending_.erase(0, take);
      if (piece.empty() && !more && pending_.empty()) return false;
    }
    return true;
  }

 private:
  enum class Encoding { CodePage932, Utf8, Utf16Little, Utf16Big };

  // Reads more bytes onto pending_; false once the file has none left.
  bool fill() {
    if (ended_) return false;
    char chunk[kPieceBytes];
    const size_t got = source_(chunk, sizeof chunk);
    if (got == 0) {
      ended_ = true;
      return false;
    }
    pending_.append(chunk, got);
    return true;
  }

  void chooseEncoding() {
    encodingKnown_ = true;
    if (pending_.compare(0, 3, "\xEF\xBB\xBF") == 0) {
      encoding_ = Encoding::Utf8;
      pending_.erase(0, 3);
    } else if (pending_.size() >= 2 && (pending_.compare(0, 2, "\xFF\xFE") == 0 || pending_.compare(0, 2, "\xFE\xFF") == 0)) {
      encoding_ = pending_[0] == '\xFE' ? Encoding::Utf16Big : Encoding::Utf16Little;
      pending_.erase(0, 2);
    }
  }

  // How many of `bytes` end at a character's end, with more to come: the
  // rest waits for the next read.
  size_t whole(const std::string& bytes) const {
    switch (encoding_) {
      case Encoding::Utf16Little:
      case Encoding::Utf16Big:
        return bytes.size() & ~static_cast<size_t>(1);
      case Encoding::Utf8: {
        // Back over the continuation bytes (at most three) to the byte that
        // began the last sequence; held back when the sequence is not all
        // here.
        size_t start = bytes.size();
        while (start > 0 && bytes.size() - start < 4 && (static_cast<unsigned char>(bytes[start - 1]) & 0xC0) == 0x80) {
          --start;
        }
        if (start == 0) return bytes.size();
        const auto lead = static_cast<unsigned char>(bytes[start - 1]);
        const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        return bytes.size() - (start - 1) < need ? start - 1 : bytes.size();
      }
      case Encoding::CodePage932:
      default: {
        // The decoder takes a lead byte and the byte after it as one
        // character, whatever that byte is.
        size_t i = 0;
        while (i < bytes.size()) i += platform::isLeadByte(static_cast<unsigned char>(bytes[i])) ? 2 : 1;
        return i > bytes.size() ? bytes.size() - 1 : bytes.size();
      }
    }
  }

  void decode(const std::string& bytes, std::wstring& out) const {
    switch (encoding_) {
      case Encoding::Utf8:
        // Bytes that are no UTF-8 become U+FFFD, as the profile call reads them.
        out = platform::wideFromUtf8(bytes);
        return;
      case Encoding::Utf16Little:
      case Encoding::Utf16Big: {
        const bool big = encoding_ == Encoding::Utf16Big;
        out.clear();
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
          const auto first = static_cast<unsigned char>(bytes[i]);
          const auto second = static_cast<unsigned char>(bytes[i + 1]);
          out += static_cast<wchar_t>(big ? (first << 8) | second : (second << 8) | first);
        }
        return;
      }
      case Encoding::CodePage932:
      default:
        out = platform::wideFrom932(bytes);
        return;
    }
  }

  const ByteSource& source_;
  std::string pending_;  // bytes read and not yet decoded: less than a piece and a character
  Encoding encoding_ = Encoding::CodePage932;
  bool encodingKnown_ = false;
  bool ended_ = false;
};

// ---- The search, one UTF-16 unit at a time ---------------------------------

// Whether a run of text, trimmed, is a wanted name (a section or a key),
// keeping no more of the run than the name's length: the units after its
// leading spaces up to that length, and where the first other unit that is
// no space lies.
class NameMatcher {
 public:
  explicit NameMatcher(const std::wstring& wanted) : wanted_(wanted) {}

  void reset() {
    fed_ = 0;
    begun_ = false;
    prefix_.clear();
    laterNonSpace_ = kNone;
  }
  void feed(wchar_t c) {
    if (!begun_ && isProfileSpace(c)) {
      ++fed_;
      return;
    }
    if (!begun_) {
      begun_ = true;
      start_ = fed_;
    }
    if (fed_ - start_ < wanted_.size()) {
      prefix_ += c;
    } else if (laterNonSpace_ == kNone && !isProfileSpace(c)) {
      laterNonSpace_ = fed_;
    }
    ++fed_;
  }
  // Units fed so far.
  size_t fed() const { return fed_; }
  // Whether the first `end` units fed, without the spaces at their ends,
  // are the wanted name (compared without regard to case).
  bool matchesUpTo(size_t end) const {
    if (!begun_ || start_ >= end) return wanted_.empty();
    if (end - start_ < wanted_.size()) return false;
    if (laterNonSpace_ < end) return false;
    return equalNoCase(prefix_, wanted_);
  }

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);
  const std::wstring& wanted_;
  size_t fed_ = 0;
  bool begun_ = false;
  size_t start_ = 0;             // where the first unit that is no space was fed
  std::wstring prefix_;          // the units from start_, up to the wanted name's length
  size_t laterNonSpace_ = kNone; // the first unit that is no space past the prefix
};

// A value, without the spaces at its ends, as far as the profile call's
// buffer can need it: its first units, its length and its last unit.
class ValueCapture {
 public:
  void reset() {
    begun_ = false;
    units_.clear();
    length_ = 0;
    seen_ = 0;
    last_ = 0;
  }
  void feed(wchar_t c) {
    if (!begun_ && isProfileSpace(c)) return;
    begun_ = true;
    ++seen_;
    if (units_.size() < kKept) units_ += c;
    if (!isProfileSpace(c)) {
      length_ = seen_;
      last_ = c;
    }
  }
  // The value as copiedValue needs it: whole when it is short; else its
  // first units and its last one, which give the same copy.
  std::wstring value() const {
    if (length_ <= kKept) return units_.substr(0, length_);
    return units_ + last_;
  }

 private:
  // The buffer's characters and one more: the copy of a longer value is
  // the same whatever comes after them, but for its last unit (a quote).
  static constexpr size_t kKept = kBufferSize + 1;
  bool begun_ = false;
  std::wstring units_;  // the first kKept units from the first that is no space
  size_t length_ = 0;   // units up to the last that is no space
  size_t seen_ = 0;
  wchar_t last_ = 0;
};

// The value of `key` in the first section named `section`: nullopt when
// that section, the key in it, or the key's `=` is missing. Only the first
// section of a name is searched, and in it the first key of a name.
//
// The text goes in a unit at a time and lines end at CR or LF. Parser
// states, line by line: before any header (keys there belong to no
// section we look for), inside the wanted section, inside another one;
// the search is done at the end of a line that settles it (a key of the
// wanted section, or the next header after it). A line keeps only what
// the matchers keep, so a line of any length costs the same memory.
class SettingSearch {
 public:
  SettingSearch(const std::wstring& section, const std::wstring& key)
      : section_(section), key_(key), header_(section_), name_(key_) {}

  // False once the search is done.
  bool feed(wchar_t c) {
    if (c == L'\n' || c == L'\r') {
      endLine();
      return !done_;
    }
    if (!started_) {
      if (isProfileSpace(c)) return true;
      started_ = true;
      bracket_ = c == L'[';
      if (bracket_) {
        header_.reset();
        lastClose_ = kNone;
      }
      name_.reset();
      equals_ = kNone;
      value_.reset();
    }
    if (bracket_ && name_.fed() > 0) {
      // The header's name lies between the `[` and the line's last `]`.
      if (c == L']') lastClose_ = header_.fed();
      header_.feed(c);
    }
    if (inWanted_) {
      if (equals_ != kNone) {
        value_.feed(c);
      } else if (c == L'=') {
        equals_ = name_.fed();
      }
    }
    name_.feed(c);
    return true;
  }

  // The end of the text: its last line may lack its line end.
  void finish() {
    if (!done_) endLine();
  }
  const std::optional<std::wstring>& result() const { return result_; }

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);

  void endLine() {
    if (!started_) return;
    started_ = false;
    if (bracket_ && lastClose_ != kNone) {
      if (inWanted_) {  // the first section of the name had no such key
        done_ = true;
        return;
      }
      inWanted_ = !wantedSeen_ && header_.matchesUpTo(lastClose_);
      wantedSeen_ = wantedSeen_ || inWanted_;
      return;
    }
    if (!inWanted_) return;
    if (!name_.matchesUpTo(equals_ != kNone ? equals_ : name_.fed())) return;
    done_ = true;
    if (equals_ != kNone) result_ = value_.value();
  }

  const std::wstring section_;
  const std::wstring key_;
  bool inWanted_ = false;
  bool wantedSeen_ = false;
  bool done_ = false;
  std::optional<std::wstring> result_;
  // The line being read.
  bool started_ = false;    // a unit that is no space has been met
  bool bracket_ = false;    // the line begins with `[`
  NameMatcher header_;      // the units after the `[`
  size_t lastClose_ = kNone;  // where in them the last `]` is
  NameMatcher name_;        // the line from its first unit that is no space
  size_t equals_ = kNone;   // where in it the first `=` is (the wanted section only)
  ValueCapture value_;      // what follows that `=`
};

std::optional<std::wstring> findValue(const ByteSource& source, const std::wstring& section, const std::wstring& key) {
  ProfileText text(source);
  SettingSearch search(section, key);
  std::wstring piece;
  while (text.next(piece)) {
    for (const wchar_t c : piece) {
      if (!search.feed(c)) return search.result();
    }
  }
  search.finish();
  return search.result();
}

// What the profile call copies into a buffer of kBufferSize characters: a
// value between a pair of equal quotes loses them (when it fits; when it
// does not, the closing quote was cut already and the last character is
// taken off instead), and the rest is cut to kBufferSize - 1 characters.
std::wstring copiedValue(std::wstring value) {
  bool quoted = false;
  if (value.size() >= 2 && (value[0] == L'"' || value[0] == L'\'') && value.back() == value[0]) {
    quoted = true;
    value.erase(0, 1);
  }
  const bool fits = kBufferSize >= value.size();
  if (value.size() > kBufferSize - 1) value.resize(kBufferSize - 1);
  if (quoted && fits && !value.empty()) value.pop_back();
  return value;
}

// The code page 932 form of `value`, cut to the whole characters that fit
// in kMaxSettingBytes bytes (as GetPrivateProfileStringA's conversion does:
// it never writes part of a character).
std::string settingBytes(const std::wstring& value) {
  const std::string bytes = platform::lossy932From(value);
  size_t kept = 0;
  while (kept < bytes.size()) {
    const bool pair = platform::isLeadByte(static_cast<unsigned char>(bytes[kept])) && kept + 1 < bytes.size();
    const size_t size = pair ? 2 : 1;
    if (kept + size > kMaxSettingBytes) break;
    kept += size;
  }
  return bytes.substr(0, kept);
}

}  // namespace

std::string settingFrom(const ByteSource* file, const char* section, const char* key, const char* defaultValue) {
  std::optional<std::wstring> value;
  if (file != nullptr) {
    value = findValue(*file, trimmed(platform::wideFrom932(section)), trimmed(platform::wideFrom932(key)));
  }
  // The default is copied the same way, quotes and all.
  return settingBytes(copiedValue(value ? *value : platform::wideFrom932(defaultValue)));
}

std::string settingFrom(const std::optional<std::string>& fileBytes, const char* section, const char* key,
                        const char* defaultValue, size_t pieceBytes) {
  if (!fileBytes) return settingFrom(static_cast<const ByteSource*>(nullptr), section, key, defaultValue);
  size_t at = 0;
  const ByteSource source = [&](char* dest, size_t room) {
    const size_t count = std::min({room, pieceBytes, fileBytes->size() - at});
    fileBytes->copy(dest, count, at);
    at += count;
    return count;
  };
  return settingFrom(&source, section, key, defaultValue);
}

std::string readGameSetting(const char* key, const char* defaultValue) {
  // A bare file name: the profile call looks for it in the Windows
  // directory.
  platform::HostPath folder;
  platform::HoldFailure why = platform::HoldFailure::none;
  const platform::HeldFile file =
      platform::windowsFolder(&folder)
          ? platform::holdFile(platform::joinHostPath(folder, "game.ini"), false, &why, nullptr)
          : platform::kNoHeldFile;
  if (file == platform::kNoHeldFile) return settingFrom(static_cast<const ByteSource*>(nullptr), "設定", key, defaultValue);
  // Read as far as the search needs, a piece at a time; a read that fails
  // ends the text there, as the end of the file would.
  uint64_t at = 0;
  const ByteSource source = [&](char* dest, size_t room) -> size_t {
    const size_t got = platform::readHeld(file, at, dest, room);
    at += got;
    return got;
  };
  const std::string value = settingFrom(&source, "設定", key, defaultValue);
  platform::releaseHeld(file);
  return value;
}

}  // namespace game_settings
