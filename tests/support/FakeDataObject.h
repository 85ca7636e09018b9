#pragma once
// A data object for tests: listed entries with their data, optional failures, and counts of
// what was handed out and given back. Lives on the stack; COM reference counts are only counted.
#include "platform/winapi/ComTypes.h"

#include <QImage>
#include <QList>

#include <string>
#include <vector>

struct FakeEntry {
    FORMATETC format;
    std::string bytes;              // the HGLOBAL medium's contents
    QImage image;                   // the TYMED_GDI medium of a CF_BITMAP entry
    QList<QRgb> palette;            // the TYMED_GDI medium of a CF_PALETTE entry
    HRESULT queryResult = S_OK;     // QueryGetData's answer for this entry
    HRESULT getResult = S_OK;       // GetData's answer for this entry
    DWORD givenTymed = TYMED_NULL;  // the kind of medium GetData gives; TYMED_NULL: as listed
};

// An entry as real sources list them: no target device, content aspect, index -1.
FORMATETC MakeFormat(CLIPFORMAT cf, DWORD tymed = TYMED_HGLOBAL);

class FakeDataObject : public IDataObject {
public:
    FakeDataObject() = default;
    explicit FakeDataObject(std::vector<FakeEntry> entries) : entries_(std::move(entries)) {}
    ~FakeDataObject() override;
    FakeDataObject(const FakeDataObject&) = delete;
    FakeDataObject& operator=(const FakeDataObject&) = delete;

    // Lists an HGLOBAL entry holding bytes.
    FakeEntry& Add(CLIPFORMAT cf, std::string bytes, DWORD tymed = TYMED_HGLOBAL);
    FakeEntry& Add(FakeEntry entry);
    std::vector<FakeEntry>& Entries() { return entries_; }

    // When set, EnumFormatEtc gives no enumerator and answers this.
    HRESULT enumResult = S_OK;

    int getDataCalls = 0;
    int mediaGiven = 0;
    int mediaReleased = 0;
    int enumeratorsGiven = 0;
    int enumeratorsReleased = 0;
    int references = 0;  // AddRef minus Release
    std::vector<CLIPFORMAT> queried;  // formats asked of QueryGetData, in order
    std::vector<CLIPFORMAT> fetched;  // formats asked of GetData, in order

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT QueryGetData(FORMATETC* format) override;
    HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** enumerator) override;

private:
    const FakeEntry* Match(const FORMATETC& format) const;

    std::vector<FakeEntry> entries_;
};
