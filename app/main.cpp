// The POSIX entry: the program is a Windows program at heart, so main hands over to
// WinMain with the arguments the platform would give it.
#include "app/WinMain.h"

int main() {
    char emptyCommandLine[] = "";
    return WinMain(GetModuleHandleA(nullptr), nullptr, emptyCommandLine, SW_SHOWDEFAULT);
}
