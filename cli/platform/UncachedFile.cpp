/*
 * Allocates and frees the aligned blocks that uncached reads go into, and words the way the cache
 * was bypassed.
 */
#include "cli/platform/UncachedFile.h"

#include <cstdlib>
#include <new>

namespace zavrik::cli {
namespace {

// Counts whole blocks, at least one: 5000 bytes give 8192, and 0 gives 4096.
std::size_t RoundUpToAlignment(std::size_t bytes) {
    const std::size_t rounded = (bytes + kUncachedAlignment - 1) / kUncachedAlignment;
    return (rounded == 0 ? 1 : rounded) * kUncachedAlignment;
}

} // namespace

AlignedBuffer::AlignedBuffer(std::size_t bytes) : size_(RoundUpToAlignment(bytes)) {
    void* block = ::operator new (size_, std::align_val_t{kUncachedAlignment});
    data_.reset(static_cast<std::uint8_t*>(block));
}

// Memory from the aligned operator new must be released with the same alignment.
void AlignedBuffer::Free::operator()(std::uint8_t* p) const {
    ::operator delete (p, std::align_val_t{kUncachedAlignment});
}

const char* CacheBypassName(CacheBypass bypass) {
    switch (bypass) {
    case CacheBypass::Direct: return "direct";
    case CacheBypass::DropCache: return "cache dropped";
    case CacheBypass::None: break;
    }
    return "cached";
}

} // namespace zavrik::cli
