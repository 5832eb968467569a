// The handles the C interface gives out. A handle is not the address of the
// open file's state but a number: the slot of this table that holds the
// state, and the slot's generation when the handle was made. Closing bumps
// the generation, so a closed handle, or any value that this table never
// gave, is found to be no handle at all, and the caller gets a clear answer
// instead of a read of freed memory.
//
// Encoding, in a uintptr_t: the low kSlotBits bits hold slot + 1 (never 0,
// so no handle is NULL), the bits above hold the generation. With 16 slot
// bits a 32-bit build has 16 bits of generation: a closed handle is told
// apart from the handles later made in its slot for the next 65535 of
// them. Freed slots are taken again oldest first, so that a slot's
// generation moves as slowly as the program's handles allow.
//
// Threads: add and remove lock; find does not (two atomic loads), so reads
// of different handles on different threads never wait for each other.
// find of a handle that another thread is removing at the same moment may
// give either answer; removing and using one handle at once is the
// caller's fault, as with any handle.
//
// The table owns nothing: remove gives the object back to be deleted.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <new>

namespace ocdata {

template <typename T, unsigned kSlotBits = 16>
class HandleTable {
  static_assert(kSlotBits >= 2 && kSlotBits <= 16, "slot numbers fit the low bits of a 32-bit handle");

 public:
  // Slot numbers 0 .. kCapacity - 1; slot + 1 must fit kSlotBits bits.
  static constexpr uint32_t kCapacity = (1u << kSlotBits) - 1;

  HandleTable() = default;
  ~HandleTable() {
    for (std::atomic<Group*>& group : groups_) delete group.load(std::memory_order_relaxed);
  }
  HandleTable(const HandleTable&) = delete;
  HandleTable& operator=(const HandleTable&) = delete;

  // A new handle for `object` (not null), or 0 when every slot is taken or
  // memory for a new group of slots runs out.
  uintptr_t add(T* object) {
    std::lock_guard<std::mutex> lock(mutex_);
    uint32_t slot;
    if (!freed_.empty()) {
      slot = freed_.front();
      freed_.pop_front();
    } else if (used_ < kCapacity) {
      slot = used_;
      if (!ensureGroup(slot)) return 0;
      ++used_;
    } else {
      return 0;
    }
    Slot& s = slotAt(slot);
    s.object.store(object, std::memory_order_release);
    return encode(slot, s.generation.load(std::memory_order_relaxed));
  }

  // The object of a live handle; null for anything else.
  T* find(uintptr_t handle) const {
    const Slot* s = slotOf(handle);
    if (s == nullptr) return nullptr;
    // The object first: an object stored by a later add is seen only with
    // the generation its slot's remove left, which the stale handle lacks.
    T* object = s->object.load(std::memory_order_acquire);
    if (s->generation.load(std::memory_order_acquire) != generationOf(handle)) return nullptr;
    return object;
  }

  // Ends a live handle and gives its object back; null (and nothing
  // changes) for anything else.
  T* remove(uintptr_t handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    T* object = find(handle);
    if (object == nullptr) return nullptr;
    Slot& s = *const_cast<Slot*>(slotOf(handle));
    s.object.store(nullptr, std::memory_order_release);
    uintptr_t next = (generationOf(handle) + 1) & kGenerationMask;
    if (next == 0) next = 1;
    s.generation.store(next, std::memory_order_release);
    try {
      freed_.push_back(static_cast<uint32_t>((handle & kSlotMask) - 1));
    } catch (...) {
      // The slot is lost to later handles, which is all that memory
      // running out costs here: the handle is closed all the same.
    }
    return object;
  }

 private:
  static constexpr uintptr_t kSlotMask = (uintptr_t{1} << kSlotBits) - 1;
  static constexpr uintptr_t kGenerationMask = ~uintptr_t{0} >> kSlotBits;
  // Slots come in groups, made when first needed and kept for the life of
  // the process, so that find can read any slot without a lock.
  static constexpr uint32_t kGroupSize = 256;
  static constexpr uint32_t kGroups = (kCapacity + kGroupSize - 1) / kGroupSize;

  struct Slot {
    std::atomic<uintptr_t> generation{1};
    std::atomic<T*> object{nullptr};
  };
  using Group = std::array<Slot, kGroupSize>;

  static uintptr_t encode(uint32_t slot, uintptr_t generation) {
    return (generation << kSlotBits) | (uintptr_t{slot} + 1);
  }
  static uintptr_t generationOf(uintptr_t handle) { return handle >> kSlotBits; }

  bool ensureGroup(uint32_t slot) {
    std::atomic<Group*>& group = groups_[slot / kGroupSize];
    if (group.load(std::memory_order_relaxed) != nullptr) return true;
    Group* made = new (std::nothrow) Group();
    if (made == nullptr) return false;
    group.store(made, std::memory_order_release);
    return true;
  }

  Slot& slotAt(uint32_t slot) {
    return (*groups_[slot / kGroupSize].load(std::memory_order_relaxed))[slot % kGroupSize];
  }

  const Slot* slotOf(uintptr_t handle) const {
    const uintptr_t numbered = handle & kSlotMask;
    if (numbered == 0) return nullptr;
    const uintptr_t slot = numbered - 1;
    if (slot >= kCapacity) return nullptr;
    const Group* group = groups_[slot / kGroupSize].load(std::memory_order_acquire);
    if (group == nullptr) return nullptr;
    return &(*group)[slot % kGroupSize];
  }

  std::mutex mutex_;
  std::array<std::atomic<Group*>, kGroups> groups_{};
  uint32_t used_ = 0;             // slots handed out at least once
  std::deque<uint32_t> freed_;    // slots free again, oldest first
};

}  // namespace ocdata
