#include "share/WebPage.h"

#include <QDirIterator>
#include <QFile>
#include <QUrl>

const char* const kWebPageHeaders =
    "Content-Security-Policy: default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'\r\n"
    "Cache-Control: no-cache\r\n"
    "Referrer-Policy: no-referrer\r\n";

namespace {
const char* TypeOf(const std::string& name)
{
    auto ends = [&](const char* ext) {
        const std::string e(ext);
        return name.size() > e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0;
    };
    if (ends(".html"))
        return "text/html; charset=utf-8";
    if (ends(".js"))
        return "text/javascript; charset=utf-8";
    if (ends(".css"))
        return "text/css; charset=utf-8";
    if (ends(".svg"))
        return "image/svg+xml";
    return "application/octet-stream";
}

MetricsServer::Page NotFound()
{
    return {404, "text/plain; charset=utf-8", "not found\n", kWebPageHeaders};
}
} // namespace

// The resources live in a static library: registered once, on first use.
// (Outside any namespace, as the macro's declaration must be.)
static void InitResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(webpage);
        return true;
    }();
    (void)done;
}

MetricsServer::Page WebPageFile(const std::string& name)
{
    InitResources();
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name.front() == '.')
        return NotFound();
    QFile f(":/web/" + QString::fromStdString(name));
    if (!f.open(QIODevice::ReadOnly))
        return NotFound();
    return {200, TypeOf(name), f.readAll().toStdString(), kWebPageHeaders};
}

size_t WebPageBytes()
{
    InitResources();
    size_t n = 0;
    QDirIterator it(":/web", QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        n += size_t(QFileInfo(it.next()).size());
    return n;
}

std::string QueryValue(const std::string& query, const std::string& key)
{
    size_t at = 0;
    while (at <= query.size()) {
        size_t end = query.find('&', at);
        if (end == std::string::npos)
            end = query.size();
        const std::string part = query.substr(at, end - at);
        const size_t eq = part.find('=');
        if (part.substr(0, eq) == key)
            return eq == std::string::npos
                       ? std::string()
                       : QUrl::fromPercentEncoding(QByteArray::fromStdString(part.substr(eq + 1))).toStdString();
        at = end + 1;
    }
    return std::string();
}

void AddWebPage(MetricsServer& server, std::function<bool(const std::string& name)> hasUnit)
{
    server.addPage("/", [](const std::string&) { return WebPageFile("index.html"); });
    server.addPage(
        "/unit",
        [hasUnit = std::move(hasUnit)](const std::string& path) {
            const std::string name =
                QUrl::fromPercentEncoding(QByteArray::fromStdString(path.substr(6))).toStdString();
            return hasUnit(name) ? WebPageFile("unit.html") : NotFound();
        },
        true);
    server.addPage("/web", [](const std::string& path) { return WebPageFile(path.substr(5)); }, true);
}
