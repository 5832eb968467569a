/* minimal_engine.c: the smallest complete engine, system.dll.
 *
 * The launcher loads system.dll and calls the one function it exports
 * under the name ?run@@YGHPAUHINSTANCE__@@HPBD@Z (minimal_engine.def gives
 * engine_run that name), passing its module handle, the show-window code
 * and the title from game.ini. The whole game runs inside that call; when
 * it returns, the launcher ends.
 *
 * What every engine must do, and this one does:
 *   - create its window with the class named by Name in the section [設定]
 *     of game.ini (default GAME) and with the title it receives: a second
 *     start of the game looks for exactly that class and caption to bring
 *     the running game to the front;
 *   - read the game's data through the SDK (ocdata.h), which finds every
 *     name as the launcher does: here script\product.ini, shown in the
 *     window.
 *
 * Text is code page 932 (the game's own): the title, the class name and
 * the file's bytes are turned into UTF-16 from code page 932 and given to
 * the wide Windows calls, so that the window reads the same on a Windows of
 * any language. It builds as C and as C++. */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "ocdata.h"

#ifdef __cplusplus
extern "C" {
#endif
int WINAPI engine_run(HINSTANCE instance, int showCommand, const char* title);
#ifdef __cplusplus
}
#endif

/* The launcher's setting buffers: 100 bytes with the terminating zero. */
#define SETTING_BYTES 100
/* What the window shows of the file, in UTF-16 units. */
#define SHOWN_UNITS 4096

/* The file's text as the window shows it, and its bytes as read (static:
 * one game window, and no large frame on the stack). */
static wchar_t shown[SHOWN_UNITS];
static char bytes[SHOWN_UNITS];

/* `text` (code page 932, `length` bytes, or -1 up to its NUL) as UTF-16 in
 * `out` of `room` units, always terminated. */
static void from932(const char* text, int length, wchar_t* out, int room)
{
    int units = MultiByteToWideChar(932, 0, text, length, out, room - 1);
    out[units > 0 ? units : 0] = 0;
}

/* The file `name` of the game's data into `shown`, or why it could not be
 * read. */
static void read_shown_file(const char* name)
{
    size_t got;
    ocd_file* f = ocd_open(name);

    if (f == NULL) {
        from932(ocd_last_error(), -1, shown, SHOWN_UNITS);
        return;
    }
    got = ocd_read(f, bytes, sizeof bytes - 1);
    ocd_close(f);
    from932(bytes, (int)got, shown, SHOWN_UNITS);
}

static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        RECT area;
        HDC dc = BeginPaint(window, &paint);
        GetClientRect(window, &area);
        InflateRect(&area, -16, -16);
        DrawTextW(dc, shown, -1, &area, DT_LEFT | DT_TOP | DT_WORDBREAK);
        EndPaint(window, &paint);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int WINAPI engine_run(HINSTANCE instance, int showCommand, const char* title)
{
    /* "設定" in code page 932, as the launcher reads it. */
    static const char section[] = "\x90\xdd\x92\xe8";
    char name[SETTING_BYTES];
    wchar_t className[SETTING_BYTES];
    wchar_t caption[SETTING_BYTES];
    WNDCLASSW windowClass;
    HWND window;
    MSG message;

    /* The class the launcher looks for: Name in game.ini, in the Windows
     * folder (a bare file name), as the launcher reads it. */
    GetPrivateProfileStringA(section, "Name", "GAME", name, sizeof name, "game.ini");
    from932(name, -1, className, SETTING_BYTES);
    from932(title != NULL ? title : "", -1, caption, SETTING_BYTES);
    read_shown_file("script\\product.ini");

    ZeroMemory(&windowClass, sizeof windowClass);
    windowClass.lpfnWndProc = window_proc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(NULL, IDC_ARROW);
    windowClass.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    windowClass.lpszClassName = className;
    if (RegisterClassW(&windowClass) == 0) return 1;

    window = CreateWindowExW(0, className, caption, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 640, 480,
                             NULL, NULL, instance, NULL);
    if (window == NULL) {
        UnregisterClassW(className, instance);
        return 1;
    }
    ShowWindow(window, showCommand);
    UpdateWindow(window);

    /* The game runs here, until its window is closed. */
    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    UnregisterClassW(className, instance);
    return 0;
}
