#include "share/Sharing.h"

#include <cstdio>

#include "logging/Alerts.h"
#include "platform/SystemClock.h"
#include "ui/Widgets.h"
#include "share/ShareSettings.h"
#include "stability/Deviations.h"
#include "zelk/ZelkLink.h"

Sharing::Sharing(ZelkLink& link, QWidget* dialogParent, const std::string& iniPath)
    : m_iniPath(iniPath), m_core(link), m_metrics(m_core)
{
    m_form = std::make_unique<TForm_SharePort>(m_core.shareServer(), dialogParent);
    m_form->setWindowFlag(Qt::Dialog);
    m_form->settings = ReadShareSettings(iniPath);
    m_form->settingsChanged = [this](const ShareSettings& s) { WriteShareSettings(m_iniPath, s); };
}

Sharing::~Sharing()
{
    m_metrics.stop();
}

bool Sharing::start(const ShareRequest& cmd, std::string* error)
{
    std::string why, all;
    shareServer().setMaxClients(m_form->settings.maxClients);
    m_metrics.setMaxConnections(m_form->settings.metricsMaxConnections);
    if (!cmd.share.empty()) {
        ListenAddress where;
        if (ParseListenAddress(cmd.share, where, why) && !shareServer().start(where, false, &why))
            all += "share: " + why + "\n";
    } else if (m_form->settings.enabled &&
               !shareServer().start(m_form->settings.where, m_form->settings.allowSend, &why)) {
        all += "share: " + why + "\n";
    }
    if (!cmd.metrics.empty()) {
        ListenAddress where;
        if (ParseListenAddress(cmd.metrics, where, why) && !m_metrics.start(where, &why))
            all += "metrics: " + why + "\n";
    }
    if (error)
        *error = all;
    return all.empty();
}

void Sharing::serveWebPage(const PlotHistory& history, const ReceiverEvents& events,
                           std::function<AlertVerdict()> health, std::function<StabilityResult()> stability)
{
    if (m_web)
        return;
    m_webUnit = std::make_unique<LinkWebUnit>("receiver", m_core, history, events, std::move(health),
                                              std::move(stability));
    const WebUnit* unit = m_webUnit.get();
    m_web = std::make_unique<WebUnits>(
        m_metrics, [unit] { return std::vector<const WebUnit*>{unit}; },
        [] { return HostSystemClock().nowUnixMs(); });
    m_web->start();
}

const ReceiverState& Sharing::receiverState() const
{
    return m_core.receiverState();
}

LinkMetrics Sharing::linkMetrics() const
{
    return m_core.linkMetrics();
}

std::unique_ptr<Sharing> ConnectSharing(ZelkLink& link, QWidget* dialogParent, const MenuAccess& menus,
                                        const ShareRequest& cmd, const std::string& iniPath, std::string* notStarted)
{
    auto sharing = std::make_unique<Sharing>(link, dialogParent, iniPath);
    TForm_SharePort* form = &sharing->sharePortForm();
    menus.bind("MenuItem_SharePortClick", [form] { PresentWindow(form); });
    std::string error;
    if (!sharing->start(cmd, &error))
        std::fprintf(stderr, "quorlanmon: %s", error.c_str());
    if (notStarted)
        *notStarted = error;
    return sharing;
}
