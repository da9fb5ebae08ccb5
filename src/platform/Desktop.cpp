#include "platform/Desktop.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

bool ShowFileInNotepad(const std::string& path)
{
    if (path.empty())
        return false;
    // A local-file URL: the path is never handed to a shell.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}
