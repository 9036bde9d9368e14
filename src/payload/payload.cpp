#include "payload/payload.h"

#include "payloadSizes.h"  // generated with the streams

// The streams themselves come from payloadBlobs.s (.incbin), which is far
// cheaper to build than a byte array in C++ source.
extern "C" {
#define ARVEX_STREAM(id) extern const unsigned char arvexPayload_##id[], arvexPayloadEnd_##id[];
ARVEX_STREAM(tolva_dll)
ARVEX_STREAM(tolvaPrefs_dll)
ARVEX_STREAM(Arvex_exe)
ARVEX_STREAM(ArvexUninst_exe)
ARVEX_STREAM(kerfset_shx)
ARVEX_STREAM(arvex_lin)
ARVEX_STREAM(TolvaDllDB_sqlite)
#undef ARVEX_STREAM
}

#define ARVEX_ENTRY(id) arvexPayload_##id, arvexPayloadEnd_##id, arvexPayloadSize_##id, arvexPayloadCrc_##id

const TPayloadEntry payloadEntries[payloadEntryCount] = {
    {ARVEX_ENTRY(tolva_dll), L"tolva.dll.zip", TPayloadTarget::installFolder},
    {ARVEX_ENTRY(tolvaPrefs_dll), L"tolvaPrefs.dll.zip", TPayloadTarget::installFolder},
    {ARVEX_ENTRY(Arvex_exe), L"Arvex.exe.zip", TPayloadTarget::installFolder},
    {ARVEX_ENTRY(ArvexUninst_exe), L"ArvexUninst.exe.zip", TPayloadTarget::installFolder},
    {ARVEX_ENTRY(kerfset_shx), L"support\\kerfset.shx.zip", TPayloadTarget::installFolder},
    {ARVEX_ENTRY(arvex_lin), L"support\\arvex.lin.zip", TPayloadTarget::installFolder},
    {ARVEX_ENTRY(TolvaDllDB_sqlite), L"TolvaDllDB.sqlite.zip", TPayloadTarget::documentsFolder},
};
