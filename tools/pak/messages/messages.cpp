/*
 * Turns a message, a key with its arguments and nested messages, into text in the chosen language.
 * catalogue() joins a language's messages and help into one list, indexOf() makes a lookup map of
 * that list, textOf() finds a key there with English as the fallback, and render() fills the
 * placeholders. The lists and maps are function-local statics, built once at first use and only
 * read afterwards. The maps hold pointers to the texts, not copies, so the texts have to last as
 * long as the program runs.
 */
#include "tools/pak/messages/messages.h"

#include <map>

namespace pak_tool {

namespace {

using Index = std::map<std::string, const char*>;

// The first call builds the maps of both languages, whichever one is asked for, and later calls
// only choose between them. C++ guarantees that a function-local static is initialized once even
// when several threads arrive together, and the maps are const afterwards, so lookups need no
// lock.
const Index& indexOf(Language language) {
  static const Index english = [] {
    Index index;
    // emplace leaves an existing key alone, so the first entry of a repeated key wins. As
    // catalogue() puts the messages before the help texts, a message hides a help text with the
    // same key.
    for (const CatalogueEntry& e : catalogue(Language::English)) index.emplace(e.key, e.text);
    return index;
  }();
  static const Index japanese = [] {
    Index index;
    for (const CatalogueEntry& e : catalogue(Language::Japanese)) index.emplace(e.key, e.text);
    return index;
  }();
  return language == Language::Japanese ? japanese : english;
}

// Looks the key up in the language asked for, then in English, so a missing translation shows as
// English text. Returns null only when English lacks the key too, and the caller must test for
// that.
const char* textOf(Language language, const std::string& key) {
  const Index& index = indexOf(language);
  const auto found = index.find(key);
  if (found != index.end()) return found->second;
  // The test for English ends the recursion: the second call runs with English and so cannot come
  // back here. A Japanese lookup takes at most two steps.
  if (language != Language::English) return textOf(Language::English, key);
  return nullptr;
}

// A placeholder "{N}" at `at`: N, or 0 when there is none.
int placeholderAt(const std::string& text, size_t at) {
  // The length test must come first, since it keeps the reads at at + 1 and at + 2 inside the
  // text. In "a{1}" (size 4) the brace is at 1, and 1 + 2 = 3 is still below 4, so a placeholder
  // at the very end is found. With "{1" the test already answers 0.
  if (at + 2 >= text.size() || text[at] != '{' || text[at + 2] != '}') return 0;
  const char digit = text[at + 1];
  // Only one digit from 1 to 9 counts, so a message can address at most nine values. "{0}" is
  // plain text because 0 is also the answer for no placeholder, and "{10}" is plain text because
  // its third character is not the closing brace.
  return digit >= '1' && digit <= '9' ? digit - '0' : 0;
}

}  // namespace

// Lists the numbers in the order they appear in the text, repeats included: "{2} of {1}, {2}"
// gives 2, 1, 2. A caller comparing two translations has to allow for a different order.
std::vector<int> placeholders(const std::string& text) {
  std::vector<int> found;
  for (size_t i = 0; i < text.size(); ++i) {
    // A match needs no skip ahead: the two characters after its opening brace are a digit and a
    // closing brace, and neither can begin another placeholder.
    if (const int n = placeholderAt(text, i)) found.push_back(n);
  }
  return found;
}

// Renders nested parts first, by calling itself in the same language, then replaces the
// placeholders in one pass over the pattern. Each part looks up its own key, so one untranslated
// part appears in English inside a Japanese sentence. The depth of the recursion is the depth to
// which the parts are nested.
std::string render(Language language, const Message& message) {
  const char* text = textOf(language, message.key);
  // A key in neither catalogue still gives output: the key, then the arguments, then the rendered
  // parts, parted by spaces. A key "x.y" with arguments "a" and "b" shows as "x.y a b", so the
  // details of the message are not lost.
  if (text == nullptr) {
    std::string shown = message.key;
    for (const std::string& arg : message.args) shown += " " + arg;
    for (const Message& part : message.parts) shown += " " + render(language, part);
    return shown;
  }
  std::vector<std::string> args = message.args;
  // Parts are numbered after the plain arguments: with two arguments and one part, {1} and {2} are
  // the arguments and {3} is the part. Adding an argument to a message that has parts therefore
  // shifts the numbers of its parts in every translation.
  for (const Message& part : message.parts) args.push_back(render(language, part));
  const std::string pattern = text;
  std::string out;
  out.reserve(pattern.size());
  // The pass reads the pattern and writes to a separate string, so inserted values are not scanned
  // again. An argument that itself contains "{1}", such as a file name, comes out unchanged.
  for (size_t i = 0; i < pattern.size(); ++i) {
    const int n = placeholderAt(pattern, i);
    // A number beyond the values given is not an error: with one argument, "{2}" falls to the
    // other branch and is copied character by character, so it stays visible in the output. The
    // test n > 0 comes before the cast and also protects the index n - 1 below.
    if (n > 0 && static_cast<size_t>(n) <= args.size()) {
      out += args[static_cast<size_t>(n) - 1];
      // Skips the digit and the closing brace; the loop's own ++i steps past the opening brace,
      // three characters in all.
      i += 2;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

std::string render(Language language, const std::string& key, const std::vector<std::string>& args) {
  // The message is built without parts, so only the arguments are numbered here.
  return render(language, Message{key, args});
}

}  // namespace pak_tool

namespace pak_tool {

// Both joined lists are built on the first call, for either language, and copy the entries of the
// four source tables. Those tables must be complete by then, because a later change to them would
// not be seen. The returned reference stays valid for the rest of the run.
const std::vector<CatalogueEntry>& catalogue(Language language) {
  static const std::vector<CatalogueEntry> english = [] {
    std::vector<CatalogueEntry> all = englishCatalogue();
    // The help goes after the messages, and indexOf() relies on that order when a key occurs
    // twice. The two calls must return the same vector, or begin() and end() would not belong
    // together.
    all.insert(all.end(), englishHelp().begin(), englishHelp().end());
    return all;
  }();
  static const std::vector<CatalogueEntry> japanese = [] {
    std::vector<CatalogueEntry> all = japaneseCatalogue();
    // Joined in the same order as the English list, so a repeated key is settled alike in both
    // languages. The Japanese list may lack keys, which textOf() then takes from the English one.
    all.insert(all.end(), japaneseHelp().begin(), japaneseHelp().end());
    return all;
  }();
  return language == Language::Japanese ? japanese : english;
}

}  // namespace pak_tool
