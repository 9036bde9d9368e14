// The wizard in the language of the system locale: every caption on both
// pages, and the free-space message with the locale's decimal separator.
// ctest runs this once per test locale (German, English, Swiss German).
#include "hostShell.h"
#include "screenshot.h"
#include "smallVolume.h"
#include "wizardSupport.h"

using namespace wiz;

namespace {

// The decimal separator the user's locale prescribes for the test locales.
wchar_t decimalSeparator() {
    switch (e2e::systemLocale()) {
    case 0x0407: return L',';  // German (Germany)
    case 0x0409: return L'.';  // English (United States)
    case 0x0807: return L'.';  // German (Switzerland)
    }
    wchar_t sep[8] = {};
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, sep, 8);
    return sep[0];
}

struct Caption {
    const wchar_t* control;
    TMessage message;
};

void expectCaptions(App& app, std::initializer_list<Caption> captions) {
    for (const Caption& c : captions)
        EXPECT_EQ(narrow(app.text(c.control)), narrow(msg(c.message)))
            << narrow(c.control) << " should show message " << c.message;
}

}  // namespace

TEST(WizardLanguage, ScreenshotsOfBothPages) {
    auto app = launchWizard(1);
    ASSERT_TRUE(app);
    EXPECT_TRUE(screenshot(*app, "wizard-page1"));
    TempTree tree(L"wizard-screenshot");
    continueToOptions(*app);
    app->setText(L"edCADPath", L"C:\\Program Files\\progeCAD\\progeCAD 2024 Professional\\icad.exe");
    EXPECT_TRUE(screenshot(*app, "wizard-page2"));
}

TEST(WizardLanguage, CaptionsOfBothPagesComeFromTheCatalogue) {
    auto app = launchWizard(1);
    ASSERT_TRUE(app);
    expectCaptions(*app, {{L"btnBack", msgBackButton}, {L"btnCancel", msgCancelButton}, {L"btnOK", msgContinueButton},
                          {L"cbAgree", msgAgreeBox}});
    continueToOptions(*app);
    expectCaptions(*app, {{L"Label1", msgInstallIntoLabel}, {L"Label2", msgCadProgramLabel}, {L"cbCreateDesktopIcon", msgDesktopIconBox},
                          {L"cbCreateStartMenuItem", msgStartMenuItemBox}, {L"cbStartProgAfterInstall", msgStartAfterInstallBox},
                          {L"cbInstallForAllUsers", msgInstallForAllUsersBox}, {L"btnOK", msgInstallButton}});

    TempTree tree(L"wizard-lang");
    installInto(*app, tree.path(), tree.file(L"icad.exe"));
    expectCaptions(*app, {{L"btnOK", msgFinishButton}});
    clickAndSettle(*app, L"btnBack");
    expectCaptions(*app, {{L"btnOK", msgInstallButton}});
    clickAndSettle(*app, L"btnBack");
    expectCaptions(*app, {{L"btnOK", msgContinueButton}});
}

class WizardLowDiskSpace : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        volume_ = new SmallVolume();
        if (!volume_->mount(error_)) {
            delete volume_;
            volume_ = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete volume_;
        volume_ = nullptr;
    }
    void SetUp() override {
        if (!volume_) GTEST_SKIP() << "no small volume: " << error_;
    }

    // msgNotEnoughDiskSpace with the volume's free space: 12.35 MiB rounded to three
    // significant digits, then written with two decimals.
    static std::wstring lowSpaceMessage() {
        return msg(msgNotEnoughDiskSpace) + L"12" + std::wstring(1, decimalSeparator()) + L"30";
    }

    void expectLowSpaceBox(App& app) {
        auto box = expectBox(app, kError, lowSpaceMessage());
        ASSERT_TRUE(box);
        app.press(*box, kOK);
    }

    static SmallVolume* volume_;
    static std::string error_;
};
SmallVolume* WizardLowDiskSpace::volume_ = nullptr;
std::string WizardLowDiskSpace::error_;

TEST_F(WizardLowDiskSpace, EveryStepStopsWithMessage12AndCanBeRetried) {
    TempTree tree(L"wizard-low-space");
    std::wstring roomy = tree.path() + L"\\";
    auto app = launchWizard(1);
    ASSERT_TRUE(app);

    // Step 1: "continue" stays on the licence page. The field, typed on the
    // options page, is checked by the next "continue" after "back".
    continueToOptions(*app);
    app->setText(L"edProgramPath", volume_->windowsPath());
    clickAndSettle(*app, L"btnBack");
    app->click(L"btnOK");
    expectLowSpaceBox(*app);
    expectLicencePage(*app, true);
    app->setText(L"edProgramPath", roomy);
    clickAndSettle(*app, L"btnOK");
    expectOptionsPage(*app, 1);

    // Step 2: "install" stays on the options page and creates nothing.
    app->setText(L"edProgramPath", volume_->windowsPath());
    app->setText(L"edCADPath", tree.file(L"icad.exe"));
    app->click(L"btnOK");
    expectLowSpaceBox(*app);
    expectOptionsPage(*app, 1);
    EXPECT_FALSE(folderExists(installFolderBelow(volume_->windowsPath())));
    installInto(*app, roomy, tree.file(L"icad.exe"));

    // Step 3: "finish" stays at the last step.
    app->setText(L"edProgramPath", volume_->windowsPath());
    app->click(L"btnOK");
    expectLowSpaceBox(*app);
    expectInstalledPage(*app);
    EXPECT_TRUE(app->running());
}

// A folder that the run would create on the small volume is judged by that
// volume on the options page, not waved through because the folder cannot be
// asked yet. On the licence page it passes, as it always did: only the
// options page lets the user choose another drive.
TEST_F(WizardLowDiskSpace, AFolderNotYetMadeIsJudgedByTheVolumeItWouldGoOn) {
    TempTree tree(L"wizard-low-space-new");
    auto app = launchWizard(1);
    ASSERT_TRUE(app);
    std::wstring notYetMade = volume_->windowsPath() + L"new\\deeper\\";
    continueToOptions(*app);
    app->setText(L"edProgramPath", notYetMade);
    clickAndSettle(*app, L"btnBack");
    clickAndSettle(*app, L"btnOK");
    expectNoBox(*app);
    expectOptionsPage(*app, 1);
    app->setText(L"edCADPath", tree.file(L"icad.exe"));
    app->click(L"btnOK");
    // The amount's decimal separator is EveryStepStopsWithMessage12AndCanBeRetried's.
    auto box = app->waitForMessageBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(narrow(box->text.substr(0, box->text.size() - 3)), narrow(msg(msgNotEnoughDiskSpace) + L"12"));
    EXPECT_EQ(narrow(box->text.substr(box->text.size() - 2)), "30");
    app->press(*box, kOK);
    expectOptionsPage(*app, 1);
    EXPECT_FALSE(folderExists(notYetMade));
}
