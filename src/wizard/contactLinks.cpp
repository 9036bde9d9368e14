// The contact links of the left-hand column: the e-mail label, the web label
// and the two pictures. They open nothing yet.
#include "wizard/mainDlgSrc.h"

void TmainDlg::Label6Click(TObject*) {}
void TmainDlg::Label7Click(TObject*) {}
void TmainDlg::Image2Click(TObject* Sender) { Label7Click(Sender); }
void TmainDlg::Image3Click(TObject* Sender) { Label7Click(Sender); }
