/*
 * Lists the lines of a file that hold the search words, with the matched words in red. A
 * TLocalViewWordMatch worker reads the file and reports through the nested Events, which queues
 * each report onto the window's thread, where reports with a stamp that is no longer current are
 * dropped. A SlicedFill puts the listing in one line per step. Each line's marks are shifted past
 * the text placed before the line and turned from UTF-8 byte offsets into UTF-16 positions before
 * colouring. LAN replies edit the same box through LanMatchWord.
 */
#include "viewers/ui/TViewWordMatchForm.h"

#include "viewers/TLocalViewWordMatch.h"
#include "viewers/ViewText.h"
#include "viewers/ui/SlicedFill.h"
#include "viewers/ui/TViewFileContentForm.h"

#include <QFontDatabase>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace morvane {
namespace {

// The view's red, 0x0000FF as the window system writes it (blue, green, red).
const QColor kMarkColour(255, 0, 0);

// UTF-16 positions of byte offsets of `utf8` (`offsets` sorted): one pass over the text. A
// character of four bytes takes two UTF-16 units.
std::vector<int> utf16Positions(const std::string& utf8, const std::vector<size_t>& offsets) {
  std::vector<int> out;
  out.reserve(offsets.size());
  size_t byte = 0;
  int units = 0;
  for (size_t offset : offsets) {
    // byte and units carry over from one offset to the next, so the sorted offsets cost one pass;
    // an offset past the end stops at the text's end.
    for (; byte < offset && byte < utf8.size(); ++byte) {
      const auto c = static_cast<unsigned char>(utf8[byte]);
      // Continuation bytes add nothing; a lead byte adds one unit, or two from 0xF0 up. A
      // two-byte, a three-byte and a four-byte character make 9 bytes and give 1 + 1 + 2 = 4 units
      // at offset 9.
      if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
    }
    out.push_back(units);
  }
  return out;
}

}  // namespace

// Turns the worker's reports into calls on the window's thread; the form outlives its worker.
class TViewWordMatchForm::Events : public ViewWordMatchEvents {
public:
  explicit Events(TViewWordMatchForm& form) : form_(form) {}
  void loading(uint64_t stamp) override {
    QMetaObject::invokeMethod(&form_, [f = &form_, stamp] { f->showLoading(stamp); }, Qt::QueuedConnection);
  }
  void showFullText(uint64_t stamp, const std::string& text) override {
    QMetaObject::invokeMethod(&form_, [f = &form_, stamp, wide = QString::fromStdString(text)] {
      if (f->worker_->current(stamp)) f->fullText_.setText(wide);
    }, Qt::QueuedConnection);
  }
  // Called on the worker's thread; the full-text form's loadFileContent is made to be called from
  // any thread, so no hop is made here.
  void loadFileContent(uint64_t /*stamp*/, const std::string& path) override {
    form_.fullText_.loadFileContent(QString::fromStdString(path));
  }
  void listed(uint64_t stamp, const std::string& path, const LineListing& listing) override {
    // One copy into a shared const block, which the queued call and every later fill step then
    // share.
    auto shared = std::make_shared<const LineListing>(listing);
    QMetaObject::invokeMethod(&form_, [f = &form_, stamp, p = QString::fromStdString(path), shared] {
      f->showListing(stamp, p, shared);
    }, Qt::QueuedConnection);
  }

private:
  TViewWordMatchForm& form_;
};

TViewWordMatchForm::TViewWordMatchForm(ContentExtractor& extractor, TViewFileContentForm& fullText, QWidget* parent)
    : QWidget(parent), fullText_(fullText), events_(std::make_unique<Events>(*this)) {
  setObjectName(QStringLiteral("TViewWordMatchForm"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  RichEdit1 = new QTextEdit(this);
  RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
  RichEdit1->setReadOnly(true);
  RichEdit1->setUndoRedoEnabled(false);
  RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Fixed pitch, so the texts after the padded line numbers start in one column.
  RichEdit1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  layout->addWidget(RichEdit1);
  fill_ = new SlicedFill(this);
  // Emitted only when a listing's last step ends; stop and a new start never emit it.
  connect(fill_, &SlicedFill::finished, this, [this] { emit listingShown(listing_); });
  worker_ = std::make_unique<TLocalViewWordMatch>(
      [&extractor](const std::string& path) { return readViewText(extractor, path); }, *events_);
}

// The worker is reset first, because it holds *events_, which calls into this form.
TViewWordMatchForm::~TViewWordMatchForm() { worker_.reset(); }

void TViewWordMatchForm::goViewText(const QString& fileName, bool viewIfExactMatch) {
  viewIfExactMatch_ = viewIfExactMatch;
  worker_->goViewText(fileName.toStdString(), viewIfExactMatch, query_);
}

void TViewWordMatchForm::setSearchText(const QString& text) {
  query_ = text.toStdString();
  // A new search text drops the request in progress and any listing still being filled, and the
  // box empties at once.
  worker_->cancel();
  fill_->stop();
  RichEdit1->clear();
}

void TViewWordMatchForm::showLoading(uint64_t stamp) {
  if (!worker_->current(stamp)) return;
  fill_->stop();
  RichEdit1->setPlainText(QStringLiteral("Loading......."));
  // The full-text view shows the same placeholder; its showLoading, unlike setText, keeps the load
  // this request makes there.
  fullText_.showLoading();
}

void TViewWordMatchForm::showListing(uint64_t stamp, const QString& fileName,
                                     std::shared_ptr<const LineListing> listing) {
  if (!worker_->current(stamp)) return;
  RichEdit1->clear();
  listing_ = fileName;
  const std::vector<std::string> texts = listingTexts(*listing);
  // The position lives in shared storage so that it survives between steps, because the step
  // function is copied.
  auto next = std::make_shared<size_t>(0);
  fill_->start([this, listing, texts, next] {
    // With an empty listing the first step ends at once, so finished still fires.
    if (*next >= texts.size()) return true;
    const size_t i = (*next)++;
    QTextCursor end(RichEdit1->document());
    end.movePosition(QTextCursor::End);
    // appendLine puts a block break before the text unless the document is empty, and that break
    // takes one position; with "ab" shown, End is 2 and the new line starts at 3.
    const int start = end.position() + (RichEdit1->document()->isEmpty() ? 0 : 1);
    appendLine(QString::fromStdString(texts[i]));
    // Entries of texts beyond listing->lines go in uncoloured.
    if (i < listing->lines.size()) {
      // The line's text ends its listing text, so head is the length of what comes before it. For
      // "  12: foo bar" (13 bytes) and "foo bar" (7 bytes), head is 6, and a mark at 4 moves to
      // 10.
      const size_t head = texts[i].size() - listing->lines[i].text.size();
      std::vector<LineMark> marks = listing->lines[i].marks;
      for (LineMark& mark : marks) mark.offset += head;
      colourSpans(start, texts[i], std::move(marks));
    }
    return *next >= texts.size();
  });
}

void TViewWordMatchForm::appendLine(const QString& text) {
  QTextCursor cursor(RichEdit1->document());
  cursor.movePosition(QTextCursor::End);
  if (!RichEdit1->document()->isEmpty()) cursor.insertBlock();
  // An empty format is given so that the new line does not take on the red of the character before
  // it.
  cursor.insertText(text, QTextCharFormat());
}

void TViewWordMatchForm::colourSpans(int start, const std::string& utf8, std::vector<LineMark> marks) {
  if (marks.empty()) return;
  std::sort(marks.begin(), marks.end(), [](const LineMark& a, const LineMark& b) { return a.offset < b.offset; });
  std::vector<size_t> offsets;
  offsets.reserve(marks.size() * 2);
  for (const LineMark& mark : marks) offsets.push_back(mark.offset);
  std::vector<size_t> ends;
  // The ends are sorted apart from the starts, so the i-th start pairs with the i-th smallest end.
  for (const LineMark& mark : marks) ends.push_back(mark.offset + mark.length);
  std::sort(ends.begin(), ends.end());
  const std::vector<int> from = utf16Positions(utf8, offsets);
  const std::vector<int> to = utf16Positions(utf8, ends);
  QTextCharFormat red;
  red.setForeground(kMarkColour);
  QTextCursor cursor(RichEdit1->document());
  // The spans of one word never overlap, so the i-th start and the i-th end belong together
  // whenever spans of different words do not overlap either; where they do, the union is red.
  for (size_t i = 0; i < marks.size(); ++i) {
    cursor.setPosition(start + from[i]);
    cursor.setPosition(start + std::max(to[i], from[i]), QTextCursor::KeepAnchor);
    // A merge changes only the foreground and keeps the rest of each character's format.
    cursor.mergeCharFormat(red);
  }
}

void TViewWordMatchForm::LanMatchWord(const FindAWordMatch& message) {
  const RemoteLineStep step = morvane::LanMatchWord(message);
  switch (step.kind) {
    // The local fill is stopped so that it cannot keep adding lines into the remote listing.
    case RemoteLineStep::Clear:
      fill_->stop();
      RichEdit1->clear();
      break;
    case RemoteLineStep::Append:
      appendLine(QString::fromStdString(step.text));
      break;
    case RemoteLineStep::Colour: {
      // Every earlier colour is cleared, then the whole box is coloured again for query_. The
      // block breaks in toPlainText are single '\n' units, so document positions match from 0.
      QTextCursor all(RichEdit1->document());
      all.select(QTextCursor::Document);
      all.setCharFormat(QTextCharFormat());
      const std::string text = RichEdit1->toPlainText().toStdString();
      colourSpans(0, text, wholeWordMarks(text, query_));
      break;
    }
  }
}

}  // namespace morvane
