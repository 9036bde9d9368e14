// The options page's two path fields: the CAD program found through its
// registered open command when the wizard shows, and the folder and file
// dialogs behind the two "..." buttons.
#include "wizardSupport.h"

using namespace wiz;

namespace {

const wchar_t kClassesKey[] = L"progeCAD.Drawing";
const wchar_t kCommandKey[] = L"progeCAD.Drawing\\shell\\open\\command";
const wchar_t kMachineClassesKey[] = L"SOFTWARE\\Classes\\progeCAD.Drawing";
const wchar_t kMachineCommandKey[] = L"SOFTWARE\\Classes\\progeCAD.Drawing\\shell\\open\\command";
const wchar_t kDesignTimeCadPath[] =
    L"C:\\Program Files (x86)\\ProgeCAD\\progeCAD 2013 Professional DEU\\icad.exe";

void removeRegistrations() {
    e2e::regDeleteTree(HKEY_CLASSES_ROOT, kClassesKey);
    e2e::regDeleteTree(HKEY_LOCAL_MACHINE, kMachineClassesKey);
}

// `count` characters after a closing quote, each telling its position, so
// that what is left over shows where the cut was.
std::wstring tail(size_t count) {
    std::wstring out;
    for (size_t i = 0; i < count; ++i) out += static_cast<wchar_t>(L'0' + i % 10);
    return out;
}

class CadRegistration : public ::testing::Test {
protected:
    void SetUp() override { removeRegistrations(); }
    void TearDown() override { removeRegistrations(); }
};

enum class Where { nowhere, classesRoot, machineOnly };

struct RegistryCase {
    const char* name;
    Where where;
    std::wstring command;
    DWORD type;
    std::wstring expected;
};

}  // namespace

TEST_F(CadRegistration, TheFieldTakesTheRegisteredProgramPath) {
    const std::wstring path = L"C:\\Program Files\\progeCAD\\icad.exe";
    const RegistryCase cases[] = {
        {"quoted path with a quoted argument", Where::classesRoot, L"\"" + path + L"\" \"%1\"", REG_SZ, path},
        {"unquoted command is used whole", Where::classesRoot, L"C:\\progeCAD\\icad.exe /open \"%1\"", REG_SZ,
         L"C:\\progeCAD\\icad.exe /open \"%1\""},
        {"lone opening quote loses only itself", Where::classesRoot, L"\"C:\\progeCAD\\icad.exe /open", REG_SZ,
         L"C:\\progeCAD\\icad.exe /open"},
        {"999 characters after the closing quote all go", Where::classesRoot,
         L"\"" + path + L"\"" + tail(999), REG_SZ, path},
        {"1000 characters after the closing quote leave the last", Where::classesRoot,
         L"\"" + path + L"\"" + tail(1000), REG_SZ, path + tail(1000).substr(999)},
        {"1200 characters after the closing quote leave 201", Where::classesRoot,
         L"\"" + path + L"\"" + tail(1200), REG_SZ, path + tail(1200).substr(999)},
        {"expandable string stays unexpanded", Where::classesRoot, L"\"%ProgramFiles%\\progeCAD\\icad.exe\" %1",
         REG_EXPAND_SZ, L"%ProgramFiles%\\progeCAD\\icad.exe"},
        // Under Wine the classes root is this very key, so the first read
        // finds it; the fallback itself is a unit test of the form.
        {"registered for the machine only", Where::machineOnly, L"\"C:\\machine\\icad.exe\" \"%1\"", REG_SZ,
         L"C:\\machine\\icad.exe"},
        {"empty default value empties the field", Where::classesRoot, L"", REG_SZ, L""},
        {"nothing registered empties the field", Where::nowhere, L"", REG_SZ, L""},
    };
    for (const RegistryCase& c : cases) {
        SCOPED_TRACE(c.name);
        removeRegistrations();
        if (c.where == Where::classesRoot) {
            ASSERT_TRUE(e2e::regSetString(HKEY_CLASSES_ROOT, kCommandKey, L"", c.command, c.type));
        } else if (c.where == Where::machineOnly) {
            ASSERT_TRUE(e2e::regSetString(HKEY_LOCAL_MACHINE, kMachineCommandKey, L"", c.command, c.type));
        }
        auto app = launchWizard(1);
        ASSERT_TRUE(app);
        expectNoBox(*app);
        continueToOptions(*app);
        EXPECT_EQ(narrow(app->text(L"edCADPath")), narrow(c.expected));
    }
}

TEST_F(CadRegistration, ANonStringDefaultValueEndsTheShowHandlerInTheErrorBox) {
    ASSERT_TRUE(e2e::regSetDword(HKEY_CLASSES_ROOT, kCommandKey, L"", 1));
    e2e::LaunchOptions options;
    options.args = {L"second"};
    auto app = App::launch(options);
    ASSERT_TRUE(app);
    // The box comes while the form is being shown: the application's title
    // and the registry layer's message (no full stop after a quote).
    auto box = expectBox(*app, L"arvexInst", L"Ung\u00FCltiger Datentyp f\u00FCr ''");
    ASSERT_TRUE(box);
    app->press(*box, kOK);
    ASSERT_TRUE(app->waitForWizard());
    // The wizard stays open and usable; the CAD field keeps its design text.
    expectLicencePage(*app, false);
    continueToOptions(*app);
    expectOptionsPage(*app, 1);
    EXPECT_EQ(narrow(app->text(L"edCADPath")), narrow(kDesignTimeCadPath));
    EXPECT_EQ(app->text(L"edProgramPath"), shellFolder(CSIDL_PROGRAM_FILES));
}
