// The least a Qt program can show: a main window holding an empty table. It ends the way the program
// does under GF_QUIT_AFTER_SHOW, so both are timed to the same point.
#include <QApplication>
#include <QMainWindow>
#include <QTableWidget>
#include <QTimer>
#include <cstdlib>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setCentralWidget(new QTableWidget(&window));
  window.show();
  QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
  std::_Exit(QApplication::exec());
}
