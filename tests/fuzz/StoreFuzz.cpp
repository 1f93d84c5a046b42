#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "store/AdventStore.h"
#include "store/Json.h"
#include "store/Updates.h"

namespace {

template <class T>
void decodeAndEncode(const QByteArray& bytes) {
  if (const auto list = bk::json::decodeList<T>(bytes)) (void)bk::json::encodeList(*list);
}

// One input is tried as a settings file (then loaded by a store, which decodes every
// stored list), as the JSON of each kind of record list, as a snowman and as the feed.
void tryInput(const QByteArray& bytes) {
  using namespace bk;
  if (auto contents = Defaults::parse(bytes)) {
    auto defaults = Defaults::inMemory();
    for (auto& [key, value] : contents->values) defaults->set(key, std::move(value));
    AdventStore store(*defaults);
    (void)store.daysOwned();
    (void)store.cardPhotos();
    (void)store.setupValues();
    (void)store.snowman().encoded();
  }
  decodeAndEncode<PlacedOrnament>(bytes);
  decodeAndEncode<SavedTree>(bytes);
  decodeAndEncode<Stocking>(bytes);
  decodeAndEncode<GiftItem>(bytes);
  decodeAndEncode<WreathSlot>(bytes);
  decodeAndEncode<PhotoItem>(bytes);
  decodeAndEncode<SavedSetup>(bytes);
  if (const auto snowman = Snowman::decoded(bytes)) (void)snowman->isFinished();
  if (const auto answer = Updates::parse(bytes)) (void)Updates::isNewer(answer->version, Updates::current());
  RunLoop::reset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    bk::Clock::useVirtual(bk::Date{1764583200}, "Europe/London");
    bk::setLogSink([](const std::string&) {});
    return true;
  }();
  (void)ready;
  tryInput(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  return 0;
}
