// The rules of the two path fields and their dialogs (wizard/cadProgram), without a form.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "testSupport.h"
#include "wizard/mainDlg.h"

namespace {

// A typed folder that does not exist yet: taken when it is a full path that a
// run can create, refused (the dialog stays open) otherwise.
TEST(CadProgram, FullPathsAreTakenEverythingElseKeepsTheDialogOpen) {
    const struct {
        std::wstring typed;
        bool taken;
    } rows[] = {
        {L"D:\\new", true},
        {L"c:\\Program Files\\new\\", true},
        {L"C:\\", true},
        {L"  D:\\new  ", true},
        {L"\\\\server\\share", true},
        {L"\\\\server\\share\\new folder", true},
        {L"", false},
        {L"   ", false},
        {L"new", false},
        {L"Program Files\\new", false},
        {L"D:new", false},
        {L"D:", false},
        {L"\\new", false},
        {L"\\\\server", false},
        {L"\\\\server\\", false},
        {L"\\\\\\share", false},
        {L"\\\\?\\C:\\new", false},
        {L"1:\\new", false},
        {L"D:\\a:b", false},
        {L"D:\\what?", false},
        {L"D:\\x*", false},
        {L"D:\\a|b", false},
        {L"D:\\\"quoted\"", false},
        {L"D:\\line\r\nbreak", false},
        {L"D:\\tab\there", false},
    };
    for (const auto& row : rows) EXPECT_EQ(acceptsTypedFolder(row.typed), row.taken) << narrow(row.typed);
}

}  // namespace
