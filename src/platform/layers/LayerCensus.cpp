/*
 * Logs how much bitmap memory the layer hosts hold. Each host joins a shared set in its
 * constructor and leaves it in its destructor, so the census can reach them all without owning
 * any. LayerHost::update calls the census after painting; it walks every host's layer tree, adds
 * up each host, then lists the largest bitmaps across hosts.
 */
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/layers/LayerCache.h"
#include "platform/layers/LayerHost.h"
#include "platform/layers/RunBitmap.h"

namespace bk {

namespace {
// Built at first call, so a host constructed during static initialization still finds the set
// ready.
std::set<const LayerHost*>& hosts() {
  static std::set<const LayerHost*> all;
  return all;
}

struct Kept {
  long long bytes;
  std::string what;
};

}  // namespace

void LayerHost::enterCensus(const LayerHost* host, bool enter) {
  if (enter)
    hosts().insert(host);
  else
    hosts().erase(host);
}

// With BK_BITMAP_CENSUS set, every ten seconds the bitmaps every host keeps, largest first,
// go to the log: where the memory of a full December lies.
void LayerHost::censusNow() {
  static const bool wanted = std::getenv("BK_BITMAP_CENSUS") != nullptr;
  if (!wanted) return;
  static auto last = std::chrono::steady_clock::now();
  const auto now = std::chrono::steady_clock::now();
  // The first wanted call only starts the clock. A frame with nothing to paint never gets here, so
  // at rest the gap grows past ten seconds.
  if (now - last < std::chrono::seconds(10)) return;
  last = now;
  // Every bitmap a layer keeps, with what tells the layer apart.
  const auto gather = [](auto& self, const Layer& l, std::vector<Kept>& out) -> void {
    if (const Layer::Cache* c = l.cache_.get()) {
      const auto describe = [&](const char* kind, const QImage& image) {
        if (image.isNull()) return;
        char line[256];
        // A long layer name is cut at the buffer's end, losing the counts after it.
        std::snprintf(line, sizeof line, "%s %dx%d of layer %s#%llu (%zu sublayers, contents %dx%d)", kind,
                      image.width(), image.height(), l.name().c_str(), static_cast<unsigned long long>(l.serial_),
                      l.sublayers().size(), l.contents().width(), l.contents().height());
        out.push_back({image.sizeInBytes(), line});
      };
      describe("still", c->still.image());
      describe("raster", c->raster.image());
      describe("shadow", c->shadow.image());
      describe("content", c->content.image());
    }
    for (const auto& s : l.sublayers()) self(self, *s, out);
    // A mask is held apart from the sublayers, so it needs its own visit.
    if (l.mask()) self(self, *l.mask(), out);
  };
  long long total = 0;
  std::vector<Kept> all;
  for (const LayerHost* h : hosts()) {
    std::vector<Kept> kept;
    if (h->root_) gather(gather, *h->root_, kept);
    // Run bitmaps belong to the host, not to a layer's cache, so the walk above misses them.
    for (const RunBitmap& r : h->runs_)
      if (!r.image.isNull())
        kept.push_back(
            {r.image.sizeInBytes(), "run " + std::to_string(r.image.width()) + "x" + std::to_string(r.image.height())});
    long long sum = 0;
    for (const Kept& k : kept) sum += k.bytes;
    const std::string root = h->root_ ? h->root_->name() : "";
    // The host's own backing gives its size here, but its bytes are not in the sum.
    log("census: host " + root + " " + std::to_string(h->image_.width()) + "x" + std::to_string(h->image_.height()) +
        " keeps " + std::to_string(sum / 1024) + " KiB in " + std::to_string(kept.size()) + " bitmaps");
    total += sum;
    all.insert(all.end(), kept.begin(), kept.end());
  }
  std::sort(all.begin(), all.end(), [](const Kept& a, const Kept& b) { return a.bytes > b.bytes; });
  // Only the list stops at 40; the total covers the rest too. Division rounds down per line: three
  // bitmaps of 1536 bytes list as 1 KiB each but total 4.
  for (size_t i = 0; i < std::min<size_t>(all.size(), 40); ++i)
    log("census:   " + std::to_string(all[i].bytes / 1024) + " KiB " + all[i].what);
  log("census: all hosts keep " + std::to_string(total / 1024) + " KiB");
}

}  // namespace bk
