// Progress of a long run on the terminal: one line on stderr, redrawn in
// place, shown only when the run's stderr is a terminal and the run has
// lasted a second; short runs and redirected runs print nothing.
#pragma once

#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>

namespace pak_tool {

class Progress {
 public:
  // `what` names the work ("packing"); `total` counts its items.
  Progress(std::ostream& err, bool enabled, std::string what, size_t total);
  // Clears the line if one was drawn.
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // One more item done.
  void advance();

 private:
  using Clock = std::chrono::steady_clock;
  std::ostream& err_;
  bool enabled_;
  std::string what_;
  size_t total_;
  size_t done_ = 0;
  Clock::time_point start_;
  Clock::time_point lastDrawn_;
  size_t drawnWidth_ = 0;
};

}  // namespace pak_tool
