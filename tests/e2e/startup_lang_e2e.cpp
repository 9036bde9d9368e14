// The catalogue follows the system locale: German only for exactly 0x0407.
// ctest runs this once per test locale.
#include <gtest/gtest.h>

#include "Driver.h"

using namespace e2e;

TEST(StartupLanguage, CatalogueFollowsTheSystemLocale) {
    auto app = App::launch({{}, {L"second"}});
    ASSERT_TRUE(app);
    ASSERT_TRUE(app->waitForWizard());
    EXPECT_EQ(app->text(L"cbAgree"), germanCatalogue() ? L"Ich stimme der Lizenzvereinbarung zu" : L"I agree")
        << "system locale " << std::hex << systemLocale();
}
