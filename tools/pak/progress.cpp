/*
 * Counts finished items and redraws the line only from within advance(), so during one long item
 * it stands still. drawnWidth_ keeps the widest line drawn so far, which the destructor needs to
 * blank it completely.
 */
#include "tools/pak/progress.h"

namespace pak_tool {

namespace {

// A run shorter than this shows nothing; the line is redrawn at most this
// often.
constexpr std::chrono::milliseconds kQuietStart{1000};
constexpr std::chrono::milliseconds kRedraw{200};

}  // namespace

Progress::Progress(std::ostream& err, bool enabled, std::string what, size_t total)
    : err_(err), enabled_(enabled), what_(std::move(what)), total_(total), start_(Clock::now()) {}

Progress::~Progress() {
  if (drawnWidth_ > 0) err_ << '\r' << std::string(drawnWidth_, ' ') << '\r' << std::flush;
}

void Progress::advance() {
  ++done_;
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  // The first drawing skips the redraw interval: drawnWidth_ is still 0 and lastDrawn_ holds no
  // real time yet.
  if (now - start_ < kQuietStart || (drawnWidth_ > 0 && now - lastDrawn_ < kRedraw)) return;
  lastDrawn_ = now;
  const std::string line = "pak: " + what_ + " " + std::to_string(done_) + " of " +
                           std::to_string(total_) + " entries (" +
                           std::to_string(total_ == 0 ? 100 : done_ * 100 / total_) + "%)";
  err_ << '\r' << line;
  if (line.size() < drawnWidth_) err_ << std::string(drawnWidth_ - line.size(), ' ');
  err_ << std::flush;
  if (line.size() > drawnWidth_) drawnWidth_ = line.size();
}

}  // namespace pak_tool
