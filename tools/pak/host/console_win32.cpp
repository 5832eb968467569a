#include "tools/pak/host/console_streams.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <iostream>
#include <memory>
#include <streambuf>

#include "platform/wide_text_win32.h"

namespace pak_host {

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(platform::utf8FromWide(wide[i], wcslen(wide[i])));
  LocalFree(wide);
  return arguments;
}

namespace {

// A stream buffer that writes UTF-8 text to a console as UTF-16. A
// character cut by the end of a write waits for the rest; bytes that are
// no UTF-8 show as U+FFFD.
class ConsoleBuffer : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console) : console_(console) { setp(buffer_, buffer_ + sizeof buffer_); }
  ~ConsoleBuffer() override { sync(); }

 protected:
  int_type overflow(int_type c) override {
    if (!writeOut(false)) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

  int sync() override { return writeOut(true) ? 0 : -1; }

 private:
  // Writes what the buffer holds but an unfinished UTF-8 sequence at its
  // end, which moves to the front (`all`: that too, as U+FFFD).
  bool writeOut(bool all) {
    const size_t length = static_cast<size_t>(pptr() - pbase());
    size_t whole = all ? length : completeLength(pbase(), length);
    const std::wstring wide = platform::wideFromUtf8(std::string(pbase(), whole));
    bool ok = true;
    for (size_t done = 0; done < wide.size();) {
      // A write of at most 8 K units: the console's buffer is limited.
      const DWORD piece = static_cast<DWORD>(std::min<size_t>(wide.size() - done, 8192));
      DWORD written = 0;
      if (!WriteConsoleW(console_, wide.data() + done, piece, &written, nullptr) || written == 0) {
        ok = false;
        break;
      }
      done += written;
    }
    const size_t rest = length - whole;
    std::memmove(buffer_, pbase() + whole, rest);
    setp(buffer_, buffer_ + sizeof buffer_);
    pbump(static_cast<int>(rest));
    return ok;
  }

  // The length of `text` without an unfinished UTF-8 sequence at its end.
  static size_t completeLength(const char* text, size_t length) {
    size_t start = length;
    // A sequence is at most 4 bytes: look back over at most 3
    // continuation bytes for its first byte.
    for (size_t back = 0; back < 4 && start > 0; ++back) {
      const auto byte = static_cast<unsigned char>(text[start - 1]);
      if ((byte & 0xC0) != 0x80) {
        const size_t need = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return back + 1 >= need ? length : start - 1;
      }
      --start;
    }
    return length;
  }

  HANDLE console_;
  char buffer_[4096];
};

// The console behind a standard handle, or nothing when it is redirected.
HANDLE consoleOf(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

// A stream buffer that writes standard output in blocks of 64 KiB.
// msvcrt takes any character device for a terminal and writes at every
// call, a line in many pieces: a list of 10,000 entries into NUL (or
// /dev/null under Wine) took 30 s against 0.1 s into a pipe. The blocks go
// to the handle with WriteFile, as the C stream would write them: in its
// text mode with each LF as CR LF, in binary mode (makeStdoutBinary) as
// they are.
class BlockBuffer : public std::streambuf {
 public:
  BlockBuffer(HANDLE handle, int fd) : handle_(handle), fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }
  ~BlockBuffer() override { sync(); }

 protected:
  int_type overflow(int_type c) override {
    if (!writeOut()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return writeOut() ? 0 : -1; }

 private:
  bool writeOut() {
    const size_t length = static_cast<size_t>(pptr() - pbase());
    setp(buffer_, buffer_ + sizeof buffer_);
    if (length == 0) return true;
    // The stream's mode, asked by setting one and putting the old back.
    const int mode = _setmode(fd_, _O_BINARY);
    _setmode(fd_, mode);
    const char* data = buffer_;
    size_t size = length;
    if ((mode & _O_BINARY) == 0) {
      text_.clear();
      for (size_t i = 0; i < length; ++i) {
        if (buffer_[i] == '\n') text_ += '\r';
        text_ += buffer_[i];
      }
      data = text_.data();
      size = text_.size();
    }
    for (size_t done = 0; done < size;) {
      DWORD written = 0;
      const DWORD piece = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 20));
      if (!WriteFile(handle_, data + done, piece, &written, nullptr) || written == 0) return false;
      done += written;
    }
    return true;
  }

  HANDLE handle_;
  int fd_;
  char buffer_[1 << 16];
  std::string text_;  // a block in text mode, LF as CR LF
};

// Whether standard output is a character device that is no console (NUL;
// /dev/null under Wine).
bool outputIsOtherDevice() {
  HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_CHAR &&
         consoleOf(STD_OUTPUT_HANDLE) == nullptr;
}

}  // namespace

struct ConsoleStreams::State {
  std::unique_ptr<ConsoleBuffer> out;
  std::unique_ptr<BlockBuffer> block;
  std::unique_ptr<ConsoleBuffer> err;
  std::streambuf* savedOut = nullptr;
  std::streambuf* savedErr = nullptr;
};

ConsoleStreams::ConsoleStreams() : state_(new State) {
  if (HANDLE console = consoleOf(STD_OUTPUT_HANDLE)) {
    state_->out = std::make_unique<ConsoleBuffer>(console);
    state_->savedOut = std::cout.rdbuf(state_->out.get());
  } else if (outputIsOtherDevice()) {
    fflush(stdout);
    state_->block = std::make_unique<BlockBuffer>(GetStdHandle(STD_OUTPUT_HANDLE), _fileno(stdout));
    state_->savedOut = std::cout.rdbuf(state_->block.get());
  }
  if (HANDLE console = consoleOf(STD_ERROR_HANDLE)) {
    state_->err = std::make_unique<ConsoleBuffer>(console);
    state_->savedErr = std::cerr.rdbuf(state_->err.get());
  }
}

ConsoleStreams::~ConsoleStreams() {
  std::cout.flush();
  std::cerr.flush();
  if (state_->out || state_->block) std::cout.rdbuf(state_->savedOut);
  if (state_->err) std::cerr.rdbuf(state_->savedErr);
  delete state_;
}

}  // namespace pak_host
