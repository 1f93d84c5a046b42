/*
 * Guards the SVG art against features the renderer would drop silently, in two independent ways.
 * One scans the XML for elements, attributes and paint references outside a known set; the other
 * renders each picture and collects what Qt logs meanwhile, then looks for a visible pixel. A last
 * test feeds the scan small broken pictures, so that a scan which stopped finding anything would
 * fail too. The log lines pass through a list shared by the whole file, which has to be emptied
 * before each picture.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QSvgRenderer>
#include <QTemporaryFile>
#include <QXmlStreamReader>

namespace {

// What the SVG renderer we draw with knows. Anything else (clipPath, mask, filter, pattern,
// marker, symbol, text, CSS styles ...) it skips without a word, and the picture comes out
// wrong: clips and masks are baked into plain shapes or gradient paint instead.
const QSet<QString> kDrawn = {"svg",     "g",    "defs",   "title",          "desc",          "metadata",
                              "path",    "rect", "circle", "ellipse",        "line",          "polyline",
                              "polygon", "use",  "stop",   "linearGradient", "radialGradient"};
const QSet<QString> kIgnored = {"clip-path", "mask", "filter", "style", "class"};

// Reads the file once and returns one line per problem, empty when there is none. Gradient ids and
// the ids painted with are gathered on the way and compared only after the end, since a shape may
// use a gradient defined further down.
QStringList problemsOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {"unreadable"};
  QStringList problems;
  QSet<QString> gradients;
  QStringList painted;  // ids of paint servers asked for
  QXmlStreamReader xml(&file);
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    const QString name = xml.name().toString();
    if (!kDrawn.contains(name)) problems << "<" + name + ">";
    if (name.endsWith("Gradient")) gradients << xml.attributes().value("id").toString();
    for (const QXmlStreamAttribute& a : xml.attributes()) {
      const QString attribute = a.qualifiedName().toString();
      if (kIgnored.contains(attribute)) problems << attribute + " on <" + name + ">";
      // The qualified name keeps its prefix, so xlink:href passes and only a bare href is
      // reported.
      if (attribute == "href") problems << "href without the xlink namespace";
      static const QRegularExpression url(R"(url\(#([^)]+)\))");
      const auto m = url.match(a.value());
      if (m.hasMatch() && (attribute == "fill" || attribute == "stroke")) painted << m.captured(1);
    }
  }
  // A parse error also ends the loop above, so malformed XML shows up here, after the problems
  // found before it.
  if (xml.hasError()) problems << xml.errorString();
  for (const QString& id : painted)
    if (!gradients.contains(id)) problems << "paint url(#" + id + ") is no gradient";
  return problems;
}

// Global because a Qt message handler is a plain function and cannot capture a local list.
QStringList warnings;
void collect(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtDebugMsg && type != QtInfoMsg) warnings << message;
}

TEST(ArtSourcesTest, EveryPictureUsesOnlyWhatTheRendererDrawsAndRendersWithoutAWord) {
  const QDir art(QStringLiteral(BK_SOURCE_DIR "/resources/art"));
  const QStringList sources = art.entryList({"*.svg"}, QDir::Files, QDir::Name);
  // Without this an empty or wrong folder would pass, as the loop would check nothing.
  ASSERT_GT(sources.size(), 300);
  for (const QString& name : sources) {
    SCOPED_TRACE(name.toStdString());
    const QString path = art.filePath(name);
    const QStringList problems = problemsOf(path);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(", ").toStdString();

    warnings.clear();
    // Installed before the renderer is built, because loading the file in its constructor can
    // already warn. The handler is process-wide, so the earlier one is put back after drawing.
    const QtMessageHandler before = qInstallMessageHandler(collect);
    QSvgRenderer svg(path);
    QImage image(svg.defaultSize(), QImage::Format_ARGB32_Premultiplied);
    if (!image.isNull()) {
      image.fill(Qt::transparent);
      QPainter painter(&image);
      svg.render(&painter);
    }
    qInstallMessageHandler(before);
    EXPECT_TRUE(svg.isValid());
    EXPECT_FALSE(svg.defaultSize().isEmpty());
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("; ").toStdString();
    // Something is drawn.
    bool drawn = false;
    // Stops at the first pixel that is not fully clear. A null image has height 0, so it counts as
    // nothing drawn.
    for (int y = 0; y < image.height() && !drawn; ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < image.width() && !drawn; ++x) drawn = qAlpha(row[x]) > 0;
    }
    EXPECT_TRUE(drawn);
  }
}

TEST(ArtSourcesTest, TheCheckFindsWhatTheRendererSkips) {
  struct Case {
    const char* svg;
    const char* problem;
  } cases[] = {
      {R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><defs><clipPath id="c"><rect width="2" height="2"/></clipPath></defs><g clip-path="url(#c)"><rect width="4" height="4"/></g></svg>)svg",
       "<clipPath>"},
      {R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><rect width="4" height="4" mask="url(#m)"/></svg>)svg",
       "mask on <rect>"},
      {R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><defs><pattern id="p" width="2" height="2"/></defs><rect width="4" height="4" fill="url(#p)"/></svg>)svg",
       "<pattern>"},
      {R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><rect width="4" height="4" style="fill:red"/></svg>)svg",
       "style on <rect>"},
      {R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><rect width="4" height="4" filter="url(#f)"/></svg>)svg",
       "filter on <rect>"},
  };
  for (const Case& c : cases) {
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(c.svg);
    // Closing flushes the text so it can be read back by name; the file itself stays until the
    // object goes.
    file.close();
    EXPECT_TRUE(problemsOf(file.fileName()).contains(c.problem))
        << c.problem << ": " << problemsOf(file.fileName()).join(", ").toStdString();
  }
}

}  // namespace
