// How an operation of the tool (create, list, extract, verify, ...) talks
// to its front end: the command line renders these events as text in the
// user's language; a window can show them as a progress bar, a list and
// message boxes. Nothing below a front end writes to a console.
//
// Every event comes on the thread that called the operation, in the order
// of the work. Names in events and in message arguments are already made
// safe to show (pak_host::forTerminal, hostForTerminal).
//
// Cancelling: the operation asks cancelRequested() between blocks of data
// and between entries and files; once it answers true the operation stops
// at the next such point, cleans up as a failure does (a create leaves no
// file, an existing archive as it was) and ends with Outcome::Cancelled.
#pragma once

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/pak/messages/messages.h"

namespace pak_tool {

// The parts of a long run that a progress display names.
enum class Stage {
  Packing,        // reading and compressing the files of a create
  WritingIndex,   // the index after the data
  WritingToDisk,  // the temporary file flushed and renamed into place
  Extracting,
  Checking,
};

enum class Severity {
  Note,     // what -v tells: a file left out and why
  Info,     // worth knowing, no fault (shown unless -q)
  Warning,  // the run goes on and succeeds (verify --strict fails on it)
  Problem,  // the run fails: a refusal of an input, a file that cannot be written
};

// What extract does with files that already lie where entries go
// (OperationEvents::existingFiles).
enum class ExistingFiles {
  Replace,  // written over, as pak extract does without --keep
  Keep,     // left as they are, as --keep leaves them
  Stop,     // nothing is written; the front end asks to cancel as well
            // (cancelRequested() true), and the run ends as cancelled
};

// How an operation ended.
enum class Outcome {
  Done,
  Failed,     // problems were reported
  Usage,      // the request itself was wrong (reported as a Problem)
  Cancelled,  // cancelRequested() said so; nothing is left behind
};

class OperationEvents {
 public:
  virtual ~OperationEvents() = default;

  // A stage begins; `total` counts the bytes of the whole work, which
  // progress() then counts up to. Later stages keep the total.
  virtual void stageStarted(Stage /*stage*/, uint64_t /*total*/) {}
  virtual void progress(uint64_t /*done*/, uint64_t /*total*/) {}
  // The file or entry being worked on now.
  virtual void working(const std::string& /*name*/) {}
  // The work with bytes is over (before the result or a failure is told).
  virtual void progressEnded() {}

  // One item done: a file taken into a create (its stored name), an entry
  // written by extract (its host path).
  virtual void itemDone(const std::string& /*name*/) {}

  virtual void report(Severity /*severity*/, const Message& /*message*/) {}

  // Asked once by extract, after its planning and before any file is
  // written, when files lie already where entries go and --keep was not
  // given; `paths`: their host paths, made safe to show, in the plan's
  // order. A window asks its user here; pak extract replaces them.
  virtual ExistingFiles existingFiles(const std::vector<std::string>& /*paths*/) { return ExistingFiles::Replace; }

  // Polled between blocks and entries; may be called often, so it should
  // be cheap (an atomic load).
  virtual bool cancelRequested() { return false; }
};

// A cancel request another thread (a window's Cancel button) can set.
class CancelFlag {
 public:
  void request() { requested_.store(true, std::memory_order_relaxed); }
  bool requested() const { return requested_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> requested_{false};
};

// Thrown inside an operation when cancelRequested() said so; caught by the
// operation itself, which ends with Outcome::Cancelled.
class Cancelled : public std::runtime_error {
 public:
  Cancelled() : std::runtime_error("cancelled") {}
};

// Throws Cancelled when `events` asks for it.
inline void stopIfCancelled(OperationEvents& events) {
  if (events.cancelRequested()) throw Cancelled();
}

// An error of a lower layer that already knows how to say itself in the
// catalogue's words (thrown through a writer that only knows
// std::exception). Its what() is the message's key: the words are the
// front end's, in the user's language.
class ReportedError : public std::runtime_error {
 public:
  explicit ReportedError(Message message) : std::runtime_error(message.key), message_(std::move(message)) {}
  const Message& message() const { return message_; }

 private:
  Message message_;
};

}  // namespace pak_tool
