// The contact links of the left-hand column: the e-mail label opens a new
// mail to the support address, the web label and both pictures open the web
// site in the default browser.
#include "wizard/contactLinks.h"

#include "lang/catalogue.h"
#include "system/Browser.h"
#include "system/desktopShell.h"
#include "vcl/Dialogs.hpp"
#include "wizard/mainDlg.h"

void openWebSite() {
    // The desktop shell of an elevated wizard opens the address in the
    // user's own browser: no command of the registry is needed there, nor a
    // box about one that is missing.
    if (userStartRoute() == UserStart::desktopShell) {
        startBrowser(UnicodeString(), webSiteAddress);
        return;
    }
    bool handlerKeyMissing = false;
    UnicodeString command = getDefaultBrowserCommand(&handlerKeyMissing);
    if (handlerKeyMissing)
        MessageDlg(stringRes[msgMissingHtmlKey] + L"\nHKEY_CLASSES_ROOT\\" + kHtmlOpenCommandKey + L"\n", mtError,
                   mbOK, 0);
    if (command.empty()) {
        MessageDlg(stringRes[msgNoHtmlOpenCommand], mtError, mbOK, 0);
        return;
    }
    startBrowser(command, webSiteAddress);
}

void TmainDlg::Label6Click(TObject*) { openSupportMail(); }
void TmainDlg::Label7Click(TObject*) { openWebSite(); }
void TmainDlg::Image2Click(TObject* Sender) { Label7Click(Sender); }
void TmainDlg::Image3Click(TObject* Sender) { Label7Click(Sender); }
