// The display's scale. The form is designed at 96 DPI; every position, size
// and font is multiplied by DPI/96 when the form is made and again when the
// window moves to a monitor with another scale. The functions that tell a
// window's DPI came with later Windows versions (10 1607 for most of them)
// and are looked up at run time; before them a process has one DPI, the
// screen's.
#pragma once
#include <windows.h>

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

constexpr int kDesignDpi = 96;

// A length of the 96-DPI design at `dpi`, rounded to the nearest pixel.
// Rectangles are scaled edge by edge, never as origin plus size, so that
// controls that touch or keep a gap at 96 DPI still do after rounding.
inline int scaleToDpi(int value, int dpi) { return dpi == kDesignDpi ? value : MulDiv(value, dpi, kDesignDpi); }
RECT scaleRectToDpi(const RECT& r, int dpi);

// The DPI new windows of this process start with: the system's (the primary
// monitor's at log-on), 96 in a process that Windows scales as a bitmap.
int systemDpi();
// The DPI a window is laid out for: its monitor's for a per-monitor aware
// process (Windows 8.1 on), else the system's.
int windowDpi(HWND hwnd);
// AdjustWindowRectEx with the frame metrics of `dpi`, where Windows offers
// them per DPI; else those of the system's DPI.
void adjustWindowRectForDpi(RECT* rect, DWORD style, DWORD exStyle, int dpi);
// On Windows 10 1607, whose per-monitor mode (the first one) leaves title
// bars at the system's DPI unless asked; call during WM_NCCREATE. A no-op
// elsewhere (later versions scale the frame of a per-monitor v2 window
// themselves).
void enableNonClientDpiScaling(HWND hwnd);
