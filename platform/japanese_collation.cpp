#include "platform/japanese_collation.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

namespace {

const CodePage932Character kTable[] = {
#include "platform/japanese_collation_table.inc"
};

// The default weights a key leaves out at the end of a level.
constexpr uint8_t kPlainDiacritic = 0x02;
constexpr uint8_t kPlainCase = 0x02;
constexpr uint8_t kPlainSmall = 0xC6;      // a kana not small
constexpr uint8_t kPlainKatakana = 0xE4;   // hiragana
constexpr uint8_t kPlainWidth = 0xC5;      // full width
constexpr uint8_t kHalfWidth = 0xC4;
constexpr uint8_t kPlainRepeat = 0x03;     // a kana that repeats nothing
constexpr uint8_t kIterationRepeat = 0x04; // ゝ ヽ 々 after a kana
constexpr uint8_t kLongVowelRepeat = 0x05; // ー after a kana
const std::string kNoPrimary("\xFF\xFF");  // ー and the repeat marks alone
constexpr unsigned kDefaultCharacter = 0x8145;  // ・

// What one character weighs, read from its key.
struct Weights {
  // Each primary weight's bytes (two, or three for the private use area),
  // with its diacritic and case weights.
  std::vector<std::string> primary;
  std::vector<uint8_t> diacritics;
  std::vector<uint8_t> cases;
  bool kana = false;
  uint8_t small = kPlainSmall;
  uint8_t katakana = kPlainKatakana;
  uint8_t halfWidth = kPlainWidth;
  std::vector<uint16_t> special;  // the weights of a hyphen-like character
  uint16_t vowelAfter = 0;
};

uint8_t hexByte(const char* p) {
  const auto digit = [](char c) { return static_cast<uint8_t>(c <= '9' ? c - '0' : c - 'a' + 10); };
  return static_cast<uint8_t>(digit(p[0]) * 16 + digit(p[1]));
}

// Level by level: primary weights, 01, diacritic, 01, case, 01, the three
// Japanese runs (each ended by FF), 01, the special groups of four bytes.
// A primary weight is two bytes, or three where it begins with A9 or AA
// (the private use area and the characters Windows leaves unsorted; no
// other first byte takes three in the table).
Weights weightsFrom(const CodePage932Character& row) {
  std::vector<uint8_t> key;
  for (const char* p = row.key; p[0] != '\0' && p[1] != '\0'; p += 2) key.push_back(hexByte(p));
  Weights w;
  w.vowelAfter = row.vowelAfter;
  size_t i = 0;
  while (i < key.size() && key[i] != 0x01) {
    const size_t length = (key[i] == 0xA9 || key[i] == 0xAA) ? 3 : 2;
    w.primary.emplace_back(reinterpret_cast<const char*>(&key[i]), std::min(length, key.size() - i));
    i += length;
  }
  ++i;
  while (i < key.size() && key[i] != 0x01) w.diacritics.push_back(key[i++]);
  ++i;
  while (i < key.size() && key[i] != 0x01) w.cases.push_back(key[i++]);
  ++i;
  // A weight the key leaves out is plain; a character without a primary
  // weight (a voiced mark) keeps its diacritic weight.
  const size_t slots = std::max<size_t>(w.primary.size(), w.diacritics.empty() ? 0 : 1);
  w.diacritics.resize(slots, kPlainDiacritic);
  w.cases.resize(slots, kPlainCase);
  if (i < key.size() && key[i] != 0x01) {
    w.kana = true;
    // Run 1: the small mark. Run 2: the repeat marks, 02, the katakana
    // mark. Run 3: the half-width mark.
    if (key[i] != 0xFF) w.small = key[i++];
    while (i < key.size() && key[i] != 0xFF) ++i;
    ++i;
    while (i < key.size() && key[i] != 0x02 && key[i] != 0xFF) ++i;
    if (i < key.size() && key[i] == 0x02) ++i;
    if (i < key.size() && key[i] != 0xFF) w.katakana = key[i++];
    while (i < key.size() && key[i] != 0xFF) ++i;
    ++i;
    if (i < key.size() && key[i] != 0xFF) w.halfWidth = key[i++];
    while (i < key.size() && key[i] != 0x01) ++i;
  }
  ++i;
  for (; i + 3 < key.size(); i += 4) w.special.push_back(static_cast<uint16_t>(key[i + 2] * 256 + key[i + 3]));
  return w;
}

// The weights of every code page 932 character, by code (lead * 256 +
// trail, or the byte); null for a code that is no character.
class WeightsTable {
 public:
  WeightsTable() : index_(0x10000, -1) {
    rows_.reserve(sizeof kTable / sizeof kTable[0]);
    for (const CodePage932Character& row : kTable) {
      index_[row.code] = static_cast<int16_t>(rows_.size());
      rows_.push_back(weightsFrom(row));
    }
  }
  const Weights* find(unsigned code) const {
    return code < index_.size() && index_[code] >= 0 ? &rows_[static_cast<size_t>(index_[code])] : nullptr;
  }

 private:
  std::vector<int16_t> index_;
  std::vector<Weights> rows_;
};

const WeightsTable& weightsTable() {
  static const WeightsTable table;
  return table;
}

// ー (0x815B), ― (0x815C, which Windows weighs as ー) and the half-width ｰ
// (0xB0).
bool isLongVowelMark(unsigned code) { return code == 0x815B || code == 0x815C || code == 0xB0; }
// ヾ (0x8153) and ゞ (0x8155); ヽ and ゝ are 0x8152 and 0x8154.
bool isVoicedIterationMark(unsigned code) { return code == 0x8153 || code == 0x8155; }
// 々 (0x8158).
bool isIdeographIterationMark(unsigned code) { return code == 0x8158; }

// The key of a text, level by level, as it is built character by
// character. Invariants: `primary` holds primaryCount weights; `diacritic`
// and `caseWeight` one entry per weight (`diacritic` one more when a voiced
// mark came first); the four kana runs one entry per kana or repeat mark
// after a kana; `special` a position and a weight per hyphen-like
// character. The "previous" fields describe the last character that was no
// repeat mark.
struct KeyBuilder {
  std::string primary;
  size_t primaryCount = 0;
  std::vector<uint8_t> diacritic;
  std::vector<uint8_t> caseWeight;
  std::vector<uint8_t> small;
  std::vector<uint8_t> repeat;
  std::vector<uint8_t> katakana;
  std::vector<uint8_t> halfWidth;
  std::vector<uint16_t> special;  // position, weight, position, weight...
  bool anyKana = false;

  // The character before, as it weighed (a repeat mark takes its place).
  bool havePrevious = false;
  bool previousRepeatable = false;  // one primary weight
  std::string previousPrimary;
  std::string previousVowel;
  uint8_t previousDiacritic = kPlainDiacritic;
  bool previousKana = false;
  uint8_t previousSmall = kPlainSmall;
  uint8_t previousKatakana = kPlainKatakana;
  uint8_t previousHalfWidth = kPlainWidth;

  void weigh(const std::string& weight, uint8_t diacriticWeight, uint8_t caseValue) {
    primary += weight;
    ++primaryCount;
    diacritic.push_back(diacriticWeight);
    caseWeight.push_back(caseValue);
  }

  void kanaMarks(uint8_t repeatMark, uint8_t smallMark, uint8_t katakanaMark, uint8_t halfWidthMark) {
    anyKana = true;
    repeat.push_back(repeatMark);
    small.push_back(smallMark);
    katakana.push_back(katakanaMark);
    halfWidth.push_back(halfWidthMark);
  }

  void add(unsigned code, const Weights& w) {
    const bool repeatMark = w.primary.size() == 1 && w.primary[0] == kNoPrimary;
    if (repeatMark && havePrevious && previousRepeatable) {
      // ー takes the vowel of the kana before it (or the weight of another
      // character); ゝ, ヽ and 々 repeat the character before them. Either
      // way "before" is the last character that is no repeat mark.
      const bool longVowel = isLongVowelMark(code);
      const std::string& weight = longVowel && previousKana ? previousVowel : previousPrimary;
      // After a kana: ゞ and ヾ voice it, 々 weighs as a repeat of its own,
      // the others are plain; after anything else every mark repeats the
      // character's own diacritic weight (not a voiced mark added to it,
      // and not its case).
      uint8_t diacriticWeight = previousKana ? kPlainDiacritic : previousDiacritic;
      if (previousKana && isVoicedIterationMark(code)) diacriticWeight = 0x03;
      if (previousKana && isIdeographIterationMark(code)) diacriticWeight = 0x05;
      weigh(weight, diacriticWeight, kPlainCase);
      if (previousKana) {
        // ー keeps its own width (ｰ is half width); the repeat marks take
        // everything from the kana.
        kanaMarks(longVowel ? kLongVowelRepeat : kIterationRepeat, previousSmall, previousKatakana,
                  longVowel ? (code == 0xB0 ? kHalfWidth : kPlainWidth) : previousHalfWidth);
      }
      return;
    }
    if (repeatMark) {
      // With nothing before it (or after a character of several weights),
      // a repeat mark weighs only its own primary weight, and nothing on
      // the later levels.
      primary += kNoPrimary;
      ++primaryCount;
      return;
    }
    if (w.primary.empty()) {
      for (const uint16_t weight : w.special) {
        special.push_back(static_cast<uint16_t>(0xFFFF - primaryCount));
        special.push_back(weight);
      }
      // A repeat mark after a hyphen-like character weighs as the
      // character's own weight (0x06 and its special weight's first byte).
      if (!w.special.empty()) {
        havePrevious = true;
        previousRepeatable = true;
        previousPrimary = std::string{'\x06', static_cast<char>(w.special[0] >> 8)};
        previousVowel = previousPrimary;
        previousDiacritic = kPlainDiacritic;
        previousKana = false;
      }
      // A voiced or semi-voiced mark adds to the character before it.
      // Before any weighed character it has a place of its own on the
      // diacritic level only.
      const uint8_t mark = w.diacritics.empty() ? kPlainDiacritic : w.diacritics[0];
      if (w.special.empty() && mark != kPlainDiacritic) {
        if (diacritic.empty()) {
          diacritic.push_back(mark);
        } else {
          diacritic.back() = static_cast<uint8_t>(diacritic.back() + mark);
        }
      }
      return;
    }
    for (size_t i = 0; i < w.primary.size(); ++i) weigh(w.primary[i], w.diacritics[i], w.cases[i]);
    if (w.kana) kanaMarks(kPlainRepeat, w.small, w.katakana, w.halfWidth);
    havePrevious = true;
    previousRepeatable = w.primary.size() == 1;
    previousPrimary = w.primary.back();
    previousVowel = w.primary.back();
    if (w.vowelAfter != 0) {
      previousVowel = std::string{static_cast<char>(w.vowelAfter >> 8), static_cast<char>(w.vowelAfter & 0xFF)};
    }
    previousDiacritic = w.diacritics.back();
    previousKana = w.kana;
    previousSmall = w.small;
    previousKatakana = w.katakana;
    previousHalfWidth = w.halfWidth;
  }

  static void appendTrimmed(std::string& key, const std::vector<uint8_t>& run, uint8_t plain) {
    size_t end = run.size();
    while (end > 0 && run[end - 1] == plain) --end;
    for (size_t i = 0; i < end; ++i) key += static_cast<char>(run[i]);
  }

  std::string key() const {
    std::string out = primary;
    out += '\x01';
    appendTrimmed(out, diacritic, kPlainDiacritic);
    out += '\x01';
    appendTrimmed(out, caseWeight, kPlainCase);
    out += '\x01';
    if (anyKana) {
      appendTrimmed(out, small, kPlainSmall);
      out += '\xFF';
      appendTrimmed(out, repeat, kPlainRepeat);
      out += '\x02';
      appendTrimmed(out, katakana, kPlainKatakana);
      out += '\xFF';
      appendTrimmed(out, halfWidth, kPlainWidth);
      out += '\xFF';
    }
    out += '\x01';
    for (const uint16_t value : special) {
      out += static_cast<char>(value >> 8);
      out += static_cast<char>(value & 0xFF);
    }
    return out;
  }
};

}  // namespace

const CodePage932Character* codePage932Characters(size_t* count) {
  *count = sizeof kTable / sizeof kTable[0];
  return kTable;
}

std::string japaneseSortKey(const char* text) {
  const WeightsTable& table = weightsTable();
  const Weights* defaultCharacter = table.find(kDefaultCharacter);
  KeyBuilder builder;
  for (const char* p = text != nullptr ? text : ""; *p != '\0';) {
    const char* next = charNext(p);
    const unsigned code = next - p == 2 ? static_cast<unsigned char>(p[0]) * 256u + static_cast<unsigned char>(p[1])
                                        : static_cast<unsigned char>(p[0]);
    // A byte sequence that is no character reads as the code page's
    // default character, ・, as MultiByteToWideChar gives it.
    const Weights* weights = table.find(code);
    builder.add(code, weights != nullptr ? *weights : *defaultCharacter);
    p = next;
  }
  return builder.key();
}

int compareJapanese(const char* a, const char* b) {
  const std::string keyA = japaneseSortKey(a);
  const std::string keyB = japaneseSortKey(b);
  const int order = keyA.compare(keyB);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

}  // namespace platform
