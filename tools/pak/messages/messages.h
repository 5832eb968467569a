// The tool's words: every sentence a user reads comes from a catalogue,
// one per language, looked up by a stable key ("create.nothing_written").
// A text names its arguments by position, {1} to {9}, so that a language
// may put them in its own order; a '{' not followed by a digit and '}' is
// itself.
//
// Operations report a Message (a key and its arguments) and never its
// text: the front end renders it in the user's language. Arguments are
// shown as given: names in them are already made safe for a terminal
// (pak_host::forTerminal, hostForTerminal) by whoever built the message,
// and numbers are written in digits.
#pragma once

#include <string>
#include <vector>

#include "tools/pak/messages/language.h"

namespace pak_tool {

// `parts` are messages within the message (a clash that verify reports as
// one that extract would refuse): they follow the arguments in position,
// each rendered in the same language, so with two args the first part is
// {3}.
struct Message {
  Message() = default;
  // Not explicit: a report reads {"create.missing", {path}}.
  Message(std::string key, std::vector<std::string> args = {}, std::vector<Message> parts = {})
      : key(std::move(key)), args(std::move(args)), parts(std::move(parts)) {}

  // No key: nothing to say (a reason not given, a failure that did not
  // happen).
  bool empty() const { return key.empty(); }

  std::string key;
  std::vector<std::string> args;
  std::vector<Message> parts;
};

// `key`'s text in `language` with the arguments filled in. A key missing
// from the language's catalogue takes the English text; a key missing
// from both is shown as itself, followed by its arguments, so that no
// report is ever lost. An argument a text does not name is left out; a
// position beyond the arguments stays as written.
std::string render(Language language, const Message& message);
std::string render(Language language, const std::string& key, const std::vector<std::string>& args = {});

struct CatalogueEntry {
  const char* key;
  const char* text;
};

// One language's catalogue (messages_en.cpp, messages_ja.cpp), in no
// particular order.
const std::vector<CatalogueEntry>& catalogue(Language language);

// The tables behind catalogue(): the messages and the help texts
// (help_en.cpp, help_ja.cpp).
const std::vector<CatalogueEntry>& englishCatalogue();
const std::vector<CatalogueEntry>& japaneseCatalogue();
const std::vector<CatalogueEntry>& englishHelp();
const std::vector<CatalogueEntry>& japaneseHelp();

// The positions a text names, in the order met ("{2} ... {1}" gives 2, 1).
std::vector<int> placeholders(const std::string& text);

}  // namespace pak_tool
