#include "info/SatelliteRows.h"

int SatelliteRows::rowOf(int prn) const
{
    for (int r = 0; r < kSatelliteRows; ++r)
        if (m_age[r] > 0 && m_prn[r] == prn)
            return r;
    return -1;
}

int SatelliteRows::place(int prn)
{
    int row = -1;
    // Its own row, even one blanked since: the satellite keeps its place.
    for (int r = 0; r < kSatelliteRows && row < 0; ++r)
        if (m_prn[r] == prn)
            row = r;
    for (int r = 0; r < kSatelliteRows && row < 0; ++r)
        if (m_age[r] == 0)
            row = r;
    if (row < 0) {
        row = 0;
        for (int r = 1; r < kSatelliteRows; ++r)
            if (m_age[r] < m_age[row])
                row = r;
    }
    m_prn[row] = prn;
    m_age[row] = kRowAgeOnReport;
    return row;
}

uint32_t SatelliteRows::age()
{
    uint32_t blanked = 0;
    for (int r = 0; r < kSatelliteRows; ++r)
        if (m_age[r] > 0 && --m_age[r] == 0)
            blanked |= 1u << r;
    return blanked;
}

void SatelliteRows::clear()
{
    for (int r = 0; r < kSatelliteRows; ++r)
        m_prn[r] = m_age[r] = 0;
}
