// The hand-off to the engine library, system.dll.
#pragma once

// HINSTANCE without <windows.h>: mingw-w64 builds with STRICT handles.
struct HINSTANCE__;

// The engine's entry, looked up by exactly this decorated name: a
// standard-call function (HINSTANCE, int, const char*) returning int.
constexpr char kEngineEntryName[] = "?run@@YGHPAUHINSTANCE__@@HPBD@Z";

// Maps system.dll (taking the module already mapped into the process, if
// any, else loading it by its bare name with the standard search), calls its
// entry with `hInstance`, `nCmdShow` and `title` and waits for it: the whole
// game runs inside that call. The entry's result is dropped. A library
// loaded here is released afterwards, whether or not it had the entry; one
// found already mapped is not. When the library cannot be loaded, the
// message box "DLLをロードできません。" (caption "library load error", OK
// only) is shown and nothing else happens.
void runEngine(HINSTANCE__* hInstance, int nCmdShow, const char* title);
