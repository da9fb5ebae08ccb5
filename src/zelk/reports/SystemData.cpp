#include "zelk/reports/SystemData.h"

DecodeStatus DecodeSystemDataHeader(const PayloadView& p, SystemDataHeader& out)
{
    if (!p.has(0, 4))
        return DecodeStatus::Short;
    out.operation = p.u8(0);
    out.type = p.u8(1);
    out.prn = p.u8(2);
    out.length = p.u8(3);
    const int present = p.length - 4;
    out.data = PayloadView{p.data + 4, present < out.length ? present : out.length};
    return present < out.length ? DecodeStatus::Short : DecodeStatus::Ok;
}

DecodeStatus DecodeUtcParameters(const PayloadView& d, UtcParameters& out)
{
    if (!d.has(0, kUtcDataLength))
        return DecodeStatus::Length;
    out.a0 = d.dbl(13);
    out.a1 = d.single(21);
    out.deltaTls = int16_t(d.u16(25));
    out.tot = d.single(27);
    out.wnT = d.u16(31);
    out.wnLsf = d.u16(33);
    out.dn = d.u16(35);
    out.deltaTlsf = int16_t(d.u16(37));
    return DecodeStatus::Ok;
}

// Week of health, the 32 satellites' health bytes, t_oa of health, the
// current t_oa and week.
DecodeStatus DecodeHealthRecord(const PayloadView& d, HealthRecord& out)
{
    if (!d.has(0, kHealthDataLength))
        return DecodeStatus::Length;
    out.weekOfHealth = d.u8(0);
    for (int i = 0; i < 32; ++i)
        out.health[i] = d.u8(1 + i);
    out.toaOfHealth = d.u8(33);
    out.currentToa = d.u8(34);
    out.currentWeek = d.u16(35);
    return DecodeStatus::Ok;
}

DecodeStatus DecodeAlmanacRecord(const PayloadView& d, AlmanacRecord& out)
{
    if (!d.has(0, kAlmanacDataLength))
        return DecodeStatus::Length;
    out.toaRaw = d.u8(0);
    out.svHealth = d.u8(1);
    float* singles[] = {&out.e,  &out.toa, &out.i0,  &out.omegaDot, &out.sqrtA,  &out.omega0, &out.omega, &out.m0,
                        &out.af0, &out.af1, &out.axis, &out.n,       &out.omegaN, &out.odotN,  &out.tzc};
    int off = 2;
    for (float* f : singles) {
        *f = d.single(off);
        off += 4;
    }
    out.week = d.u16(62);
    out.wnOa = d.u16(64);
    return DecodeStatus::Ok;
}

DecodeStatus DecodeIonosphereRecord(const PayloadView& d, IonosphereRecord& out)
{
    if (!d.has(0, kIonosphereDataLength))
        return DecodeStatus::Length;
    for (int i = 0; i < 4; ++i) {
        out.alpha[i] = d.single(8 + 4 * i);
        out.beta[i] = d.single(24 + 4 * i);
    }
    return DecodeStatus::Ok;
}

DecodeStatus DecodeEphemerisRecord(const PayloadView& d, EphemerisRecord& out)
{
    if (!d.has(0, kEphemerisDataLength))
        return DecodeStatus::Length;
    out.sv = d.u8(0);
    out.tEphem = d.single(1);
    out.week = d.u16(5);
    out.codeOnL2 = d.u8(7);
    out.l2PData = d.u8(8);
    out.svAccuracyRaw = d.u8(9);
    out.svHealth = d.u8(10);
    out.iodc = d.u16(11);
    out.tgd = d.single(13);
    out.toc = d.single(17);
    out.af2 = d.single(21);
    out.af1 = d.single(25);
    out.af0 = d.single(29);
    out.svAccuracy = d.single(33);
    out.iode = d.u8(37);
    out.fitInterval = d.u8(38);
    out.crs = d.single(39);
    out.deltaN = d.single(43);
    out.m0 = d.dbl(47);
    out.cuc = d.single(55);
    out.e = d.dbl(59);
    out.cus = d.single(67);
    out.sqrtA = d.dbl(71);
    out.toe = d.single(79);
    out.cic = d.single(83);
    out.omega0 = d.dbl(87);
    out.cis = d.single(95);
    out.i0 = d.dbl(99);
    out.crc = d.single(107);
    out.omega = d.dbl(111);
    out.omegaDot = d.single(119);
    out.idot = d.single(123);
    out.axis = d.dbl(127);
    out.n = d.dbl(135);
    out.r1me2 = d.dbl(143);
    out.omegaN = d.dbl(151);
    out.odotN = d.dbl(159);
    return DecodeStatus::Ok;
}
