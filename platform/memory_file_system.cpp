/*
 * Keeps a tree of files and folders in memory and answers file calls from it, with Win32 error
 * codes, so that failures can be provoked and calls recorded. A path is first resolved to a full
 * one, then folded by keyOf into the key under which nodes_ holds its node. Streams and held files
 * keep that key, not the node, and look it up again when used. Calls that take part in the record
 * note themselves first, then ask the failure rule, and then do their work. Changes go through
 * touch, which numbers them in place of a clock.
 */
#include "platform/memory_file_system.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// The values of the Win32 errors of these names, passed to setLastError so that callers see the
// numbers Windows would give.
constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorPathNotFound = 3;
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorNoMoreFiles = 18;
constexpr uint32_t kErrorReadFault = 30;
constexpr uint32_t kErrorNegativeSeek = 131;
constexpr uint32_t kErrorAlreadyExists = 183;
constexpr uint32_t kAttributeArchive = 0x20u;

// The components of `path` split at its backslashes (a trail byte 0x5C is
// part of its character), empty ones dropped.
std::vector<std::string> componentsOf(const std::string& path) {
  // "C:\game\\a.pak" gives C:, game and a.pak. The text is walked with charNext because a
  // byte-wise search would also split inside a character such as 0x83 0x5C.
  std::vector<std::string> components;
  std::string current;
  for (const char* p = path.c_str(); *p != '\0';) {
    const char* next = charNext(p);
    if (*p == '\\') {
      if (!current.empty()) components.push_back(current);
      current.clear();
    } else {
      current.append(p, next);
    }
    p = next;
  }
  if (!current.empty()) components.push_back(current);
  return components;
}

// The start of the last component of a resolved path.
size_t lastComponentAt(const std::string& resolved) {
  // For "C:\game" this is 3, for "\a" 1, and for a path without a backslash 0; parentOf tells its
  // three cases apart by these values.
  size_t at = 0;
  for (const char* p = resolved.c_str(); *p != '\0'; p = charNext(p)) {
    if (*p == '\\') at = static_cast<size_t>(p - resolved.c_str()) + 1;
  }
  return at;
}

}  // namespace

// Serves both as an open stream and as a held file; a held file leaves `position` alone, since
// readHeld is given its offset. Because it names its file by key, a file that addFile puts in the
// same place is what later reads see, and a removed one has nothing to read.
struct MemoryFileSystem::Stream {
  std::string key;
  int64_t position = 0;
};

// The rest of a listing, over a snapshot taken by startListing: files added or removed later don't
// change it. `paths` and `entries` run in parallel, one path per entry, so one index serves both.
// It refers to its owner and must not outlive it.
class MemoryFileSystem::Listing final : public FolderListing {
 public:
  Listing(MemoryFileSystem& owner, std::vector<std::string> paths, std::vector<DirectoryEntry> entries)
      : owner_(owner), paths_(std::move(paths)), entries_(std::move(entries)) {}

  bool next(DirectoryEntry* entry) override {
    // Noted before the end is tested, so the call that finds no more entries is in the record too,
    // without a path.
    owner_.record("listNext", next_ < paths_.size() ? paths_[next_] : std::string());
    if (next_ >= entries_.size()) {
      setLastError(kErrorNoMoreFiles);
      return false;
    }
    // Asked only while an entry is left, so the rule gets a real path and the index is in range.
    if (const uint32_t error = owner_.failure(Call::listNext, paths_[next_])) {
      // A listing that failed has ended.
      next_ = entries_.size();
      setLastError(error);
      return false;
    }
    *entry = entries_[next_++];
    return true;
  }

 private:
  MemoryFileSystem& owner_;
  std::vector<std::string> paths_;
  std::vector<DirectoryEntry> entries_;
  size_t next_ = 1;  // the first came with the start
};

// Makes the nodes "C:" and "C:\game" as well, so relative paths have an existing folder from the
// start.
MemoryFileSystem::MemoryFileSystem() { setWorkingFolder("C:\\game"); }

// Both sets own their Streams, so what the caller never closed or released is freed here.
MemoryFileSystem::~MemoryFileSystem() {
  for (Stream* stream : streams_) delete stream;
  for (Stream* held : held_) delete held;
}

// ---- Paths ------------------------------------------------------------------

std::string MemoryFileSystem::resolve(const std::string& path) const {
  // With the working folder C:\game, "data/../a.pak" becomes "C:\game\data\..\a.pak" and then
  // "C:\game\a.pak". Letter case is kept; folding is left to keyOf. An empty path comes out as the
  // working folder itself, which is why several callers test for an empty path before they call
  // this.
  std::string text = path;
  // 0x2F is never the trail byte of a character.
  std::replace(text.begin(), text.end(), '/', '\\');
  const bool rooted = !text.empty() && text[0] == '\\';
  const bool drive = text.size() >= 2 && text[1] == ':';
  if (!rooted && !drive) text = workingFolder_ + "\\" + text;
  std::vector<std::string> kept;
  for (const std::string& component : componentsOf(text)) {
    if (component == ".") continue;
    if (component == "..") {
      // Not above the root or the drive.
      if (!kept.empty() && !(kept.size() == 1 && kept[0].size() == 2 && kept[0][1] == ':')) kept.pop_back();
      continue;
    }
    kept.push_back(component);
  }
  // `text` can't be empty here: an empty path has had the working folder and a backslash put
  // before it.
  std::string resolved = text[0] == '\\' ? "\\" : "";
  for (size_t i = 0; i < kept.size(); ++i) resolved += (i == 0 ? "" : "\\") + kept[i];
  return resolved;
}

// Folds A to Z of single-byte characters only. A trail byte may have the value of a letter: 0x83
// 0x41 and 0x83 0x61 are different characters and must keep different keys.
std::string MemoryFileSystem::keyOf(const std::string& resolved) {
  std::string key;
  for (const char* p = resolved.c_str(); *p != '\0';) {
    const char* next = charNext(p);
    if (next == p + 1 && *p >= 'A' && *p <= 'Z') {
      key += static_cast<char>(*p - 'A' + 'a');
    } else {
      key.append(p, next);
    }
    p = next;
  }
  return key;
}

std::string MemoryFileSystem::parentOf(const std::string& resolved) {
  // "C:\game" gives "C:", "\a" gives "\", and "C:" gives the empty path. "\" gives itself, so a
  // walk up the parents has to stop there by its own test.
  const size_t at = lastComponentAt(resolved);
  if (at == 0) return std::string();
  return at == 1 ? std::string("\\") : resolved.substr(0, at - 1);
}

std::string MemoryFileSystem::fromHost(const HostPath& path) const {
  std::string text;
  // A path without an exact code page 932 form becomes the empty path, which find never finds, so
  // it fails as a path that isn't there.
  if (!exact932FromHostPath(path, &text)) return std::string();
  return resolve(text);
}

// The pointer leads into nodes_, so it is no longer valid once remove has erased that entry.
MemoryFileSystem::Node* MemoryFileSystem::find(const std::string& resolved) {
  if (resolved.empty()) return nullptr;
  const auto it = nodes_.find(keyOf(resolved));
  return it != nodes_.end() ? &it->second : nullptr;
}

const MemoryFileSystem::Node* MemoryFileSystem::find(const std::string& resolved) const {
  return const_cast<MemoryFileSystem*>(this)->find(resolved);
}

void MemoryFileSystem::makeFolders(const std::string& resolved) {
  // The two ends of the parent chain. Without the test for "\", its own parent, the recursion
  // would not end.
  if (resolved.empty() || resolved == "\\") return;
  // An existing node ends the climb. A file found here turns into a folder; its bytes stay in the
  // node, but contents and stampOfNode no longer show them.
  if (Node* node = find(resolved)) {
    node->folder = true;
    return;
  }
  // Parents come first, so that touch below finds the parent and stamps it as changed by the new
  // entry.
  makeFolders(parentOf(resolved));
  Node folder;
  folder.folder = true;
  folder.path = resolved;
  folder.identity = ++made_;
  nodes_[keyOf(resolved)] = folder;
  touch(resolved);
}

// `changes_` stands in for the time: a later change has a higher number, and a node and its parent
// folder get the same one. After remove the node is gone and just the folder is stamped.
void MemoryFileSystem::touch(const std::string& resolved) {
  ++changes_;
  if (Node* node = find(resolved)) node->written = changes_;
  if (Node* folder = find(parentOf(resolved))) folder->written = changes_;
}

// ---- What is there -------------------------------------------------------------

void MemoryFileSystem::addFile(const std::string& path, const std::string& bytes) {
  const std::string resolved = resolve(path);
  // The node is replaced whole, so a limit set by cutReadsAt is lost with the old one; set the
  // limit after adding the file.
  makeFolders(parentOf(resolved));
  Node file;
  file.path = resolved;
  file.bytes = bytes;
  // Another file in its place, as a rename over the old one makes.
  file.identity = ++made_;
  nodes_[keyOf(resolved)] = file;
  touch(resolved);
}

void MemoryFileSystem::addFolder(const std::string& path) { makeFolders(resolve(path)); }

void MemoryFileSystem::remove(const std::string& path) {
  const std::string resolved = resolve(path);
  nodes_.erase(keyOf(resolved));
  touch(resolved);
}

void MemoryFileSystem::setWorkingFolder(const std::string& path) {
  workingFolder_ = path;
  workingFolder_ = resolve(path);
  makeFolders(workingFolder_);
}

std::string MemoryFileSystem::contents(const std::string& path) const {
  const Node* node = find(resolve(path));
  // A missing file, a folder and an empty file all give an empty string. Neither this nor exists
  // is recorded or subject to the failure rule.
  return node != nullptr && !node->folder ? node->bytes : std::string();
}

bool MemoryFileSystem::exists(const std::string& path) const { return find(resolve(path)) != nullptr; }

// ---- Failures and the record ---------------------------------------------------------

void MemoryFileSystem::failWhen(FailureRule rule) { rule_ = std::move(rule); }

void MemoryFileSystem::cutReadsAt(const std::string& path, uint64_t offset) {
  // Does nothing if the path isn't there yet. The file keeps its full size in stamps and for seek;
  // only read and readHeld stop at the limit.
  if (Node* node = find(resolve(path))) node->readableBytes = offset;
}

uint32_t MemoryFileSystem::failure(Call call, const std::string& path) const {
  // The rule's answer is both the verdict and the code for setLastError: 0 lets the call go on,
  // and without a rule nothing fails.
  return rule_ ? rule_(call, path) : 0;
}

void MemoryFileSystem::record(const char* call, const std::string& path, const char* extra) {
  if (!recording_) return;
  // A line reads like "openStream C:\game\a.pak rb": the call, the resolved path if there is one,
  // then the extra text.
  std::string line = call;
  if (!path.empty()) line += " " + path;
  if (extra != nullptr) line += std::string(" ") + extra;
  calls_.push_back(line);
}

// ---- FileSystem ---------------------------------------------------------------------

uint32_t MemoryFileSystem::attributesOf(const std::string& resolved) {
  record("fileAttributes", resolved);
  if (const uint32_t error = failure(Call::fileAttributes, resolved)) {
    setLastError(error);
    return kInvalidFileAttributes;
  }
  const Node* node = find(resolved);
  if (node == nullptr) {
    // Tells a missing name in an existing folder (2) from a missing folder (3), as Windows does.
    const Node* parent = find(parentOf(resolved));
    setLastError(parent != nullptr && parent->folder ? kErrorFileNotFound : kErrorPathNotFound);
    return kInvalidFileAttributes;
  }
  return node->folder ? kAttributeDirectory : kAttributeArchive;
}

uint32_t MemoryFileSystem::fileAttributes(const char* path) {
  // Null and empty stay empty instead of being resolved, which would give the attributes of the
  // working folder.
  return attributesOf(path != nullptr && *path != '\0' ? resolve(path) : std::string());
}

uint32_t MemoryFileSystem::fileAttributes(const HostPath& path) { return attributesOf(fromHost(path)); }

bool MemoryFileSystem::probeVolume(const char* root) {
  // "C:\" resolves to "C:", the node makeFolders made for the drive.
  const std::string resolved = resolve(root != nullptr ? root : "");
  record("probeVolume", resolved);
  if (const uint32_t error = failure(Call::probeVolume, resolved)) {
    setLastError(error);
    return false;
  }
  const Node* node = find(resolved);
  return node != nullptr && node->folder;
}

bool MemoryFileSystem::createDirectory(const char* path) {
  const std::string resolved = resolve(path != nullptr ? path : "");
  record("createDirectory", resolved);
  if (const uint32_t error = failure(Call::createDirectory, resolved)) {
    setLastError(error);
    return false;
  }
  if (find(resolved) != nullptr) {
    setLastError(kErrorAlreadyExists);
    return false;
  }
  // The parent must exist already, so makeFolders below adds exactly one folder, unlike addFolder,
  // which makes the whole chain.
  const Node* parent = find(parentOf(resolved));
  if (parent == nullptr || !parent->folder) {
    setLastError(kErrorPathNotFound);
    return false;
  }
  makeFolders(resolved);
  return true;
}

bool MemoryFileSystem::workingFolder(HostPath* out) {
  record("workingFolder", std::string());
  // Cleared before the rule is asked, so a failed call leaves an empty path and not an old one.
  out->clear();
  if (const uint32_t error = failure(Call::workingFolder, std::string())) {
    setLastError(error);
    return false;
  }
  *out = hostPathFrom932(workingFolder_.c_str());
  return true;
}

FILE* MemoryFileSystem::open(const std::string& resolved, const char* mode) {
  record("openStream", resolved, mode);
  if (const uint32_t error = failure(Call::openStream, resolved)) {
    setLastError(error);
    return nullptr;
  }
  Node* node = find(resolved);
  const Node* parent = find(parentOf(resolved));
  if (node != nullptr && node->folder) {
    setLastError(kErrorAccessDenied);
    return nullptr;
  }
  // Just the first letter of the mode counts: "w" and "a" may create a file, while "r+" needs one
  // that exists.
  const bool creates = mode != nullptr && (mode[0] == 'w' || mode[0] == 'a');
  if (node == nullptr) {
    if (!creates || parent == nullptr || !parent->folder) {
      setLastError(parent != nullptr && parent->folder ? kErrorFileNotFound : kErrorPathNotFound);
      return nullptr;
    }
    Node file;
    file.path = resolved;
    file.identity = ++made_;
    node = &(nodes_[keyOf(resolved)] = file);
    touch(resolved);
  } else if (mode[0] == 'w') {
    // The node stays, so its identity does too; a truncated file differs from the old one in
    // `written` and size, whereas addFile gives a new identity.
    node->bytes.clear();
    touch(resolved);
  }
  auto* stream = new Stream;
  stream->key = keyOf(resolved);
  streams_.insert(stream);
  // The FILE* is a mere token for the Stream: it may go back to this object's methods, but never
  // to the C library.
  return reinterpret_cast<FILE*>(stream);
}

FILE* MemoryFileSystem::openStream(const char* path, const char* mode) {
  return open(path != nullptr && *path != '\0' ? resolve(path) : std::string(), mode);
}

FILE* MemoryFileSystem::openStream(const HostPath& path, const char* mode) { return open(fromHost(path), mode); }

MemoryFileSystem::Stream* MemoryFileSystem::streamOf(FILE* stream) const {
  auto* own = reinterpret_cast<Stream*>(stream);
  // The pointer is looked up before anything is read through it, so a foreign or closed stream is
  // caught without touching its memory.
  if (streams_.count(own) == 0) {
    // A stream of another file system, or one closed already: the caller's
    // fault, which no test may pass over.
    fprintf(stderr, "MemoryFileSystem: not a stream of this file system\n");
    abort();
  }
  return own;
}

size_t MemoryFileSystem::read(FILE* stream, void* dest, size_t count) {
  Stream* own = streamOf(stream);
  const auto it = nodes_.find(own->key);
  // A file removed, or turned into a folder, since it was opened reads as empty, without a record
  // or a question to the rule.
  if (it == nodes_.end() || it->second.folder) return 0;
  const Node& node = it->second;
  record("read", node.path);
  if (const uint32_t error = failure(Call::read, node.path)) {
    setLastError(error);
    return 0;
  }
  const uint64_t size = node.bytes.size();
  // Of 100 bytes cut at 60, a read of 20 at position 50 delivers 10, moves to 60 and sets the read
  // fault, as bytes remain that can't be reached. Without the cut, a read of 20 at 95 delivers 5
  // and sets no error: that is the plain end of the file.
  const uint64_t readable = std::min<uint64_t>(size, node.readableBytes);
  const uint64_t at = static_cast<uint64_t>(own->position);
  const size_t delivered = at < readable ? static_cast<size_t>(std::min<uint64_t>(count, readable - at)) : 0;
  if (delivered > 0) memcpy(dest, node.bytes.data() + at, delivered);
  own->position += static_cast<int64_t>(delivered);
  if (delivered < count && readable < size && at + delivered < size) setLastError(kErrorReadFault);
  return delivered;
}

int MemoryFileSystem::seek(FILE* stream, long offset, int whence) {
  Stream* own = streamOf(stream);
  const auto it = nodes_.find(own->key);
  const std::string path = it != nodes_.end() ? it->second.path : std::string();
  record("seek", path);
  if (const uint32_t error = failure(Call::seek, path)) {
    setLastError(error);
    return -1;
  }
  // A removed file counts as having no bytes, so SEEK_END then means position 0.
  const int64_t size = it != nodes_.end() ? static_cast<int64_t>(it->second.bytes.size()) : 0;
  const int64_t base = whence == SEEK_END ? size : whence == SEEK_CUR ? own->position : 0;
  const int64_t target = base + offset;
  // A target before the start fails and leaves the position as it was. One past the end is
  // accepted, and read then delivers nothing.
  if (target < 0) {
    setLastError(kErrorNegativeSeek);
    return -1;
  }
  own->position = target;
  return 0;
}

long MemoryFileSystem::tell(FILE* stream) { return static_cast<long>(streamOf(stream)->position); }

void MemoryFileSystem::close(FILE* stream) {
  Stream* own = streamOf(stream);
  // Taken out of the set before it is freed, so a second close of the same stream ends in
  // streamOf's abort.
  streams_.erase(own);
  delete own;
}

// Takes the snapshot: the first match goes to `first`, and the Listing hands out the others from
// index 1. Wildcards count in the last component alone; "C:\game\*.pak" lists the folder "C:\game"
// by "*.pak".
std::unique_ptr<FolderListing> MemoryFileSystem::startListing(const std::string& resolvedPattern,
                                                              DirectoryEntry* first) {
  record("list", resolvedPattern);
  if (const uint32_t error = failure(Call::list, resolvedPattern)) {
    setLastError(error);
    return nullptr;
  }
  const std::string folder = parentOf(resolvedPattern);
  const Node* folderNode = find(folder);
  if (resolvedPattern.empty() || folderNode == nullptr || !folderNode->folder) {
    setLastError(kErrorPathNotFound);
    return nullptr;
  }
  const std::string namePattern = resolvedPattern.substr(lastComponentAt(resolvedPattern));
  const std::string folderKey = keyOf(folder);
  std::vector<std::string> paths;
  std::vector<DirectoryEntry> entries;
  // The map's order is the order of the folded names.
  for (const auto& item : nodes_) {
    const Node& node = item.second;
    // Keeps direct children only, and compares keys so that the case of the folder's name doesn't
    // matter. The second test leaves out the folder itself, as "\" is its own parent.
    if (keyOf(parentOf(node.path)) != folderKey || node.path == folder) continue;
    const std::string name = node.path.substr(lastComponentAt(node.path));
    // A name that doesn't fit the entry with its final 0 is left out rather than cut short, since
    // a cut name would name no file.
    if (name.size() >= sizeof first->name || !matchesWildcard(namePattern.c_str(), name.c_str())) continue;
    DirectoryEntry entry{};
    memcpy(entry.name, name.c_str(), name.size() + 1);
    entry.attributes = node.folder ? kAttributeDirectory : kAttributeArchive;
    entries.push_back(entry);
    paths.push_back(node.path);
  }
  // No match is a failure, not an empty listing, so a Listing always has its entry 0.
  if (entries.empty()) {
    setLastError(kErrorFileNotFound);
    return nullptr;
  }
  *first = entries[0];
  return std::unique_ptr<FolderListing>(new Listing(*this, std::move(paths), std::move(entries)));
}

std::unique_ptr<FolderListing> MemoryFileSystem::list(const char* pattern, DirectoryEntry* first) {
  return startListing(pattern != nullptr && *pattern != '\0' ? resolve(pattern) : std::string(), first);
}

std::unique_ptr<FolderListing> MemoryFileSystem::list(const HostPath& pattern, DirectoryEntry* first) {
  return startListing(fromHost(pattern), first);
}

// ---- Held files ---------------------------------------------------------------------

FileStamp MemoryFileSystem::stampOfNode(const Node* node) const {
  // A null node gives the stamp as constructed, so callers can pass the result of a lookup
  // straight on.
  FileStamp stamp;
  if (node == nullptr) return stamp;
  stamp.exists = true;
  stamp.directory = node->folder;
  stamp.size = node->folder ? 0 : node->bytes.size();
  stamp.written = node->written;
  stamp.identity = node->identity;
  return stamp;
}

MemoryFileSystem::Stream* MemoryFileSystem::heldOf(HeldFile file) const {
  // Held files have a set of their own, so an open stream isn't taken for one, nor the other way
  // round.
  auto* own = reinterpret_cast<Stream*>(file);
  if (held_.count(own) == 0) {
    fprintf(stderr, "MemoryFileSystem: not a held file of this file system\n");
    abort();
  }
  return own;
}

// The flag about writers is ignored: addFile and remove still change a file while it is held.
HeldFile MemoryFileSystem::holdFile(const char* path, bool, HoldFailure* why, FileStamp* stamp) {
  const std::string resolved = path != nullptr && *path != '\0' ? resolve(path) : std::string();
  record("holdFile", resolved);
  if (const uint32_t error = failure(Call::holdFile, resolved)) {
    // The rule chooses the reason by its code: 4 gives tooMany, 32 inUse and any other denied, in
    // line with the Win32 errors for too many open files and a sharing violation.
    setLastError(error);
    *why = error == 4 ? HoldFailure::tooMany : error == 32 ? HoldFailure::inUse : HoldFailure::denied;
    return kNoHeldFile;
  }
  const Node* node = find(resolved);
  if (node == nullptr || node->folder) {
    // A folder and an absent file both count as missing; the last error alone tells them apart.
    setLastError(node != nullptr ? kErrorAccessDenied : kErrorFileNotFound);
    *why = HoldFailure::missing;
    return kNoHeldFile;
  }
  auto* held = new Stream;
  held->key = keyOf(resolved);
  held_.insert(held);
  if (stamp != nullptr) *stamp = stampOfNode(node);
  *why = HoldFailure::none;
  return reinterpret_cast<HeldFile>(held);
}

FileStamp MemoryFileSystem::stampOf(const char* path) {
  const std::string resolved = path != nullptr && *path != '\0' ? resolve(path) : std::string();
  return stampOfNode(find(resolved));
}

FileStamp MemoryFileSystem::stampOfHeld(HeldFile file) {
  // Stamps what is at the path now. After addFile the identity differs from the one holdFile gave,
  // which shows that the file was replaced.
  const auto it = nodes_.find(heldOf(file)->key);
  return stampOfNode(it != nodes_.end() ? &it->second : nullptr);
}

size_t MemoryFileSystem::readHeld(HeldFile file, uint64_t offset, void* dest, size_t count) {
  const auto it = nodes_.find(heldOf(file)->key);
  if (it == nodes_.end() || it->second.folder) return 0;
  const Node& node = it->second;
  record("readHeld", node.path);
  if (const uint32_t error = failure(Call::readHeld, node.path)) {
    setLastError(error);
    return 0;
  }
  const uint64_t size = node.bytes.size();
  const uint64_t readable = std::min<uint64_t>(size, node.readableBytes);
  // The same limits and read fault as in read, but from the caller's offset, so calls don't depend
  // on the one before.
  const size_t delivered = offset < readable ? static_cast<size_t>(std::min<uint64_t>(count, readable - offset)) : 0;
  if (delivered > 0) memcpy(dest, node.bytes.data() + offset, delivered);
  if (delivered < count && readable < size && offset + delivered < size) setLastError(kErrorReadFault);
  return delivered;
}

void MemoryFileSystem::releaseHeld(HeldFile file) {
  // Releasing kNoHeldFile is allowed, so a failed hold needs no test by the caller; a second
  // release of a real one aborts in heldOf.
  if (file == kNoHeldFile) return;
  Stream* own = heldOf(file);
  held_.erase(own);
  delete own;
}

}  // namespace platform
