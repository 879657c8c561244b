#include "glimmerfetch/ui/Option.h"

#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QToolButton>
#include <algorithm>

#include "glimmerfetch/ui/svg_picture.h"

namespace gf::ui {

namespace {

const std::string http_prefix = "http://";

// Tahoma where it is installed, otherwise the desktop's own sans-serif face at the same pixel height.
QFont tahoma(const QFont& base, int pixel_height) {
  QFont font = base;
  font.setFamilies({QStringLiteral("Tahoma"), base.family()});
  font.setPixelSize(pixel_height);
  return font;
}

// A label above its edit box, three pixels apart, as buddy so that screen readers and the mnemonic find
// the box.
QLabel* label_above(QLineEdit* edit, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setBuddy(edit);
  label->adjustSize();
  label->move(edit->x(), edit->y() - label->height() - 3);
  return label;
}

QSpinBox* number_box(const number_setting& setting, const char* name, QWidget* parent) {
  auto* box = new QSpinBox(parent);
  box->setObjectName(name);
  box->setRange(setting.minimum, setting.maximum);
  box->setValue(setting.fallback);
  return box;
}

// The caption before a number box, as its buddy so that a screen reader names the box by it.
QLabel* caption_for(QSpinBox* box, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(box->objectName() + "Label");
  label->setBuddy(box);
  return label;
}

}  // namespace

TOptionForm::TOptionForm(std::string start_folder, config_map& settings_map, runtime_settings& settings,
                         QWidget* parent)
    : QDialog(parent),
      start_folder_(std::move(start_folder)),
      settings_map_(settings_map),
      settings_(settings) {
  setObjectName("OptionForm");
  setWindowTitle(tr("Options"));

  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  Panel1->setFont(tahoma(font(), 12));
  Panel1->setFrameShape(QFrame::StyledPanel);
  Panel1->setFrameShadow(QFrame::Raised);

  IsProxy = new QCheckBox(tr("Use proxy (http proxy)"), Panel1);
  IsProxy->setObjectName("IsProxy");

  Proxy = new QLineEdit("127.0.0.1:8080", Panel1);
  Proxy->setObjectName("Proxy");
  Proxy->setAccessibleName("Proxy");

  SaveFolder = new QLineEdit(Panel1);
  SaveFolder->setObjectName("SaveFolder");
  SaveFolder->setAccessibleName("SaveFolder");

  FolderChange = new QToolButton(Panel1);
  FolderChange->setObjectName("FolderChange");
  FolderChange->setAccessibleName("FolderChange");
  FolderChange->setToolTip(shown_select_folder_title());
  FolderChange->setIcon(svg_picture("folder"));
  FolderChange->setIconSize(QSize(24, 20));
  // Clicking it takes the focus as a push button does, so a typed folder is taken in (SaveFolderExit)
  // before the browser opens.
  FolderChange->setFocusPolicy(Qt::StrongFocus);

  ListMax = new QLineEdit(Panel1);
  ListMax->setObjectName("ListMax");
  ListMax->setAccessibleName("ListMax");

  Panel2 = new QFrame(Panel1);
  Panel2->setObjectName("Panel2");
  Panel2->setFrameShape(QFrame::Panel);
  Panel2->setFrameShadow(QFrame::Sunken);
  Label1 = new QLabel(tr("Logs out"), Panel2);
  Label1->setObjectName("Label1");

  // Siblings in Panel1, so they exclude each other; Panel2 only frames them. Neither is checked until
  // the settings say which, and both may stay unchecked (logging off).
  YesLog = new QRadioButton(tr("Yes"), Panel1);
  YesLog->setObjectName("YesLog");
  NoLog = new QRadioButton(tr("No"), Panel1);
  NoLog->setObjectName("NoLog");

  MaxDownloads = number_box(max_downloads_setting, "MaxDownloads", Panel1);
  MaxDownloadsLabel = caption_for(MaxDownloads, tr("Downloads at once:"), Panel1);
  QueueDownloads = new QCheckBox(tr("Queue further downloads"), Panel1);
  QueueDownloads->setObjectName("QueueDownloads");
  RetryTimes = number_box(retry_times_setting, "RetryTimes", Panel1);
  RetryTimesLabel = caption_for(RetryTimes, tr("Retries after a break:"), Panel1);
  Connections = number_box(connections_setting, "Connections", Panel1);
  ConnectionsLabel = caption_for(Connections, tr("Connections per download:"), Panel1);
  number_bindings_ = {{{MaxDownloadsLabel, MaxDownloads, max_downloads_setting},
                       {RetryTimesLabel, RetryTimes, retry_times_setting},
                       {ConnectionsLabel, Connections, connections_setting}}};

  Apply = new QPushButton(tr("Apply"), this);
  Apply->setObjectName("Apply");
  Apply->setFont(tahoma(font(), 11));
  Apply->setAutoDefault(false);
  style_glass_button(Apply, "#7fe9f2", "#0a8fa3");  // aqua

  // Places from the designer's grid; sizes grow where this desktop's fonts need more room.
  IsProxy->move(17, 21);
  IsProxy->resize(std::max(161, IsProxy->sizeHint().width()), std::max(17, IsProxy->sizeHint().height()));
  const int proxy_left = std::max(176, IsProxy->x() + IsProxy->width() + 2);
  Proxy->setGeometry(proxy_left, 18, 345 - proxy_left, std::max(22, Proxy->sizeHint().height()));
  const int edit_height = std::max(22, SaveFolder->sizeHint().height());
  SaveFolder->setGeometry(17, 76, 328, edit_height);
  FolderChange->setGeometry(352, 74, 36, std::max(27, edit_height + 4));
  ListMax->setGeometry(17, 134, 104, edit_height);
  SaveFolderLabel = label_above(SaveFolder, tr("Store folder (DOCUMENTS, TEMP, USER are supported)"), Panel1);
  SaveFolderLabel->setObjectName("SaveFolderLabel");
  ListMaxLabel = label_above(ListMax, tr("Capacity for files list in window"), Panel1);
  ListMaxLabel->setObjectName("ListMaxLabel");

  // The log choice moves right as far as a wide capacity label needs.
  const int log_shift = std::max(0, ListMaxLabel->x() + ListMaxLabel->width() + 10 - 200);
  Label1->adjustSize();
  Label1->move(14, 6);
  YesLog->adjustSize();
  NoLog->adjustSize();
  // Yes stops short of No so that its click area does not cover it.
  YesLog->setGeometry(212 + log_shift, 138, std::min(113, 284 - 212 - 2), std::max(17, YesLog->height()));
  NoLog->setGeometry(284 + log_shift, 138, std::max(53, NoLog->width()), std::max(17, NoLog->height()));
  const int log_right = std::max(345 + log_shift, NoLog->x() + NoLog->width() + 6);
  Panel2->setGeometry(200 + log_shift, 112, log_right - 200 - log_shift,
                      std::max(57, YesLog->y() + YesLog->height() + 8 - 112));
  Panel2->lower();
  place_added_settings();

  const int panel_width =
      std::max({401, SaveFolderLabel->x() + SaveFolderLabel->width() + 12, Panel2->x() + Panel2->width() + 12,
                QueueDownloads->x() + QueueDownloads->width() + 12});
  const int panel_height = std::max(193, Connections->y() + Connections->height() + 16);
  Panel1->setGeometry(16, 16, panel_width, panel_height);
  const int client_width = std::max(434, Panel1->x() + panel_width + 17);
  const int apply_top = Panel1->y() + panel_height + 11;
  const int apply_height = std::max(32, Apply->sizeHint().height());
  Apply->setGeometry(client_width - 17 - 100, apply_top, 100, apply_height);
  setFixedSize(client_width, apply_top + apply_height + 13);

  setTabOrder(IsProxy, Proxy);
  setTabOrder(Proxy, SaveFolder);
  setTabOrder(SaveFolder, ListMax);
  setTabOrder(ListMax, YesLog);
  setTabOrder(YesLog, NoLog);
  setTabOrder(NoLog, FolderChange);
  setTabOrder(FolderChange, MaxDownloads);
  setTabOrder(MaxDownloads, QueueDownloads);
  setTabOrder(QueueDownloads, RetryTimes);
  setTabOrder(RetryTimes, Connections);
  setTabOrder(Connections, Apply);

  connect(IsProxy, &QCheckBox::toggled, this, [this] { IsProxyClick(); });
  connect(FolderChange, &QToolButton::clicked, this, [this] { FolderChangeClick(); });
  connect(Apply, &QPushButton::clicked, this, [this] { ApplyClick(); });
  SaveFolder->installEventFilter(this);
  IsProxyClick();
  derive_runtime_values();
}

// Below the designed controls: one row per number, its caption in a column of its own, and the queue
// switch beside the limit it belongs to.
void TOptionForm::place_added_settings() {
  const int top = std::max(ListMax->y() + ListMax->height(), Panel2->y() + Panel2->height()) + 14;
  int caption_width = 0;
  int row_height = 22;
  for (const number_binding& b : number_bindings_) {
    b.caption->adjustSize();
    caption_width = std::max(caption_width, b.caption->width());
    row_height = std::max(row_height, b.box->sizeHint().height());
  }
  const int box_left = 17 + caption_width + 8;
  int y = top;
  for (const number_binding& b : number_bindings_) {
    b.box->setGeometry(box_left, y, std::max(56, b.box->sizeHint().width()), row_height);
    b.caption->move(17, y + (row_height - b.caption->height()) / 2);
    y += row_height + 8;
  }
  QueueDownloads->adjustSize();
  QueueDownloads->move(MaxDownloads->x() + MaxDownloads->width() + 18,
                       MaxDownloads->y() + (row_height - QueueDownloads->height()) / 2);
}

void TOptionForm::derive_runtime_values() {
  const std::string& using_proxy = settings_map_["using_proxy"];
  if (using_proxy == "false")
    IsProxy->setChecked(false);
  else if (using_proxy == "true")
    IsProxy->setChecked(true);
  IsProxyClick();

  const std::string& proxy = settings_map_["proxy"];
  settings_.set_runtime_proxy(Proxy->isEnabled() ? proxy : std::string());
  if (const auto at = proxy.find(http_prefix); at != std::string::npos)
    Proxy->setText(qtext(proxy.substr(at + http_prefix.size())));

  settings_.set_save_folder(resolve_folder_macro(settings_map_["save_folder"]));
  SaveFolder->setText(qtext(settings_.save_folder_path()));
  ListMax->setText(qtext(settings_map_["list_maximum"]));

  const std::string& log_out = settings_map_["log_out"];
  if (log_out == "false")
    NoLog->setChecked(true);
  else if (log_out == "true")
    YesLog->setChecked(true);
  settings_.set_log_enabled(YesLog->isChecked());

  // The added settings always show a value: one the program cannot read shows as what it reads as.
  for (const number_binding& b : number_bindings_) b.box->setValue(setting_value(settings_map_, b.setting));
  QueueDownloads->setChecked(setting_value(settings_map_, queue_downloads_setting));
  derive_added_settings(settings_map_, settings_);
}

void TOptionForm::IsProxyClick() {
  Proxy->setEnabled(IsProxy->isChecked());
}

void TOptionForm::SaveFolderExit() {
  const std::string text = local_text(SaveFolder->text());
  // An unchanged box shows the resolved path; the macro form in the map stays.
  if (text != settings_.save_folder_path()) settings_map_["save_folder"] = text;
  const folder_resolution resolved = resolve_folder_macro(settings_map_["save_folder"]);
  settings_.set_save_folder(resolved.macro != macro_none ? resolved : folder_resolution{macro_none, text});
  SaveFolder->setText(qtext(settings_.save_folder_path()));
}

void TOptionForm::FolderChangeClick() {
  const QString chosen = browse_folder(this, shown_select_folder_title());
  if (chosen.isEmpty()) return;
  SaveFolder->setText(chosen);
  settings_map_["save_folder"] = to_folder_macro(local_text(chosen));
}

void TOptionForm::ApplyClick() {
  if (Proxy->isEnabled()) {
    // The prefix goes in front whatever the box holds, as the file has always been written.
    settings_map_["proxy"] = http_prefix + local_text(Proxy->text());
    settings_.set_runtime_proxy(settings_map_["proxy"]);
  }
  settings_map_["save_folder"] = to_folder_macro(settings_map_["save_folder"]);
  settings_map_["using_proxy"] = IsProxy->isChecked() ? "true" : "false";
  settings_map_["list_maximum"] = local_text(ListMax->text());
  settings_map_["log_out"] = YesLog->isChecked() ? "true" : "false";
  for (const number_binding& b : number_bindings_)
    settings_map_[b.setting.key] = setting_text(b.box->value());
  settings_map_[queue_downloads_setting.key] = setting_text(QueueDownloads->isChecked());
  // An unwritable file is not reported; the map and the runtime settings keep the new values.
  save_config(start_folder_, settings_map_);
  // What was applied takes effect now rather than at the next showing: logging, the folder picked with
  // the browser, and no proxy when it was switched off.
  derive_runtime_settings(settings_map_, settings_);
  accept();
  emit settings_applied();
}

void TOptionForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) derive_runtime_values();
}

bool TOptionForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == SaveFolder && event->type() == QEvent::FocusOut) {
    // Only leaving the box for another control counts; the window losing the focus to another window or
    // a pop-up menu does not.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) SaveFolderExit();
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace gf::ui
