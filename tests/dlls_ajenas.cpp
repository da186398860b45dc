// SPDX-License-Identifier: GPL-3.0-or-later
// A program for the deployment's check (despliegue.cmake), never run: besides
// Windows' own kernel32.dll, it imports a DLL that is nowhere (ajena.dll)
// and one that Wine has but Windows lacks (vcruntime140.dll, Microsoft's
// C++ runtime).
extern "C" __declspec(dllimport) void funcionAjena();
extern "C" __declspec(dllimport) void __std_terminate();

int main()
{
    funcionAjena();
    __std_terminate();
    return 0;
}
