/* The start-up floor: the least a Win32 program of this kind does to show a
 * window. It carries the setup program's manifest (common controls 6) and
 * initialises the same common control classes, as the setup program must;
 * then one empty top-level window, shown and painted, and the message loop.
 * It answers the settle ping exactly as the setup program's form does
 * (registered message "VclSettlePing", answered by the window property
 * "VclSettlePong" set to the ping's wParam), so benchDriver times both the
 * same way. */
#include <windows.h>
#include <commctrl.h>

static UINT settlePing;

static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == settlePing) {
        SetPropW(hwnd, L"VclSettlePong", (HANDLE)wp);
        return 0;
    }
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int show) {
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    settlePing = RegisterWindowMessageW(L"VclSettlePing");
    WNDCLASSW wc;
    ZeroMemory(&wc, sizeof wc);
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = L"BenchFloorWindow";
    if (!RegisterClassW(&wc)) return 1;
    HWND hwnd = CreateWindowExW(WS_EX_APPWINDOW, L"BenchFloorWindow", L"floor", WS_OVERLAPPEDWINDOW,
                                CW_USEDEFAULT, CW_USEDEFAULT, 640, 480, NULL, NULL, instance, NULL);
    if (!hwnd) return 1;
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    MSG msg;
    while (GetMessageW(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
