/* Stands in for the game's program in a Wine prefix: writes how many arguments it was given,
   the first of them and the folder it runs in to C:\rec\game.txt, in UTF-8. */
#include <stdio.h>
#include <windows.h>

int wmain(int argc, wchar_t **argv)
{
    wchar_t folder[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, folder);
    FILE *out = _wfopen(L"C:\\rec\\game.tmp", L"w, ccs=UTF-8");
    if (!out)
        return 1;
    fwprintf(out, L"%d\n%ls\n%ls\n", argc - 1, argc > 1 ? argv[1] : L"", folder);
    fclose(out);
    MoveFileW(L"C:\\rec\\game.tmp", L"C:\\rec\\game.txt");
    return 0;
}
