/*
 * Saves whole card videos and also draws single frames, checking both ends of the same work. The
 * saved MP4 is read back with libavformat, while frames made straight from the card's faces are
 * sampled at chosen points. A save reports its outcome through a callback, so the helper keeps the
 * event loop turning until that arrives. The fixture moves HOME and XDG_CONFIG_HOME into a
 * temporary folder and records what the shared Workspace is asked to reveal.
 */
#include "morning/CardVideo.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include "CardFixture.h"
#include "morning/Keepsake.h"
#include "platform/Workspace.h"
#include "platform/video/VideoWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace bk {
namespace {

// What a reader of the file finds in it.
struct Probe {
  QString container, codec;
  int videoStreams = 0, otherStreams = 0, width = 0, height = 0, frames = 0;
  double fps = 0;
};
// Gives nothing if the file cannot be opened, and a Probe of zeros if its streams cannot be read.
// Frames are counted by reading the file to its end, one packet a frame for H.264 in MP4, so a
// header that promises more than was written does not pass.
std::optional<Probe> probe(const QString& path) {
  AVFormatContext* f = nullptr;
  if (avformat_open_input(&f, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) return std::nullopt;
  Probe p;
  if (avformat_find_stream_info(f, nullptr) >= 0) {
    p.container = QString::fromUtf8(f->iformat->name);
    // Matches no packet's stream index, so without a video stream the frame count stays 0.
    int video = -1;
    for (unsigned i = 0; i < f->nb_streams; ++i) {
      const AVCodecParameters* c = f->streams[i]->codecpar;
      if (c->codec_type != AVMEDIA_TYPE_VIDEO) {
        ++p.otherStreams;
        continue;
      }
      ++p.videoStreams;
      video = int(i);
      p.codec = QString::fromUtf8(avcodec_get_name(c->codec_id));
      p.width = c->width;
      p.height = c->height;
      p.fps = av_q2d(f->streams[i]->avg_frame_rate);
    }
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(f, packet) >= 0) {
      if (packet->stream_index == video) ++p.frames;
      // The reader hands over a reference with each packet, which must be released before the
      // packet is filled again.
      av_packet_unref(packet);
    }
    av_packet_free(&packet);
  }
  avformat_close_input(&f);
  return p;
}

class CardVideoTest : public test::CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) saved.push_back({name, qgetenv(name)});
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(".config").toUtf8());
    Workspace::shared().setRevealer([this](const QString& f, Workspace::Shown) { revealed << f; });
  }
  void TearDown() override {
    // The encoder's name and the revealer are shared by the whole process, and the revealer points
    // into this fixture, so both are put back before the fixture goes.
    VideoWriter::encoderName = QStringLiteral("libx264");
    Workspace::shared().setRevealer({});
    for (auto& [name, value] : saved) qputenv(name, value);
    CardTest::TearDown();
  }
  QStringList inDownloads() const {
    return QDir(home.filePath("Downloads")).entryList(QDir::Files | QDir::NoDotAndDotDot);
  }
  // Saves and waits for the outcome; counts the calls of `done`.
  std::vector<bool> save(const CardInfo& c, bool reveal) {
    std::vector<bool> outcomes;
    CardVideo::save(c, reveal, [&](bool ok) { outcomes.push_back(ok); });
    QElapsedTimer waited;
    waited.start();
    // A whole video takes seconds; a loaded machine may take many.
    while (outcomes.empty() && waited.elapsed() < 120000) {
      QCoreApplication::processEvents();
      QThread::msleep(5);
    }
    // One more turn of the loop, so that a second call already waiting in the queue is counted
    // too.
    QCoreApplication::processEvents();
    return outcomes;
  }
  QTemporaryDir home;
  std::vector<std::pair<const char*, QByteArray>> saved;
  QStringList revealed;
};

TEST_F(CardVideoTest, AVideoIsH264InMP4WithEveryFrameAndNoSound) {
  EXPECT_EQ(save(card(CardDesign::cottage, 2), true), std::vector<bool>{true});
  const QString path = QDir(home.filePath("Downloads")).filePath("Our Christmas card 2025.mp4");
  EXPECT_EQ(revealed, QStringList{path});
  const auto p = probe(path);
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->container.contains("mp4")) << p->container.toStdString();
  EXPECT_EQ(p->codec, "h264");
  EXPECT_EQ(p->videoStreams, 1);
  EXPECT_EQ(p->otherStreams, 0);
  EXPECT_EQ(p->width, 1080);
  EXPECT_EQ(p->height, 1350);
  EXPECT_NEAR(p->fps, 30, 1e-9);
  // 255 frames at 30 a second make 8.5 seconds.
  EXPECT_EQ(p->frames, 255);
  EXPECT_TRUE(logLines.empty());
}

TEST_F(CardVideoTest, FramesFollowTheOpeningOfTheCard) {
  const auto faces = CardVideo::faces(card());
  ASSERT_TRUE(faces);
  // Takes a frame number and a point whose y runs up from the bottom edge. Images count rows from
  // the top, so y 705 is read from row 1350 - 705 = 645.
  auto px = [&](int frame, double x, double yUp) {
    return CardVideo::frame(frame / 30.0, *faces).pixelColor(int(x), int(1350 - yUp));
  };
  const QColor backdrop = faces->backdrop.pixelColor(540, 1350 - 705);
  const QColor coverMiddle = faces->cover.pixelColor(faces->cover.width() / 2, faces->cover.height() / 2);
  // Frame 0: only the backdrop. Frame 24: the closed card, centred from x 290 to 790.
  EXPECT_TRUE(near(px(0, 540, 705), backdrop, 2));
  EXPECT_TRUE(near(px(24, 540, 705), coverMiddle, 25));
  // A page is 360 by 504 points, so a width of 500 pixels makes the card 700 high, from y 355 to
  // 1055. The point at 1120 is therefore above it and x 180 left of it, while x 300 is just inside
  // its left edge at 290.
  EXPECT_TRUE(near(px(24, 540, 1120), backdrop, 20));
  EXPECT_TRUE(near(px(24, 180, 705), backdrop, 20));
  EXPECT_FALSE(near(px(24, 300, 705), backdrop, 20));
  // The leaf stands edge-on between frames 70 and 71, near x 400: frame 70 shows the
  // darkened cover's night sky, frame 71 the back of the leaf, the porch's warm paper;
  // the message page shows where the cover lay.
  const QColor sky = px(70, 405, 705), porch = px(71, 412, 705);
  EXPECT_GT(sky.blue(), sky.red() + 20) << sky.name().toStdString();
  EXPECT_GE(porch.red(), porch.blue()) << porch.name().toStdString();
  const QColor page = faces->messagePage.pixelColor(360, 500);
  EXPECT_TRUE(near(px(71, 700, 705), page, 40));
  // From 3.3 s the card lies open from x 40 to 1040: the door shut at 3.5 s, open at 6 s,
  // where the room's magenta tree shows through the doorway.
  const double doorX = 40 + 180 * 500.0 / 360, doorY = 355 + (504 - 300) * 700.0 / 504;
  // The doorway point is 180 points across the left page and 300 down from its top. Scaled by 500
  // / 360 it falls at x 290 and y 355 + 204 * 700 / 504, about 638.
  EXPECT_FALSE(near(px(105, doorX, doorY), Qt::magenta, 60));
  EXPECT_TRUE(near(px(180, doorX, doorY), Qt::magenta, 60));
  EXPECT_TRUE(near(px(180, 540, 1120), backdrop, 20));
  EXPECT_TRUE(near(px(180, 800, 800), page, 40));
}

TEST_F(CardVideoTest, AFailedVideoLeavesNoFileAndSaysSoOnce) {
  VideoWriter::encoderName = QStringLiteral("no-such-encoder");
  EXPECT_EQ(save(card(), false), std::vector<bool>{false});
  // Reserving a name in Downloads already creates a file, so an empty one left behind would show
  // up here.
  EXPECT_TRUE(inDownloads().isEmpty());
  ASSERT_EQ(logLines.size(), 1u);
  EXPECT_EQ(logLines[0].rfind("Brambleknot: couldn't save the card video: ", 0), 0u) << logLines[0];
  EXPECT_TRUE(revealed.isEmpty());
}

TEST_F(CardVideoTest, AFrameThatCannotBeDrawnStopsTheWriterAndRemovesItsFile) {
  const QString path = home.filePath("part.mp4");
  VideoWriter::Settings s;
  s.width = 64;
  s.height = 48;
  s.frames = 40;
  std::vector<std::pair<bool, QString>> outcomes;
  // Frames 0 to 29 are good and the null image comes as number 30, so the failure strikes midway
  // and not at the start. The error must name that frame.
  VideoWriter::write(
      path, s,
      [](int i) {
        QImage f(64, 48, QImage::Format_RGB32);
        f.fill(Qt::darkGreen);
        return i == 30 ? QImage() : f;
      },
      [&](bool ok, const QString& error) {
        outcomes.push_back({ok, error});
      });
  ASSERT_TRUE(test::waitUntil([&] { return !outcomes.empty(); }));
  QCoreApplication::processEvents();
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_FALSE(outcomes[0].first);
  EXPECT_TRUE(outcomes[0].second.contains("30"));
  EXPECT_FALSE(QFileInfo::exists(path));
}

}  // namespace
}  // namespace bk
