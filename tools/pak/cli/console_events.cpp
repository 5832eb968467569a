/*
 * Turns an operation's events into console output and keeps one progress line across its stages.
 * The first stage creates the line, later ones only change its text, and progressEnded drops it.
 * Reports are shown or held back by severity and verbosity.
 */
#include "tools/pak/cli/console_events.h"

#include "tools/pak/cli/console_messages.h"

namespace pak_tool {

std::string stageText(Language language, Stage stage) {
  switch (stage) {
    case Stage::Packing:
      return render(language, "stage.packing");
    case Stage::WritingIndex:
      return render(language, "stage.writing_index");
    case Stage::WritingToDisk:
      return render(language, "stage.writing_to_disk");
    case Stage::Extracting:
      return render(language, "stage.extracting");
    case Stage::Checking:
      return render(language, "stage.checking");
  }
  return std::string();
}

// The total of a later stage is not used: the line keeps the one it was created with.
void ConsoleEvents::stageStarted(Stage stage, uint64_t total) {
  if (line_) {
    line_->setStage(stageText(console_.language, stage));
    return;
  }
  line_ = std::make_unique<Progress>(console_.err, console_.progress && !console_.quiet(),
                                     stageText(console_.language, stage), total, console_.language);
  shown_ = 0;
}

// `done` is a running total while the line takes steps: 300 after 100 advances by 200. A value
// that does not grow is ignored, as the unsigned difference would wrap.
void ConsoleEvents::progress(uint64_t done, uint64_t /*total*/) {
  if (!line_ || done <= shown_) return;
  line_->advance(done - shown_);
  shown_ = done;
}

void ConsoleEvents::working(const std::string& name) {
  if (line_) line_->setCurrent(name);
}

void ConsoleEvents::itemDone(const std::string& name) {
  // Flushed so that a reader of the list (a pipe) sees each item as it is
  // done.
  if (console_.verbose()) console_.out << name << '\n' << std::flush;
}

void ConsoleEvents::report(Severity severity, const Message& message) {
  switch (severity) {
    case Severity::Note:
      if (console_.verbose()) sayError(console_, message);
      return;
    case Severity::Info:
      if (!console_.quiet()) sayError(console_, {"check.note", {}, {message}});
      return;
    case Severity::Warning:
      // Counted before the verbosity is asked, so warnings() is right with -q too.
      ++warnings_;
      if (!console_.quiet()) sayWarning(console_, message);
      return;
    case Severity::Problem:
      ++problems_;
      sayError(console_, message);
      return;
  }
}

}  // namespace pak_tool
