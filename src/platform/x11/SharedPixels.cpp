#include "platform/x11/SharedPixels.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <xcb/shm.h>
#include <xcb/xcbext.h>  // polling for a reply

#include <QtGlobal>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/x11/Connection.h"

namespace bk::x11 {

namespace {
// 4 MiB: a panel's whole frame of a wide band (1600 x 600 is 3.7 MiB) goes out without
// waiting mid-frame for the server to finish reading its first rows; the ring grows to
// that only when frames that large are put.
constexpr std::size_t kMostSegments = 8;
}  // namespace

SharedPixels* SharedPixels::shared() {
  static std::unique_ptr<SharedPixels> ring;
  static bool tried = false;
  if (qEnvironmentVariableIsSet("BK_NO_SHM")) return nullptr;
  if (tried) return ring.get();
  tried = true;
  xcb_connection_t* c = Connection::qt();
  if (!c) return nullptr;
  // A server elsewhere cannot see our memory (and one reached by TCP might see someone
  // else's segment by the same number): only a Unix socket counts as this machine.
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(xcb_get_file_descriptor(c), reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      address.ss_family != AF_UNIX)
    return nullptr;
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_shm_id);
  if (!extension || !extension->present) return nullptr;
  ring.reset(new SharedPixels(c));
  ring->ring_.emplace_back();
  if (!ring->attach(ring->ring_.back())) ring.reset();
  return ring.get();
}

// The server lets go of its side when the connection closes.
SharedPixels::~SharedPixels() {
  for (const Segment& s : ring_) shmdt(s.data);
}

bool SharedPixels::attach(Segment& s) {
  const int id = shmget(IPC_PRIVATE, kBytes, IPC_CREAT | 0600);
  if (id < 0) return false;
  void* data = shmat(id, nullptr, 0);
  if (data == reinterpret_cast<void*>(-1)) {
    shmctl(id, IPC_RMID, nullptr);
    return false;
  }
  const std::uint32_t seg = xcb_generate_id(c_);
  xcb_generic_error_t* error = xcb_request_check(c_, xcb_shm_attach_checked(c_, seg, id, 1));
  // Marked gone at once: freed as soon as both sides let go, even if we crash.
  shmctl(id, IPC_RMID, nullptr);
  if (error) {
    free(error);
    shmdt(data);
    return false;
  }
  s = {seg, static_cast<std::uint8_t*>(data), 0};
  return true;
}

bool SharedPixels::drained(Segment& s, bool wait) {
  if (!s.fence) return true;
  void* reply = nullptr;
  xcb_generic_error_t* error = nullptr;
  if (wait)
    reply = xcb_wait_for_reply(c_, s.fence, &error);
  else if (!xcb_poll_for_reply(c_, s.fence, &reply, &error))
    return false;
  free(reply);
  free(error);
  s.fence = 0;
  return true;
}

SharedPixels::Block SharedPixels::take(std::size_t bytes) {
  if (bytes > kBytes) return {};
  if (!fits(bytes)) {
    // Whatever the server answers after this request, it has done with the segment's puts.
    ring_[current_].fence = xcb_get_input_focus(c_).sequence;
    xcb_flush(c_);
    const int next = (current_ + 1) % int(ring_.size());
    Segment fresh;
    if (drained(ring_[next], false)) {
      current_ = next;
    } else if (ring_.size() < kMostSegments && attach(fresh)) {
      ring_.insert(ring_.begin() + current_ + 1, fresh);
      ++current_;
    } else {
      drained(ring_[next], true);
      current_ = next;
    }
    used_ = 0;
  }
  const Segment& s = ring_[current_];
  const Block block{s.data + used_, s.seg, std::uint32_t(used_)};
  used_ += bytes;
  return block;
}

void SharedPixels::put(xcb_drawable_t drawable, xcb_gcontext_t gc, const Block& block, QSize size, QPoint at,
                       QRect from) {
  if (from.isNull()) from = QRect(QPoint(0, 0), size);
  const auto u16 = [](int v) { return static_cast<std::uint16_t>(v); };
  xcb_shm_put_image(c_, drawable, gc, u16(size.width()), u16(size.height()), u16(from.x()), u16(from.y()),
                    u16(from.width()), u16(from.height()), static_cast<std::int16_t>(at.x()),
                    static_cast<std::int16_t>(at.y()), 32, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, block.seg, block.offset);
}

bool putPixels(xcb_drawable_t drawable, xcb_gcontext_t gc, const QImage& image, const QRect& source, QPoint at) {
  SharedPixels* shm = SharedPixels::shared();
  const std::size_t stride = std::size_t(source.width()) * 4;
  if (!shm || stride > SharedPixels::kBytes) return sendPixels(drawable, gc, image, source, at);
  // Copied once, into memory the server reads from, in bands a segment holds.
  const int perBlock = int(SharedPixels::kBytes / stride);
  for (int y = source.top(); y <= source.bottom(); y += perBlock) {
    const int h = std::min(perBlock, source.bottom() + 1 - y);
    const SharedPixels::Block block = shm->take(stride * h);
    if (qsizetype(stride) == image.bytesPerLine()) {
      std::memcpy(block.data, image.constScanLine(y) + source.x() * 4, stride * h);
    } else {
      for (int k = 0; k < h; ++k)
        std::memcpy(block.data + stride * k, image.constScanLine(y + k) + source.x() * 4, stride);
    }
    shm->put(drawable, gc, block, QSize(source.width(), h), at + QPoint(0, y - source.top()));
  }
  return true;
}

bool sendPixels(xcb_drawable_t drawable, xcb_gcontext_t gc, const QImage& image, const QRect& source, QPoint at) {
  xcb_connection_t* c = Connection::qt();
  const std::uint64_t most = xcb_get_maximum_request_length(c) * 4ull - 64;  // bytes of pixels a request
  const int stride = source.width() * 4;
  const int perRequest = static_cast<int>(std::min<std::uint64_t>(source.height(), most / stride));
  if (perRequest < 1) return false;
  static std::vector<std::uint8_t> rows;
  for (int y = source.top(); y <= source.bottom(); y += perRequest) {
    const int h = std::min(perRequest, source.bottom() + 1 - y);
    const std::uint8_t* data = image.constScanLine(y) + source.x() * 4;
    if (stride != image.bytesPerLine()) {  // the rows of a part are not one run of memory
      rows.resize(std::size_t(stride) * h);
      for (int k = 0; k < h; ++k)
        std::memcpy(rows.data() + std::size_t(k) * stride, image.constScanLine(y + k) + source.x() * 4, stride);
      data = rows.data();
    }
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, gc, source.width(), h, at.x(), at.y() + (y - source.top()), 0,
                  32, std::uint32_t(stride) * h, data);
  }
  return true;
}

}  // namespace bk::x11
