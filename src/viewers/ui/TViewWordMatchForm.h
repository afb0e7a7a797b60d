#pragma once

#include "viewers/LanMatchWord.h"
#include "viewers/LineListing.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

class QTextEdit;

namespace morvane {

class ContentExtractor;
class SlicedFill;
class TLocalViewWordMatch;
class TViewFileContentForm;

// The "  Text Location" view: the lines of the selected file that hold the query, each headed
// "Line " and its number, the query words in red. The lines are found on the view's worker;
// only the newest request is shown, and a long listing is put in by slices.
class TViewWordMatchForm : public QWidget {
  Q_OBJECT
public:
  // Every request also loads the file into `fullText`.
  TViewWordMatchForm(ContentExtractor& extractor, TViewFileContentForm& fullText, QWidget* parent = nullptr);
  ~TViewWordMatchForm() override;

  // Lists the lines of `fileName` that hold the search box text: word mode for a content
  // result, exact mode (`viewIfExactMatch`) for a phrase result.
  void goViewText(const QString& fileName, bool viewIfExactMatch);
  // The search box text changed: the view empties and later requests match the new text.
  void setSearchText(const QString& text);
  // One "[FindAWordMatch]" message of a peer listing the lines of a remote result.
  void LanMatchWord(const FindAWordMatch& message);

  QTextEdit* richEdit() const { return RichEdit1; }
  bool exactMode() const { return viewIfExactMatch_; }

signals:
  // The listing of the newest request, `fileName`, is in the view whole.
  void listingShown(const QString& fileName);

private:
  class Events;
  void showLoading(uint64_t stamp);
  void showListing(uint64_t stamp, const QString& fileName, std::shared_ptr<const LineListing> listing);
  void appendLine(const QString& text);
  // Colours the spans (byte offsets in `utf8`) of the block of text that starts at `start`.
  void colourSpans(int start, const std::string& utf8, std::vector<LineMark> marks);

  TViewFileContentForm& fullText_;
  QTextEdit* RichEdit1;
  SlicedFill* fill_;
  std::string query_;
  QString listing_;  // the file whose lines are being put in
  bool viewIfExactMatch_ = false;
  std::unique_ptr<Events> events_;
  std::unique_ptr<TLocalViewWordMatch> worker_;  // last: reports through events_
};

}  // namespace morvane
