#include "logging/CsvExport.h"

#include <fstream>

#include "platform/FilePaths.h"
#include "platform/Prompter.h"

CsvExportResult ExportCsvFile(Prompter& prompter, const std::string& title, const std::string& fileName,
                              const std::function<size_t(std::ostream&)>& write)
{
    FileDialogRequest req;
    req.title = title;
    req.fileName = fileName;
    req.defaultExtension = "csv";
    req.filter = "CSV Files (*.csv);;All Files (*)";
    req.save = true;
    CsvExportResult r;
    r.path = prompter.chooseFile(req);
    if (r.path.empty())
        return r;
    std::ofstream out(LogPath(r.path), std::ios::binary | std::ios::trunc);
    if (out)
        r.rows = write(out);
    out.close();
    r.written = bool(out);
    return r;
}
