#include "tools/pakw/archive_model.h"

#include <windows.h>

#include <algorithm>
#include <functional>
#include <map>

#include "tools/pak/host/entry_names.h"
#include "tools/pakw/wide_text.h"

namespace pakw {

namespace {

bool isDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Letters without regard to case, as Explorer's ordinal comparison folds
// them (its upper-case table).
std::wstring folded(const std::wstring& text) {
  std::wstring upper = text;
  if (!upper.empty()) CharUpperBuffW(&upper[0], static_cast<DWORD>(upper.size()));
  return upper;
}

}  // namespace

namespace {

// The natural order over names already folded (folded()): digits by value,
// the rest by code point. 0 when they are the same but for leading zeros.
int compareFoldedNatural(const std::wstring& a, const std::wstring& b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      // Two runs of digits: by value, so without their leading zeros the
      // longer run is the larger number.
      size_t endA = i;
      size_t endB = j;
      while (endA < a.size() && isDigit(a[endA])) ++endA;
      while (endB < b.size() && isDigit(b[endB])) ++endB;
      size_t startA = i;
      size_t startB = j;
      while (startA + 1 < endA && a[startA] == L'0') ++startA;
      while (startB + 1 < endB && b[startB] == L'0') ++startB;
      if (endA - startA != endB - startB) return endA - startA < endB - startB ? -1 : 1;
      const int digits = a.compare(startA, endA - startA, b, startB, endB - startB);
      if (digits != 0) return digits < 0 ? -1 : 1;
      i = endA;
      j = endB;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
  return 0;
}

// Names equal so far ("a01" and "a1", "A" and "a"): by code point, so
// that the order is total.
int byCodePoint(const std::wstring& a, const std::wstring& b) { return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1); }

}  // namespace

int compareNatural(const std::wstring& a, const std::wstring& b) {
  const int order = compareFoldedNatural(folded(a), folded(b));
  return order != 0 ? order : byCodePoint(a, b);
}

void ArchiveModel::load(Listing listing, const std::wstring& fileName) {
  listing_ = std::move(listing);
  names_.clear();
  folded_.clear();
  folderOf_.clear();
  folders_.clear();

  // The folders by their stored path. Split before conversion, by the code
  // page's own rules (nameComponents): a '\' byte may be the second half of
  // a character, and a byte shown escaped ("\x07") holds a '\' that is no
  // separator.
  struct Node {
    std::wstring label;
    std::string parent;
  };
  std::map<std::string, Node> nodes;
  std::vector<std::string> entryFolder;
  entryFolder.reserve(listing_.entries.size());
  for (const ArchiveEntry& entry : listing_.entries) {
    names_.push_back(wideFromStored(entry.name));
    folded_.push_back(folded(names_.back()));
    const std::vector<std::string> components = pak_tool::nameComponents(entry.name);
    std::string path;
    for (size_t c = 0; c + 1 < components.size(); ++c) {
      const std::string parent = path;
      path += components[c] + '\\';
      nodes.emplace(path, Node{wideFromStored(components[c]), parent});
    }
    entryFolder.push_back(path);
  }

  // Numbered parent first, each parent's folders by name.
  std::map<std::string, std::vector<std::string>> children;
  for (const auto& [path, node] : nodes) children[node.parent].push_back(path);
  std::map<std::string, size_t> numbers;
  folders_.push_back({"", L"", fileName, 0});
  numbers[""] = 0;
  std::function<void(const std::string&)> number = [&](const std::string& parent) {
    auto found = children.find(parent);
    if (found == children.end()) return;
    std::vector<std::string>& below = found->second;
    std::sort(below.begin(), below.end(), [&](const std::string& x, const std::string& y) {
      return compareNatural(nodes[x].label, nodes[y].label) < 0;
    });
    for (const std::string& path : below) {
      const size_t parentNumber = numbers[parent];
      numbers[path] = folders_.size();
      folders_.push_back({path, folders_[parentNumber].path + nodes[path].label + L'\\', nodes[path].label,
                          parentNumber});
      number(path);
    }
  };
  number("");
  for (const std::string& path : entryFolder) folderOf_.push_back(numbers[path]);

  filter_.clear();
  column_ = Column::Name;
  ascending_ = true;
  sorted_ = false;
  showFolder(0);
}

void ArchiveModel::showFolder(size_t folder) {
  folder_ = folder < folders_.size() ? folder : 0;
  select();
}

void ArchiveModel::filter(const std::wstring& text) {
  filter_ = text;
  select();
}

std::vector<bool> ArchiveModel::foldersBelow(size_t folder) const {
  // Parents come before their folders, so one pass marks every folder
  // below the one asked for.
  std::vector<bool> below(folders_.size(), false);
  for (size_t f = 0; f < folders_.size(); ++f) below[f] = f == folder || (f > 0 && below[folders_[f].parent]);
  return below;
}

std::vector<ArchiveEntry> ArchiveModel::entriesBelow(size_t folder) const {
  std::vector<ArchiveEntry> entries;
  if (folder >= folders_.size()) return entries;
  const std::vector<bool> below = foldersBelow(folder);
  for (size_t i = 0; i < listing_.entries.size(); ++i) {
    if (below[folderOf_[i]]) entries.push_back(listing_.entries[i]);
  }
  return entries;
}

void ArchiveModel::select() {
  const std::vector<bool> below = foldersBelow(folder_);
  const std::wstring wanted = folded(filter_);
  rows_.clear();
  for (size_t i = 0; i < names_.size(); ++i) {
    if (!below[folderOf_[i]]) continue;
    if (!wanted.empty() && folded_[i].find(wanted) == std::wstring::npos) continue;
    rows_.push_back(i);
  }
  order();
}

size_t ArchiveModel::rowOf(size_t entry) const {
  for (size_t row = 0; row < rows_.size(); ++row) {
    if (rows_[row] == entry) return row;
  }
  return static_cast<size_t>(-1);
}

void ArchiveModel::sortBy(Column column) {
  ascending_ = sorted_ && column == column_ ? !ascending_ : true;
  column_ = column;
  sorted_ = true;
  order();
}

void ArchiveModel::order() {
  if (!sorted_) return;
  auto less = [this](size_t a, size_t b) {
    const ArchiveEntry& x = listing_.entries[a];
    const ArchiveEntry& y = listing_.entries[b];
    int order = 0;
    switch (column_) {
      case Column::Name:
        order = compareFoldedNatural(folded_[a], folded_[b]);
        if (order == 0) order = byCodePoint(names_[a], names_[b]);
        break;
      case Column::Size:
        order = x.size < y.size ? -1 : (x.size > y.size ? 1 : 0);
        break;
      case Column::StoredSize:
        order = x.storedSize < y.storedSize ? -1 : (x.storedSize > y.storedSize ? 1 : 0);
        break;
      case Column::Compressed:
        order = static_cast<int>(x.compressed) - static_cast<int>(y.compressed);
        break;
    }
    // Ties keep the index order, whichever way the column runs.
    if (order == 0) return a < b;
    return ascending_ ? order < 0 : order > 0;
  };
  std::sort(rows_.begin(), rows_.end(), less);
}

uint64_t ArchiveModel::totalSize() const {
  uint64_t total = 0;
  for (const ArchiveEntry& entry : listing_.entries) total += entry.size;
  return total;
}

uint64_t ArchiveModel::totalStoredSize() const {
  uint64_t total = 0;
  for (const ArchiveEntry& entry : listing_.entries) total += entry.storedSize;
  return total;
}

}  // namespace pakw
