#include "ui/PictureExport.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <QtSvg/QSvgGenerator>
#include <cctype>
#include <fstream>

#include "platform/FilePaths.h"
#include "platform/Prompter.h"

namespace {
bool IsSvgName(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string ext = path.substr(path.size() - 4);
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".svg";
}
} // namespace

bool WritePicture(const std::string& path, QSize size, const PaintPicture& paint, const QString& title)
{
    if (size.isEmpty())
        return false;
    if (!IsSvgName(path)) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            paint(p);
        }
        return image.save(QString::fromStdString(path), "PNG");
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    // Point sizes of fonts come out as they are on the screen.
    svg.setResolution(96);
    svg.setTitle(title);
    {
        QPainter p(&svg);
        if (!p.isActive())
            return false;
        p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
        paint(p);
    }
    std::ofstream out(LogPath(path), std::ios::binary | std::ios::trunc);
    out.write(buffer.data().constData(), std::streamsize(buffer.data().size()));
    out.close();
    return bool(out);
}

PaintPicture PaintWidget(QWidget* w)
{
    return [w](QPainter& p) { w->render(&p, QPoint(), QRegion(), QWidget::DrawChildren); };
}

PictureExportResult ExportPicture(Prompter& prompter, const std::string& title, const std::string& fileName,
                                  QSize size, const PaintPicture& paint)
{
    FileDialogRequest req;
    req.title = title;
    req.fileName = fileName;
    req.defaultExtension = "png";
    req.filter = "PNG Images (*.png);;SVG Drawings (*.svg);;All Files (*)";
    req.save = true;
    PictureExportResult r;
    r.path = prompter.chooseFile(req);
    if (!r.path.empty())
        r.written = WritePicture(r.path, size, paint, QString::fromStdString(title));
    return r;
}
