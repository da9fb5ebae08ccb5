// The "ICM Tests" tool: its window with everything it works through: the unit
// under test through the main window's "Cold Reset" and the "Binary
// Protocol" window, the main port's lease for the TOD test, the hooks in
// the link, and the reference receiver's steps it is given.
#pragma once
#include <functional>
#include <memory>

#include "icm/IcmRunner.h"
#include "zelk/PortLease.h"

class Prompter;
class QWidget;
class TForm_IcmTests;
class TForm_VandrelBinary;
class ZelkLink;

// IcmUnitSteps through the main window and the "Binary Protocol" window.
class BinaryProtocolSteps : public IcmUnitSteps {
public:
    BinaryProtocolSteps(TForm_VandrelBinary& binary, std::function<void()> coldReset)
        : m_binary(binary), m_coldReset(std::move(coldReset))
    {
    }
    void ColdResetUnit() override;
    void ShowBinaryProtocol() override;
    void SetAutomaticUploads(bool on) override;
    int DeleteReferenceFiles() override;
    bool UploadTimePosition(double northKm, double eastKm, double upM, const UploadUncertainties& u) override;
    bool UploadAlmanac() override;
    bool UploadEphemeris() override;
    // The window the campaign runs in; while it is shown the Binary Protocol
    // window is shown beneath it, not raised over it.
    void setCampaignWindow(QWidget* w) { m_campaignWindow = w; }

private:
    TForm_VandrelBinary& m_binary;
    std::function<void()> m_coldReset;
    QWidget* m_campaignWindow = nullptr;
};

class IcmTestTool {
public:
    // `coldReset` is the main window's "Cold Reset".
    IcmTestTool(ZelkLink& link, TForm_VandrelBinary& binary, IcmReferenceSteps& reference, Prompter& prompter,
              std::function<void()> coldReset, const Clock& clock, QWidget* parent);
    ~IcmTestTool();

    TForm_IcmTests& window() { return *m_window; }
    IcmTestRunner& runner() { return m_runner; }
    LinkPortLease& lease() { return m_lease; }
    void show();

private:
    TForm_VandrelBinary& m_binary;
    BinaryProtocolSteps m_unit;
    LinkPortLease m_lease;
    IcmTestRunner m_runner;
    IcmLinkHooks m_hooks;
    std::unique_ptr<TForm_IcmTests> m_window;
};
