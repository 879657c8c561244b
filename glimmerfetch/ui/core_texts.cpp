#include "glimmerfetch/ui/core_texts.h"

#include <QCoreApplication>
#include <QStringList>
#include <optional>
#include <vector>

#include "glimmerfetch/ui/dialog_support.h"

namespace gf::ui {
namespace {

constexpr const char* context = "core";

// Every text of the core that reaches the screen, word for word as the core writes it; a value the core
// puts in is %1, %2, ... Keep this list complete: the translation check compares it with the core.
const char* const core_texts[] = {
    // Messages
    QT_TRANSLATE_NOOP("core", "config file not exist."),
    QT_TRANSLATE_NOOP("core", "configuration file error."),
    QT_TRANSLATE_NOOP("core", "%1 downloads total."),
    QT_TRANSLATE_NOOP("core", "No video address or identifier in the text."),
    QT_TRANSLATE_NOOP("core", "Network error. check your network first."),
    QT_TRANSLATE_NOOP("core", "Bad information response"),
    QT_TRANSLATE_NOOP("core", "this video may not be open"),
    QT_TRANSLATE_NOOP("core", "an error occured"),
    QT_TRANSLATE_NOOP("core", "\"%1\" is being downloaded by another task."),
    QT_TRANSLATE_NOOP("core", "Error decoding URL style (%XX) encoded string at position %1"),
    QT_TRANSLATE_NOOP("core", "Invalid URL encoded character (%1) at position %2"),
    // Busy texts
    QT_TRANSLATE_NOOP("core", "Retrieving video information..."),
    QT_TRANSLATE_NOOP("core", "Searching..."),
    // The grid: the placeholder title, the status texts, the size of a small file, a running task's line,
    // a row waiting to retry
    QT_TRANSLATE_NOOP("core", "Grabing, stand by please..."),
    QT_TRANSLATE_NOOP("core", "Done"),
    QT_TRANSLATE_NOOP("core", "Fail"),
    QT_TRANSLATE_NOOP("core", "Time out"),
    QT_TRANSLATE_NOOP("core", "Queued"),
    QT_TRANSLATE_NOOP("core", "Retry"),
    QT_TRANSLATE_NOOP("core", "%1 Bytes"),
    QT_TRANSLATE_NOOP("core", "%1 of %2, %3/s, %4 left"),
    QT_TRANSLATE_NOOP("core", "Broken off at %1 %; try %2 of %3 in %4"),
    // The format selection dialog's length label
    QT_TRANSLATE_NOOP("core", "Time: %1 Seconds"),
    QT_TRANSLATE_NOOP("core", "Time: %1 Minutes"),
};

// A text with values, cut at its markers: the fixed parts around and between them, and the marker
// numbers in order.
struct pattern {
  const char* source;
  QStringList parts;         // one more than markers
  std::vector<int> markers;  // 1 for %1, ...
};

// Splits `source` at each %<digit>; a '%' before anything else is fixed text ("%XX").
pattern cut(const char* source) {
  pattern p{source, {QString()}, {}};
  const QString text = QString::fromUtf8(source);
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1].isDigit()) {
      p.markers.push_back(text[i + 1].digitValue());
      p.parts.append(QString());
      ++i;
    } else {
      p.parts.back() += text[i];
    }
  }
  return p;
}

const std::vector<pattern>& patterns() {
  static const std::vector<pattern> all = [] {
    std::vector<pattern> made;
    for (const char* source : core_texts) {
      pattern p = cut(source);
      if (!p.markers.empty()) made.push_back(std::move(p));
    }
    return made;
  }();
  return all;
}

// The values of `line` when it is built from `p` (none empty), in marker order.
std::optional<QStringList> values_in(const pattern& p, const QString& line) {
  const QString& first = p.parts.front();
  const QString& last = p.parts.back();
  if (!line.startsWith(first) || !line.endsWith(last) || line.size() < first.size() + last.size())
    return std::nullopt;
  const qsizetype end = line.size() - last.size();
  QStringList values;
  qsizetype at = first.size();
  for (qsizetype k = 1; k + 1 < p.parts.size(); ++k) {
    const qsizetype next = line.indexOf(p.parts[k], at + 1);
    if (next < 0 || next + p.parts[k].size() > end) return std::nullopt;
    values.append(line.mid(at, next - at));
    at = next + p.parts[k].size();
  }
  values.append(line.mid(at, end - at));
  for (const QString& v : values)
    if (v.isEmpty()) return std::nullopt;
  return values;
}

// `translated` with each %<digit> replaced by its value in one pass, so a value holding "%2" stays.
QString filled(const QString& translated, const pattern& p, const QStringList& values) {
  QString out;
  for (qsizetype i = 0; i < translated.size(); ++i) {
    if (translated[i] == '%' && i + 1 < translated.size() && translated[i + 1].isDigit()) {
      const int marker = translated[i + 1].digitValue();
      for (std::size_t k = 0; k < p.markers.size(); ++k)
        if (p.markers[k] == marker) out += values[static_cast<qsizetype>(k)];
      ++i;
    } else {
      out += translated[i];
    }
  }
  return out;
}

QString shown_line(const QString& line) {
  if (line.isEmpty()) return line;
  const QByteArray bytes = line.toUtf8();
  const QString whole = QCoreApplication::translate(context, bytes.constData());
  if (whole != line) return whole;
  for (const pattern& p : patterns()) {
    if (const auto values = values_in(p, line))
      return filled(QCoreApplication::translate(context, p.source), p, *values);
  }
  return line;
}

}  // namespace

QString shown_text(const std::string& core_text) {
  const QString text = qtext(core_text);
  if (!text.contains('\n')) return shown_line(text);
  QStringList lines = text.split('\n');
  for (QString& line : lines) line = shown_line(line);
  return lines.join('\n');
}

}  // namespace gf::ui
