// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/report_html.h"

#include <charconv>
#include <cstdio>

#include "platform/error.h"
#include "platform/outside_text.h"
#include "report/checksum.h"
#include "report/grand_mean_replaced.h"

namespace morvane {

namespace {

// Marks the reader looks for. The format number changes when the reader could
// no longer read an older page.
constexpr std::string_view kFormatMeta = "<meta name=\"morvane-report\" content=\"1\">";
// The reader requires this mark somewhere after the script's opening tag, so a page cut off before
// its end is refused even when the script itself survived.
constexpr std::string_view kEndMark = "<!-- end of the Morvane report -->";
// Left without its '>' because attributes follow. The reader finds the script by this prefix and
// looks for input rows and steps only in the text before it.
constexpr std::string_view kScriptOpen = "<pre id=\"session-script\"";
constexpr std::string_view kResultOpen = "<pre class=\"result\"";
// Each step's heading wraps its line in this tag, and the reader counts steps by its occurrences.
// A step line is escaped, so its own text can never hold a second copy of this tag.
constexpr std::string_view kLineOpen = "<code class=\"line\">";
constexpr std::string_view kInputOpen = "<tr class=\"input\"";

// The styles stand inline so that the page needs no file beside it.
constexpr std::string_view kStyle = R"(<style>
body { font-family: "DejaVu Serif", Georgia, serif; max-width: 58em; margin: 2em auto; padding: 0 1em;
       color: #222; line-height: 1.45; }
h1 { font-size: 1.7em; margin-bottom: 0.3em; }
h2 { border-bottom: 1px solid #bbb; margin-top: 2em; }
h3 { font-size: 1.05em; margin: 1.6em 0 0.4em; }
table { border-collapse: collapse; margin: 0.5em 0; }
th, td { border: 1px solid #ccc; padding: 0.2em 0.5em; text-align: left; vertical-align: top; }
td.sha256, code, pre { font-family: "DejaVu Sans Mono", monospace; }
td.sha256 { font-size: 0.75em; word-break: break-all; }
pre { background: #f6f6f4; border: 1px solid #e2e2dc; padding: 0.5em 0.7em; overflow-x: auto;
      font-size: 0.85em; line-height: 1.3; white-space: pre; }
pre.settings { background: #fbfbf2; }
p.controls { font-size: 0.9em; color: #555; margin: 0.2em 0; }
figure { margin: 0.8em 0; }
figure svg { width: 100%; max-width: 150mm; height: auto; border: 1px solid #eee; }
figcaption { font-size: 0.9em; color: #555; }
ol.references li { margin-bottom: 0.3em; }
.failed h3 { color: #a33; }
@media print { pre { white-space: pre-wrap; } article.step { break-inside: auto; } }
</style>)";

// The value is escaped so that a '"' in it cannot end the attribute early. attributeOf reads it
// back by the same " name=\"" form.
std::string attribute(std::string_view name, std::string_view value) {
  return " " + std::string(name) + "=\"" + escapeHtml(value) + "\"";
}

// A number of replicates as the BootBox value means it (hundreds).
std::string replicates(double boot) {
  // boot counts hundreds, so boot 2.5 is written "250" and boot 10 is written "1000". "%.0f"
  // rounds to the nearest whole number.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", boot * 100);
  return buf;
}

// The figure's SVG document without what may only stand at the start of a
// file of its own (the XML declaration, a doctype).
std::string_view inlineSvg(std::string_view svg) {
  // With no "<svg" the result is empty, and the figure then holds only its caption.
  const std::size_t at = svg.find("<svg");
  return at == std::string_view::npos ? std::string_view() : svg.substr(at);
}

// "url(#x)" in an attribute's value, with optional quotes around "#x": x
// becomes prefix + x.
std::string withPrefixedUrls(std::string_view value, std::string_view prefix) {
  // The value is still in its escaped form, which is why a double quote appears here as "&quot;".
  // With prefix "f3-", "url(&quot;#c0&quot;)" becomes "url(&quot;#f3-c0&quot;)".
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = value.find("url("); at != std::string_view::npos;
       at = value.find("url(", at + 4)) {
    std::size_t hash = at + 4;
    while (hash < value.size() && value[hash] == ' ') ++hash;
    if (value.substr(hash, 6) == "&quot;") {
      hash += 6;
    } else if (hash < value.size() && value[hash] == '\'') {
      ++hash;
    }
    // A url( that does not point at a '#' is skipped without moving from, so its text is copied
    // unchanged with the rest.
    if (hash >= value.size() || value[hash] != '#') continue;
    // Everything up to and including the '#' is copied, then the prefix, and copying resumes at
    // the id itself.
    out += value.substr(from, hash + 1 - from);
    out += prefix;
    from = hash + 1;
  }
  // This copies the tail after the last rewritten reference, or the whole value when no url(# was
  // found.
  out += value.substr(from);
  return out;
}

// One tag's text from '<' to '>' with the ids it defines and the ids it
// refers to prefixed: id="x", href="#x" (xlink:href too) and url(#x) in any
// other attribute.
std::string withPrefixedIds(std::string_view tag, std::string_view prefix) {
  // Characters outside quotes are copied one by one. At each opening quote, the attribute's name
  // is read back from the text already copied.
  std::string out;
  std::size_t i = 0;
  while (i < tag.size()) {
    const char quote = tag[i];
    if (quote != '"' && quote != '\'') {
      out += quote;
      ++i;
      continue;
    }
    // An attribute's value; its name is what stands before the '='.
    std::size_t nameEnd = out.size();
    while (nameEnd > 0 && (out[nameEnd - 1] == '=' || out[nameEnd - 1] == ' ')) --nameEnd;
    std::size_t nameStart = nameEnd;
    while (nameStart > 0 && out[nameStart - 1] != ' ' && out[nameStart - 1] != '\n' &&
           out[nameStart - 1] != '\t') {
      --nameStart;
    }
    const std::string name = out.substr(nameStart, nameEnd - nameStart);
    std::size_t close = tag.find(quote, i + 1);
    // An unclosed quote takes the rest of the tag as its value.
    if (close == std::string_view::npos) close = tag.size();
    const std::string_view value = tag.substr(i + 1, close - i - 1);
    out += quote;
    // The ends_with test makes "xlink:href" count as an href too.
    const bool href = name == "href" || name.ends_with(":href");
    if (name == "id") {
      out += prefix;
      out += value;
    } else if (href && value.starts_with('#')) {
      out += '#';
      out += prefix;
      out += value.substr(1);
    } else {
      // Any other attribute, including an href to something other than "#…", only has its url(#…)
      // references rewritten.
      out += withPrefixedUrls(value, prefix);
    }
    // The closing quote is written only when the tag had one, so an unclosed quote is copied as it
    // stood.
    if (close < tag.size()) out += quote;
    i = close + 1;
  }
  return out;
}

// The figure's SVG with every id it defines, and every reference to one,
// prefixed, so that figures side by side in one page do not share ids (a
// browser takes the first element of an id in the page: each figure would
// clip to the first figure's rectangles). Comments, CDATA sections and text
// are copied as they are.
std::string svgWithIdPrefix(std::string_view svg, std::string_view prefix) {
  std::string out;
  // The extra sixteenth is room for the added prefixes, so most pages need no second allocation.
  out.reserve(svg.size() + svg.size() / 16);
  std::size_t i = 0;
  while (i < svg.size()) {
    const std::size_t open = svg.find('<', i);
    if (open == std::string_view::npos) break;
    // Text between tags is copied unchanged.
    out += svg.substr(i, open - i);
    std::string_view closing = ">";
    // Comments and CDATA sections run to their own closing markers rather than the first '>',
    // because either may contain '>' and must be copied untouched.
    if (svg.substr(open, 4) == "<!--") {
      closing = "-->";
    } else if (svg.substr(open, 9) == "<![CDATA[") {
      closing = "]]>";
    }
    std::size_t end = std::string_view::npos;
    if (closing == ">") {
      // A tag: its end is the first '>' outside quotes.
      char quote = 0;
      // Tracking quotes keeps a '>' inside an attribute value from ending the tag.
      for (std::size_t k = open + 1; k < svg.size(); ++k) {
        const char c = svg[k];
        if (quote != 0) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          end = k + 1;
          break;
        }
      }
      // A tag that is never closed takes the rest of the document.
      if (end == std::string_view::npos) end = svg.size();
      out += withPrefixedIds(svg.substr(open, end - open), prefix);
    } else {
      // The search starts past "<!--", so the opening marker's own characters are not read as the
      // close. "]]>" cannot occur inside "<![CDATA[" either.
      const std::size_t at = svg.find(closing, open + 4);
      end = at == std::string_view::npos ? svg.size() : at + closing.size();
      out += svg.substr(open, end - open);
    }
    i = end;
  }
  // This copies any text after the last '<', which the loop leaves behind when it breaks.
  if (i < svg.size()) out += svg.substr(i);
  return out;
}

// The tag that opens at pos, from its '<' to its '>'. Throws Error when the
// tag is not closed.
std::string_view tagAt(std::string_view html, std::size_t pos, const char* what) {
  // Pages written by reportHtml escape '>' inside attribute values, so the first '>' found is the
  // tag's own end.
  const std::size_t end = html.find('>', pos);
  if (end == std::string_view::npos) throw Error(std::string("its ") + what + " is cut off");
  return html.substr(pos, end + 1 - pos);
}

// The value of attribute name in the tag starting at text's beginning.
std::string attributeOf(std::string_view tag, std::string_view name) {
  // Only the text up to the tag's first '>' is searched, so an attribute of a later tag is never
  // taken. A missing attribute gives an empty string.
  const std::size_t end = tag.find('>');
  const std::string key = " " + std::string(name) + "=\"";
  const std::size_t at = tag.substr(0, end).find(key);
  if (at == std::string_view::npos) return {};
  const std::size_t from = at + key.size();
  const std::size_t to = tag.find('"', from);
  // The closing quote must lie inside the tag as well. The value is returned unescaped, the
  // inverse of attribute().
  if (to == std::string_view::npos || to > end) return {};
  return unescapeHtml(tag.substr(from, to - from));
}

// The escaped text between the end of the tag at pos and the closing tag.
std::string elementText(std::string_view html, std::size_t pos, std::string_view close,
                        const char* what) {
  // The text starts after the first '>' at or after pos and runs to the first close after that.
  const std::size_t start = html.find('>', pos);
  if (start == std::string_view::npos) throw Error(std::string("its ") + what + " is cut off");
  const std::size_t end = html.find(close, start + 1);
  if (end == std::string_view::npos) throw Error(std::string("its ") + what + " is cut off");
  return unescapeHtml(html.substr(start + 1, end - start - 1));
}

std::uint64_t parseCount(const std::string& text, const char* what) {
  std::uint64_t value = 0;
  // from_chars accepts only plain decimal digits for an unsigned value, rejecting a sign, spaces
  // and values beyond 64 bits. The end-pointer test refuses trailing text, so "12a" throws.
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size() || text.empty()) {
    throw Error(std::string("its ") + what + " is not a number: \"" + text + "\"");
  }
  return value;
}

}  // namespace

// The apostrophe is left as it is, which is enough because every attribute this file writes uses
// double quotes.
std::string escapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string unescapeHtml(std::string_view text) {
  static const std::pair<std::string_view, char> entities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
  std::string out;
  out.reserve(text.size());
  // Scanning continues after each entity that has been replaced, so "&amp;lt;" becomes "&lt;" and
  // not "<". Any entity not in the table, such as "&#38;", is copied as it stands.
  for (std::size_t i = 0; i < text.size();) {
    bool matched = false;
    if (text[i] == '&') {
      for (const auto& [entity, c] : entities) {
        if (text.substr(i, entity.size()) == entity) {
          out += c;
          i += entity.size();
          matched = true;
          break;
        }
      }
    }
    if (!matched) out += text[i++];
  }
  return out;
}

std::string reportHtml(const SessionReport& report, const ReportMethods& methods) {
  std::string h;
  // Reserving 64 KiB up front avoids repeated growth for a typical page.
  h.reserve(1 << 16);
  h += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  h += kFormatMeta;
  h += "\n<meta name=\"generator\" content=\"Morvane " + escapeHtml(report.version) + "\">\n";
  h += "<title>" + escapeHtml(report.title) + "</title>\n";
  h += kStyle;
  h += "\n</head>\n<body>\n<header>\n<h1>" + escapeHtml(report.title) + "</h1>\n";
  h += "<table class=\"about\">\n";
  h += "<tr><th>Date</th><td>" + escapeHtml(report.date) + "</td></tr>\n";
  h += "<tr><th>Morvane</th><td>" + escapeHtml(report.version) + "</td></tr>\n";
  h += "<tr><th>Build</th><td>" + escapeHtml(report.build) + "</td></tr>\n";
  h += "<tr><th>Threads</th><td>" + std::to_string(report.threads) + " (the machine has " +
       std::to_string(report.cores) + ")</td></tr>\n";
  h += "<tr><th>Seed</th><td id=\"seed\">" + std::to_string(report.seed) + "</td></tr>\n";
  h += "<tr><th>Session script</th><td>" + escapeHtml(report.scriptName) + "</td></tr>\n";
  h += "</table>\n</header>\n";

  h += "<section id=\"inputs\">\n<h2>Input files</h2>\n";
  if (report.inputs.empty()) {
    h += "<p>The session read no file.</p>\n";
  } else {
    h += "<table>\n<tr><th>File</th><th>Bytes</th><th>SHA-256</th><th>Groups</th>"
         "<th>Specimens</th><th>Landmarks</th><th>Estimated landmarks</th></tr>\n";
    for (const ReportInput& in : report.inputs) {
      // A count of zero or below leaves its cell empty; the struct uses zeros for files that
      // loaded no groups.
      const auto count = [](int n) { return n > 0 ? std::to_string(n) : std::string(); };
      // The key also goes into data-key, which is where the reader takes it from, independent of
      // the cell's text.
      h += std::string(kInputOpen) + attribute("data-key", in.key) + "><td>" + escapeHtml(in.key) +
           "</td><td class=\"bytes\">" + std::to_string(in.bytes) + "</td><td class=\"sha256\">" +
           escapeHtml(in.sha256) + "</td><td>" + count(in.groups) + "</td><td>" +
           count(in.specimens) + "</td><td>" + count(in.landmarks) + "</td><td>" +
           escapeHtml(in.estimated) + "</td></tr>\n";
    }
    h += "</table>\n";
  }
  h += "</section>\n";

  h += "<section id=\"methods\">\n<h2>Methods</h2>\n";
  // Prose is split into paragraphs at blank lines. "A\n\nB" gives two <p> elements, and empty
  // pieces from runs of newlines are dropped. from may pass the end after the last piece, which
  // ends the loop.
  std::size_t from = 0;
  while (from < methods.prose.size()) {
    std::size_t gap = methods.prose.find("\n\n", from);
    if (gap == std::string::npos) gap = methods.prose.size();
    const std::string_view para = std::string_view(methods.prose).substr(from, gap - from);
    if (!para.empty()) h += "<p>" + escapeHtml(para) + "</p>\n";
    from = gap + 2;
  }
  if (methods.prose.empty()) h += "<p>No analysis ran.</p>\n";
  if (!methods.references.empty()) {
    h += "<h3>References</h3>\n<ol class=\"references\">\n";
    for (const std::string& r : methods.references) h += "<li>" + escapeHtml(r) + "</li>\n";
    h += "</ol>\n";
  }
  h += "</section>\n";

  h += "<section id=\"steps\">\n<h2>Steps</h2>\n";
  // Figures are numbered across all steps, so each figure's id and id prefix is unique in the
  // page.
  int figureNumber = 0;
  for (std::size_t i = 0; i < report.steps.size(); ++i) {
    const ReportStep& step = report.steps[i];
    const std::string n = std::to_string(i + 1);
    h += "<article class=\"step" + std::string(step.failed ? " failed" : "") + "\" id=\"step-" + n +
         "\">\n<h3>Step " + n + ": " + std::string(kLineOpen) + escapeHtml(step.line) +
         "</code></h3>\n";
    h += "<p class=\"controls\">Active groups " + escapeHtml(step.controls.active1) + " and " +
         escapeHtml(step.controls.active2) + "; " + replicates(step.controls.boot) +
         " replicates</p>\n";
    if (!step.settings.empty()) {
      h += "<pre class=\"settings\">";
      for (const std::string& s : step.settings) h += escapeHtml(s) + "\n";
      h += "</pre>\n";
    }
    // The reader needs a result to follow each step's line and come before the next step's line.
    h += std::string(kResultOpen) + " data-step=\"" + n + "\">" + escapeHtml(step.result) +
         "</pre>\n";
    if (step.replacedGrandMean != 0) {
      h += "<p class=\"note\">" + escapeHtml(replacedGrandMeanNote(step.replacedGrandMean)) +
           "</p>\n";
    }
    for (const ReportFigure& f : step.figures) {
      ++figureNumber;
      h += "<figure id=\"figure-" + std::to_string(figureNumber) + "\">\n";
      // Figure 3's ids become "f3-…", so its clip paths cannot collide with another figure's.
      h += svgWithIdPrefix(inlineSvg(f.svg), "f" + std::to_string(figureNumber) + "-");
      h += "<figcaption>Figure " + std::to_string(figureNumber) + " (window figure " +
           std::to_string(f.number) + ") after step " + n + "</figcaption>\n</figure>\n";
    }
    h += "</article>\n";
  }
  h += "</section>\n";

  h += "<section id=\"script\">\n<h2>Session script</h2>\n";
  h += "<p>Check this report with <code>morvane --verify-report REPORT.html --data FOLDER</code> "
       "(FOLDER holding the input files); replay the script alone with <code>morvane --batch " +
       escapeHtml(report.scriptName.empty() ? std::string("SCRIPT") : report.scriptName) +
       " --seed " + std::to_string(report.seed) + "</code>.</p>\n";
  // data-sha256 is computed over the unescaped script, matching what the reader recomputes from
  // the element's text. data-steps records how many steps the reader must find.
  h += std::string(kScriptOpen) + attribute("data-name", report.scriptName) +
       attribute("data-seed", std::to_string(report.seed)) +
       attribute("data-steps", std::to_string(report.steps.size())) +
       attribute("data-sha256", sha256Hex(report.script)) + ">" + escapeHtml(report.script) +
       "</pre>\n</section>\n";
  h += kEndMark;
  h += "\n</body>\n</html>\n";
  return h;
}

StoredReport readReportHtml(std::string_view page) {
  // A byte order mark is dropped first, so the mark searches below work on the text itself.
  const std::string_view html = withoutByteOrderMark(page);
  if (html.find(kFormatMeta) == std::string_view::npos) {
    throw Error("it is not a Morvane report");
  }
  StoredReport stored;
  const std::size_t scriptAt = html.find(kScriptOpen);
  // The end mark must follow the script, so a page truncated anywhere after the script's opening
  // tag is refused.
  if (scriptAt == std::string_view::npos ||
      html.find(kEndMark, scriptAt) == std::string_view::npos) {
    throw Error("its session script is cut off");
  }
  const std::string_view scriptTag = tagAt(html, scriptAt, "session script");
  stored.script = elementText(html, scriptAt, "</pre>", "session script");
  // A missing data-sha256 reads as empty. The script is accepted only when the recomputed checksum
  // equals that attribute's value.
  if (sha256Hex(stored.script) != attributeOf(scriptTag, "data-sha256")) {
    throw Error("its session script was changed or cut");
  }
  stored.scriptName = attributeOf(scriptTag, "data-name");
  stored.seed = parseCount(attributeOf(scriptTag, "data-seed"), "seed");
  const std::uint64_t steps = parseCount(attributeOf(scriptTag, "data-steps"), "step count");

  // The inputs and the steps stand before the script. Each is looked for from
  // where the one before it ended, and nothing is looked for past the script,
  // so the page is read once however it is damaged.
  const std::string_view body = html.substr(0, scriptAt);
  for (std::size_t at = body.find(kInputOpen); at != std::string_view::npos;) {
    const std::size_t rowEnd = body.find("</tr>", at);
    if (rowEnd == std::string_view::npos) throw Error("its list of input files is damaged");
    // Each row's view ends at its "</tr>", so the cells searched for cannot be taken from a later
    // row.
    const std::string_view row = body.substr(0, rowEnd);
    ReportInput in;
    in.key = attributeOf(tagAt(row, at, "list of input files"), "data-key");
    const std::size_t bytesAt = row.find("<td class=\"bytes\">", at);
    const std::size_t shaAt = row.find("<td class=\"sha256\">", at);
    if (in.key.empty() || bytesAt == std::string_view::npos || shaAt == std::string_view::npos) {
      throw Error("its list of input files is damaged");
    }
    in.bytes = parseCount(elementText(row, bytesAt, "</td>", "input list"), "file size");
    in.sha256 = elementText(row, shaAt, "</td>", "input list");
    stored.inputs.push_back(std::move(in));
    // The next row is searched for from this row's end, so each input appears once.
    at = body.find(kInputOpen, rowEnd);
  }

  // Each kLineOpen before the script opens one step, numbered from 1 in page order.
  for (std::size_t at = body.find(kLineOpen); at != std::string_view::npos;) {
    const std::string number = std::to_string(stored.steps.size() + 1);
    const std::size_t lineFrom = at + kLineOpen.size();
    // Each part of a step ends before the next step's line begins.
    const std::size_t nextLine = body.find(kLineOpen, lineFrom);
    const std::size_t lineEnd = body.find("</code>", lineFrom);
    if (lineEnd == std::string_view::npos || lineEnd > nextLine) {
      throw Error("the line of step " + number + " is not closed");
    }
    StoredStep step;
    step.line = unescapeHtml(body.substr(lineFrom, lineEnd - lineFrom));
    const std::size_t resultAt = body.find(kResultOpen, lineEnd);
    if (resultAt == std::string_view::npos || resultAt > nextLine) {
      throw Error("the result of step " + number + " is missing");
    }
    const std::size_t resultEnd = body.find("</pre>", resultAt);
    if (resultEnd == std::string_view::npos || resultEnd > nextLine) {
      throw Error("the result of step " + number + " is not closed");
    }
    // Cutting the text at resultEnd plus the 6 characters of "</pre>" keeps elementText from
    // reaching a later element.
    step.result = elementText(body.substr(0, resultEnd + 6), resultAt, "</pre>", "results");
    stored.steps.push_back(std::move(step));
    at = nextLine;
  }
  // Suppose the page shows 3 step lines while data-steps says 4. This throws "it holds 3 steps
  // where its script ran 4".
  if (stored.steps.size() != steps) {
    throw Error("it holds " + std::to_string(stored.steps.size()) + " steps where its script ran " +
                std::to_string(steps));
  }
  return stored;
}

}  // namespace morvane
