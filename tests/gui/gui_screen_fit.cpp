// Every window opens within the screen: the program on a fake device, shown
// on an offscreen screen the size of a small laptop's (1024 x 768).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/MainForm.h"
#include "app/QuorlanApp.h"
#include "platform/Prompter.h"
#include "support/FakeTransport.h"

class ScreenFitTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyWindowFitsTheScreen();
    void windowMovedOffTheScreenComesBack();

private:
    QList<QWidget*> openAllWindows();

    QTemporaryDir m_dir;
    FakeTransport m_device;
    ScriptedPrompter m_prompter;
    std::unique_ptr<QuorlanApp> m_app;
};

void ScreenFitTest::init()
{
    AppOptions o;
    o.iniPath = m_dir.filePath("quorlanmon.INI").toStdString();
    o.transport = &m_device;
    o.prompter = &m_prompter;
    o.ports.list = [] { return std::vector<std::string>{}; };
    o.ports.probe = [](const std::string&) { return false; };
    m_app = std::make_unique<QuorlanApp>(o);
    QVERIFY(m_app->start());
}

void ScreenFitTest::cleanup() { m_app.reset(); }

QList<QWidget*> ScreenFitTest::openAllWindows()
{
    TForm_Main& main = m_app->mainForm();
    main.show();
    QList<QWidget*> windows{&main};
    for (const char* handler : {"MenuItem_GPSRcvrClick", "MenuItem_TimingOutputsClick", "MenuItem_SelfSurveyClick",
                                "MenuItem_PositionClick", "MenuItem_PacketMasksClick", "MenuItem_DiscClick",
                                "MenuItem_OscVcClick", "MenuItem_LoggingClick", "MenuItem_RawPacketsClick",
                                "MenuItem_PlotsClick"}) {
        main.runMenuHandler(handler);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !windows.contains(w))
                windows << w;
    }
    return windows;
}

void ScreenFitTest::everyWindowFitsTheScreen()
{
    const QList<QWidget*> windows = openAllWindows();
    QCOMPARE(windows.size(), 11);
    for (QWidget* w : windows) {
        const QRect room = w->screen()->availableGeometry();
        QCOMPARE(room.height(), 768);
        QVERIFY2(room.contains(w->frameGeometry()),
                 qPrintable(QString("%1 at %2,%3 size %4x%5")
                                .arg(w->objectName())
                                .arg(w->frameGeometry().x())
                                .arg(w->frameGeometry().y())
                                .arg(w->frameGeometry().width())
                                .arg(w->frameGeometry().height())));
    }
}

void ScreenFitTest::windowMovedOffTheScreenComesBack()
{
    const QList<QWidget*> windows = openAllWindows();
    QWidget* plots = windows.last();
    QCOMPARE(plots->objectName(), QString("Form_Plots"));
    const QRect room = plots->screen()->availableGeometry();
    // Placed past the bottom right corner, and made larger than the screen.
    plots->hide();
    plots->move(room.right() + 500, room.bottom() + 500);
    plots->resize(room.width() + 400, room.height() + 400);
    plots->show();
    QVERIFY(room.contains(plots->frameGeometry()));
    QCOMPARE(plots->frameGeometry().bottomRight(), room.bottomRight());
    // A window that fits where it stands stays there at its size.
    plots->hide();
    const QSize fits = QSize(700, 600).expandedTo(plots->minimumSizeHint());
    plots->setGeometry(QRect(QPoint(100, 80), fits));
    plots->show();
    QCOMPARE(plots->geometry(), QRect(QPoint(100, 80), fits));
}

int main(int argc, char** argv)
{
    // An offscreen screen of 1024 x 768 pixels in place of the default one.
    QTemporaryDir dir;
    const QString config = QDir(dir.path()).filePath("screen.json");
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly))
        return 1;
    f.write(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1024, "height": 768,)"
            R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    f.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    QApplication app(argc, argv);
    ScreenFitTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "gui_screen_fit.moc"
