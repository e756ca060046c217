// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/headless_ui.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "app/control_tags.h"
#include "files/file_trail.h"
#include "platform/error.h"
#include "platform/text.h"

namespace morvane {

HeadlessUi::HeadlessUi() {
  // Every text control starts empty before the two active boxes get their numbers; values_ holds
  // only these three entries, so getValue or setValue with any other tag throws.
  for (const std::string& tag : textTags()) texts_[tag] = ControlText::text("");
  texts_[tags::kActive1Box] = ControlText::text("1");
  texts_[tags::kActive2Box] = ControlText::text("2");
  values_ = {{tags::kBootBox, 1.0}, {tags::kSadlerButton, 0.0}, {tags::kGaussianButton, 1.0}};
}

const std::vector<std::string>& HeadlessUi::textTags() {
  static const std::vector<std::string> kTags = {
      tags::kResultsBox, tags::kNameBox1, tags::kNameBox2, tags::kActive1Box, tags::kActive2Box};
  return kTags;
}

// std::exchange hands the events over and leaves events_ empty, so each event is returned exactly
// once.
std::vector<HeadlessUi::Event> HeadlessUi::takeEvents() { return std::exchange(events_, {}); }

std::vector<std::string> HeadlessUi::takeWrittenTexts() {
  std::vector<std::string> out;
  // A tag written several times, or in another order, comes out once, in textTags() order;
  // written_ is cleared so the next call reports only later writes.
  for (const std::string& tag : textTags()) {
    if (std::find(written_.begin(), written_.end(), tag) != written_.end()) out.push_back(tag);
  }
  written_.clear();
  return out;
}

ControlText HeadlessUi::getString(const std::string& tag) {
  // Text controls are looked up first; a value control is read as its number's text, so getString
  // on BootBox gives num2str of its value.
  if (auto it = texts_.find(tag); it != texts_.end()) return it->second;
  if (auto it = values_.find(tag); it != values_.end())
    return ControlText::text(num2str(it->second));
  throw Error("There is no control with the tag " + tag);
}

void HeadlessUi::setString(const std::string& tag, const ControlText& value) {
  auto it = texts_.find(tag);
  // Value controls cannot be written this way. The tag is recorded for takeWrittenTexts even when
  // the new text equals the old.
  if (it == texts_.end()) throw Error("There is no text control with the tag " + tag);
  it->second = value;
  written_.push_back(tag);
}

double HeadlessUi::getValue(const std::string& tag) {
  if (auto it = values_.find(tag); it != values_.end()) return it->second;
  throw Error("There is no control with a value and the tag " + tag);
}

void HeadlessUi::setValue(const std::string& tag, double value) {
  auto it = values_.find(tag);
  if (it == values_.end()) throw Error("There is no control with a value and the tag " + tag);
  it->second = value;
}

void HeadlessUi::msgbox(const std::string& text) { events_.push_back({Event::Kind::MsgBox, text}); }
void HeadlessUi::showError(const std::string& text) {
  events_.push_back({Event::Kind::ErrorDlg, text});
}
void HeadlessUi::console(const std::string& line) {
  events_.push_back({Event::Kind::Console, line});
}

HeadlessUi::Answer HeadlessUi::nextAnswer() {
  if (answers_.empty()) return {};  // no answer queued: cancelled
  Answer a = std::move(answers_.front());
  answers_.pop_front();
  return a;
}

std::optional<FileChoice> HeadlessUi::uigetfile(const std::vector<std::string>&,
                                                const std::string&) {
  return nextAnswer().toOpen;
}

std::optional<FileChoice> HeadlessUi::uiputfile(const std::vector<std::string>&,
                                                const std::string&) {
  std::optional<FileChoice> answer = nextAnswer().toSave;
  // lexically_relative gives an empty path when no relative path exists, and one starting with ..
  // when folder lies outside saveRoot_. With root out, the folder out/a/b is made, while other/c
  // makes nothing. A failure to make the folder is kept in ec, and the answer is still returned.
  if (answer && !saveRoot_.empty()) {
    // A folder below the output folder is made as the output folder is.
    const std::filesystem::path folder = std::filesystem::path(answer->folder).lexically_normal();
    const std::filesystem::path below = folder.lexically_relative(saveRoot_);
    std::error_code ec;
    if (!below.empty() && *below.begin() != "..") std::filesystem::create_directories(folder, ec);
  }
  return answer;
}

void HeadlessUi::copyToClipboard(const PlotAxes&) {
  throw Error("There is no clipboard in a session run without the window.");
}

void HeadlessUi::writeEps(const PlotAxes& axes, const std::string& path) {
  // Without a writer given to setFigureWriter, both figure writers throw; otherwise the current
  // View options go along with the path.
  if (!figureWriter_)
    throw Error("EPS files cannot be written: the drawing library is not available.");
  figureWriter_(axes, pathToWrite(path), FigureFormat::kEps, view_);
}

void HeadlessUi::writeFigure(const PlotAxes& axes, const std::string& path, FigureFormat format) {
  if (!figureWriter_) {
    throw Error("Figure files cannot be written: the drawing library is not available.");
  }
  figureWriter_(axes, pathToWrite(path), format, view_);
}

}  // namespace morvane
