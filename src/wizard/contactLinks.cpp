// The contact links of the left-hand column: the e-mail label opens a new
// mail to the support address, the web label and both pictures open the web
// site in the default browser.
#include "system/Browser.h"
#include "wizard/mainDlgSrc.h"

void TmainDlg::Label6Click(TObject*) { openSupportMail(); }
void TmainDlg::Label7Click(TObject*) { openWebSite(); }
void TmainDlg::Image2Click(TObject* Sender) { Label7Click(Sender); }
void TmainDlg::Image3Click(TObject* Sender) { Label7Click(Sender); }
