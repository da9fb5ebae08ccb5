// The monitor's web page: its files compiled in as resources (":/web/"),
// served read-only by the metrics server at "/" (every unit), "/unit/NAME"
// (one unit) and "/web/FILE" (the scripts and style), each with a policy
// that lets the browser run only the page's own scripts and talk only to
// the server it came from. The data come from the server's JSON pages and
// event stream, never from the page's files.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

#include "share/MetricsServer.h"

// The headers every answer of the page carries (content policy, no caching,
// no referrer), each line ending in CRLF.
extern const char* const kWebPageHeaders;

// The answer for the resource file `name` of the page (no folders), or 404.
MetricsServer::Page WebPageFile(const std::string& name);
// The bytes of every file of the page.
size_t WebPageBytes();

// Serves the page; `hasUnit` says whether "/unit/NAME" names a unit.
void AddWebPage(MetricsServer& server, std::function<bool(const std::string& name)> hasUnit);

// A query's value of `key` percent-decoded ("seconds=3600&x=1"), or empty.
std::string QueryValue(const std::string& query, const std::string& key);
