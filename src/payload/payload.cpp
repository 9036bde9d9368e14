#include "payload/payload.h"

#include "payloadSizes.h"  // generated with the streams

// The streams themselves come from payloadBlobs.s (.incbin), which is far
// cheaper to build than a byte array in C++ source.
extern "C" {
extern const unsigned char arvexPayload_tolva_dll[];
extern const unsigned char arvexPayload_tolvaPrefs_dll[];
extern const unsigned char arvexPayload_Arvex_exe[];
extern const unsigned char arvexPayload_ArvexUninst_exe[];
extern const unsigned char arvexPayload_kerfset_shx[];
extern const unsigned char arvexPayload_arvex_lin[];
extern const unsigned char arvexPayload_TolvaDllDB_sqlite[];
}

namespace {

#ifdef ARVEX_PAYLOAD_TRUNCATED_ENTRY
// Test builds (arvex_payload_truncated): that entry claims only the first half
// of its stream, so its extraction fails the way a cut-off stream does.
constexpr int storedSize(int index, int size) {
    return index == ARVEX_PAYLOAD_TRUNCATED_ENTRY ? size / 2 : size;
}
#else
constexpr int storedSize(int, int size) { return size; }
#endif

}  // namespace

const TPayloadEntry payloadEntries[payloadEntryCount] = {
    {arvexPayload_tolva_dll, storedSize(0, arvexPayloadSize_tolva_dll),
     L"tolva.dll.zip", TPayloadTarget::installFolder},
    {arvexPayload_tolvaPrefs_dll, storedSize(1, arvexPayloadSize_tolvaPrefs_dll),
     L"tolvaPrefs.dll.zip", TPayloadTarget::installFolder},
    {arvexPayload_Arvex_exe, storedSize(2, arvexPayloadSize_Arvex_exe),
     L"Arvex.exe.zip", TPayloadTarget::installFolder},
    {arvexPayload_ArvexUninst_exe, storedSize(3, arvexPayloadSize_ArvexUninst_exe),
     L"ArvexUninst.exe.zip", TPayloadTarget::installFolder},
    {arvexPayload_kerfset_shx, storedSize(4, arvexPayloadSize_kerfset_shx),
     L"support\\kerfset.shx.zip", TPayloadTarget::installFolder},
    {arvexPayload_arvex_lin, storedSize(5, arvexPayloadSize_arvex_lin),
     L"support\\arvex.lin.zip", TPayloadTarget::installFolder},
    {arvexPayload_TolvaDllDB_sqlite, storedSize(6, arvexPayloadSize_TolvaDllDB_sqlite),
     L"TolvaDllDB.sqlite.zip", TPayloadTarget::documentsFolder},
};
