// Help, and handing the executable to the archiver application registered on the system.
#include "ui.h"
#include "engine/engine.h"
#include "startup/configview.h"

enum {
    HELP_TEXT_SIZE = 1024, // the most that wsprintfA writes
    REGISTRY_VALUE_SIZE = 261,
    // The whole value, one blank, and the executable's path in double quotes.
    COMMAND_LINE_SIZE = REGISTRY_VALUE_SIZE + 1 + OWN_PATH_SIZE + 2,
};

static const char ARCHIVER_COMMAND_KEY[] = "mirvak\\shell\\open\\command";

void ShowHelpMessage() {
    char text[HELP_TEXT_SIZE];
    wsprintfA(text, GetMessageText(MSG_HELP), GetFileNamePart(sfx.ownPath));
    MessageBoxA(sfx.mainDialog, text, PRODUCT_TITLE, MB_OK);
}

UINT LaunchCommand(const char* commandLine) {
    return WinExec(commandLine, SW_SHOWNORMAL);
}

// Builds the launch line from the registered open command: its program part (up to and
// including the first blank, or the whole value and a blank) and the executable's quoted path.
static void BuildLaunchLine(char* value, char* line) {
    int programLength = 0;
    if (value[0] == '"') {
        // A quoted program path may hold blanks: it ends with its closing quote, as the program
        // name at the head of a command line does.
        programLength = (int)(CutProgramName(value) - value);
    } else {
        while (value[programLength] && value[programLength] != ' ') {
            programLength++;
        }
        if (value[programLength] == ' ') {
            programLength++;
        }
    }
    CopyBytes(line, value, programLength);
    line[programLength] = 0;
    if (programLength == 0) {
        return; // an empty value gives an empty line, which does not start
    }
    if (line[programLength - 1] != ' ') {
        lstrcatA(line, " ");
    }
    lstrcatA(line, "\"");
    lstrcatA(line, sfx.ownPath);
    // A spanned set whose files carry ".ZIP" hands over the .zip file rather than the stub.
    int pathLength = lstrlenA(sfx.ownPath);
    u32 flags = Config().flags;
    if ((flags & SFXF_SPANNED) && !(flags & SFXF_SPANNED_EXE_NAMES) && pathLength >= 3) {
        CopyBytes(line + lstrlenA(line) - 3, "zip", 3);
    }
    lstrcatA(line, "\"");
}

int RunArchiverApplication() {
    char value[REGISTRY_VALUE_SIZE];
    LONG size = REGISTRY_VALUE_SIZE;
    if (GetKeyState(VK_SHIFT) >= 0 &&
        RegQueryValueA(HKEY_CLASSES_ROOT, ARCHIVER_COMMAND_KEY, value, &size) == ERROR_SUCCESS) {
        value[REGISTRY_VALUE_SIZE - 1] = 0; // a value stored without its NUL stays bounded
        char line[COMMAND_LINE_SIZE];
        BuildLaunchLine(value, line);
        return LaunchCommand(line) > 31;
    }
    MessageBoxA(sfx.mainDialog, GetMessageText(MSG_ARCHIVER_NOT_FOUND), PRODUCT_TITLE, MB_OK);
    return 0;
}
