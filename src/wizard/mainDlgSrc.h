// The setup wizard's one window.
#pragma once
#include "vcl/Forms.hpp"

extern UnicodeString companyName;
extern UnicodeString productName;

class TmainDlg : public TForm {
public:
    TmainDlg();
    int step = 1;
    int errorCount = 0;
    UnicodeString installDir;
    int privileges = 0;

    TCheckBox* cbAgree = nullptr;
};

// Starts null and the constructor leaves it so: use it only after the form's creator assigns it.
extern TmainDlg* mainDlg;
