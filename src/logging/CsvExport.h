// Writing a table the user asked to export: the file chooser, then the file.
#pragma once
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>

class Prompter;

struct CsvExportResult {
    std::string path;      // empty: the user cancelled
    bool written = false;  // false: the file could not be written
    size_t rows = 0;
};

// Asks for a CSV file to write (`title`, suggested `fileName`) and fills it
// with `write`, which returns the rows it wrote.
CsvExportResult ExportCsvFile(Prompter& prompter, const std::string& title, const std::string& fileName,
                              const std::function<size_t(std::ostream&)>& write);
