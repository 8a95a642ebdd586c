// The program's main routine.
#include "app/Flonk_U.h"
#include "app/VarConst.h"
#include "platform/program.h"

void ProgramMain() {
  StartUnits({});
  Application->Initialize();
  Application->SetTitle(ProgramName);
  Application->CreateForm(F_Flonkie);
  Application->Run();
}
