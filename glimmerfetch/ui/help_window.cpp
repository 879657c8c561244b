/*
 * Reads compiled HTML help files through chmlib, loaded at run time with dlopen, and shows them in
 * a window with a contents tree beside a text browser. help_file::open reads the file's #SYSTEM
 * data and its contents page; help_browser::loadResource serves every chm: URL from the open file;
 * help_window builds the tree from the entries' depths and keeps the tree's selection and the
 * shown page in step both ways. The window owns the help_file and the browser only points at it,
 * so the browser's pointer is changed before the file is replaced or freed.
 */
#include "glimmerfetch/ui/help_window.h"

#include <chm_lib.h>
#include <dlfcn.h>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QSplitter>
#include <QTextDocument>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <vector>

#include "glimmerfetch/ui/dialog_support.h"
#include "glimmerfetch/ui/theme.h"

namespace gf::ui {
namespace {

// No page, picture or contents of a help file is this large; a damaged length is not believed.
constexpr LONGUINT64 object_limit = 32 * 1024 * 1024;
// Pages are addressed as chm: URLs whose path is the object's path inside the help file.
constexpr const char* scheme = "chm";

// chmlib, loaded when a help file is first opened: most runs open none, and every library loaded with
// the program lengthens its start.
struct chm_library {
  decltype(&::chm_open) open = nullptr;
  decltype(&::chm_close) close = nullptr;
  decltype(&::chm_resolve_object) resolve_object = nullptr;
  decltype(&::chm_retrieve_object) retrieve_object = nullptr;
  bool ready = false;

  chm_library() {
    // RTLD_NOW resolves every symbol at load; the library is never closed, so the pointers below
    // stay valid for the rest of the run.
    void* library = ::dlopen("libchm.so.1", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return;
    // Ready only when all four functions were found; one missing leaves the whole library unused.
    ready = resolve(library, "chm_open", open) && resolve(library, "chm_close", close) &&
            resolve(library, "chm_resolve_object", resolve_object) &&
            resolve(library, "chm_retrieve_object", retrieve_object);
  }

 private:
  template <class F>
  static bool resolve(void* library, const char* name, F& slot) {
    slot = reinterpret_cast<F>(::dlsym(library, name));
    return slot != nullptr;
  }
};

// None when chmlib is missing: the help file then cannot be opened, as when it is damaged.
const chm_library* chm() {
  // A function-local static: dlopen is tried once, on the first call, and its outcome kept.
  static const chm_library library;
  return library.ready ? &library : nullptr;
}

std::optional<QByteArray> read_object(chmFile* handle, const std::string& path) {
  const chm_library& lib = *chm();  // loaded: the handle came from it
  chmUnitInfo unit{};
  if (lib.resolve_object(handle, path.c_str(), &unit) != CHM_RESOLVE_SUCCESS) return std::nullopt;
  // A length above object_limit (32 MiB) is taken as damage and refused before any memory is
  // allocated.
  if (unit.length > object_limit) return std::nullopt;
  QByteArray bytes(static_cast<qsizetype>(unit.length), '\0');
  const LONGINT64 got = lib.retrieve_object(handle, &unit, reinterpret_cast<unsigned char*>(bytes.data()), 0,
                                            static_cast<LONGINT64>(unit.length));
  // A short read counts as failure rather than handing back a partly zero buffer.
  if (got != static_cast<LONGINT64>(unit.length)) return std::nullopt;
  return bytes;
}

std::string inner_path(const std::string& local) {
  // Object paths inside the file start at its root: "toc.hhc" becomes "/toc.hhc".
  return local.starts_with('/') ? local : "/" + local;
}

}  // namespace

std::unique_ptr<help_file> help_file::open(const QString& path) {
  const chm_library* lib = chm();
  if (lib == nullptr) return nullptr;
  chmFile* handle = lib->open(QFile::encodeName(path).constData());
  if (handle == nullptr) return nullptr;
  std::unique_ptr<help_file> file(new help_file(handle));
  // #SYSTEM is optional: without it system_ keeps its defaults and the contents page is looked for
  // as toc.hhc.
  if (const auto system = read_object(handle, "/#SYSTEM"))
    file->system_ =
        read_help_system(std::string_view(system->constData(), static_cast<std::size_t>(system->size())));
  const std::string contents_page =
      file->system_.contents_page.empty() ? std::string("toc.hhc") : file->system_.contents_page;
  const auto page = read_object(handle, inner_path(contents_page));
  if (!page) return nullptr;
  file->contents_ =
      read_help_contents(std::string_view(page->constData(), static_cast<std::size_t>(page->size())));
  // A file without contents entries is refused, as one without a contents page is.
  if (file->contents_.empty()) return nullptr;
  return file;
}

help_file::~help_file() {
  chm()->close(handle_);
}

std::optional<QByteArray> help_file::read(const QString& inner) const {
  return read_object(handle_, inner_path(inner.toStdString()));
}

QString help_file::first_page() const {
  // The page #SYSTEM names comes first, then the first contents entry that has a page, else the
  // empty text.
  if (!system_.first_page.empty()) return QString::fromStdString(system_.first_page);
  for (const help_entry& e : contents_)
    if (!e.local.empty()) return QString::fromStdString(e.local);
  return {};
}

QVariant help_browser::loadResource(int type, const QUrl& name) {
  // Any other scheme, or no file, gives an empty QVariant, so the browser gets nothing for it.
  if (name.scheme() != scheme || file_ == nullptr) return {};
  const std::optional<QByteArray> bytes = file_->read(name.path());
  if (!bytes) return {};
  // Image resources are decoded from their bytes; everything else is handed over as text.
  if (type == QTextDocument::ImageResource) return QImage::fromData(*bytes);
  // Our pages are UTF-8, as their meta element says.
  return QString::fromUtf8(*bytes);
}

help_window::help_window(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("HelpForm");
  setWindowTitle(tr("Help"));

  Contents = new QTreeWidget;
  Contents->setObjectName("Contents");
  Contents->setAccessibleName(tr("Contents"));
  Contents->setHeaderHidden(true);
  Contents->setRootIsDecorated(true);

  Page = new help_browser;
  Page->setObjectName("Page");
  Page->setAccessibleName(tr("Help page"));
  // The browser follows no link itself; open_link decides between staying in the file and handing
  // the link to the desktop.
  Page->setOpenLinks(false);
  apply_link_colour();
  connect(Page, &QTextBrowser::anchorClicked, this, &help_window::open_link);
  connect(Page, &QTextBrowser::sourceChanged, this, &help_window::select_entry_for);

  splitter_ = new QSplitter(Qt::Horizontal);
  splitter_->addWidget(Contents);
  splitter_->addWidget(Page);
  splitter_->setStretchFactor(1, 1);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(splitter_);

  connect(Contents, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
    const QUrl page = item->data(0, Qt::UserRole).toUrl();
    // Activating an entry always loads its page, fragment included.
    if (!page.isEmpty()) Page->setSource(page);
  });
  connect(Contents, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (item == nullptr) return;
    const QUrl page = item->data(0, Qt::UserRole).toUrl();
    // A new current entry loads its page only when it is another page than the one shown;
    // fragments are left out of the comparison.
    if (!page.isEmpty() &&
        page.adjusted(QUrl::RemoveFragment) != Page->source().adjusted(QUrl::RemoveFragment))
      Page->setSource(page);
  });

  const int width = fontMetrics().averageCharWidth();
  // At least 760 by 520, larger with a larger font: an average character width of 8 pixels gives a
  // width of 880.
  resize(std::max(760, width * 110), std::max(520, fontMetrics().lineSpacing() * 32));
  fit_panes();
}

void help_window::fit_panes() {
  // The contents pane takes what its longest entry needs, so no entry is cut with a large font.
  const int width = fontMetrics().averageCharWidth();
  int widest = 0;
  for (QTreeWidgetItemIterator it(Contents); *it != nullptr; ++it) {
    int depth = 1;
    // The depth counts the item itself, so a top-level entry is indented once.
    for (const QTreeWidgetItem* up = (*it)->parent(); up != nullptr; up = up->parent()) ++depth;
    widest = std::max(widest, depth * Contents->indentation() +
                                  Contents->fontMetrics().horizontalAdvance((*it)->text(0)) + width * 2);
  }
  const int entries = widest + 2 * Contents->frameWidth() + Contents->verticalScrollBar()->sizeHint().width();
  // The contents pane gets the largest of 200 pixels, 28 average characters and what its widest
  // entry needs (with 7-pixel characters, 196 loses to 200); the page gets at least 560 pixels or
  // 82 characters.
  splitter_->setSizes({std::max({200, width * 28, entries}), std::max(560, width * 82)});
}

help_window::~help_window() {
  // The browser is destroyed with the window's children, after file_ is already freed; clearing
  // its pointer here keeps it from reading the freed file in between.
  Page->set_file(nullptr);
}

void help_window::apply_link_colour() {
  // Pages take their link colour when they are read, so it goes in as the pages' default style.
  const QColor link = link_colours(QGuiApplication::palette(), QPalette::Base).text;
  Page->document()->setDefaultStyleSheet(QStringLiteral("a { color: %1; }").arg(link.name()));
  // The shown page is read again so that it takes the new colour.
  if (!Page->source().isEmpty()) Page->reload();
}

void help_window::changeEvent(QEvent* event) {
  // A palette change, such as a switch between light and dark, brings the links' colour up to
  // date.
  if (event->type() == QEvent::ApplicationPaletteChange) apply_link_colour();
  QWidget::changeEvent(event);
}

QUrl help_window::page_url(const std::string& local) {
  QUrl url;
  url.setScheme(scheme);
  const std::string path = inner_path(local);
  const std::size_t hash = path.find('#');
  // "page.htm#intro" becomes the path "/page.htm" with the fragment "intro"; without a '#' the
  // whole path is kept.
  url.setPath(QString::fromStdString(path.substr(0, hash)));
  if (hash != std::string::npos) url.setFragment(QString::fromStdString(path.substr(hash + 1)));
  return url;
}

void help_window::show_file(std::unique_ptr<help_file> file) {
  // The browser is pointed at the new file before file_ takes it, so it never holds the old file
  // once that is freed.
  Page->set_file(file.get());
  file_ = std::move(file);
  setWindowTitle(file_->system().title.empty() ? tr("Help") : QString::fromStdString(file_->system().title));

  Contents->clear();
  // Each entry hangs under the last entry one level up.
  std::vector<QTreeWidgetItem*> parents;
  for (const help_entry& e : file_->contents()) {
    // A depth is clamped to one below the deepest open level: entries of depths 0, 1 and 3 put the
    // third under the second.
    const std::size_t depth = std::min(static_cast<std::size_t>(e.depth), parents.size());
    parents.resize(depth);
    auto* item = depth == 0 ? new QTreeWidgetItem(Contents) : new QTreeWidgetItem(parents.back());
    // An entry without a name shows its page's path instead.
    item->setText(0, QString::fromStdString(e.name.empty() ? e.local : e.name));
    // Only entries with a page carry a URL; the others only group their children.
    if (!e.local.empty()) item->setData(0, Qt::UserRole, page_url(e.local));
    parents.push_back(item);
  }
  Contents->expandAll();
  fit_panes();
  // The previous file's pages are dropped from the history, as they can no longer be read.
  Page->clearHistory();
  Page->setSource(page_url(file_->first_page().toStdString()));
}

void help_window::open_link(const QUrl& link) {
  // Relative links resolve against the page shown, so they stay in the chm: scheme.
  const QUrl target = link.isRelative() ? Page->source().resolved(link) : link;
  if (target.scheme() == scheme) {
    Page->setSource(target);
    return;
  }
  // Any other link, such as a web address, goes to the desktop's program for it.
  open_on_desktop(this, target, target.toDisplayString());
}

void help_window::select_entry_for(const QUrl& page) {
  const QUrl bare = page.adjusted(QUrl::RemoveFragment);
  for (QTreeWidgetItemIterator it(Contents); *it != nullptr; ++it) {
    if ((*it)->data(0, Qt::UserRole).toUrl().adjusted(QUrl::RemoveFragment) == bare) {
      // With the tree's signals blocked, following the page only moves the selection and does not
      // go through currentItemChanged's page loading.
      const QSignalBlocker quiet(Contents);
      Contents->setCurrentItem(*it);
      return;
    }
  }
}

}  // namespace gf::ui
