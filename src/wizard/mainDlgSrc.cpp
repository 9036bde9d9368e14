/*
 * Defines the program's shared name strings and builds a fixed-size form with one check box.
 */
#include "wizard/mainDlgSrc.h"

#include "lang/Tlanguagesrc.h"

UnicodeString companyName = L"Pelko IT Solutions LTD";
UnicodeString productName = L"Arvex";
TmainDlg* mainDlg = nullptr;

TmainDlg::TmainDlg() : TForm(L"TmainDlg", L"Arvex Setup - Pelko IT Solutions LTD", 992, 391) {
    cbAgree = add<TCheckBox>(L"cbAgree");
    cbAgree->SetBounds(282, 298, 511, 17);
    // Reads stringRes at show time, not during construction.
    OnShow = [this](TObject*) { cbAgree->SetCaption(stringRes[9]); };
}
