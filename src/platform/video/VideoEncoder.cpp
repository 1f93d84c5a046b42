// The FFmpeg side of writing videos, built as a module the application loads the first
// time it writes one: FFmpeg and the ninety-odd libraries it brings stay out of memory
// (and out of start-up) for everyone who never makes a card video.
#include <QFile>
#include <algorithm>
#include <thread>

#include "platform/video/VideoEncoding.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace bk {
namespace {

// Encodes images of one size into an MP4 file through FFmpeg, using the encoder named in the
// settings. The order is open, then add for each image, then finish. open prepares the muxer,
// encoder, file and colour converter; add converts an image into the one reused frame; send passes
// it to the encoder and writes whatever packets are ready; finish drains the rest and completes
// the file. Each step returns an empty string on success or the reason for failure.
QString avError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return QString::fromUtf8(text);
}

// One MP4 file being encoded; every FFmpeg object it makes it also frees.
class Encoder final : public VideoEncoding {
 public:
  Encoder(const QString& path, const VideoEncoding::Settings& s) : s_(s) { path_ = QFile::encodeName(path); }
  // Also runs after an open that failed halfway, as these calls accept null. The file is closed
  // here only if finish didn't, since avio_closep clears pb. stream_ belongs to format_ and goes
  // with it.
  ~Encoder() override {
    sws_freeContext(sws_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    if (format_) {
      if (format_->pb) avio_closep(&format_->pb);
      avformat_free_context(format_);
    }
  }

  // Empty on success, else the reason.
  QString open() override {
    static const bool quiet = [] {
      av_log_set_level(AV_LOG_ERROR);
      return true;
    }();
    (void)quiet;
    int r = avformat_alloc_output_context2(&format_, nullptr, "mp4", path_.constData());
    if (r < 0 || !format_) return QStringLiteral("no MP4 muxer: ") + avError(r);
    const AVCodec* codec = avcodec_find_encoder_by_name(s_.encoder.toUtf8().constData());
    if (!codec) return QStringLiteral("no H.264 encoder named ") + s_.encoder;
    stream_ = avformat_new_stream(format_, nullptr);
    codec_ = avcodec_alloc_context3(codec);
    if (!stream_ || !codec_) return QStringLiteral("out of memory");
    codec_->width = s_.width;
    codec_->height = s_.height;
    // One tick is one frame, so a frame's index serves as its time stamp: at 30 frames a second,
    // index 45 is 1.5 seconds.
    codec_->time_base = AVRational{1, s_.framesPerSecond};
    codec_->framerate = AVRational{s_.framesPerSecond, 1};
    codec_->pix_fmt = AV_PIX_FMT_YUV420P;
    codec_->bit_rate = s_.bitRate;
    codec_->gop_size = s_.framesPerSecond * 2;
    // hardware_concurrency may return 0 when the count is unknown; the clamp makes that 1.
    codec_->thread_count = std::clamp(int(std::thread::hardware_concurrency()), 1, 4);
    // These only label the stream. The matrix and range must agree with what the converter below
    // produces, or players show wrong colours.
    codec_->colorspace = AVCOL_SPC_BT709;
    codec_->color_primaries = AVCOL_PRI_BT709;
    codec_->color_trc = AVCOL_TRC_IEC61966_2_1;
    codec_->color_range = AVCOL_RANGE_MPEG;
    // MP4 keeps the encoder's parameter sets in the file header, so this flag has to be set before
    // the encoder opens.
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    // A quick preset with a short look-ahead: at 10 Mbit/s the picture stays clean, and
    // the encoder's memory stays small.
    av_dict_set(&options, "preset", "faster", 0);
    av_dict_set(&options, "rc-lookahead", "10", 0);
    r = avcodec_open2(codec_, codec, &options);
    // avcodec_open2 leaves options it didn't recognise in the dictionary, so it is freed before
    // the result is checked.
    av_dict_free(&options);
    if (r < 0) return QStringLiteral("the encoder would not start: ") + avError(r);
    if ((r = avcodec_parameters_from_context(stream_->codecpar, codec_)) < 0) return avError(r);
    stream_->time_base = codec_->time_base;
    if ((r = avio_open(&format_->pb, path_.constData(), AVIO_FLAG_WRITE)) < 0)
      return QStringLiteral("couldn't open the file: ") + avError(r);
    if ((r = avformat_write_header(format_, nullptr)) < 0)
      return QStringLiteral("couldn't write the header: ") + avError(r);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!frame_ || !packet_) return QStringLiteral("out of memory");
    frame_->format = AV_PIX_FMT_YUV420P;
    frame_->width = s_.width;
    frame_->height = s_.height;
    if ((r = av_frame_get_buffer(frame_, 0)) < 0) return avError(r);
    sws_ = sws_getContext(s_.width, s_.height, AV_PIX_FMT_BGRA, s_.width, s_.height, AV_PIX_FMT_YUV420P, SWS_BICUBIC,
                          nullptr, nullptr, nullptr);
    if (!sws_) return QStringLiteral("no colour converter");
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // Full-range RGB in, limited-range BT.709 out. Brightness is unchanged, and 1 << 16 is 1.0 in
    // fixed point for contrast and saturation.
    sws_setColorspaceDetails(sws_, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    return {};
  }

  QString add(const QImage& image, int index) override {
    // The converter reads s_.height rows of s_.width pixels, so a smaller image would be read past
    // its end.
    if (image.width() != s_.width || image.height() != s_.height) return QStringLiteral("a frame of the wrong size");
    // 32-bit Qt pixels lie in memory as blue, green, red, alpha on little-endian machines.
    const QImage px = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied
                          ? image
                          : image.convertToFormat(QImage::Format_RGB32);
    // The encoder may still hold the previous picture's buffers; this gives the frame new ones in
    // that case instead of overwriting them.
    int r = av_frame_make_writable(frame_);
    if (r < 0) return avError(r);
    const uint8_t* src[1] = {px.constBits()};
    const int stride[1] = {int(px.bytesPerLine())};
    sws_scale(sws_, src, stride, 0, s_.height, frame_->data, frame_->linesize);
    frame_->pts = index;
    return send(frame_);
  }

  QString finish() override {
    // A null frame tells the encoder to hand out what it still holds, which must be in the file
    // before the trailer.
    if (QString e = send(nullptr); !e.isEmpty()) return e;
    int r = av_write_trailer(format_);
    if (r < 0) return QStringLiteral("couldn't finish the file: ") + avError(r);
    // Closing writes out buffered bytes, so a write error may show up only here.
    if ((r = avio_closep(&format_->pb)) < 0) return QStringLiteral("couldn't close the file: ") + avError(r);
    return {};
  }

 private:
  QString send(AVFrame* frame) {
    int r = avcodec_send_frame(codec_, frame);
    if (r < 0) return QStringLiteral("the encoder refused a frame: ") + avError(r);
    // A frame may yield no packet or several. EAGAIN means the encoder wants more input, EOF that
    // draining is complete.
    for (;;) {
      r = avcodec_receive_packet(codec_, packet_);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return {};
      if (r < 0) return QStringLiteral("the encoder failed: ") + avError(r);
      // Every frame lasts one tick, the last one too, so the file runs its full length.
      if (packet_->duration <= 0) packet_->duration = 1;
      // Writing the header may have changed the stream's time base. At 1/15360, one tick of 1/30
      // becomes 512.
      av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
      packet_->stream_index = stream_->index;
      r = av_interleaved_write_frame(format_, packet_);
      av_packet_unref(packet_);
      if (r < 0) return QStringLiteral("couldn't write to the file: ") + avError(r);
    }
  }

  VideoEncoding::Settings s_;
  QByteArray path_;
  AVFormatContext* format_ = nullptr;
  AVStream* stream_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* sws_ = nullptr;
};

}  // namespace
}  // namespace bk

// C linkage and default visibility let the loader find this by its plain name. The caller owns the
// object and must delete it while the module is still loaded.
extern "C" __attribute__((visibility("default"))) bk::VideoEncoding* bkMakeVideoEncoding(
    const QString& path, const bk::VideoEncoding::Settings& settings) {
  return new bk::Encoder(path, settings);
}
