// Small pieces the windows share: message boxes, the folder browser and placing a window beside the
// main window.
#pragma once

#include <QCoreApplication>
#include <QPoint>
#include <QString>
#include <functional>
#include <optional>

class QPushButton;
class QUrl;
class QWidget;

namespace gf::ui {

// A modal message box captioned "GlimmerFetch" with one OK button. With `top_left`, its frame's
// top-left corner is put there (screen pixels); otherwise the platform places it.
void show_message_box(QWidget* owner, const QString& text, std::optional<QPoint> top_left = std::nullopt,
                      bool error_icon = false);

// Asks the desktop to open `url`. When it has no program for it, a message box says what could not be
// opened (`what`, as a person would name it) and why; false then.
bool open_on_desktop(QWidget* owner, const QUrl& url, const QString& what);

// Asks for a folder; the empty text when the user cancels. The dialogs hold one each so that tests can
// answer in its place.
using folder_browser = std::function<QString(QWidget* owner, const QString& title)>;
folder_browser system_folder_browser();

inline constexpr const char* select_folder_title =
    QT_TRANSLATE_NOOP("gf::ui::dialog_support", "Select folder to store videos");
// select_folder_title in the user's language: the folder browser's title and its button's tooltip.
QString shown_select_folder_title();

// Moves `window` so that its frame's top-left corner lies `dx`, `dy` pixels from that of `anchor`.
void place_beside(QWidget* window, const QWidget* anchor, int dx, int dy);

// The glass look of the dialogs' buttons: a face fading from `top` to `bottom` (darkened as far as the
// white caption needs to read on it), a black edge, a light-blue glow under the pointer and a visible focus
// ring.
void style_glass_button(QPushButton* button, const QString& top, const QString& bottom);

// Local text <-> QString (both UTF-8 here).
QString qtext(const std::string& text);
std::string local_text(const QString& text);

}  // namespace gf::ui
