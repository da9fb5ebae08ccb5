// Where the information windows meet the link: every route, hook, option
// and state listener they use is filled in InfoWiring.cpp and nowhere else,
// and emptied again when the returned handle is destroyed.
#pragma once
#include <memory>

class InfoRoutes;
class InfoWindows;
class ZelkLink;

struct InfoRoutesDeleter {
    void operator()(InfoRoutes* routes) const;
};
using InfoRoutesHandle = std::unique_ptr<InfoRoutes, InfoRoutesDeleter>;

InfoRoutesHandle ConnectInfoRoutes(ZelkLink& link, InfoWindows& windows);
