#include "info/InfoSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "platform/Text.h"

namespace {
const char kSection[] = "Display";

// 0 or 1 as written; anything else is the default.
bool ReadFlag(QSettings& s, const char* key, bool fallback)
{
    const QVariant v = s.value(key);
    int32_t n = 0;
    if (!v.isValid() || !ScanIntStrict(v.toString().toStdString(), n) || (n != 0 && n != 1))
        return fallback;
    return n == 1;
}
} // namespace

WeekRolloverSetting ReadWeekRolloverIni(const std::string& path)
{
    WeekRolloverSetting out;
    const QString qpath = QString::fromStdString(path);
    if (path.empty() || !QFileInfo::exists(qpath))
        return out;
    QSettings s(qpath, QSettings::IniFormat);
    s.beginGroup(kSection);
    out.mode = ReadFlag(s, "WeekRollover", true) ? WeekRolloverMode::Automatic : WeekRolloverMode::Off;
    out.replays = ReadFlag(s, "WeekRolloverReplays", false);
    s.endGroup();
    return out;
}

bool WriteWeekRolloverIni(const std::string& path, const WeekRolloverSetting& setting)
{
    if (path.empty())
        return false;
    const QString qpath = QString::fromStdString(path);
    QDir().mkpath(QFileInfo(qpath).absolutePath());
    QSettings s(qpath, QSettings::IniFormat);
    s.beginGroup(kSection);
    s.setValue("WeekRollover", setting.mode == WeekRolloverMode::Automatic ? 1 : 0);
    s.setValue("WeekRolloverReplays", setting.replays ? 1 : 0);
    s.endGroup();
    s.sync();
    return s.status() == QSettings::NoError;
}
