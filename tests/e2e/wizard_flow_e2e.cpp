// The wizard's page flow, driven through the real program: every row of its
// transition table, with the captions, enabled and visible states, pages and
// message boxes that each row must leave behind.
#include <algorithm>

#include "wizardSupport.h"

using namespace wiz;

namespace {

// `count` presses of Tab, and where the focus went after each.
std::vector<std::wstring> tabCycle(App& app, size_t count) {
    std::vector<std::wstring> seen;
    for (size_t i = 0; i < count; ++i) {
        pressTab(app);
        seen.push_back(focusedControl(app));
    }
    return seen;
}

// `cycle` rotated so that it starts at `first`.
std::vector<std::wstring> startingAt(std::vector<std::wstring> cycle, const std::wstring& first) {
    auto it = std::find(cycle.begin(), cycle.end(), first);
    if (it != cycle.end()) std::rotate(cycle.begin(), it, cycle.end());
    return cycle;
}

}  // namespace

TEST(WizardFlow, OpensOnTheLicencePageWithEverythingInItsStartState) {
    auto app = launchWizard(1);
    ASSERT_TRUE(app);
    expectLicencePage(*app, false);
    EXPECT_EQ(narrow(app->text(L"cbAgree")), narrow(msg(msgAgreeBox)));
    EXPECT_EQ(narrow(app->text(L"btnCancel")), narrow(msg(msgCancelButton)));
    EXPECT_EQ(narrow(app->text(L"btnBack")), narrow(msg(msgBackButton)));
    EXPECT_FALSE(app->text(L"Memo1").empty()) << "the licence pane is empty";
    EXPECT_EQ(app->text(L"StatusBar1"), L"");
    // The options page, as the first "continue" shows it.
    continueToOptions(*app);
    EXPECT_TRUE(app->checked(L"cbCreateDesktopIcon"));
    EXPECT_TRUE(app->checked(L"cbCreateStartMenuItem"));
    EXPECT_TRUE(app->checked(L"cbStartProgAfterInstall"));
    EXPECT_TRUE(app->text(L"Memo2").empty());
}

TEST(WizardFlow, TheAgreementAloneTogglesContinue) {
    auto app = launchWizard(1);
    ASSERT_TRUE(app);
    for (bool agreed : {true, false, true, false}) {
        clickAndSettle(*app, L"cbAgree");
        SCOPED_TRACE(agreed ? "after ticking" : "after unticking");
        expectLicencePage(*app, agreed);
        expectNoBox(*app);
    }
}

TEST(WizardFlow, ContinueBackContinue) {
    auto app = launchWizard(1);
    ASSERT_TRUE(app);
    continueToOptions(*app);
    expectOptionsPage(*app, 1);

    clickAndSettle(*app, L"btnBack");
    {
        SCOPED_TRACE("back on the options page");
        // "continue" still follows the agreement, which is still ticked.
        expectLicencePage(*app, true);
    }
    clickAndSettle(*app, L"btnOK");
    SCOPED_TRACE("continue again");
    expectOptionsPage(*app, 1);
    expectNoBox(*app);
}

TEST(WizardFlow, TabOrderOfBothPagesAndTheCoveredAgreement) {
    auto app = launchWizard(1);
    ASSERT_TRUE(app);
    clickAndSettle(*app, L"cbAgree");
    const std::vector<std::wstring> licencePage = {L"cbAgree", L"btnOK", L"btnCancel"};
    auto seen = tabCycle(*app, licencePage.size());
    EXPECT_EQ(startingAt(seen, L"cbAgree"), licencePage) << joined(seen);

    clickAndSettle(*app, L"btnOK");
    ASSERT_TRUE(app->visible(L"PanelSecondStep"));
    // Covered by the options page, the agreement box is no tab stop: the
    // space bar could toggle it, and "install" with it, unseen.
    const std::vector<std::wstring> optionsPage = {
        L"edProgramPath",         L"btnGetInstallFolder",     L"edCADPath",
        L"btnGetCADPath",         L"Memo2",                   L"cbCreateDesktopIcon",
        L"cbCreateStartMenuItem", L"cbStartProgAfterInstall", L"cbInstallForAllUsers",
        L"btnOK",                 L"btnCancel",               L"btnBack"};
    seen = tabCycle(*app, optionsPage.size() + 1);
    EXPECT_EQ(seen.front(), seen.back()) << "not one cycle: " << joined(seen);
    seen.pop_back();
    EXPECT_EQ(startingAt(seen, L"edProgramPath"), optionsPage) << joined(seen);
    EXPECT_TRUE(app->visible(L"cbAgree"));
    EXPECT_TRUE(app->enabled(L"cbAgree"));

    // Back on the licence page it is a tab stop again.
    clickAndSettle(*app, L"btnBack");
    seen = tabCycle(*app, licencePage.size());
    EXPECT_EQ(startingAt(seen, L"cbAgree"), licencePage) << joined(seen);
}

// The keyboard's way onto the options page starts on the agreement box; the
// focus must not stay on it once it is covered.
TEST(WizardFlow, SpaceAfterContinuingFromTheAgreementLeavesItAlone) {
    auto app = launchWizard(1);
    ASSERT_TRUE(app);
    ASSERT_EQ(focusedControl(*app), L"cbAgree");
    pressSpaceOnFocus(*app);
    ASSERT_TRUE(app->checked(L"cbAgree"));
    pressKey(*app, VK_RETURN);
    ASSERT_TRUE(app->visible(L"PanelSecondStep"));
    EXPECT_EQ(focusedControl(*app), L"edProgramPath");
    pressSpaceOnFocus(*app);
    EXPECT_TRUE(app->checked(L"cbAgree"));
    EXPECT_TRUE(app->enabled(L"btnOK"));
    expectOptionsPage(*app, 1);
}

TEST(WizardFlow, MissingCadProgramIsAskedAboutNoKeepsTheOptionsPageYesInstalls) {
    TempTree tree(L"wizard-cad-question");
    auto app = launchWizard(1);
    ASSERT_TRUE(app);
    continueToOptions(*app);
    std::wstring field = tree.path() + L"\\target";
    app->setText(L"edProgramPath", field);

    // An empty field and a path to no file both ask first.
    for (const std::wstring& cad : {std::wstring(), tree.path() + L"\\nothere\\icad.exe"}) {
        SCOPED_TRACE("CAD field: " + narrow(cad));
        app->setText(L"edCADPath", cad);
        app->click(L"btnOK");
        auto question = expectBox(*app, kError, msg(msgCadProgramNotFound), {kYes, kNo});
        ASSERT_TRUE(question);
        app->press(*question, kNo);
        expectOptionsPage(*app, 1);
        EXPECT_EQ(app->text(L"edCADPath"), cad);
        EXPECT_EQ(app->text(L"edProgramPath"), field);
        EXPECT_FALSE(folderExists(field)) << "answering No must not create the folder";
    }

    app->click(L"btnOK");
    auto question = expectBox(*app, kError, msg(msgCadProgramNotFound), {kYes, kNo});
    ASSERT_TRUE(question);
    app->press(*question, kYes);
    auto summary = expectBox(*app, kInformation, msg(msgInstalledSuccessfully));
    ASSERT_TRUE(summary);
    app->press(*summary, kOK);
    expectInstalledPage(*app);
    EXPECT_TRUE(folderExists(installFolderBelow(field)));
}

TEST(WizardFlow, AnExistingCadProgramIsNotAskedAbout) {
    TempTree tree(L"wizard-cad-found");
    auto app = launchWizard(1);
    ASSERT_TRUE(app);
    continueToOptions(*app);
    installInto(*app, tree.path() + L"\\", tree.file(L"icad.exe"));
    expectInstalledPage(*app);
    EXPECT_TRUE(folderExists(installFolderBelow(tree.path())));
}

TEST(WizardFlow, AnInstallFolderThatCannotBeCreatedShowsMessage14AndStays) {
    TempTree tree(L"wizard-blocked");
    // A file where a folder of the path must go.
    std::wstring field = tree.file(L"blocker") + L"\\";
    auto app = launchWizard(1);
    ASSERT_TRUE(app);
    continueToOptions(*app);
    app->setText(L"edProgramPath", field);
    app->setText(L"edCADPath", tree.file(L"icad.exe"));
    app->click(L"btnOK");
    auto box = expectBox(*app, kError, msg(msgInstallFolderNotCreated));
    ASSERT_TRUE(box);
    app->press(*box, kOK);
    expectOptionsPage(*app, 1);
    EXPECT_EQ(app->text(L"edProgramPath"), field);
}

TEST(WizardFlow, BackAfterTheRunClearsTheLogAndAllowsAnotherRun) {
    TempTree tree(L"wizard-back-after-run");
    auto app = launchWizard(1);
    ASSERT_TRUE(app);
    continueToOptions(*app);
    std::wstring cad = tree.file(L"icad.exe");
    installInto(*app, tree.path(), cad);
    app->setText(L"Memo2", L"a line of the run's log\r\n");

    clickAndSettle(*app, L"btnBack");
    expectOptionsPage(*app, 1);
    EXPECT_EQ(app->text(L"Memo2"), L"");
    EXPECT_EQ(app->text(L"edProgramPath"), tree.path());

    installInto(*app, tree.path(), cad);
    expectInstalledPage(*app);
}

TEST(WizardFlow, FinishWithTheStartOptionOffClosesWithoutStartingAnything) {
    TempTree tree(L"wizard-finish-off");
    auto app = launchWizard(1);
    ASSERT_TRUE(app);
    continueToOptions(*app);
    clickAndSettle(*app, L"cbStartProgAfterInstall");
    ASSERT_FALSE(app->checked(L"cbStartProgAfterInstall"));
    installInto(*app, tree.path(), tree.file(L"icad.exe"));
    std::wstring product = installFolderBelow(tree.path()) + L"Arvex.exe";
    ASSERT_TRUE(CopyFileW(e2e::fixturePath(L"arvexStandIn").c_str(), product.c_str(), FALSE));

    app->click(L"btnOK");
    auto code = app->waitForExit();
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0u);
    EXPECT_EQ(GetFileAttributesW((product + L".ran").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the product was started";
}

TEST(WizardFlow, FinishWithoutTheProductShowsMessage16AndStaysAtTheLastStep) {
    TempTree tree(L"wizard-finish-missing");
    auto app = launchWizard(1);
    ASSERT_TRUE(app);
    continueToOptions(*app);
    installInto(*app, tree.path(), tree.file(L"icad.exe"));
    // The run installed the product; take it away again.
    ASSERT_TRUE(DeleteFileW((installFolderBelow(tree.path()) + L"Arvex.exe").c_str()));
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE("finish, attempt " + std::to_string(attempt));
        app->click(L"btnOK");
        auto box = expectBox(*app, kError, msg(msgProductNotStarted));
        ASSERT_TRUE(box);
        app->press(*box, kOK);
        EXPECT_TRUE(app->running());
        expectInstalledPage(*app);
    }
    app->click(L"btnCancel");
    auto code = app->waitForExit();
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0u);
}

TEST(WizardFlow, FinishStartsTheInstalledProductShownFromItsFolder) {
    TempTree tree(L"wizard-finish-start");
    auto app = launchWizard(1);
    ASSERT_TRUE(app);
    continueToOptions(*app);
    installInto(*app, tree.path(), tree.file(L"icad.exe"));
    std::wstring folder = installFolderBelow(tree.path());
    std::wstring product = folder + L"Arvex.exe";
    ASSERT_TRUE(CopyFileW(e2e::fixturePath(L"arvexStandIn").c_str(), product.c_str(), FALSE));

    app->click(L"btnOK");
    auto code = app->waitForExit();
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0u);
    std::wstring recordPath = product + L".ran";
    ASSERT_TRUE(waitUntil(20000, [&] { return GetFileAttributesW(recordPath.c_str()) != INVALID_FILE_ATTRIBUTES; }))
        << "the product did not run";
    auto record = parseRecord(readFileBytes(recordPath));
    EXPECT_EQ(narrow(record[L"exe"]), narrow(product));
    // The launcher's working folder: the product's folder, no trailing backslash.
    EXPECT_EQ(narrow(record[L"cwd"]), narrow(folder.substr(0, folder.size() - 1)));
    EXPECT_EQ(record[L"show"], std::to_wstring(SW_SHOW));
    EXPECT_TRUE(std::stoul(record[L"flags"]) & STARTF_USESHOWWINDOW);
    // Once it has ended its folder can go.
    EXPECT_TRUE(waitUntil(20000, [&] { return DeleteFileW(product.c_str()) != 0; }));
}

// "cancel" and Escape (which presses "cancel" from the keyboard) each end
// the program on every page, without a question.
TEST(WizardFlow, CancelAndEscapeEndTheProgramOnEveryPageWithoutAQuestion) {
    const struct {
        const char* way;
        const wchar_t* tag;
        void (*leave)(App& app);
    } ways[] = {
        {"cancel", L"wizard-cancel", [](App& app) { app.click(L"btnCancel"); }},
        {"escape", L"wizard-escape", [](App& app) { pressKey(app, VK_ESCAPE); }},
    };
    for (const auto& way : ways) {
        TempTree tree(way.tag);
        std::wstring cad = tree.file(L"icad.exe");
        for (int step = 1; step <= 3; ++step) {
            SCOPED_TRACE(std::string(way.way) + " at step " + std::to_string(step));
            auto app = launchWizard(1);
            ASSERT_TRUE(app);
            if (step >= 2) continueToOptions(*app);
            if (step == 3) installInto(*app, tree.path() + L"\\run", cad);
            way.leave(*app);
            auto code = app->waitForExit();
            ASSERT_TRUE(code);
            EXPECT_EQ(*code, 0u);
        }
    }
}

TEST(WizardFlow, ClosingTheWindowEndsTheProgramLikeCancel) {
    auto app = launchWizard(1);
    ASSERT_TRUE(app);
    continueToOptions(*app);
    PostMessageW(app->wizard(), WM_SYSCOMMAND, SC_CLOSE, 0);
    auto code = app->waitForExit();
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0u);
}

TEST(WizardFlow, AFreeSpaceThatCannotBeAskedNeverStopsTheFlow) {
    TempTree tree(L"wizard-unknown-space");
    // A folder that does not exist yet is asked about through its existing
    // ancestor; a drive that does not exist cannot be asked at all.
    for (const std::wstring& field : {tree.path() + L"\\not\\yet\\there\\", std::wstring(L"Q:\\not\\there\\")}) {
        SCOPED_TRACE(narrow(field));
        auto app = launchWizard(1);
        ASSERT_TRUE(app);
        // Typed on the options page, then back to the licence page: the
        // next "continue" checks that field.
        continueToOptions(*app);
        app->setText(L"edProgramPath", field);
        clickAndSettle(*app, L"btnBack");
        expectLicencePage(*app, true);
        clickAndSettle(*app, L"btnOK");
        expectNoBox(*app);
        expectOptionsPage(*app, 1);
        EXPECT_EQ(app->text(L"edProgramPath"), field);
    }
}

// The elevated second run has privilege 1. (Under Wine every first run is
// elevated and hands over to such a run, so privilege 0 is covered by the
// form's unit tests.)
TEST(WizardFlow, PrivilegeOneInstallsIntoProgramFilesForAllUsersByDefault) {
    auto app = launchWizard(1);
    ASSERT_TRUE(app);
    continueToOptions(*app);
    EXPECT_EQ(narrow(app->text(L"edProgramPath")), narrow(shellFolder(CSIDL_PROGRAM_FILES)));
    EXPECT_TRUE(app->enabled(L"cbInstallForAllUsers"));
    EXPECT_TRUE(app->checked(L"cbInstallForAllUsers"));
}
