// The wizard form's description: every component with its place, anchors,
// look and design-time state. Positions are in pixels of a 992 x 391 client
// area; controls are created topmost first, so the order of creation below is
// also their z-order.
#include "wizard/mainDlg.h"

#include "buildSettings.h"
#include "lang/catalogue.h"

TmainDlg* mainDlg = nullptr;

namespace {

// The maker's texts and pictures, fixed at build time.
const wchar_t kFormCaption[] = L"Arvex Setup - Pelko IT Solutions LTD";
const wchar_t kProductLine[] = L"Arvex 1.0 Setup";
const wchar_t kMakerNotice[] = L"\u00A9 2024 Pelko IT Solutions LTD";
const wchar_t kStreet[] = L"27 Harbour Road";
const wchar_t kTown[] = L"BT3 9XX Belfast";
const wchar_t kCountry[] = L"United Kingdom";
const wchar_t kMakerLogo[] = L"MAKERLOGO";        // Image2
const wchar_t kProductBanner[] = L"PRODUCTBANNER";  // Image3

const wchar_t kCadPathAtDesignTime[] =
    L"C:\\Program Files (x86)\\ProgeCAD\\progeCAD 2013 Professional DEU\\icad.exe";

// A label on the white left-hand column.
TLabel* columnLabel(TWinControl* parent, const wchar_t* name, int left, int top, unsigned styles) {
    TLabel* label = parent->add<TLabel>(name);
    label->SetFontStyle(styles);
    label->SetColor(clWhite);
    label->SetBounds(left, top, 0, 13);
    return label;
}

// A page of the wizard: a borderless panel over the right-hand part of the
// frame, laid out in its own 689 x 307 design. A page made hidden gets its
// windows when it is first shown.
TPanel* stepPanel(TPanel* frame, const wchar_t* name, int tabOrder, bool hidden) {
    TPanel* panel = frame->add<TPanel>(name, hidden);
    panel->BevelOuter = false;
    panel->SetBounds(279, 10, 689, 307);
    panel->Anchors = akAll;
    panel->setDesignClient(689, 307);
    panel->TabOrder = tabOrder;
    return panel;
}

}  // namespace

TmainDlg::TmainDlg() : TForm(L"TmainDlg", kFormCaption, 992, 391) {
    SetColor(clBtnFace);
    Panel1 = add<TPanel>(L"Panel1");
    Panel1->SetBounds(8, 8, 976, 327);
    Panel1->Anchors = akAll;
    Panel1->setDesignClient(976, 327);
    Panel1->TabOrder = 0;

    buildOptionsPage();
    buildLicencePage();
    buildLeftColumn();
    buildButtons();

    OpenDialog1 = std::make_unique<TOpenDialog>();
    setTextsFromCatalogue();

    OnShow = [this](TObject* sender) { FormShow(sender); };
}

void TmainDlg::buildOptionsPage() {
    // Created first: it lies above cbAgree, which leaves the tab order while
    // the page covers it (the space bar would toggle it unseen). Its windows
    // wait for "continue": many users never get there, and the first page
    // shows sooner without them.
    PanelSecondStep = stepPanel(Panel1, L"PanelSecondStep", 2, true);
    TPanel* page = PanelSecondStep;

    Label1 = page->add<TLabel>(L"Label1");
    Label1->SetBounds(14, 16, 0, 13);
    edProgramPath = page->add<TEdit>(L"edProgramPath");
    edProgramPath->SetBounds(144, 13, 510, 21);
    edProgramPath->Anchors = akLeft | akTop | akRight;
    edProgramPath->TabOrder = 0;
    btnGetInstallFolder = page->add<TButton>(L"btnGetInstallFolder");
    btnGetInstallFolder->SetBounds(660, 11, 25, 25);
    btnGetInstallFolder->Anchors = akTop | akRight;
    btnGetInstallFolder->TabOrder = 1;
    btnGetInstallFolder->SetCaption(L"...");
    btnGetInstallFolder->OnClick = [this](TObject* s) { btnGetInstallFolderClick(s); };

    Label2 = page->add<TLabel>(L"Label2");
    Label2->SetBounds(14, 43, 0, 13);
    edCADPath = page->add<TEdit>(L"edCADPath");
    edCADPath->SetBounds(144, 40, 510, 21);
    edCADPath->Anchors = akLeft | akTop | akRight;
    edCADPath->TabOrder = 2;
    edCADPath->SetText(kCadPathAtDesignTime);
    btnGetCADPath = page->add<TButton>(L"btnGetCADPath");
    btnGetCADPath->SetBounds(660, 38, 25, 25);
    btnGetCADPath->Anchors = akTop | akRight;
    btnGetCADPath->TabOrder = 3;
    btnGetCADPath->SetCaption(L"...");
    btnGetCADPath->OnClick = [this](TObject* s) { btnGetCADPathClick(s); };

    struct Option {
        TCheckBox** box;
        const wchar_t* name;
        int left, width, tabOrder;
        bool checked;
    };
    const Option options[] = {
        {&cbCreateDesktopIcon, L"cbCreateDesktopIcon", 14, 128, 5, true},
        {&cbCreateStartMenuItem, L"cbCreateStartMenuItem", 154, 162, 6, true},
        {&cbInstallForAllUsers, L"cbInstallForAllUsers", 322, 166, 8, false},
        {&cbStartProgAfterInstall, L"cbStartProgAfterInstall", 494, 195, 7, true},
    };
    for (const Option& o : options) {
        TCheckBox* box = page->add<TCheckBox>(o.name);
        box->SetBounds(o.left, 71, o.width, 17);
        box->TabOrder = o.tabOrder;
        box->SetChecked(o.checked);
        *o.box = box;
    }

    Memo2 = page->add<TMemo>(L"Memo2", false, false);
    Memo2->SetBounds(14, 112, 671, 192);
    Memo2->Anchors = akAll;
    Memo2->TabOrder = 4;
}

void TmainDlg::buildLicencePage() {
    cbAgree = Panel1->add<TCheckBox>(L"cbAgree");
    cbAgree->SetBounds(282, 298, 511, 17);
    cbAgree->Anchors = akLeft | akBottom;
    cbAgree->TabOrder = 1;
    cbAgree->OnClick = [this](TObject* s) { cbAgreeClick(s); };

    PanelFirstStep = stepPanel(Panel1, L"PanelFirstStep", 0, false);

    Memo1 = PanelFirstStep->add<TMemo>(L"Memo1", true, true);
    Memo1->SetBounds(0, 0, 689, 285);
    Memo1->Anchors = akAll;
    Memo1->TabStop = false;
}

void TmainDlg::buildLeftColumn() {
    // The link labels and pictures lie above the address, all of it above
    // the white shape that is the column's background.
    Label6 = columnLabel(Panel1, L"Label6", 29, 241, fsBold | fsUnderline);
    Label6->SetFontColor(clBlue);
    Label6->SetHandCursor(true);
    Label6->SetCaptionSized(ARVEX_SUPPORT_MAIL);
    Label6->OnClick = [this](TObject* s) { Label6Click(s); };
    Label7 = columnLabel(Panel1, L"Label7", 29, 260, fsBold | fsUnderline);
    Label7->SetFontColor(clBlue);
    Label7->SetHandCursor(true);
    Label7->SetCaptionSized(ARVEX_WEB_SITE);
    Label7->OnClick = [this](TObject* s) { Label7Click(s); };

    Label3 = columnLabel(Panel1, L"Label3", 29, 163, fsBold);
    Label3->SetCaptionSized(kStreet);
    Label4 = columnLabel(Panel1, L"Label4", 29, 182, fsBold);
    Label4->SetCaptionSized(kTown);
    Label5 = columnLabel(Panel1, L"Label5", 29, 201, fsBold);
    Label5->SetCaptionSized(kCountry);

    // Image3 overlaps the last rows of Image2 and is drawn over them.
    Image3 = Panel1->add<TImage>(L"Image3");
    Image3->SetColor(clWhite);
    Image3->SetBounds(92, 116, 161, 33);
    Image3->loadBitmapResource(kProductBanner);
    Image3->SetHandCursor(true);
    Image3->OnClick = [this](TObject* s) { Image3Click(s); };
    Image2 = Panel1->add<TImage>(L"Image2");
    Image2->SetColor(clWhite);
    Image2->Stretch = true;
    Image2->SetBounds(15, 64, 137, 54);
    Image2->loadBitmapResource(kMakerLogo);
    Image2->SetHandCursor(true);
    Image2->OnClick = [this](TObject* s) { Image2Click(s); };

    STATIC_PROGNAME = columnLabel(Panel1, L"STATIC_PROGNAME", 29, 26, fsBold);
    STATIC_PROGNAME->AutoSize = false;
    STATIC_PROGNAME->SetBounds(29, 26, 220, 13);
    STATIC_PROGNAME->SetCaption(kProductLine);
    STATIC_NOTICE = columnLabel(Panel1, L"STATIC_NOTICE", 29, 45, 0);
    STATIC_NOTICE->AutoSize = false;
    STATIC_NOTICE->SetBounds(29, 45, 167, 13);
    STATIC_NOTICE->SetCaption(kMakerNotice);

    Shape1 = Panel1->add<TShape>(L"Shape1");
    Shape1->BrushColor = clWhite;
    Shape1->PenColor = clBlack;
    Shape1->SetBounds(8, 10, 265, 307);
    Shape1->Anchors = akLeft | akTop | akBottom;
}

void TmainDlg::buildButtons() {
    btnOK = add<TBitBtn>(L"btnOK");
    btnOK->SetBounds(901, 341, 75, 25);
    btnOK->Anchors = akRight | akBottom;
    btnOK->TabOrder = 1;
    btnOK->SetEnabled(false);
    btnOK->SetDefault(true);  // "continue", "install", "finish": Enter presses it
    btnOK->OnClick = [this](TObject* s) { btnOKClick(s); };

    StatusBar1 = add<TStatusBar>(L"StatusBar1");
    StatusBar1->TabOrder = 4;

    btnCancel = add<TBitBtn>(L"btnCancel");
    btnCancel->SetBounds(820, 341, 75, 25);
    btnCancel->Anchors = akRight | akBottom;
    btnCancel->TabOrder = 2;
    btnCancel->Cancel = true;  // Escape
    btnCancel->OnClick = [this](TObject* s) { btnCancelClick(s); };

    btnBack = add<TBitBtn>(L"btnBack");
    btnBack->SetBounds(739, 341, 75, 25);
    btnBack->Anchors = akRight | akBottom;
    btnBack->TabOrder = 3;
    btnBack->SetEnabled(false);
    btnBack->Hide();
    btnBack->OnClick = [this](TObject* s) { btnBackClick(s); };
}

// The description carries the catalogue's texts, so that the form reads
// right even when its show handler is cut short by an error; the show
// handler does not set them again (the catalogue does not change).
void TmainDlg::setTextsFromCatalogue() {
    Memo1->SetText(stringRes[msgLicence]);
    Label1->SetCaptionSized(stringRes[msgInstallIntoLabel]);
    Label2->SetCaptionSized(stringRes[msgCadProgramLabel]);
    cbCreateDesktopIcon->SetCaption(stringRes[msgDesktopIconBox]);
    cbCreateStartMenuItem->SetCaption(stringRes[msgStartMenuItemBox]);
    cbStartProgAfterInstall->SetCaption(stringRes[msgStartAfterInstallBox]);
    btnBack->SetCaption(stringRes[msgBackButton]);
    btnCancel->SetCaption(stringRes[msgCancelButton]);
    btnOK->SetCaption(stringRes[msgContinueButton]);
    cbAgree->SetCaption(stringRes[msgAgreeBox]);
    cbInstallForAllUsers->SetCaption(stringRes[msgInstallForAllUsersBox]);
}
