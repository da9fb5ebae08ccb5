// The information reports as the route table carries them: 0x45 software
// version, 8F-41/8F-42 parameter bytes, 0x58 system data (the UTC record
// decoded), 0x59 satellite enable state, 0x5A raw measurement, 0x5C tracking
// status, each with the fields the offline decoder shows.
#pragma once
#include "zelk/Fields.h"
#include "zelk/reports/ParameterBytes.h"
#include "zelk/reports/RawMeasurement.h"
#include "zelk/reports/SoftwareVersion.h"
#include "zelk/reports/SvEnable.h"
#include "zelk/reports/SystemData.h"
#include "zelk/reports/TrackingStatus.h"

void DescribeSoftwareVersion(const SoftwareVersionReport& v, FieldSink& f);
void DescribeSvEnable(const SvEnableReport& r, FieldSink& f);
void DescribeRawMeasurement(const RawMeasurementReport& r, FieldSink& f);
void DescribeTrackingStatus(const TrackingStatusReport& r, FieldSink& f);

// 0x58: the header, and for a UTC record (type 5) its parameters, for a
// health record (type 3) the satellites' health.
struct SystemDataReport {
    bool present = false;          // the four header bytes are there
    SystemDataHeader header;
    bool headerComplete = false;   // all n data bytes are there
    bool utc = false;              // a UTC record, decoded
    UtcParameters parameters;
    bool health = false;           // a health record, decoded
    HealthRecord healthRecord;
};
// Short when the header is not there, or a UTC or health record is cut short.
DecodeStatus DecodeSystemDataReport(const PayloadView& p, SystemDataReport& out);
void DescribeSystemDataReport(const SystemDataReport& r, FieldSink& f);
