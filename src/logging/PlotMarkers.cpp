/*
 * Maps a receiver event to a marker class, and a class to its colour and legend text. Both lookups
 * take a plain number, so a value outside the named cases gets the grey and "Port, reset" of the
 * default.
 */
#include "logging/PlotMarkers.h"

#include "logging/ReceiverEvents.h"

QColor MarkerColor(uint8_t c)
{
    switch (c) {
    case MarkerMode: return QColor(0x30, 0x60, 0xD0);
    case MarkerHoldover: return QColor(0xE0, 0x80, 0x00);
    case MarkerAlarmSet: return QColor(0xE0, 0x00, 0x00);
    case MarkerAlarmCleared: return QColor(0x00, 0xA0, 0x30);
    default: return QColor(0x70, 0x70, 0x70);
    }
}

const char* MarkerClassName(uint8_t c)
{
    switch (c) {
    case MarkerMode: return "Mode change";
    case MarkerHoldover: return "Holdover";
    case MarkerAlarmSet: return "Alarm set";
    case MarkerAlarmCleared: return "Alarm cleared";
    default: return "Port, reset";
    }
}

uint8_t MarkerClassOf(const ReceiverEvent& e)
{
    switch (e.kind) {
    case EventKind::ReceiverMode:
    case EventKind::DiscMode: return MarkerMode;
    case EventKind::Holdover: return MarkerHoldover;
    case EventKind::CriticalAlarm:
    // Both alarm kinds share two classes: a minor alarm with raised false gives
    // MarkerAlarmCleared, exactly as a critical one would.
    case EventKind::MinorAlarm: return e.raised ? MarkerAlarmSet : MarkerAlarmCleared;
    default: return MarkerLink;
    }
}
