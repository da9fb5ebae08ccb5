// Sharing the receiver over TCP ("Share Port...", --share) and the metrics
// page (--metrics) of the desktop monitor: the link's sharing
// (LinkSharing: share server, traffic, metrics source) with its dialog.
#pragma once
#include "zelk/Subscription.h"
#include <functional>
#include <memory>
#include <string>

#include "share/LinkSharing.h"
#include "share/MetricsPage.h"
#include "share/MetricsServer.h"
#include "share/SharePort.h"
#include "share/StreamShareServer.h"
#include "share/WebUnits.h"
#include "ui/MenuAccess.h"

struct PortChannel;
class ZelkLink;

// What the command line asks of sharing: --share and --metrics (empty when
// not given).
struct ShareRequest {
    std::string share;
    std::string metrics;
};

class Sharing : public MetricsSource {
public:
    Sharing(ZelkLink& link, QWidget* dialogParent, const std::string& iniPath);
    ~Sharing() override;

    StreamShareServer& shareServer() { return m_core.shareServer(); }
    LinkSharing& core() { return m_core; }
    MetricsServer& metricsServer() { return m_metrics; }
    TForm_SharePort& sharePortForm() { return *m_form; }

    // The kept "Share Port..." setting, or --share and --metrics of the
    // command line (the command line's share is read-only and not kept).
    // False with the reasons, one a line, when a server could not start.
    bool start(const ShareRequest& cmd, std::string* error);

    // The web page of the monitor's one unit ("receiver") on the metrics
    // server, from the live plots' history, the events, the health light and
    // the live statistics of the PPS offset.
    void serveWebPage(const PlotHistory& history, const ReceiverEvents& events, std::function<AlertVerdict()> health,
                      std::function<StabilityResult()> stability = {});

    const ReceiverState& receiverState() const override;
    LinkMetrics linkMetrics() const override;

private:
    std::string m_iniPath;
    LinkSharing m_core;
    MetricsServer m_metrics;
    std::unique_ptr<TForm_SharePort> m_form;
    std::unique_ptr<LinkWebUnit> m_webUnit;
    std::unique_ptr<WebUnits> m_web;
};

// Builds the sharing of the link, binds "Share Port..." on the main window
// and starts what the setting and the command line ask for; a server that
// cannot start is said on standard error (and in `notStarted`, one a line)
// and the monitor runs on.
std::unique_ptr<Sharing> ConnectSharing(ZelkLink& link, QWidget* dialogParent, const MenuAccess& menus,
                                        const ShareRequest& cmd, const std::string& iniPath,
                                        std::string* notStarted = nullptr);
