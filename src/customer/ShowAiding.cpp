#include "customer/ShowAiding.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QComboBox>
#include <QVBoxLayout>

#include "ui/Widgets.h"
#include "platform/Text.h"

namespace {
QString HexText(uint32_t raw, int width)
{
    const char* format = width == 1 ? "%02X" : width == 2 ? "%04X" : "%08X";
    return QString::fromStdString(Fmt(format, unsigned(raw)));
}

template <size_t N>
void Fill(const std::vector<TPanel*>& panels, const uint32_t (&raw)[N], std::span<const AidingField> fields)
{
    for (size_t i = 0; i < panels.size() && i < N; ++i)
        panels[i]->setText(HexText(raw[i], fields[i].width));
}
} // namespace

TForm_ShowAiding::TForm_ShowAiding(QWidget* parent) : SetupDialog("Form_ShowAiding", "Alm/Eph values", parent)
{
    QWidget* eph = buildColumn("ComboBox_EphPrn", "Panel_Eph_", EphemerisFields(), m_ephPrn, m_ephPanels);
    QWidget* alm = buildColumn("ComboBox_AlmPrn", "Panel_Alm_", AlmanacFields(), m_almPrn, m_almPanels);
    SetHint(m_ephPrn, "Ephemeris of the PRN from message C61F");
    SetHint(m_almPrn, "Almanac of the PRN from message C61E");
    QPushButton* clearEph = MakeButton("Button2", "Clear Eph");
    QPushButton* clearAlm = MakeButton("Button4", "Clear Alm");
    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("Ephemeris"));
    left->addWidget(eph);
    left->addWidget(clearEph, 0, Qt::AlignLeft);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel("Almanac"));
    right->addWidget(alm);
    right->addWidget(clearAlm, 0, Qt::AlignLeft);
    right->addStretch(1);
    columns->addLayout(left);
    columns->addLayout(right);
    connect(clearEph, &QPushButton::clicked, this, &TForm_ShowAiding::Button2Click);
    connect(clearAlm, &QPushButton::clicked, this, &TForm_ShowAiding::Button4Click);
    finishWithClose({columns});
    refresh();
}

QWidget* TForm_ShowAiding::buildColumn(const char* box, const char* prefix, std::span<const AidingField> fields,
                                       QComboBox*& prn, std::vector<TPanel*>& panels)
{
    auto* column = new QWidget;
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    // A satellite box: its list shows all 32 PRNs at once, and the keys
    // and the wheel step through them.
    prn = new QComboBox;
    prn->setObjectName(box);
    for (int n = 1; n <= kAidingSatellites; ++n)
        prn->addItem(QString::number(n));
    prn->setMaxVisibleItems(kAidingSatellites);
    auto* prnRow = new QHBoxLayout;
    prnRow->addWidget(new QLabel("PRN"));
    prnRow->addWidget(prn);
    prnRow->addStretch(1);
    v->addLayout(prnRow);
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(1);
    int row = 0;
    for (const AidingField& f : fields) {
        auto* p = new TPanel(QString(prefix) + f.label);
        p->setFixedWidth(100);
        grid->addWidget(new QLabel(f.label), row, 0);
        grid->addWidget(p, row++, 1);
        panels.push_back(p);
    }
    grid->setColumnStretch(2, 1);
    v->addLayout(grid);
    connect(prn, &QComboBox::currentIndexChanged, this, &TForm_ShowAiding::refresh);
    return column;
}

void TForm_ShowAiding::refresh()
{
    Fill(m_ephPanels, m_eph[m_ephPrn->currentIndex()].raw, EphemerisFields());
    Fill(m_almPanels, m_alm[m_almPrn->currentIndex()].raw, AlmanacFields());
}

void TForm_ShowAiding::StoreAlmanac(int prn, const AlmanacEntry& e)
{
    if (prn < 1 || prn > kAidingSatellites)
        return;
    m_alm[prn - 1] = e;
    if (m_almPrn->currentIndex() == prn - 1)
        refresh();
}

void TForm_ShowAiding::StoreEphemeris(int prn, const EphemerisEntry& e)
{
    if (prn < 1 || prn > kAidingSatellites)
        return;
    m_eph[prn - 1] = e;
    if (m_ephPrn->currentIndex() == prn - 1)
        refresh();
}

void TForm_ShowAiding::Button2Click()
{
    for (EphemerisEntry& e : m_eph)
        e = EphemerisEntry{};
    refresh();
}

void TForm_ShowAiding::Button4Click()
{
    for (AlmanacEntry& e : m_alm)
        e = AlmanacEntry{};
    refresh();
}
