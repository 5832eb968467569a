/*
 * Keeps one status line up to date by returning to the start of the line and writing over it. The
 * setters and advance change the stored state and then call draw, which decides whether enough
 * time has passed to show it; the static line function builds the text from plain figures alone.
 * The widest line drawn so far is remembered, so that shorter text and the destructor can blank
 * out what is left on the terminal.
 */
#include "tools/pak/cli/progress.h"

#include <cstdio>

#include "tools/pak/messages/messages.h"

namespace pak_tool {

namespace {

// A run shorter than this shows nothing; the line is redrawn at most this
// often.
constexpr std::chrono::milliseconds kQuietStart{1000};
constexpr std::chrono::milliseconds kRedraw{200};
// The line fits an 80-column terminal; a long file name loses its start.
constexpr size_t kWidth = 79;

// Below 1024 the catalogue words the count; above, the value is divided until it is under 1024, so
// 1536 gives "1.5 KiB". The unit stops at TiB, the last entry of kUnits.
std::string bytesText(uint64_t bytes, Language language) {
  static const char* const kUnits[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
  if (bytes < 1024) return render(language, "progress.bytes", {std::to_string(bytes)});
  double value = static_cast<double>(bytes);
  int unit = 0;
  while (value >= 1024 && unit < 4) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

// Rounds to whole seconds before choosing the form, so 59.6 becomes 1 minute 0 seconds, not 60
// seconds; 3725 becomes 1 hour 2 minutes, its seconds dropped.
std::string durationText(double seconds, Language language) {
  const long s = static_cast<long>(seconds + 0.5);
  if (s < 60) return render(language, "progress.seconds", {std::to_string(s)});
  if (s < 3600) return render(language, "progress.minutes", {std::to_string(s / 60), std::to_string(s % 60)});
  return render(language, "progress.hours", {std::to_string(s / 3600), std::to_string(s / 60 % 60)});
}

// A line break or escape in a name would break the redraw in place. Bytes from 0x80 up stay, which
// keeps UTF-8 sequences whole.
std::string printable(const std::string& name) {
  std::string out = name;
  for (char& c : out) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return out;
}

}  // namespace

Progress::Progress(std::ostream& err, bool enabled, std::string stage, uint64_t total, Language language)
    : err_(err), enabled_(enabled), language_(language), stage_(std::move(stage)), total_(total),
      start_(Clock::now()) {}

Progress::~Progress() {
  if (drawnWidth_ > 0) err_ << '\r' << std::string(drawnWidth_, ' ') << '\r' << std::flush;
}

void Progress::advance(uint64_t bytes) {
  done_ += bytes;
  draw(false);
}

void Progress::setCurrent(const std::string& name) {
  if (!enabled_) return;
  current_ = printable(name);
  draw(false);
}

// Skips the redraw interval but not the quiet start. The byte count carries on from the stage
// before.
void Progress::setStage(const std::string& stage) {
  stage_ = stage;
  current_.clear();
  draw(true);
}

std::string Progress::line(const std::string& stage, uint64_t done, uint64_t total, double elapsed,
                           const std::string& current, Language language) {
  // Without this limit the unsigned `total - done` below would wrap round when more bytes are
  // reported than were expected.
  if (done > total) done = total;
  std::string text =
      "pak: " + render(language, "progress.line",
                       {stage, std::to_string(total == 0 ? 100 : static_cast<unsigned>(done * 100 / total)),
                        bytesText(done, language), bytesText(total, language)});
  // Both must be above zero: elapsed divides here, and the rate divides in the time left.
  if (elapsed > 0 && done > 0) {
    const double rate = static_cast<double>(done) / elapsed;
    text += render(language, "progress.rate", {bytesText(static_cast<uint64_t>(rate), language)});
    if (done < total) {
      text += render(language, "progress.left", {durationText(static_cast<double>(total - done) / rate, language)});
    }
  }
  if (!current.empty()) {
    text += ": ";
    // Room is counted in bytes. After 60 bytes of text it is 19, so a 30-byte name is cut at 14
    // and its last 16 bytes follow the three dots, 79 in all.
    const size_t room = text.size() < kWidth ? kWidth - text.size() : 0;
    if (current.size() <= room) {
      text += current;
    } else if (room > 3) {
      // Cut at a character: not inside a UTF-8 sequence.
      size_t cut = current.size() - (room - 3);
      while (cut < current.size() && (static_cast<unsigned char>(current[cut]) & 0xC0) == 0x80) ++cut;
      text += "..." + current.substr(cut);
    }
  }
  return text;
}

void Progress::draw(bool force) {
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  if (now - start_ < kQuietStart) return;
  // The first drawing is never held back, as nothing has been drawn and lastDrawn_ holds no real
  // time yet.
  if (!force && drawnWidth_ > 0 && now - lastDrawn_ < kRedraw) return;
  lastDrawn_ = now;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  const std::string text = line(stage_, done_, total_, elapsed, current_, language_);
  err_ << '\r' << text;
  // Spaces cover the tail of a longer earlier line: 50 bytes after a widest line of 70 are
  // followed by 20 spaces.
  if (text.size() < drawnWidth_) err_ << std::string(drawnWidth_ - text.size(), ' ');
  err_ << std::flush;
  if (text.size() > drawnWidth_) drawnWidth_ = text.size();
}

}  // namespace pak_tool
