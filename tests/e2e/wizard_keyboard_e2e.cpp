// The wizard from the keyboard alone, driven through the real program: Enter
// presses the focused push button or else the page's default button, and the
// focus always stays on a control the user sees. Escape, which presses
// "cancel", is tested with "cancel" itself in wizard_flow_e2e.
#include "wizardSupport.h"

using namespace wiz;

namespace {

// Enter on a box answers its focused first button (OK, or "&Ja").
void answerBoxWithEnter(App& app, const std::wstring& title, const std::wstring& text,
                        std::vector<std::wstring> buttons = {kOK}) {
    auto box = expectBox(app, title, text, buttons);
    ASSERT_TRUE(box);
    pressKey(app, VK_RETURN);
    EXPECT_TRUE(waitUntil(10000, [&] { return !IsWindow(box->hwnd) || !IsWindowVisible(box->hwnd); }))
        << "Enter did not close the box";
    app.settle();
}

}  // namespace

TEST(WizardKeyboard, EnterWalksFromTheAgreementThroughTheInstallationToFinish) {
    TempTree tree(L"wizard-enter");
    auto app = launchWizard(1);
    ASSERT_TRUE(app);
    ASSERT_EQ(focusedControl(*app), L"cbAgree");

    // "continue" is disabled until the agreement is ticked: Enter does nothing.
    pressKey(*app, VK_RETURN);
    expectLicencePage(*app, false);
    expectNoBox(*app);

    pressSpaceOnFocus(*app);
    expectLicencePage(*app, true);
    pressKey(*app, VK_RETURN);
    expectOptionsPage(*app, 1);

    app->setText(L"edProgramPath", tree.path());
    app->setText(L"edCADPath", L"");
    clickAndSettle(*app, L"cbStartProgAfterInstall");
    ASSERT_FALSE(app->checked(L"cbStartProgAfterInstall"));
    // Enter in a field presses "install"; the question and the summary are
    // answered with Enter too.
    tabTo(*app, L"edProgramPath");
    ASSERT_EQ(focusedControl(*app), L"edProgramPath");
    pressKey(*app, VK_RETURN);
    answerBoxWithEnter(*app, kError, msg(msgCadProgramNotFound), {kYes, kNo});
    answerBoxWithEnter(*app, kInformation, msg(msgInstalledSuccessfully));
    expectInstalledPage(*app);
    EXPECT_TRUE(folderExists(installFolderBelow(tree.path())));
    HWND focus = focusedWindow(*app);
    EXPECT_TRUE(focus && IsWindowVisible(focus) && IsWindowEnabled(focus))
        << "focus on " << narrow(focusedControl(*app));

    pressKey(*app, VK_RETURN);  // "finish"
    auto code = app->waitForExit();
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0u);
}

TEST(WizardKeyboard, EnterOnAFocusedButtonPressesThatButton) {
    auto app = launchWizard(1);
    ASSERT_TRUE(app);
    continueToOptions(*app);
    tabTo(*app, L"btnBack");
    ASSERT_EQ(focusedControl(*app), L"btnBack");
    pressKey(*app, VK_RETURN);
    expectLicencePage(*app, true);
    // The hidden "back" button had the focus; now a control that shows has it.
    HWND focus = focusedWindow(*app);
    ASSERT_TRUE(focus);
    EXPECT_TRUE(IsWindowVisible(focus) && IsWindowEnabled(focus)) << narrow(focusedControl(*app));
    EXPECT_EQ(focusedControl(*app), L"cbAgree");

    tabTo(*app, L"btnCancel");
    ASSERT_EQ(focusedControl(*app), L"btnCancel");
    pressKey(*app, VK_RETURN);
    auto code = app->waitForExit();
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0u);
}

// Enter typed into a multi-line pane stays there: a line break in the log
// pane, a move in the read-only licence; it never presses the page's
// default button (it used to start the installation from the log pane).
TEST(WizardKeyboard, EnterInAMultiLinePaneStaysThere) {
    TempTree tree(L"wizard-enter-pane");
    auto app = launchWizard(1);
    ASSERT_TRUE(app);
    clickAndSettle(*app, L"cbAgree");
    // A click puts the focus into the licence, which is no tab stop.
    HWND licence = app->control(L"Memo1");
    PostMessageW(licence, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    PostMessageW(licence, WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
    app->settle();
    ASSERT_EQ(focusedControl(*app), L"Memo1");
    pressKey(*app, VK_RETURN);
    expectLicencePage(*app, true);
    expectNoBox(*app);

    clickAndSettle(*app, L"btnOK");
    ASSERT_TRUE(app->visible(L"PanelSecondStep"));
    app->setText(L"edProgramPath", tree.path());
    app->setText(L"edCADPath", L"");
    tabTo(*app, L"Memo2");
    ASSERT_EQ(focusedControl(*app), L"Memo2");
    pressKey(*app, VK_RETURN);
    pressKey(*app, VK_RETURN);
    expectNoBox(*app);
    expectOptionsPage(*app, 1);
    EXPECT_EQ(app->text(L"Memo2"), L"\r\n\r\n");
    EXPECT_FALSE(folderExists(installFolderBelow(tree.path())));

    // Elsewhere Enter still presses "install".
    tabTo(*app, L"edCADPath");
    ASSERT_EQ(focusedControl(*app), L"edCADPath");
    pressKey(*app, VK_RETURN);
    auto question = expectBox(*app, kError, msg(msgCadProgramNotFound), {kYes, kNo});
    ASSERT_TRUE(question);
    app->press(*question, kNo);
}

// Space keeps pressing a focused button and ticking a focused check box.
TEST(WizardKeyboard, SpaceStillTicksAndPresses) {
    auto app = launchWizard(1);
    ASSERT_TRUE(app);
    continueToOptions(*app);
    tabTo(*app, L"cbCreateDesktopIcon");
    ASSERT_EQ(focusedControl(*app), L"cbCreateDesktopIcon");
    pressSpaceOnFocus(*app);
    EXPECT_FALSE(app->checked(L"cbCreateDesktopIcon"));
    pressSpaceOnFocus(*app);
    EXPECT_TRUE(app->checked(L"cbCreateDesktopIcon"));

    tabTo(*app, L"btnBack");
    ASSERT_EQ(focusedControl(*app), L"btnBack");
    pressSpaceOnFocus(*app);
    expectLicencePage(*app, true);
}

// After the run the paths are fixed: neither field nor its "..." button
// takes input until "back".
TEST(WizardKeyboard, TheDotButtonsAreDisabledAfterTheRunAndBackEnablesThem) {
    TempTree tree(L"wizard-dots");
    auto app = launchWizard(1);
    ASSERT_TRUE(app);
    continueToOptions(*app);
    installInto(*app, tree.path(), tree.file(L"icad.exe"));
    for (const wchar_t* name : {L"btnGetInstallFolder", L"btnGetCADPath", L"edProgramPath", L"edCADPath"})
        EXPECT_FALSE(app->enabled(name)) << narrow(name);
    clickAndSettle(*app, L"btnBack");
    for (const wchar_t* name : {L"btnGetInstallFolder", L"btnGetCADPath", L"edProgramPath", L"edCADPath"})
        EXPECT_TRUE(app->enabled(name)) << narrow(name);
}
