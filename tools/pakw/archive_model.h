// What the main window shows of an archive: its entries with their names
// as a person reads them, the folders those names make (for the tree), the
// rows of the folder chosen (every entry below it, whole names) that the
// filter lets through, and their order (by any column, either way).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/pakw/pak_operations.h"

namespace pakw {

enum class Column { Name, Size, StoredSize, Compressed };

struct Folder {
  std::string stored;  // "" for the archive itself, else "a\b\" as stored (with the separator)
  std::wstring path;   // the same as shown: each component converted on its own
  std::wstring label;  // its last component, or the archive's file name
  size_t parent = 0;   // for any folder but the first (the archive)
};

// Names in the order Explorer shows them: without regard to case, and a
// run of digits by its value ("clip2" before "clip10"); names equal so
// far by code point. Negative, 0 or positive.
int compareNatural(const std::wstring& a, const std::wstring& b);

class ArchiveModel {
 public:
  // Takes the listing; shows the archive's every entry, in index order.
  void load(Listing listing, const std::wstring& fileName);

  const Listing& listing() const { return listing_; }
  // Parents before their folders; the folders of one parent by name.
  const std::vector<Folder>& folders() const { return folders_; }

  // Shows the entries below folder number `folder`, in the order chosen.
  void showFolder(size_t folder);
  size_t shownFolder() const { return folder_; }
  // Shows only the rows whose name holds `text` without regard to case
  // (empty: every row).
  void filter(const std::wstring& text);
  const std::wstring& filterText() const { return filter_; }
  // Orders the rows by `column`; the same column again turns the order.
  void sortBy(Column column);
  Column sortColumn() const { return column_; }
  bool ascending() const { return ascending_; }
  // False until a column was chosen: the rows are in index order.
  bool sorted() const { return sorted_; }

  size_t rowCount() const { return rows_.size(); }
  const ArchiveEntry& entryAt(size_t row) const { return listing_.entries[rows_[row]]; }
  const std::wstring& nameAt(size_t row) const { return names_[rows_[row]]; }
  // The entry number (place in the listing) shown in `row`, and the row
  // that shows entry `entry` (npos: none).
  size_t entryNumberAt(size_t row) const { return rows_[row]; }
  size_t rowOf(size_t entry) const;
  // The entries below folder number `folder` (at any depth), in index
  // order, whatever the filter shows.
  std::vector<ArchiveEntry> entriesBelow(size_t folder) const;

  uint64_t totalSize() const;
  uint64_t totalStoredSize() const;

 private:
  // Of each folder, whether it is `folder` or lies below it.
  std::vector<bool> foldersBelow(size_t folder) const;
  void select();
  void order();

  Listing listing_;
  std::vector<std::wstring> names_;   // of each entry, as shown
  std::vector<std::wstring> folded_;  // the same, their letters folded (filter, order)
  std::vector<size_t> folderOf_;     // of each entry: the folder it lies in directly
  std::vector<Folder> folders_;
  std::vector<size_t> rows_;         // entry numbers shown
  size_t folder_ = 0;
  std::wstring filter_;
  Column column_ = Column::Name;
  bool ascending_ = true;
  bool sorted_ = false;              // false: index order, as loaded
};

}  // namespace pakw
