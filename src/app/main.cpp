#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quorlan Monitor");
    QMainWindow w;
    w.setWindowTitle("Quorlan Monitor");
    w.show();
    return app.exec();
}
