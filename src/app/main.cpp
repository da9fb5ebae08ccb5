// Program start: parse the command line, build the application, show the
// main window and run the event loop.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <exception>

#include "app/CommandLine.h"
#include "app/QuorlanApp.h"

namespace {
// Exceptions that escape an event handler are dropped: one failing handler
// does not end a monitoring session.
class MonitorApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "quorlanmon: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "quorlanmon: unknown error in an event handler\n");
        }
        return false;
    }
};
} // namespace

int main(int argc, char** argv)
{
    // --help and --version answer without a display.
    std::vector<std::string> args(argv + 1, argv + argc);
    CommandLine cmd = ParseCommandLine(args);
    if (!cmd.error.empty()) {
        std::fprintf(stderr, "quorlanmon: %s\n\n%s", cmd.error.c_str(), CommandLineUsage().c_str());
        return 2;
    }
    if (cmd.help) {
        std::fputs(CommandLineUsage().c_str(), stdout);
        return 0;
    }
    if (cmd.version) {
        std::puts("Quorlan Monitor 1.53");
        return 0;
    }

    MonitorApplication app(argc, argv);
    QApplication::setApplicationName("QuorlanMon");
    QApplication::setOrganizationName("Corvane");
    // Qt has taken its own options (-platform, -display...) out by now.
    args.clear();
    const QStringList rest = QCoreApplication::arguments();
    for (int i = 1; i < rest.size(); ++i)
        args.push_back(rest[i].toStdString());
    cmd = ParseCommandLine(args);

    AppOptions options;
    options.command = cmd;
    QuorlanApp quorlan(options);
    std::string error;
    if (!quorlan.start(&error)) {
        std::fprintf(stderr, "quorlanmon: %s\n", error.c_str());
        return 1;
    }
    quorlan.mainForm().show();
    if (!cmd.screenshot.empty()) {
        const QString file = QString::fromStdString(cmd.screenshot);
        QTimer::singleShot(int(cmd.screenshotDelay * 1000), &app, [&quorlan, file] {
            const bool ok = quorlan.mainForm().grab().save(file, "PNG");
            if (!ok)
                std::fprintf(stderr, "quorlanmon: cannot write %s\n", file.toLocal8Bit().constData());
            quorlan.mainForm().close();
            QCoreApplication::exit(ok ? 0 : 1);
        });
    }
    return app.exec();
}
