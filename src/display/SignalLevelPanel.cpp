#include "display/SignalLevelPanel.h"

#include <QGridLayout>

#include "display/PanelParts.h"
#include "platform/Text.h"
#include "ui/SatelliteColors.h"

SignalLevelGroup::SignalLevelGroup(QWidget* parent) : QGroupBox("Signal Levels", parent)
{
    setObjectName("GroupBox_SignalLevels");
    SetHint(this, "Signal Levels: Packets 27, 47; Satellite Selection: Packets 24, 6D");
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(3);
    grid->setVerticalSpacing(3);
    grid->addWidget(MakeRowLabel("SV", this), 0, 0);
    grid->addWidget(MakeRowLabel("Level (AMU)", this), 1, 0);
    for (int k = 0; k < kLevelRows; ++k) {
        m_sv[k] = MakeValuePanel(QString("Panel_SV%1").arg(k + 1), kTag, "888", this);
        SetHint(m_sv[k], "Green: used for fixes; yellow: rejected by TRAIM; white: tracked, not used");
        m_level[k] = MakeValuePanel(QString("Panel_AMU%1").arg(k + 1), kTag, "88.8", this);
        grid->addWidget(m_sv[k], 0, k + 1);
        grid->addWidget(m_level[k], 1, k + 1);
    }
    grid->setColumnMinimumWidth(kLevelRows + 1, 8);
    auto* usedLabel = MakeRowLabel("Used", this);
    usedLabel->setAlignment(Qt::AlignCenter);
    m_used = MakeValuePanel("Panel_SVUsed", kTag, "888", this);
    SetHint(m_used, "Satellites of the signal levels that are used for fixes");
    grid->addWidget(usedLabel, 0, kLevelRows + 2);
    grid->addWidget(m_used, 1, kLevelRows + 2);
    // The same colours as the sky plot's satellites.
    grid->addWidget(MakeSatelliteLegend("Legend_Satellites", this), 2, 1, 1, kLevelRows);
}

void SignalLevelGroup::showLevels(const SignalLevels& levels)
{
    for (int k = 0; k < kLevelRows; ++k) {
        m_sv[k]->setText(QString::fromStdString(Fmt("%d", levels.sv[k])));
        m_level[k]->setText(QString::fromStdString(Fmt("%0.1f", double(levels.level[k]))));
        m_level[k]->setColor(Colors::White);
        m_sv[k]->setColor(SatelliteColor(levels.mark[k]));
    }
    m_used->setText(QString::fromStdString(Fmt("%d", levels.usedCount)));
    m_used->setColor(Colors::White);
}
