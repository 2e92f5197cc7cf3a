/*
 * Hands out slot memory by bumping a pointer through a list of blocks taken from
 * std::aligned_alloc. When a request does not fit in what is left of the current block, a new
 * block is added and that remainder is never used. Block sizes start at 256 KiB and double up to
 * 16 MiB, or match a larger request. Blocks of 2 MiB or more are aligned to, and advised as, huge
 * pages. release frees every block at once, and adopt moves another arena's blocks here so that
 * they are freed together.
 */
#include "platform/objectstore/slot_arena.h"

#include <sys/mman.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORDELLO_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(ORDELLO_ADDRESS_SANITIZER)
#define ORDELLO_ADDRESS_SANITIZER 1
#endif
#ifdef ORDELLO_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <new>

namespace platform {

namespace {

constexpr std::size_t kAlignment = alignof(std::max_align_t);
constexpr std::size_t kFirstBlock = std::size_t(256) << 10;
constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kLargestBlock = std::size_t(16) << 20;

std::size_t roundedUp(std::size_t bytes, std::size_t step) {
    return (bytes + step - 1) / step * step;
}

}  // namespace

SlotArena::~SlotArena() {
    release();
}

void* SlotArena::allocate(std::size_t bytes) {
    // A zero-byte request still takes one alignment step, so each call returns its own address;
    // with 16-byte alignment, 20 bytes become 32.
    bytes = roundedUp(std::max<std::size_t>(bytes, 1), kAlignment);
    if (bytes > m_left) p_addBlock(bytes);
    void* memory = m_next;
    m_next += bytes;
    m_left -= bytes;
    return memory;
}

void SlotArena::giveBack([[maybe_unused]] void* memory, [[maybe_unused]] std::size_t bytes) {
#ifdef ORDELLO_ADDRESS_SANITIZER
    ASAN_POISON_MEMORY_REGION(memory, bytes);
#endif
}

void SlotArena::release() {
    for (void* block : m_blocks) std::free(block);
    m_blocks.clear();
    m_next = nullptr;
    m_left = 0;
    m_nextBlockSize = 0;
}

void SlotArena::adopt(SlotArena&& other) {
    m_blocks.insert(m_blocks.end(), other.m_blocks.begin(), other.m_blocks.end());
    other.m_blocks.clear();
    // The block list is already empty, so this frees nothing; it only resets the other arena's
    // cursor so it can no longer carve from blocks now owned here.
    other.release();
}

void SlotArena::p_addBlock(std::size_t atLeast) {
    // The planned size goes 256 KiB, 512 KiB, 1 MiB and so on up to 16 MiB. A 20 MiB request gets
    // a 20 MiB block, and the doubling goes on from the planned size, not from the request.
    m_nextBlockSize = m_nextBlockSize == 0 ? kFirstBlock : std::min(m_nextBlockSize * 2, kLargestBlock);
    std::size_t size = std::max(m_nextBlockSize, atLeast);
    // Blocks of whole huge pages, where the system lends them, fault in a few times instead of once
    // every few objects.
    const bool huge = size >= kHugePage;
    // aligned_alloc wants a size that is a multiple of the alignment; 3 MiB rounds to 4 MiB here.
    size = roundedUp(size, huge ? kHugePage : kAlignment);
    void* block = std::aligned_alloc(huge ? kHugePage : kAlignment, size);
    if (!block) throw std::bad_alloc();
    if (huge) (void)madvise(block, size, MADV_HUGEPAGE);
    m_blocks.push_back(block);
    m_next = static_cast<char*>(block);
    m_left = size;
}

}  // namespace platform
