#include "platform/layers/Backing.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace bk {
namespace {

std::uintptr_t pageSize() {
  static const std::uintptr_t size = std::uintptr_t(std::max(4096L, sysconf(_SC_PAGESIZE)));
  return size;
}

struct Mapping {
  void* at;
  std::size_t bytes;
};

void unmap(void* info) {
  auto* m = static_cast<Mapping*>(info);
  munmap(m->at, m->bytes);
  delete m;
}

// Bytes [from, to) cleared: the pages wholly inside given back, the ends written.
void clearBytes(std::uint8_t* from, std::uint8_t* to) {
  const std::uintptr_t page = pageSize();
  const std::uintptr_t a = (std::uintptr_t(from) + page - 1) & ~(page - 1), b = std::uintptr_t(to) & ~(page - 1);
  if (b > a && madvise(reinterpret_cast<void*>(a), b - a, MADV_DONTNEED) == 0) {
    std::memset(from, 0, a - std::uintptr_t(from));
    std::memset(reinterpret_cast<void*>(b), 0, std::uintptr_t(to) - b);
    return;
  }
  std::memset(from, 0, std::size_t(to - from));
}

}  // namespace

QImage makeBacking(QSize pixels) {
  if (pixels.isEmpty()) return QImage();
  const qsizetype line = qsizetype(pixels.width()) * 4;
  const std::size_t bytes = std::size_t(line) * std::size_t(pixels.height());
  void* at = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (at == MAP_FAILED) {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
  }
  return QImage(static_cast<uchar*>(at), pixels.width(), pixels.height(), line, QImage::Format_ARGB32_Premultiplied,
                unmap, new Mapping{at, bytes});
}

void takeLargePages(const QImage& backing) {
  constexpr std::uintptr_t large = std::uintptr_t(2) << 20;
  const auto from = std::uintptr_t(backing.constBits()), to = from + std::uintptr_t(backing.sizeInBytes());
  const std::uintptr_t first = (from + large - 1) & ~(large - 1), end = to & ~(large - 1);
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

bool clearBacking(const QImage& backing, const QRect& area, bool mayGiveBack) {
  const QRect r = area & backing.rect();
  if (r.isEmpty()) return false;
  // Written through the shared data, as the painter would: a copy held elsewhere (a frame
  // being put on screen) is not what makes the backing.
  auto* bits = const_cast<std::uint8_t*>(backing.constBits());
  const qsizetype line = backing.bytesPerLine();
  // A clear of much of the panel (drawn whole again) gives its pages back; the areas an
  // animation repaints each frame are written, or every frame would fault its pages back in.
  const bool large = r.left() == 0 && r.width() == backing.width() && line == qsizetype(r.width()) * 4 &&
                     r.height() * 4 >= backing.height();
  if (large && mayGiveBack) {
    clearBytes(bits + r.top() * line, bits + (r.bottom() + 1) * line);
    return true;
  }
  for (int y = r.top(); y <= r.bottom(); ++y)
    std::memset(bits + y * line + r.left() * 4, 0, std::size_t(r.width()) * 4);
  return large;
}

void releaseClearPages(const QImage& backing) {
  if (backing.isNull()) return;
  const std::uintptr_t page = pageSize();
  const auto from = std::uintptr_t(backing.constBits()), to = from + std::uintptr_t(backing.sizeInBytes());
  const std::uintptr_t first = (from + page - 1) & ~(page - 1), end = to & ~(page - 1);
  if (end <= first) return;
  // Only pages held are read: reading one that is not would take room for nothing.
  std::vector<unsigned char> held((end - first) / page);
  if (mincore(reinterpret_cast<void*>(first), end - first, held.data()) != 0) return;
  std::uintptr_t run = 0;  // the start of clear held pages not yet given back
  const auto giveBack = [&](std::uintptr_t upTo) {
    if (run && upTo > run) madvise(reinterpret_cast<void*>(run), upTo - run, MADV_DONTNEED);
    run = 0;
  };
  for (std::size_t i = 0; i < held.size(); ++i) {
    const std::uintptr_t at = first + i * page;
    const auto* words = reinterpret_cast<const std::uint64_t*>(at);
    const bool clear = (held[i] & 1) && std::all_of(words, words + page / 8, [](std::uint64_t w) { return w == 0; });
    if (clear && !run)
      run = at;
    else if (!clear)
      giveBack(at);
  }
  giveBack(end);
}

}  // namespace bk
