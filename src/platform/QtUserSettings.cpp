#include "platform/QtUserSettings.h"

#include <QSettings>

std::string QtUserSettings::value(const std::string& key) const
{
    const QSettings s(QSettings::UserScope, "Corvane", "QuorlanMon");
    return s.value(QString::fromStdString(key)).toString().toStdString();
}

void QtUserSettings::setValue(const std::string& key, const std::string& value)
{
    QSettings s(QSettings::UserScope, "Corvane", "QuorlanMon");
    s.setValue(QString::fromStdString(key), QString::fromStdString(value));
}

std::string QtMachineSettings::value(const std::string& key) const
{
    const QSettings s(QSettings::SystemScope, "Corvane", "QuorlanMon");
    return s.value(QString::fromStdString(key)).toString().toStdString();
}
