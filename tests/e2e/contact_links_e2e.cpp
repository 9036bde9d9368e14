// The contact links of the wizard's left-hand column, clicked in the real
// program: the web label and both pictures start the browser that the system
// names, the mail label hands a mail link to the mail program. The browser
// and the mail program are the cmdRecorder fixture; the program's temporary
// folder is a private, empty one, so every probe file left over shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browserTestSupport.h"
#include "wizardSupport.h"

namespace {

using browsertest::BrowserRegistry;
using browsertest::RecorderTree;
using browsertest::RegistryKeyGuard;
using browsertest::upper;

// A build-time setting as the build tree's generated header spells it:
// #define NAME L"value".
std::wstring buildSetting(const std::string& name) {
    std::string header = readFileBytes(e2e::programTree() + L"\\generated\\buildSettings.h");
    std::string marker = "#define " + name + " L\"";
    size_t at = header.find(marker);
    if (at == std::string::npos) return L"<" + std::wstring(name.begin(), name.end()) + L" not found>";
    at += marker.size();
    std::string value = header.substr(at, header.find('"', at) - at);
    return std::wstring(value.begin(), value.end());
}

const std::wstring kWebSite = buildSetting("ARVEX_WEB_SITE");
const std::wstring kMailLink =
    L"mailto:" + buildSetting("ARVEX_SUPPORT_MAIL") + L"?subject=" + buildSetting("ARVEX_SUPPORT_SUBJECT");

// The wizard with the tree's records folder and temporary folder.
std::unique_ptr<e2e::App> launchWizard(const RecorderTree& tree) {
    e2e::LaunchOptions options;
    options.args = {L"second"};
    options.env = {{L"TMP", tree.temp()}, {L"TEMP", tree.temp()}, {L"ARVEX_RECORDER_DIR", tree.records()}};
    auto app = e2e::App::launch(options);
    if (app && !app->waitForWizard()) return nullptr;
    return app;
}

class ContactLinks : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tree.ok()); }
    // One click: exactly one program started, no box, no file left in the
    // program's temporary folder. Returns that program's record.
    browsertest::Record clickOnce(e2e::App& app, const std::wstring& control) {
        tree.clearRecords();
        app.click(control);
        auto records = tree.waitForRecords(1);
        wiz::expectNoBox(app);
        EXPECT_EQ(records.size(), 1u) << narrow(control);
        EXPECT_EQ(joined(listFolder(tree.temp())), "") << narrow(control);
        return records.empty() ? browsertest::Record() : records[0];
    }

    RecorderTree tree{L"e2e"};
    BrowserRegistry registry;
};

// The associated browser lives in a folder whose name has a blank, with a
// decoy named after the first word beside it, and the handler key names the
// decoy too: only the associated program, quoted, may start.
TEST_F(ContactLinks, WebLabelAndBothPicturesStartTheAssociatedBrowserWithTheAddressOnly) {
    ASSERT_TRUE(registry.associate(tree.browser()));
    ASSERT_TRUE(registry.htmlCommand().setDefault(L"\"" + tree.decoy() + L"\" from-handler-key"));
    auto app = launchWizard(tree);
    ASSERT_TRUE(app);

    // Both pages carry the column; each click looks the browser up afresh.
    for (bool optionsPage : {false, true}) {
        if (optionsPage) wiz::continueToOptions(*app);
        for (const wchar_t* control : {L"Label7", L"Image2", L"Image3"}) {
            auto record = clickOnce(*app, control);
            if (record.empty()) return;  // one missing start is enough; the rest would only wait
            std::string row = narrow(control) + (optionsPage ? " on the options page" : " on the licence page");
            EXPECT_EQ(narrow(upper(record[L"module"])), narrow(upper(tree.browser()))) << row;
            EXPECT_EQ(record[L"argc"], L"2") << row;
            EXPECT_EQ(narrow(record[L"argv1"]), narrow(kWebSite)) << row;
        }
    }
    EXPECT_TRUE(app->visible(L"PanelSecondStep"));  // the links change no page
}

TEST_F(ContactLinks, WithoutAssociationTheHandlerCommandLineGetsABlankAndTheAddress) {
    registry.noAssociation();
    std::wstring command = L"\"" + tree.browser() + L"\" -new-window";
    ASSERT_TRUE(registry.htmlCommand().setDefault(command));
    auto app = launchWizard(tree);
    ASSERT_TRUE(app);

    auto record = clickOnce(*app, L"Label7");
    EXPECT_EQ(narrow(record[L"cmdline"]), narrow(command + L" " + kWebSite));
}

TEST_F(ContactLinks, MailLabelHandsTheMailLinkToTheMailProgram) {
    RegistryKeyGuard mailHandler(HKEY_CLASSES_ROOT, L"mailto\\shell\\open\\command");
    ASSERT_TRUE(mailHandler.setDefault(L"\"" + tree.browser() + L"\" \"%1\""));
    auto app = launchWizard(tree);
    ASSERT_TRUE(app);

    auto record = clickOnce(*app, L"Label6");
    EXPECT_EQ(record[L"argc"], L"2");
    EXPECT_EQ(narrow(record[L"argv1"]), narrow(kMailLink));
}

// Nothing that takes mail links: the click ends quietly, no box of ours.
TEST_F(ContactLinks, MailLabelWithoutMailProgramShowsNothing) {
    RegistryKeyGuard mailHandler(HKEY_CLASSES_ROOT, L"mailto\\shell\\open\\command");
    mailHandler.removeKey();
    auto app = launchWizard(tree);
    ASSERT_TRUE(app);

    app->click(L"Label6");
    wiz::expectNoBox(*app);
    EXPECT_TRUE(app->running());
    EXPECT_TRUE(tree.recordsNow().empty());
}

}  // namespace
