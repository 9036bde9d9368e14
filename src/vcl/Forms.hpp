// Forms and the application object.
#pragma once
#include <memory>
#include <vector>

#include "vcl/Controls.hpp"

class TForm : public TWinControl {
public:
    // A top-level window of its own window class `className` whose client area
    // is clientWidth x clientHeight at 96 DPI, scaled to the DPI it opens
    // with, centred on the screen inside the work area, not yet shown.
    TForm(const wchar_t* className, const UnicodeString& caption, int clientWidth, int clientHeight);
    ~TForm() override;

    TNotifyEvent OnShow;
    // Raises OnShow, then shows the window.
    void Show();
    // Closing the main form ends the application's message loop.
    void Close();
    // Moves the focus to the next (or previous) tab stop, in tab order.
    void selectNext(bool forward);
    // Tab, Enter and Escape pressed anywhere on the form, as a dialog takes
    // them: Tab walks the tab order, Enter presses the focused push button or
    // else the default button (except in a control that wants all keys, a
    // multi-line edit), Escape the cancel button; a button only while it is
    // shown and enabled. True when the key was taken here.
    bool dialogKey(const MSG& msg);
    // After a page change: a focus that is on no tab stop any more (hidden,
    // disabled or taken out of the tab order) goes to the first one.
    void keepFocusOnATabStop();

    // Lays the form out for `dpi` (WM_DPICHANGED) in the rectangle that
    // Windows suggests for it.
    void applyDpi(int dpi, const RECT& suggested);
    // While off, nothing closes the form: the close box is greyed, and
    // WM_CLOSE (the close box, Alt+F4), Escape and Close() are ignored. For
    // work that handles the window's messages while it waits and must not be
    // cut short.
    void setClosable(bool closable);
    bool closable() const { return closable_; }

protected:
    LRESULT handleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    static constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    // The window's rectangle for the client size at the form's DPI.
    RECT placement(int clientWidth, int clientHeight) const;
    static void relayout(TWinControl& container);
    bool closable_ = true;
};

class TApplication : public TObject {
public:
    ~TApplication() override;
    void Initialize();
    bool MainFormOnTaskBar = false;

    template <class T>
    void CreateForm(T*& reference) {
        auto form = std::unique_ptr<T>(new T());
        reference = form.get();
        if (!mainForm_) mainForm_ = form.get();
        forms_.push_back(std::move(form));
    }
    TForm* MainForm() const { return mainForm_; }
    // Shows the main form and runs the message loop until it closes or
    // Terminate is called.
    void Run();
    // Called whenever the message loop has nothing to do, as the VCL's
    // OnIdle: a handler that sets `done` to false (it does a piece of some
    // longer work each time) is called again as long as no message comes;
    // with true the loop waits for the next message.
    void (*OnIdle)(TObject* sender, bool& done) = nullptr;
    // Handles the messages that are waiting, as the loop of Run does, and
    // returns when there are none left. A quit message stays for the loop.
    void ProcessMessages();
    void Terminate();
    bool Terminated() const { return terminated_; }
    // The default error box: the application's title, the message with a full
    // stop added unless it already ends in punctuation, an error icon and OK.
    void ShowException(const Exception& e);
    // For catch blocks around events: shows whatever is being handled.
    void HandleException();
    UnicodeString ExeName() const;
    UnicodeString Title() const;

private:
    // The idle handler's turn; true when it has more to do.
    bool idle();

    // One message as the loop hands it on: the forms' dialog keys first.
    void dispatch(MSG& msg);
    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
};

extern TApplication* Application;

// Waits `milliseconds` while the thread's windows go on handling their
// messages (ProcessMessages), so that a window never looks hung during a
// wait of its thread. Without windows it is a plain wait.
void waitHandlingMessages(DWORD milliseconds);

// The font of every control: Tahoma at height -11 (8 pt at 96 DPI), scaled
// to `dpi`, with the given styles.
HFONT vclFont(unsigned styles, int dpi = 96);
