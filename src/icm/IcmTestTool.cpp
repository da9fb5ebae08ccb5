#include "icm/IcmTestTool.h"

#include "customer/VandrelBinary.h"
#include "icm/IcmTests.h"
#include "ui/Widgets.h"

#include <QWidget>

void BinaryProtocolSteps::ColdResetUnit()
{
    if (m_coldReset)
        m_coldReset();
}

void BinaryProtocolSteps::ShowBinaryProtocol()
{
    if (!m_campaignWindow || !m_campaignWindow->isVisible()) {
        PresentWindow(&m_binary);
        return;
    }
    // Shown (restored when minimised) without the focus, and kept beneath
    // the campaign's window: a reset comes every few minutes of a campaign.
    const bool wasShown = m_binary.isVisible();
    const bool campaignActive = m_campaignWindow->isActiveWindow();
    const bool quiet = m_binary.testAttribute(Qt::WA_ShowWithoutActivating);
    m_binary.setAttribute(Qt::WA_ShowWithoutActivating, true);
    if (m_binary.isMinimized())
        m_binary.showNormal();
    else
        m_binary.show();
    m_binary.setAttribute(Qt::WA_ShowWithoutActivating, quiet);
    if (!wasShown)
        m_campaignWindow->raise();
    // A platform that activates every window it shows gives the focus back.
    if (campaignActive)
        m_campaignWindow->activateWindow();
}
void BinaryProtocolSteps::SetAutomaticUploads(bool on) { m_binary.setAutomaticUploads(on); }
int BinaryProtocolSteps::DeleteReferenceFiles() { return m_binary.DeleteReferenceFiles(); }

bool BinaryProtocolSteps::UploadTimePosition(double northKm, double eastKm, double upM, const UploadUncertainties& u)
{
    return m_binary.uploads().SendTimePosition(northKm, eastKm, upM, &u);
}

bool BinaryProtocolSteps::UploadAlmanac() { return m_binary.uploads().UploadAlmanac(); }
bool BinaryProtocolSteps::UploadEphemeris() { return m_binary.uploads().UploadEphemeris(); }

IcmTestTool::IcmTestTool(ZelkLink& link, TForm_VandrelBinary& binary, IcmReferenceSteps& reference, Prompter& prompter,
                     std::function<void()> coldReset, const Clock& clock, QWidget* parent)
    : m_binary(binary), m_unit(binary, std::move(coldReset)), m_lease(link),
      m_runner(clock, reference, m_unit, m_lease, [&binary](uint8_t b) { binary.protocol().FeedVandrelByte(b); }),
      m_hooks(link, m_runner)
{
    binary.protocol().todHook = [this] { m_runner.todMessage(); };
    m_window = std::make_unique<TForm_IcmTests>(m_runner, prompter, parent);
    m_window->setWindowFlag(Qt::Window);
    m_unit.setCampaignWindow(m_window.get());
}

IcmTestTool::~IcmTestTool()
{
    m_binary.protocol().todHook = nullptr;
    m_runner.stopAll();
    m_window.reset();
}

void IcmTestTool::show() { PresentWindow(m_window.get()); }
