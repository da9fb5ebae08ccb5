#include "indoorclock/DataRecords.h"

bool KnownRecordType(uint8_t type) { return type >= 1 && type <= 6; }

bool RecordHasPrn(uint8_t type) { return type == 1 || type == 2 || type == 6; }

RecordRead ReadDataRecord(const uint8_t* bytes, size_t size, size_t offset, DataRecord& out)
{
    // Start, type, [PRN], n: the header must be there before n can be read.
    if (offset + 3 > size)
        return RecordRead::End;
    const uint8_t* r = bytes + offset;
    if (r[0] != kRecordStart || !KnownRecordType(r[1]))
        return RecordRead::Bad;
    const bool hasPrn = RecordHasPrn(r[1]);
    const size_t header = hasPrn ? 4 : 3;
    if (offset + header > size)
        return RecordRead::End;
    if (hasPrn && !ValidPrn(r[2]))
        return RecordRead::Bad;
    const uint8_t n = r[header - 1];
    const size_t total = header + n + 1;
    if (offset + total > size)
        return RecordRead::End;
    if (r[total - 1] != kRecordEnd)
        return RecordRead::Bad;
    out.type = r[1];
    out.prn = hasPrn ? r[2] : 0;
    out.data = PayloadView{r + header, n};
    out.size = total;
    return RecordRead::Ok;
}

long WholeRecordBytes(const uint8_t* bytes, size_t size, bool cut)
{
    size_t at = 0;
    int records = 0;
    while (at < size) {
        DataRecord r;
        const RecordRead st = ReadDataRecord(bytes, size, at, r);
        if (st == RecordRead::Bad || (st == RecordRead::End && !cut))
            return -1;
        if (st == RecordRead::End)
            break;
        at += r.size;
        ++records;
    }
    return records > 0 ? long(at) : -1;
}

bool AppendDataRecord(std::vector<uint8_t>& image, size_t capacity, uint8_t type, uint8_t prn,
                      const PayloadView& data)
{
    if (data.length < 0 || data.length > 255)
        return false;
    const bool hasPrn = RecordHasPrn(type);
    const size_t total = size_t(data.length) + (hasPrn ? 5 : 4);
    if (image.size() + total > capacity)
        return false;
    image.push_back(kRecordStart);
    image.push_back(type);
    if (hasPrn)
        image.push_back(prn);
    image.push_back(uint8_t(data.length));
    image.insert(image.end(), data.data, data.data + data.length);
    image.push_back(kRecordEnd);
    return true;
}
