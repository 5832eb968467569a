/*
 * Routes the platform's message boxes to the innermost living object, which records each call and
 * picks the answer by the call's index. Construction saves the previous handler and active object
 * and destruction puts both back, so nested objects must end in reverse order of creation.
 */
#include "tests/support/scripted_message_box.h"

#include <gtest/gtest.h>

namespace testing_support {
namespace {
ScriptedMessageBox* active = nullptr;
}

ScriptedMessageBox::ScriptedMessageBox(std::vector<int> answers, int whenExhausted)
    : answers_(std::move(answers)), whenExhausted_(whenExhausted), outer_(active) {
  active = this;
  previous_ = platform::setMessageBoxHandler(&ScriptedMessageBox::handle);
}

ScriptedMessageBox::~ScriptedMessageBox() {
  platform::setMessageBoxHandler(previous_);
  active = outer_;
}

int ScriptedMessageBox::handle(platform::WindowHandle owner, const char* text, const char* caption,
                               unsigned style) {
  ScriptedMessageBox* self = active;
  self->calls_.push_back({owner, text ? text : "", caption ? caption : "", style});
  // The call is recorded before the hook runs, so beforeAnswer can already read it through
  // calls().
  const size_t index = self->calls_.size() - 1;
  if (self->beforeAnswer) self->beforeAnswer(index);
  if (index < self->answers_.size()) return self->answers_[index];
  ADD_FAILURE() << "unexpected message box #" << index + 1 << ": " << (text ? text : "");
  return self->whenExhausted_;
}

}  // namespace testing_support
