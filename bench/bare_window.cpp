// The floor of the start-up benchmark: a bare Qt Widgets program that shows one window.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Fenster"));
    window.resize(420, 244);
    window.show();
    return app.exec();
}
