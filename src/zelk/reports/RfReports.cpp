#include "zelk/reports/RfReports.h"

#include <cstring>

DecodeStatus DecodeRfRegisterReport(const PayloadView& p, RfRegisterReport& out)
{
    if (!p.has(0, kRfRegisterReportLength))
        return DecodeStatus::Short;
    out.address = p.u16(2);
    out.value = p.u32(4);
    return DecodeStatus::Ok;
}

DecodeStatus DecodeSpectrumBlock(const PayloadView& p, SpectrumBlock& out)
{
    if (!p.has(0, kSpectrumReportLength))
        return DecodeStatus::Short;
    out.block = p.u8(2);
    std::memcpy(out.samples.data(), p.data + 3, kSpectrumBlockBytes);
    return DecodeStatus::Ok;
}

void DescribeRfRegisterReport(const RfRegisterReport& r, FieldSink& f)
{
    f.field("address", r.address);
    f.field("value", r.value);
}

void DescribeSpectrumBlock(const SpectrumBlock& b, FieldSink& f)
{
    f.field("block", b.block);
}
