// The web link when the system names no browser: its error boxes, the last
// one with msgNoHtmlOpenCommand in the catalogue's language. ctest runs this once per
// test locale.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browserTestSupport.h"
#include "wizardSupport.h"

namespace {

using browsertest::BrowserRegistry;
using browsertest::RecorderTree;

const std::wstring kNoHtmlOpenCommandEnglish = L"unable to open registry key\nHKEY_CLASSES_ROOT\\htmlfile\\shell\\open\\command";
const std::wstring kNoHtmlOpenCommandGerman =
    L"Der Registry Schl\u00FCssel\nHKEY_CLASSES_ROOT\\htmlfile\\shell\\open\\command\nkonnte nicht gefunden werden !";
// The sentence ahead of the key path has no catalogue entry in either
// language, so the box holds the key path alone.
const std::wstring kMissingKeyBox = L"\nHKEY_CLASSES_ROOT\\htmlfile\\shell\\open\\command\n";

struct NoBrowserCase {
    const char* what;
    bool keyMissing;  // else the key is there without a default value
    std::vector<std::wstring> boxes;  // "msgNoHtmlOpenCommand" stands for its text
};

TEST(ContactLinksNoBrowser, WebLinkShowsTheErrorBoxesAndStartsNothing) {
    const NoBrowserCase cases[] = {
        {"no association, no handler key", true, {kMissingKeyBox, L"msgNoHtmlOpenCommand"}},
        {"no association, handler key without default value", false, {L"msgNoHtmlOpenCommand"}},
    };
    const std::wstring noHtmlOpenCommand = e2e::germanCatalogue() ? kNoHtmlOpenCommandGerman : kNoHtmlOpenCommandEnglish;
    for (const NoBrowserCase& c : cases) {
        SCOPED_TRACE(c.what);
        RecorderTree tree(L"e2e-none");
        ASSERT_TRUE(tree.ok());
        BrowserRegistry registry;
        registry.noAssociation();
        if (c.keyMissing)
            registry.htmlCommand().removeKey();
        else
            registry.htmlCommand().removeDefault();

        e2e::LaunchOptions options;
        options.args = {L"second"};
        options.env = {{L"TMP", tree.temp()}, {L"TEMP", tree.temp()}, {L"ARVEX_RECORDER_DIR", tree.records()}};
        auto app = e2e::App::launch(options);
        ASSERT_TRUE(app && app->waitForWizard()) << c.what;

        app->click(L"Label7");
        for (const std::wstring& expected : c.boxes) {
            auto box = wiz::expectBox(*app, wiz::kError, expected == L"msgNoHtmlOpenCommand" ? noHtmlOpenCommand : expected);
            ASSERT_TRUE(box) << c.what;
            app->press(*box, wiz::kOK);
        }
        wiz::expectNoBox(*app);
        EXPECT_TRUE(app->running()) << c.what;
        EXPECT_TRUE(tree.recordsNow().empty()) << c.what;
        EXPECT_TRUE(listFolder(tree.temp()).empty()) << c.what;
    }
}

}  // namespace
