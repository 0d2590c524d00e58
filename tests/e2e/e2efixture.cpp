// e2efixture: a small window program that the driver's own checks run against.
//
//   e2efixture.exe box TYPE TEXT [CAPTION]   MessageBoxA with that type; a two-character "\n" in
//                                            TEXT stands for a line break; exit code: the answer
//   e2efixture.exe form                      a window with an edit (id 100), a check box (101)
//                                            and OK (1); OK shows a box with the edit text and the
//                                            check state, then the program ends with exit code 3
//   e2efixture.exe ANYTHING ELSE             as a program that another one starts: writes its
//                                            command line, as it got it, to cmdline.txt beside
//                                            itself; exit code 100

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

const int kEdit = 100, kCheck = 101;

LRESULT CALLBACK FormProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COMMAND && LOWORD(wp) == IDOK) {
        char text[256] = {};
        GetDlgItemTextA(w, kEdit, text, sizeof text);
        std::string line =
            std::string("edit=") + text + " check=" + std::to_string(IsDlgButtonChecked(w, kCheck));
        MessageBoxA(w, line.c_str(), "Form", MB_OK | MB_ICONINFORMATION);
        PostQuitMessage(3);
        return 0;
    }
    if (msg == WM_CLOSE) {
        PostQuitMessage(4);
        return 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

int Form(HINSTANCE inst) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = FormProc;
    wc.hInstance = inst;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = "E2EForm";
    RegisterClassA(&wc);
    HWND w = CreateWindowA("E2EForm", "Form", WS_OVERLAPPEDWINDOW, 40, 40, 320, 160, nullptr,
                           nullptr, inst, nullptr);
    auto child = [&](const char* cls, const char* text, DWORD style, int y, int id) {
        CreateWindowA(cls, text, WS_CHILD | WS_VISIBLE | style, 10, y, 280, 24, w,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), inst, nullptr);
    };
    child("Edit", "", WS_BORDER | ES_AUTOHSCROLL, 10, kEdit);
    child("Button", "&Remember", BS_AUTOCHECKBOX, 40, kCheck);
    child("Button", "OK", BS_DEFPUSHBUTTON, 70, IDOK);
    ShowWindow(w, SW_SHOW);
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    return static_cast<int>(m.wParam);
}

int RecordCommandLine() {
    char self[MAX_PATH] = {};
    std::string folder(self, GetModuleFileNameA(nullptr, self, MAX_PATH));
    folder.erase(folder.find_last_of('\\') + 1);
    // Written whole, then renamed into place: whoever waits for the file never reads half of it.
    const std::string part = folder + "cmdline.part", whole = folder + "cmdline.txt";
    {
        std::ofstream out(part, std::ios::binary);
        out << GetCommandLineA();
    }
    MoveFileExA(part.c_str(), whole.c_str(), MOVEFILE_REPLACE_EXISTING);
    return 100;
}

} // namespace

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR, int) {
    if (__argc >= 4 && std::string(__argv[1]) == "box") {
        std::string text = __argv[3];
        for (size_t at; (at = text.find("\\n")) != std::string::npos;)
            text.replace(at, 2, "\n");
        UINT type = static_cast<UINT>(std::strtoul(__argv[2], nullptr, 0));
        return MessageBoxA(nullptr, text.c_str(), __argc >= 5 ? __argv[4] : "Fixture", type);
    }
    if (__argc == 2 && std::string(__argv[1]) == "form")
        return Form(inst);
    return RecordCommandLine();
}
