// Pictures of plots for the user's files: PNG, or an SVG drawing for a name
// that ends in ".svg", from one painting function, and the save dialog that
// asks for the file.
#pragma once
#include <QSize>
#include <QString>
#include <functional>
#include <string>

class QPainter;
class QWidget;
class Prompter;

// Paints the picture on a white ground of the picture's size.
using PaintPicture = std::function<void(QPainter&)>;

// Writes the picture to `path` (UTF-8): SVG when it ends in ".svg" (any
// case), else PNG. False when the file cannot be written.
bool WritePicture(const std::string& path, QSize size, const PaintPicture& paint, const QString& title = {});

// Paints `w` and its children as they are shown.
PaintPicture PaintWidget(QWidget* w);

struct PictureExportResult {
    std::string path;      // empty: the user cancelled
    bool written = false;  // false: the file could not be written
};
// Asks for a PNG or SVG file (`title`, suggested `fileName` ending in .png)
// and writes the picture to it.
PictureExportResult ExportPicture(Prompter& prompter, const std::string& title, const std::string& fileName,
                                  QSize size, const PaintPicture& paint);
