// The Qt toolkit's floor for the start-up benchmark: the least a Qt 6 Widgets program does to show
// a code in a window shaped like the main window (same title, same client size, one line edit).
#include <QApplication>
#include <QLineEdit>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle(QString::fromUtf8("Generador de Códigos"));
  window.setFixedSize(488, 188);
  QLineEdit edit(QStringLiteral("1A2B4D"), &window);
  edit.setGeometry(248, 72, 210, 21);
  window.show();
  edit.setFocus();
  return QApplication::exec();
}
