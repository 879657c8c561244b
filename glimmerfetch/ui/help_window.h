// The program's own help window over gh.chm: the file's contents on the left, the page on the right,
// links and pictures inside the file followed in place. Most desktops have no viewer for the format.
#pragma once

#include <QByteArray>
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <optional>

#include "glimmerfetch/parsing/help_contents.h"

struct chmFile;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

namespace gf::ui {

// A help file opened with chmlib.
class help_file {
 public:
  // Null when the file is missing, unreadable or holds no contents page.
  static std::unique_ptr<help_file> open(const QString& path);
  ~help_file();
  help_file(const help_file&) = delete;
  help_file& operator=(const help_file&) = delete;

  // An object of the file by its path inside it ("/index.htm"); nothing when it is not there.
  std::optional<QByteArray> read(const QString& inner_path) const;

  const help_system& system() const { return system_; }
  const std::vector<help_entry>& contents() const { return contents_; }
  // The page shown first: the file's own choice, else the first entry with a page.
  QString first_page() const;

 private:
  explicit help_file(chmFile* handle) : handle_(handle) {}
  chmFile* handle_;
  help_system system_;
  std::vector<help_entry> contents_;
};

// Pages, style sheets and pictures come out of the help file; "chm:/page.htm" names a page in it.
class help_browser : public QTextBrowser {
  Q_OBJECT
 public:
  explicit help_browser(QWidget* parent = nullptr) : QTextBrowser(parent) {}
  void set_file(const help_file* file) { file_ = file; }
  QVariant loadResource(int type, const QUrl& name) override;

 private:
  const help_file* file_ = nullptr;
};

class help_window : public QWidget {
  Q_OBJECT
 public:
  explicit help_window(QWidget* parent = nullptr);
  ~help_window() override;

  // Shows `file`'s contents and its first page; the window's caption is the file's title.
  void show_file(std::unique_ptr<help_file> file);
  // Opens a page of the file ("adding.htm"); links to anything outside the file go to the desktop.
  void open_link(const QUrl& link);

  static QUrl page_url(const std::string& local);

  QTreeWidget* Contents = nullptr;
  help_browser* Page = nullptr;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void select_entry_for(const QUrl& page);
  void apply_link_colour();

  // Gives the contents pane room for its longest entry and the page the rest.
  void fit_panes();

  std::unique_ptr<help_file> file_;
  QSplitter* splitter_ = nullptr;
};

}  // namespace gf::ui
