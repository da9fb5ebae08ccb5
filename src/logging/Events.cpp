#include "logging/Events.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>

#include "logging/CsvExport.h"
#include "logging/ReceiverEvents.h"
#include "logging/ReceiverTime.h"
#include "platform/Prompter.h"
#include "platform/Text.h"

namespace {
// Events come in bursts (a report that changes several alarm bits, a
// replay): the table follows at most this often.
constexpr int kRefreshMs = 200;

enum Column { ColPcTime, ColReceiverTime, ColKind, ColEvent, ColumnCount };

QString TimeText(int64_t ms)
{
    char t[40];
    FormatUtcMs(ms, t, sizeof t);
    return QString::fromLatin1(t);
}

// Light tints that keep black text readable: alarms set red, cleared
// green, holdover yellow, the link grey.
QColor Tint(const ReceiverEvent& e)
{
    switch (e.kind) {
    case EventKind::CriticalAlarm:
    case EventKind::MinorAlarm: return e.raised ? QColor(0xFF, 0xD0, 0xD0) : QColor(0xD0, 0xF5, 0xD0);
    case EventKind::Holdover: return QColor(0xFF, 0xF3, 0xB0);
    case EventKind::Port:
    case EventKind::Reset: return QColor(0xE4, 0xE4, 0xE4);
    default: return QColor();
    }
}
} // namespace

TForm_Events::TForm_Events(ReceiverEvents& events, Prompter& prompter, QWidget* parent)
    : QWidget(parent, Qt::Window), m_events(events), m_prompter(prompter)
{
    setObjectName("Form_Events");
    setWindowTitle("Events");

    m_table = new QTableWidget(0, ColumnCount, this);
    m_table->setObjectName("Table_Events");
    m_table->setHorizontalHeaderLabels({"PC Time (UTC)", "Receiver Time (UTC)", "Kind", "Event"});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setWordWrap(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    const int timeWidth = m_table->fontMetrics().horizontalAdvance("2026-12-30 04:25:09.000") + 16;
    m_table->setColumnWidth(ColPcTime, timeWidth);
    m_table->setColumnWidth(ColReceiverTime, timeWidth);
    m_table->setColumnWidth(ColKind, m_table->fontMetrics().horizontalAdvance("Critical Alarm") + 16);
    m_table->setToolTip("Changes of the receiver and the link, newest first");

    m_status = new QLabel(this);
    m_status->setObjectName("Label_Status");
    m_export = new QPushButton("Export CSV...", this);
    m_export->setObjectName("Button_Export");
    m_export->setToolTip("Write every event held to a CSV file, oldest first");
    m_clear = new QPushButton("Clear", this);
    m_clear->setObjectName("Button_Clear");
    m_clear->setToolTip("Forget the events held");
    auto* close = new QPushButton("Close", this);
    close->setObjectName("Button_Close");

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_status, 1);
    bottom->addWidget(m_export);
    bottom->addWidget(m_clear);
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_table, 1);
    layout->addLayout(bottom);
    resize(2 * timeWidth + 520, 420);

    connect(m_export, &QPushButton::clicked, this, [this] { Button_ExportClick(); });
    connect(m_clear, &QPushButton::clicked, this, [this] { Button_ClearClick(); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(kRefreshMs);
    connect(m_timer, &QTimer::timeout, this, [this] { refresh(); });
    m_listener = m_events.addListener([this](const ReceiverEvent* e) {
        if (!e && m_events.size() >= size_t(m_table->rowCount()))
            return;   // only the glance changed (a clear shortens the list)
        m_dirty = true;
        if (isVisible() && !m_timer->isActive())
            m_timer->start();
    });
    refresh();
}

TForm_Events::~TForm_Events() { m_events.removeListener(m_listener); }

void TForm_Events::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (m_dirty)
        refresh();
}

void TForm_Events::insertRow(int row, const ReceiverEvent& e)
{
    m_table->insertRow(row);
    const QString cells[ColumnCount] = {
        TimeText(e.pcMs), e.receiverMs == kNoReceiverTime ? QString() : TimeText(e.receiverMs),
        QString::fromLatin1(EventKindName(e.kind)), QString::fromStdString(e.text)};
    const QColor tint = Tint(e);
    for (int c = 0; c < ColumnCount; ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        if (tint.isValid())
            item->setBackground(tint);
        m_table->setItem(row, c, item);
    }
}

void TForm_Events::refresh()
{
    m_dirty = false;
    // The list holds the events numbered listFirst...total, the table those
    // numbered shownFirst...m_shownTotal, both newest on top. Rows the list
    // no longer holds leave at the bottom, new events go on top.
    const size_t held = m_events.size();
    const uint64_t total = m_events.total();
    const uint64_t listFirst = total - held + 1;
    const uint64_t shownFirst = m_shownTotal - uint64_t(m_table->rowCount()) + 1;
    const uint64_t keepFirst = std::max(listFirst, shownFirst);
    m_table->setUpdatesEnabled(false);
    if (keepFirst > m_shownTotal)
        m_table->setRowCount(0);
    else
        m_table->setRowCount(int(m_shownTotal - keepFirst + 1));
    const uint64_t newest = m_table->rowCount() > 0 ? m_shownTotal : listFirst - 1;
    for (size_t i = size_t(total - newest); i-- > 0;)
        insertRow(0, m_events.at(i));
    m_table->setUpdatesEnabled(true);
    m_shownTotal = total;
    m_status->setText(QString::fromStdString(Fmt("%zu events (the latest %zu are kept)", held, m_events.capacity())));
}

void TForm_Events::Button_ExportClick()
{
    const CsvExportResult r =
        ExportCsvFile(m_prompter, "Export Events",
                      QDateTime::currentDateTimeUtc().toString("'Events_'yyyyMMdd_hhmmss'.csv'").toStdString(),
                      [this](std::ostream& os) { return m_events.exportCsv(os); });
    if (r.path.empty())
        return;
    m_status->setText(QString::fromStdString(r.written ? Fmt("%zu events written to %s", r.rows, r.path.c_str())
                                                       : "Could not write " + r.path));
}

void TForm_Events::Button_ClearClick()
{
    m_events.clear();
    refresh();
}
