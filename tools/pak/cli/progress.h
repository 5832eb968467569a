// Progress of a long run on the terminal: one line on stderr, redrawn in
// place, shown only when the run's stderr is a terminal and the run has
// lasted a second; short runs and redirected runs print nothing.
//
// The line counts bytes: "pak: packing 42% 1.2 GiB of 2.9 GiB, 85.3 MiB/s,
// 21 s left: movie/opening.mpg". The stage (packing, extracting, checking,
// and the steps after the data such as writing the index) and the current
// file can change at any time; the line is redrawn when they do. The
// words (units, "of", "left") are the catalogue's (messages.h), in the
// language given.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

#include "tools/pak/messages/language.h"

namespace pak_tool {

class Progress {
 public:
  // `stage` names the work ("packing"); `total` counts its bytes.
  Progress(std::ostream& err, bool enabled, std::string stage, uint64_t total,
           Language language = Language::English);
  // Clears the line if one was drawn.
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // `bytes` more done.
  void advance(uint64_t bytes);
  // The file being worked on, shown as given (control characters become
  // '?').
  void setCurrent(const std::string& name);
  // A new stage of the work; drawn at once once the line shows.
  void setStage(const std::string& stage);

  // The line for these figures (for tests): `elapsed` seconds since the
  // start.
  static std::string line(const std::string& stage, uint64_t done, uint64_t total, double elapsed,
                          const std::string& current, Language language = Language::English);

 private:
  using Clock = std::chrono::steady_clock;
  void draw(bool force);

  std::ostream& err_;
  bool enabled_;
  Language language_;
  std::string stage_;
  std::string current_;
  uint64_t total_;
  uint64_t done_ = 0;
  Clock::time_point start_;
  Clock::time_point lastDrawn_;
  size_t drawnWidth_ = 0;
};

}  // namespace pak_tool
