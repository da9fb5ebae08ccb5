// The colour class of an event marker on the plots, by what the event is,
// and its colour.
#pragma once
#include <QColor>
#include <cstdint>

struct ReceiverEvent;

enum MarkerClass : uint8_t { MarkerMode, MarkerHoldover, MarkerAlarmSet, MarkerAlarmCleared, MarkerLink };
constexpr int kMarkerClasses = 5;
QColor MarkerColor(uint8_t markerClass);
// What the markers of a class stand for, as the plots' legend says it.
const char* MarkerClassName(uint8_t markerClass);
uint8_t MarkerClassOf(const ReceiverEvent& e);
