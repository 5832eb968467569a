// The command line's rendering of an operation's events
// (operation_events.h) on a Console: problems as "pak: TEXT" and warnings
// as "pak: warning: TEXT" on the error stream (warnings not with -q),
// notes there only with -v, information as "pak: note: TEXT" (not with -q), items done on the output stream only with -v,
// and the progress line (progress.h) on a terminal. Every text in the
// console's language. Never asks to cancel: the command line stops on a
// signal instead (host.h).
#pragma once

#include <memory>

#include "tools/pak/cli/commands.h"
#include "tools/pak/cli/progress.h"
#include "tools/pak/ops/operation_events.h"

namespace pak_tool {

class ConsoleEvents : public OperationEvents {
 public:
  explicit ConsoleEvents(const Console& console) : console_(console) {}

  void stageStarted(Stage stage, uint64_t total) override;
  void progress(uint64_t done, uint64_t total) override;
  void working(const std::string& name) override;
  void progressEnded() override { line_.reset(); }
  void itemDone(const std::string& name) override;
  void report(Severity severity, const Message& message) override;

  // How many problems and warnings were reported.
  size_t problems() const { return problems_; }
  size_t warnings() const { return warnings_; }

 private:
  const Console& console_;
  std::unique_ptr<Progress> line_;
  uint64_t shown_ = 0;  // bytes the line has counted
  size_t problems_ = 0;
  size_t warnings_ = 0;
};

// A stage's name on the progress line ("packing").
std::string stageText(Language language, Stage stage);

}  // namespace pak_tool
