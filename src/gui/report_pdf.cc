// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/report_pdf.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPen>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QSvgRenderer>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <memory>
#include <vector>

#include "files/text_file.h"
#include "gui/figure_export.h"
#include "platform/error.h"
#include "report/grand_mean_replaced.h"

namespace morvane::gui {
namespace {

// Every length on the page is in device pixels at this resolution, so pointsToPixels multiplies by
// 300/72; for example, 10 pt becomes about 41.7 pixels.
constexpr int kPdfDpi = 300;
// The same margin is set on all four sides of the A4 page in writeReportPdf; PdfPages takes
// writer.width() and writer.height() as the area it lays text into.
constexpr double kPdfMarginMm = 18.0;

// Device pixels of the PDF writer in a length given in points.
double pointsToPixels(double pt) { return pt * kPdfDpi / 72.0; }

// QString::fromStdString reads the bytes as UTF-8.
QString qs(const std::string& s) { return QString::fromStdString(s); }

// Built once per report and held by reference in both PdfPages passes, so the counting pass
// measures text with exactly the fonts the painting pass draws with.
struct ReportFonts {
  QFont title;
  QFont heading;     // the sections
  QFont subheading;  // the steps, the references
  QFont body;
  QFont caption;
  QFont mono;  // result texts and the script
  QFont table;
  QFont tableHeader;
  QFont hash;  // the checksums in the table
  QFont footer;
};

// Only the family name "monospace" gets the Monospace hint and fixed pitch; every other family
// name gets the SansSerif hint, so the system's font matching chooses the actual face.
QFont reportFont(const QString& family, double size, bool bold = false, bool italic = false) {
  QFont font(family);
  if (family == QStringLiteral("monospace")) {
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
  } else {
    // No ligatures: the text of the file, copied or searched, keeps "fi" as
    // two letters.
    font.setStyleHint(QFont::SansSerif, QFont::PreferNoShaping);
  }
  font.setPointSizeF(size);
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

// Sizes are in points, so they scale with the writer's resolution.
ReportFonts reportFonts() {
  const QString sans = QStringLiteral("sans-serif");
  const QString mono = QStringLiteral("monospace");
  ReportFonts fonts;
  fonts.title = reportFont(sans, 18, true);
  fonts.heading = reportFont(sans, 13, true);
  fonts.subheading = reportFont(sans, 10.5, true);
  fonts.body = reportFont(sans, 10);
  fonts.caption = reportFont(sans, 9, false, true);
  fonts.mono = reportFont(mono, 7.5);
  fonts.table = reportFont(sans, 7.5);
  fonts.tableHeader = reportFont(sans, 7.5, true);
  fonts.hash = reportFont(mono, 7);
  fonts.footer = reportFont(sans, 8);
  return fonts;
}

// Text laid out in lines no wider than width, its first line at y = 0.
struct LaidText {
  // Held by unique_ptr so that a LaidText can be moved out of layOutText and into the vectors that
  // row builds.
  std::unique_ptr<QTextLayout> layout;
  // Sum of the line heights, in device pixels.
  double height = 0;
};

// Each line is given the full width and placed directly below the one before it, so height ends up
// as the total of the line heights; wrap and alignment go into the QTextOption before layout
// starts.
LaidText layOutText(const QString& text, const QFont& font, double width,
                    QTextOption::WrapMode wrap, Qt::Alignment alignment, QPaintDevice* device) {
  LaidText laid;
  laid.layout = std::make_unique<QTextLayout>(text, font, device);
  QTextOption option(alignment);
  option.setWrapMode(wrap);
  // Tabs every eight columns of a space, as a terminal shows them.
  option.setTabStopDistance(8 * QFontMetricsF(font, device).horizontalAdvance(QLatin1Char(' ')));
  laid.layout->setTextOption(option);
  laid.layout->beginLayout();
  for (;;) {
    QTextLine line = laid.layout->createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    line.setPosition(QPointF(0, laid.height));
    laid.height += line.height();
  }
  laid.layout->endLayout();
  // When no line was created, the height of one line of the font is used, so an empty text still
  // moves the page down by one line.
  if (laid.layout->lineCount() == 0) laid.height = QFontMetricsF(font, device).height();
  return laid;
}

// Lays the report out from the top of the first page down, starting a page
// where the next thing does not fit. The layout runs twice on the same
// writer: first without a painter, to count the pages, then painting, so that
// every footer can say "Page n of N".
class PdfPages {
 public:
  // With a null painter the object only counts pages: lines, draw, row and footer then paint
  // nothing and fit calls no newPage, yet y_ and page_ advance exactly as they do when painting;
  // pageCount is only read by footer, so the 0 given in the counting pass is never shown.
  PdfPages(QPdfWriter& writer, const ReportFonts& fonts, QPainter* painter, int pageCount)
      : writer_(writer), fonts_(fonts), painter_(painter), pageCount_(pageCount) {
    width_ = writer.width();
    // The footer band is one line of the footer font plus 10 pt (about 42 pixels) of gap; the body
    // is what remains of the page height above it.
    footerHeight_ = QFontMetricsF(fonts.footer, &writer).height() + pointsToPixels(10);
    bodyHeight_ = writer.height() - footerHeight_;
  }

  double width() const { return width_; }
  // page_ starts at 1 and fit adds one for each break, so after a counting pass this is the total
  // page count N.
  int pages() const { return page_; }

  // Vertical space, dropped at the top of a page.
  void space(double pt) {
    // y_ of 0 means the top of a page.
    if (y_ > 0) y_ += pointsToPixels(pt);
  }

  // A paragraph wrapped at word boundaries (anywhere within a word longer
  // than the line).
  void paragraph(const QString& text, const QFont& font, Qt::Alignment alignment = Qt::AlignLeft,
                 const QColor& colour = Qt::black) {
    lines(layOutText(text, font, width_, QTextOption::WrapAtWordBoundaryOrAnywhere, alignment,
                     &writer_),
          colour);
  }

  // Text shown as it is, line for line; a line wider than the page is wrapped.
  void preformatted(const QString& text, const QFont& font, const QColor& colour = Qt::black) {
    QString body = text;
    // A final newline is dropped so that text ending in "\n" does not add an empty line; an empty
    // text still gives one blank line, because split returns one empty string.
    if (body.endsWith(QLatin1Char('\n'))) body.chop(1);
    for (const QString& line : body.split(QLatin1Char('\n'))) {
      QString shown = line;
      // Strips the carriage return of CRLF text so it is not laid out as a character.
      if (shown.endsWith(QLatin1Char('\r'))) shown.chop(1);
      lines(layOutText(shown, font, width_, QTextOption::WrapAtWordBoundaryOrAnywhere,
                       Qt::AlignLeft, &writer_),
            colour);
    }
  }

  // A heading, on the same page as at least the first lines after it.
  void heading(const QString& text, const QFont& font, double before, double after) {
    space(before);
    const LaidText laid = layOutText(text, font, width_, QTextOption::WrapAtWordBoundaryOrAnywhere,
                                     Qt::AlignLeft, &writer_);
    // Needs room for the heading, its gap and three body lines before drawing; otherwise fit
    // starts a new page, so a heading is not left alone at the foot of a page.
    fit(laid.height + pointsToPixels(after) + 3 * QFontMetricsF(fonts_.body, &writer_).height());
    // The heading is drawn as one block and never split across pages.
    draw(laid, 0, Qt::black);
    y_ += laid.height + pointsToPixels(after);
  }

  // A table of rows of cells, each column taking its share of the width; the
  // header is drawn again at the top of every page the table goes on to.
  void table(const QStringList& header, const std::vector<QStringList>& rows,
             const std::vector<double>& shares, const std::vector<bool>& rightAligned,
             const std::vector<bool>& monospaced) {
    // The header row is passed a null header so a break before it does not repeat it; each body
    // row is passed &header so that row can draw it again after a page break. Every column is
    // proportional in the header because its monospaced list is empty.
    row(header, shares, rightAligned, {}, fonts_.tableHeader, true, nullptr);
    for (const QStringList& cells : rows) {
      row(cells, shares, rightAligned, monospaced, fonts_.table, false, &header);
    }
  }

  // An SVG document drawn as vectors at the width of the text (less, when it
  // would be taller than a page), its caption below it.
  void figure(const std::string& svg, const QString& caption) {
    QSvgRenderer renderer(QByteArray::fromStdString(svg));
    const LaidText captionText = layOutText(caption, fonts_.caption, width_,
                                            QTextOption::WrapAtWordBoundaryOrAnywhere,
                                            Qt::AlignHCenter, &writer_);
    const double gap = pointsToPixels(4);
    // The size comes from the viewBox, or the default size when the viewBox is empty; if both are
    // empty, or the SVG cannot be read, only the caption is written, with a note.
    QSizeF size = renderer.isValid() ? renderer.viewBoxF().size() : QSizeF();
    if (size.isEmpty() && renderer.isValid()) size = renderer.defaultSize();
    if (size.isEmpty()) {
      paragraph(caption + QStringLiteral(": the figure could not be drawn."), fonts_.caption);
      return;
    }
    double w = width_;
    // The figure is scaled to the text width with its aspect ratio kept. The width is about 2055
    // pixels (210 − 2×18 mm at 300 dpi), so an 800×600 viewBox gives h ≈ 1541. If that is taller
    // than a page leaves after the caption, h becomes the room and w shrinks in the same ratio.
    double h = w * size.height() / size.width();
    const double room = bodyHeight_ - captionText.height - gap;
    if (h > room) {
      h = room;
      w = h * size.width() / size.height();
    }
    fit(h + gap + captionText.height);
    if (painter_ != nullptr) {
      // Save and restore keep whatever the renderer changes on the painter from carrying into the
      // text drawn after it.
      painter_->save();
      // The target rectangle is centred horizontally when w has shrunk below the width.
      renderer.render(painter_, QRectF((width_ - w) / 2, y_, w, h));
      painter_->restore();
    }
    y_ += h + gap;
    draw(captionText, 0, Qt::black);
    y_ += captionText.height;
  }

  // Ends the last page.
  void finish() { footer(); }

 private:
  // Each line on the page it fits on.
  void lines(const LaidText& laid, const QColor& colour) {
    // Only reached when layOutText made no line; the fallback height is still fitted and advanced.
    if (laid.layout->lineCount() == 0) {
      fit(laid.height);
      y_ += laid.height;
      return;
    }
    // Each line is fitted on its own, so a long paragraph or result text can continue on the next
    // page part-way through.
    for (int i = 0; i < laid.layout->lineCount(); ++i) {
      const QTextLine line = laid.layout->lineAt(i);
      fit(line.height());
      if (painter_ != nullptr) {
        painter_->setPen(colour);
        // line.y() is the line's offset inside its layout; subtracting it puts this line at y_ on
        // whichever page it landed.
        line.draw(painter_, QPointF(0, y_ - line.y()));
      }
      y_ += line.height();
    }
  }

  // Paints the whole layout at y_ with no page check; callers fit the block first.
  void draw(const LaidText& laid, double x, const QColor& colour) {
    if (painter_ == nullptr) return;
    painter_->setPen(colour);
    laid.layout->draw(painter_, QPointF(x, y_));
  }

  // shares and rightAligned are read by cell index, so they need an entry for every cell. Each
  // cell is laid out at its share of the width less 2 pt of padding on each side: 0.22 of 2055
  // pixels is about 452, or about 435 for the text. The row's height is the tallest cell plus the
  // top and bottom padding.
  void row(const QStringList& cells, const std::vector<double>& shares,
           const std::vector<bool>& rightAligned, const std::vector<bool>& monospaced,
           const QFont& font, bool isHeader, const QStringList* header) {
    const double pad = pointsToPixels(2);
    std::vector<LaidText> laid;
    std::vector<double> lefts;
    double left = 0;
    double height = 0;
    for (int i = 0; i < cells.size(); ++i) {
      const double columnWidth = width_ * shares[i];
      // An empty monospaced list, as the header passes, sets every cell in the proportional font;
      // a flagged column uses the smaller hash font.
      const bool mono = !monospaced.empty() && monospaced[i];
      const Qt::Alignment alignment = rightAligned[i] ? Qt::AlignRight : Qt::AlignLeft;
      laid.push_back(layOutText(cells[i], mono ? fonts_.hash : font, columnWidth - 2 * pad,
                                QTextOption::WrapAtWordBoundaryOrAnywhere, alignment, &writer_));
      lefts.push_back(left);
      left += columnWidth;
      height = std::max(height, laid.back().height);
    }
    height += 2 * pad;
    // The row is fitted as a whole, so its cells never split. When it opens a new page and belongs
    // to the body, the header is drawn first at the top; that header row cannot break again
    // because y_ is 0, and it passes no header, which ends the recursion.
    if (fit(height) && header != nullptr) {
      row(*header, shares, rightAligned, {}, fonts_.tableHeader, true, nullptr);
    }
    for (std::size_t i = 0; i < laid.size(); ++i) {
      if (painter_ == nullptr) break;
      painter_->setPen(Qt::black);
      laid[i].layout->draw(painter_, QPointF(lefts[i] + pad, y_ + pad));
    }
    y_ += height;
    if (painter_ != nullptr) {
      // The header gets a black rule beneath it and each body row a light grey one, each 0.5 pt
      // thick.
      painter_->setPen(
          QPen(isHeader ? QColor(Qt::black) : QColor(200, 200, 200), pointsToPixels(0.5)));
      painter_->drawLine(QPointF(0, y_), QPointF(width_, y_));
    }
  }

  // Starts a new page unless height fits below what the page holds already;
  // true when it did.
  bool fit(double height) {
    // No break happens at y_ == 0, so a block taller than the body runs past its foot instead of
    // starting empty pages without end.
    if (y_ == 0 || y_ + height <= bodyHeight_) return false;
    footer();
    // Only the painting pass adds a page to the writer, but both passes count it, so the two
    // passes break at the same places.
    if (painter_ != nullptr) writer_.newPage();
    ++page_;
    y_ = 0;
    return true;
  }

  void footer() {
    // Only the painting pass draws the footer, inside the band below bodyHeight_.
    if (painter_ == nullptr) return;
    painter_->setFont(fonts_.footer);
    painter_->setPen(QColor(90, 90, 90));
    const QString text = QStringLiteral("Page %1 of %2").arg(page_).arg(pageCount_);
    painter_->drawText(QRectF(0, bodyHeight_, width_, footerHeight_),
                       Qt::AlignHCenter | Qt::AlignBottom, text);
  }

  QPdfWriter& writer_;
  const ReportFonts& fonts_;
  QPainter* painter_;
  int pageCount_;
  double width_ = 0;
  double bodyHeight_ = 0;
  double footerHeight_ = 0;
  // Vertical position in pixels from the top of the current page's body.
  double y_ = 0;
  int page_ = 1;
};

QString inputCount(int n, const ReportInput& input) {
  // When input.groups is 0, the groups, specimens and landmarks cells are all left blank instead
  // of showing n.
  return input.groups > 0 ? QString::number(n) : QString();
}

// Called once per pass with the same arguments; the calls must come in the same order both times
// so the page count found by the first pass matches the pages the second one paints.
void layOutReport(PdfPages& pages, const ReportFonts& fonts, const SessionReport& report,
                  const ReportMethods& methods) {
  pages.paragraph(qs(report.title), fonts.title);
  pages.space(6);
  if (!report.date.empty()) pages.paragraph(QStringLiteral("Date: ") + qs(report.date), fonts.body);
  QString version = QStringLiteral("Morvane ") + qs(report.version);
  if (!report.build.empty()) version += QStringLiteral(" (") + qs(report.build) + QLatin1Char(')');
  pages.paragraph(version, fonts.body);
  pages.paragraph(
      QStringLiteral("Threads: %1 (the machine has %2)").arg(report.threads).arg(report.cores),
      fonts.body);
  pages.paragraph(QStringLiteral("Seed: %1").arg(report.seed), fonts.body);
  if (!report.scriptName.empty()) {
    pages.paragraph(QStringLiteral("Script: ") + qs(report.scriptName), fonts.body);
  }

  pages.heading(QStringLiteral("Input files"), fonts.heading, 14, 6);
  if (report.inputs.empty()) {
    pages.paragraph(QStringLiteral("The session read no files."), fonts.body);
  } else {
    std::vector<QStringList> rows;
    for (const ReportInput& input : report.inputs) {
      rows.push_back({qs(input.key), QString::number(input.bytes), qs(input.sha256),
                      inputCount(input.groups, input), inputCount(input.specimens, input),
                      inputCount(input.landmarks, input), qs(input.estimated)});
    }
    // The column shares add up to 1.0, so the table fills the text width; only the SHA-256 column
    // is set in the monospaced font.
    pages.table({QStringLiteral("File"), QStringLiteral("Bytes"), QStringLiteral("SHA-256"),
                 QStringLiteral("Groups"), QStringLiteral("Specimens"), QStringLiteral("Landmarks"),
                 QStringLiteral("Estimated")},
                rows, {0.22, 0.08, 0.29, 0.07, 0.1, 0.11, 0.13},
                {false, true, false, true, true, true, false},
                {false, false, true, false, false, false, false});
  }

  if (!methods.prose.empty() || !methods.references.empty()) {
    pages.heading(QStringLiteral("Methods"), fonts.heading, 14, 6);
    // Paragraphs are separated by lines that hold only spaces or tabs; inside a paragraph,
    // newlines become spaces so it is rewrapped to the page width.
    static const QRegularExpression blankLine(QStringLiteral("\\n[ \\t]*\\n"));
    for (QString paragraph : qs(methods.prose).split(blankLine)) {
      paragraph = paragraph.trimmed().replace(QLatin1Char('\n'), QLatin1Char(' '));
      if (paragraph.isEmpty()) continue;
      pages.paragraph(paragraph, fonts.body);
      pages.space(6);
    }
    if (!methods.references.empty()) {
      pages.heading(QStringLiteral("References"), fonts.subheading, 6, 4);
      for (const std::string& reference : methods.references) {
        pages.paragraph(qs(reference), fonts.body);
        pages.space(3);
      }
    }
  }

  pages.heading(QStringLiteral("Steps"), fonts.heading, 14, 2);
  // Counts through the whole report, so figures are numbered 1, 2, … across steps, with the
  // window's own figure number beside each.
  int figure = 0;
  for (std::size_t i = 0; i < report.steps.size(); ++i) {
    const ReportStep& step = report.steps[i];
    pages.heading(QStringLiteral("Step %1: %2").arg(i + 1).arg(qs(step.line)), fonts.subheading, 10,
                  4);
    for (const std::string& setting : step.settings) {
      pages.preformatted(qs(setting), fonts.mono, QColor(90, 90, 90));
    }
    if (!step.settings.empty()) pages.space(4);
    if (!step.result.empty()) pages.preformatted(qs(step.result), fonts.mono);
    // A non-zero count of replaced grand means adds a note paragraph after the result text.
    if (step.replacedGrandMean != 0) {
      pages.space(3);
      pages.paragraph(qs(replacedGrandMeanNote(step.replacedGrandMean)), fonts.body);
    }
    for (const ReportFigure& shown : step.figures) {
      pages.space(8);
      ++figure;
      pages.figure(shown.svg,
                   QStringLiteral("Figure %1 (window figure %2)").arg(figure).arg(shown.number));
    }
  }

  pages.heading(QStringLiteral("Session script"), fonts.heading, 14, 4);
  QString about = report.scriptName.empty() ? QStringLiteral("The script") : qs(report.scriptName);
  about += QStringLiteral(", played with the seed %1:").arg(report.seed);
  pages.paragraph(about, fonts.body);
  pages.space(4);
  pages.preformatted(qs(report.script), fonts.mono);
  pages.finish();
}

[[noreturn]] void cannotWrite(const std::string& path, const QString& reason) {
  throw Error("Cannot write the report " + path + ": " + reason.toStdString());
}

}  // namespace

// Runs layOutReport twice on one writer: once to find N, then to paint with "Page n of N" footers.
// A failure to begin or end the painter throws before replaceFile, so nothing is written at path.
void writeReportPdf(const SessionReport& report, const ReportMethods& methods,
                    const std::string& path) {
  ensureApplication();
  // Drawn in memory, then written whole beside path and renamed over it, as
  // a text save is: any failure leaves whatever was at path as it was.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  const ReportFonts fonts = reportFonts();
  {
    // The writer lives in this block, so it is destroyed before the buffer closes and its bytes
    // are handed to replaceFile.
    QPdfWriter writer(&buffer);
    writer.setResolution(kPdfDpi);
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                    QMarginsF(kPdfMarginMm, kPdfMarginMm, kPdfMarginMm, kPdfMarginMm),
                    QPageLayout::Millimeter));
    writer.setTitle(qs(report.title));
    writer.setCreator(QStringLiteral("Morvane ") + qs(report.version));

    PdfPages counting(writer, fonts, nullptr, 0);
    layOutReport(counting, fonts, report, methods);

    QPainter painter;
    if (!painter.begin(&writer)) cannotWrite(path, QStringLiteral("the PDF cannot be drawn"));
    PdfPages pages(writer, fonts, &painter, counting.pages());
    layOutReport(pages, fonts, report, methods);
    if (!painter.end()) cannotWrite(path, QStringLiteral("the PDF cannot be completed"));
  }
  buffer.close();
  replaceFile(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
              "the report " + path);
}

}  // namespace morvane::gui
