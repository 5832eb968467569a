#include "tools/pakw/archive_model.h"

#include <windows.h>

#include <algorithm>
#include <map>

#include "tools/pakw/wide_text.h"

namespace pakw {

namespace {

// Names compare as Explorer's folders show them: without regard to case,
// by code point otherwise, whatever the user's locale.
int compareNames(const std::wstring& a, const std::wstring& b) {
  const int order = CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                         static_cast<int>(b.size()), TRUE);
  if (order != CSTR_EQUAL) return order == CSTR_LESS_THAN ? -1 : 1;
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

}  // namespace

void ArchiveModel::load(Listing listing, const std::wstring& fileName) {
  listing_ = std::move(listing);
  names_.clear();
  folders_.clear();
  folders_.push_back({L"", fileName, 0});
  std::map<std::wstring, size_t> known;
  std::vector<std::wstring> paths;
  for (const ArchiveEntry& entry : listing_.entries) {
    names_.push_back(wideFromStored(entry.name));
    // Split after conversion: in code page 932 a '\' byte may be the second
    // half of a character.
    const std::wstring& name = names_.back();
    for (size_t at = name.find(L'\\'); at != std::wstring::npos; at = name.find(L'\\', at + 1)) {
      known.emplace(name.substr(0, at + 1), 0);
    }
  }
  // The map's order puts every folder after its parent.
  for (auto& [path, number] : known) {
    number = folders_.size();
    const size_t cut = path.rfind(L'\\', path.size() - 2);
    const std::wstring parentPath = cut == std::wstring::npos ? L"" : path.substr(0, cut + 1);
    const size_t parent = parentPath.empty() ? 0 : known[parentPath];
    folders_.push_back({path, path.substr(parentPath.size(), path.size() - parentPath.size() - 1), parent});
  }
  column_ = Column::Name;
  ascending_ = true;
  sorted_ = false;
  showFolder(0);
}

void ArchiveModel::showFolder(size_t folder) {
  folder_ = folder < folders_.size() ? folder : 0;
  const std::wstring& prefix = folders_[folder_].path;
  rows_.clear();
  for (size_t i = 0; i < names_.size(); ++i) {
    if (names_[i].compare(0, prefix.size(), prefix) == 0) rows_.push_back(i);
  }
  order();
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
        order = compareNames(names_[a], names_[b]);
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
