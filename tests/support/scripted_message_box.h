// Replaces the platform's message box for the life of the object: every box
// the code under test shows is recorded and answered from a script.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace testing_support {

class ScriptedMessageBox {
 public:
  struct Call {
    platform::WindowHandle owner;
    std::string text;
    std::string caption;
    unsigned style;
  };

  // `answers` are given in order, one per box. A box beyond the script fails
  // the test and is answered with `whenExhausted` (Ignore unless given).
  explicit ScriptedMessageBox(std::vector<int> answers, int whenExhausted = platform::kIdIgnore);
  ~ScriptedMessageBox();
  ScriptedMessageBox(const ScriptedMessageBox&) = delete;
  ScriptedMessageBox& operator=(const ScriptedMessageBox&) = delete;

  const std::vector<Call>& calls() const { return calls_; }

  // Runs before the answer to box number `index` (from 0) is given: a test
  // can put a file in place before it answers Retry.
  std::function<void(size_t index)> beforeAnswer;

 private:
  static int handle(platform::WindowHandle owner, const char* text, const char* caption,
                    unsigned style);

  std::vector<int> answers_;
  int whenExhausted_;
  std::vector<Call> calls_;
  platform::MessageBoxHandler previous_;
  ScriptedMessageBox* outer_;
};

}  // namespace testing_support
